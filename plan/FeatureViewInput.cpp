#include "plan/FeatureViewInput.h"

#include <algorithm>
#include <mutex>

#include "plan/CRZBasicFrameworkDoc.h"

namespace {

constexpr float kPixelStep = 1.0f / 1000.0f; // model units per pixel of pan or slide
constexpr float kCutDegreesPerPixel = 0.1f;  // turn of the first cut per pixel

// Segments the arranged plan has (none before the arrangement).
int ArrangedSegmentCount(const CRZBasicFrameworkDoc& d) {
  if (!d.m_bSegmentsArranged) return 0;
  return std::clamp(std::min(d.m_segmentCount, static_cast<int>(d.m_segments.size())), 0, 3);
}

// The committed entry of cut matrix cut's history at m_historyIndex, or null
// when the history does not reach it.
const Matrix4x4* CommittedCut(const CRZBasicFrameworkDoc& d, int cut) {
  if (cut < 0 || cut >= MAX_CUT_POINTS) return nullptr;
  const std::vector<Matrix4x4>& history = d.m_cutMatrixHistory[cut];
  if (d.m_historyIndex < 0 || static_cast<size_t>(d.m_historyIndex) >= history.size()) return nullptr;
  return &history[static_cast<size_t>(d.m_historyIndex)];
}

// The viewing direction the trackball's matrix gives: the matrix read row
// by row times (0, 1, 0, 0).
Vector3f EyeFromTrackball(const Trackball& tb) {
  Vector3f eye(static_cast<float>(tb.m_matrix[1]), static_cast<float>(tb.m_matrix[5]),
               static_cast<float>(tb.m_matrix[9]));
  eye.Normalize();
  return eye;
}

// Cut matrix cut becomes m and the segments are placed anew, under the
// lock: the worker reads the plan during its passes.
void PlaceWithCut(CRZBasicFrameworkDoc& d, int cut, const Matrix4x4& m) {
  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  d.m_cutMatrices[cut] = m;
  d.UpdateSegmentPlacement();
}

void CommitStep(CRZBasicFrameworkDoc& d) {
  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  d.CommitPlanStep();
}

// Right drag with a segment selected: the first cut turns about the viewing
// direction (horizontal drags) or about x (vertical drags), from its
// committed entry.
void TurnFirstCut(CRZBasicFrameworkDoc& d, const WindowPoint& p) {
  const Matrix4x4* committed = CommittedCut(d, 0);
  if (!committed) return;
  const float dx = static_cast<float>(p.x - d.m_rightPressPos.x);
  const float dy = static_cast<float>(d.m_rightPressPos.y - p.y);
  Matrix4x4 r;
  if (dx * dx > dy * dy)
    r.SetRotation(kCutDegreesPerPixel * dx, d.m_featureEyeDir);
  else
    r.SetRotation(kCutDegreesPerPixel * dy, Vector3f(1.0f, 0.0f, 0.0f));
  PlaceWithCut(d, 0, r.Multiply(*committed));
}

// Middle drag with segment s selected: element 11 of the segment's start cut
// matrix shifts it along the fibula.
void SlideSegment(CRZBasicFrameworkDoc& d, int s, const WindowPoint& p) {
  const Matrix4x4* committed = CommittedCut(d, 2 * s);
  if (!committed) return;
  Matrix4x4 shift;
  for (float& v : shift.m_val) v = 0.0f;
  shift.m_val[11] = static_cast<float>(d.m_middlePressPos.y - p.y) * kPixelStep;
  PlaceWithCut(d, 2 * s, committed->Add(shift));
}

// Double click: the segment whose start cut point is nearest to the pick
// (the lower one on a tie), or none when the pick missed.
void SelectByPick(CRZBasicFrameworkDoc& d) {
  if (!d.m_bSegmentsArranged) return;
  if (!d.m_bFeaturePickValid) {
    d.m_selectedPlaneHandle = -1;
    return;
  }
  const int cutPoints = std::clamp(d.m_cutPointCount, 0, MAX_CUT_POINTS);
  int best = -1;
  float bestDistance = 0.0f;
  for (int s = 0; s < ArrangedSegmentCount(d) && 2 * s < cutPoints; ++s) {
    const float distance = (d.m_cutPoints[2 * s] - d.m_featurePickPoint).Length();
    if (best < 0 || distance < bestDistance) {
      best = s;
      bestDistance = distance;
    }
  }
  if (best >= 0) d.m_selectedPlaneHandle = FEATURE_SEGMENT_HANDLE + best;
}

bool HandleKey(CRZBasicFrameworkDoc& d, int key) {
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  if (key == 'D') {
    d.m_vesselPath.m_pendingClicks.clear();
    d.m_vesselPath.m_pathPoints.clear();
    d.m_vesselPath.m_definingPath = true;
    return true;
  }
  if (key >= '7' && key <= '9') {
    // Only a segment the plan has can be selected: the drags work on its
    // cut matrices.
    const int s = key - '7';
    if (s >= ArrangedSegmentCount(d)) return false;
    d.m_selectedPlaneHandle = FEATURE_SEGMENT_HANDLE + s;
    return true;
  }
  if (key == 'V') {
    Trackball& tb = d.m_featureTrackball;
    tb.Reset();
    d.m_featureEyeDir = EyeFromTrackball(tb);
    d.m_featurePan = Vector3f();
    d.m_featurePanStart = Vector3f();
    return true;
  }
  return false;
}

// The event's point becomes the mouse position (the pick point, y from the
// bottom).
void MovePointer(CRZBasicFrameworkDoc& d, const FeatureViewEvent& e) {
  d.m_featureMousePos = MousePosition{static_cast<float>(e.point.x), static_cast<float>(e.clientHeight - e.point.y)};
}

bool IsButtonEvent(FeatureViewEvent::Type type) {
  return type != FeatureViewEvent::Move && type != FeatureViewEvent::Wheel && type != FeatureViewEvent::Key;
}

// The rule of this button event reads the pick under its point.
bool UsesPick(const CRZBasicFrameworkDoc& d, const FeatureViewEvent& e) {
  return (e.type == FeatureViewEvent::LeftDoubleClick && d.m_bSegmentsArranged) ||
         (e.type == FeatureViewEvent::RightDown && d.m_vesselPath.m_definingPath);
}

// The last pick was taken at the mouse position on the picture as it is.
bool PickIsCurrent(const CRZBasicFrameworkDoc& d) {
  return d.m_featurePickStamp.IsAt(d.m_featureMousePos, d.ViewChangeCount());
}

void HandleMove(CRZBasicFrameworkDoc& d, const FeatureViewEvent& e) {
  const WindowPoint& p = e.point;
  MovePointer(d, e);
  const int selected = SelectedFibulaSegment(d);
  if (e.leftHeld) {
    Trackball& tb = d.m_featureTrackball;
    tb.Drag(p.x, p.y);
    d.m_featureEyeDir = EyeFromTrackball(tb);
  } else if (e.rightHeld) {
    if (selected >= 0) TurnFirstCut(d, p);
  } else if (e.middleHeld) {
    if (d.m_selectedPlaneHandle < FEATURE_SEGMENT_HANDLE)
      d.m_featurePan = d.m_featurePanStart + Vector3f(static_cast<float>(p.x - d.m_middlePressPos.x) * kPixelStep, 0.0f,
                                                      static_cast<float>(d.m_middlePressPos.y - p.y) * kPixelStep);
    else if (selected >= 0)
      SlideSegment(d, selected, p);
  }
}

} // namespace

bool AddQueuedVesselPoint(CRZBasicFrameworkDoc& d) {
  VesselPath& vessel = d.m_vesselPath;
  if (vessel.m_pendingClicks.size() <= vessel.m_pathPoints.size()) return false;
  if (d.m_bFeaturePickValid)
    vessel.m_pathPoints.push_back(d.m_featurePickPoint);
  else
    vessel.m_pendingClicks.pop_back();
  return true;
}

int SelectedFibulaSegment(const CRZBasicFrameworkDoc& doc) {
  const int s = doc.m_selectedPlaneHandle - FEATURE_SEGMENT_HANDLE;
  return s >= 0 && s < ArrangedSegmentCount(doc) ? s : -1;
}

bool HandleFeatureViewInput(CRZBasicFrameworkDoc& d, const FeatureViewEvent& e, const std::function<void()>& takePick) {
  bool changed = true;
  bool handled = true;
  if (IsButtonEvent(e.type)) {
    MovePointer(d, e);
    if (UsesPick(d, e) && takePick && !PickIsCurrent(d)) takePick();
  }
  switch (e.type) {
  case FeatureViewEvent::LeftDown: {
    d.m_bLeftDrag = true;
    d.m_bMouseInMainView = false;
    d.m_bMouseInFeatureView = true;
    d.m_leftPressPos = e.point;
    Trackball& tb = d.m_featureTrackball;
    tb.m_bDragging = 1;
    tb.m_lastX = e.point.x;
    tb.m_lastY = e.point.y;
    break;
  }
  case FeatureViewEvent::LeftUp: {
    d.m_bLeftDrag = false;
    Trackball& tb = d.m_featureTrackball;
    if (tb.m_bDragging) {
      tb.Drag(e.point.x, e.point.y);
      std::copy(tb.m_curQuat, tb.m_curQuat + 4, tb.m_startQuat);
      tb.m_bDragging = 0;
    }
    break;
  }
  case FeatureViewEvent::LeftDoubleClick:
    SelectByPick(d);
    break;
  case FeatureViewEvent::RightDown:
    d.m_bRightDrag = true;
    d.m_rightPressPos = e.point;
    if (d.m_vesselPath.m_definingPath) {
      d.m_vesselPath.m_pendingClicks.push_back(e.point);
      // With the pick under the click at hand the click is its point now;
      // otherwise the next frame's pick makes it one.
      if (PickIsCurrent(d)) AddQueuedVesselPoint(d);
    }
    break;
  case FeatureViewEvent::RightUp:
    d.m_bRightDrag = false;
    CommitStep(d);
    break;
  case FeatureViewEvent::MiddleDown:
    d.m_bMiddleDrag = true;
    d.m_middlePressPos = e.point;
    break;
  case FeatureViewEvent::MiddleUp:
    d.m_bMiddleDrag = false;
    if (d.m_selectedPlaneHandle < FEATURE_SEGMENT_HANDLE)
      d.m_featurePanStart = d.m_featurePan;
    else if (SelectedFibulaSegment(d) >= 0)
      CommitStep(d);
    break;
  case FeatureViewEvent::Move:
    HandleMove(d, e);
    break;
  case FeatureViewEvent::Wheel:
    if (d.m_selectedPlaneHandle < FEATURE_SEGMENT_HANDLE)
      d.m_featureZoom =
          std::max(FEATURE_ZOOM_MIN, d.m_featureZoom - static_cast<float>(e.wheelDelta) * FEATURE_ZOOM_PER_WHEEL_UNIT);
    else
      changed = false;
    break;
  case FeatureViewEvent::Key:
    changed = handled = HandleKey(d, e.key);
    break;
  }
  if (changed) d.MarkViewChanged();
  return handled;
}
