// MandiblePlane: the lower-border plane of Step1 (document member
// m_mandiblePlane): the picked points, the fitted plane clipped to the unit
// box with its four corners and four edge midpoints (the drag handles), and
// the height of the analysed band above it. Mandible model units; the scan
// range is mm.
//
// The defined, adjusting and dirty marks are atomic: the analysis worker
// tests them (and clears the dirty mark) without the analysis lock; every
// other field changes only with the lock held. m_pDoc is a non-owning back
// pointer to the document, through which messages are shown (deferred while
// the analysis lock is held); null for a plane without a document.
#pragma once

#include <atomic>
#include <vector>

#include "core/Vector3f.h"
#include "plan/WindowGeometry.h"

class CRZBasicFrameworkDoc;

// The scan range in mm that the panel's slider can show and set: a profile's
// value is brought into it when read.
inline constexpr float MIN_SCAN_RANGE = 5.0f;
inline constexpr float MAX_SCAN_RANGE = 60.0f;

class MandiblePlane {
public:
  explicit MandiblePlane(CRZBasicFrameworkDoc* doc = nullptr) : m_pDoc(doc) {}
  MandiblePlane(const MandiblePlane&) = delete;
  MandiblePlane& operator=(const MandiblePlane&) = delete;

  // Fits the plane to the picked points, its normal turned towards reference
  // (a point inside the mandible), and clips it to the unit box. Fewer than
  // four points, or points that span no plane the box's vertical edges cross
  // (collinear or coincident points, a vertical plane), fail with the message
  // "Compute ManPlane Failed.": the plane then stays undefined, its normal and
  // centre as they were, and picking goes on. True when the plane is defined.
  bool FitToPoints(const Vector3f& reference);
  // Corners, midpoints, centre and axes from m_centre and m_normal; sets the
  // dirty and defined marks. False, nothing changed, when m_normal.z is
  // exactly 0 or the crossings are not finite or lie far outside the case
  // (FAR_OUTSIDE_CASE: the centre, their mean, then stays finite and reads
  // back as it was saved).
  bool ClipToVolume();
  // The picked points, the normal and the centre as the profile holds them
  // (six decimals; the centre clipped again as the profile reader does), so
  // that the curve and the partial surface computed now are those of the
  // profile opened again. A plane already so is left as it is; only a
  // changed one is marked dirty. Nothing for an undefined plane.
  void KeepStoredPrecision();
  // Selects the handle nearest to the window point mouse (y from the top)
  // within 10 pixels, the lower-numbered one on a tie; -1 when none.
  void HitTestHandle(const WindowPoint& mouse);
  // Turns the normal by 0.1 * dy degrees (negated when viewAxis.z < 0) about
  // the axis through the selected handle's two neighbours, then clips. dy is
  // the vertical mouse movement in pixels (down positive). A clip that fails
  // puts the normal back and returns false.
  bool DragHandle(const Vector3f& viewAxis, int dy);

  std::vector<Vector3f> m_points; // picked points, in picking order
  Vector3f m_corners[4];          // crossings with the unit box's vertical edges
  Vector3f m_midpoints[4];        // (corner k + corner k+1) / 2
  WindowPoint m_handleScreen[8];  // corners 0-3 then midpoints 0-3, y from the top
  int m_selectedHandle = -1;      // 0-3 corners, 4-7 midpoints, -1 none
  Vector3f m_centre;              // plane point
  Vector3f m_normal;              // unit normal towards the inside of the mandible
  Vector3f m_uAxis;               // (1,0,0) x normal, not normalised
  Vector3f m_vAxis;               // normal x u axis, not normalised
  bool m_bPicking = false;
  std::atomic<bool> m_bAdjusting{false};
  std::atomic<bool> m_bDirty{false}; // the partial surface must be recomputed
  std::atomic<bool> m_bDefined{false};
  float m_scanRange = 20.0f; // mm
  CRZBasicFrameworkDoc* m_pDoc;

private:
  void Report(const char* text) const;
};
