/*
 * Turns the main view's mouse, wheel and key events into changes of the shared document: picking
 * reference points and segment ends, defining cutting planes, rotating and sliding segment ends,
 * panning, zooming and moving the text box. The button handlers first bring the document's pointer
 * position up to the event point through PointerTo, which runs OnMouseMove and so takes the
 * analysis lock itself; only then do they take the lock for their own work. Presses record a press
 * position and a drag flag, and OnMouseMove dispatches by those flags to the left drag, RightDrag,
 * MiddleDrag or Hover. Releases clear the flags and commit plan steps. Most handlers mark the view
 * changed after releasing the lock.
 */
#include "render/MainViewInput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "analysis/AutoSearch.h"
#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "render/GLTextRenderer.h"

namespace {

// Turns the arc cosine of the eye direction's y into degrees in MiddleDrag.
constexpr double kPi = 3.1415;
// Right-drag rotation of a segment end per pixel of horizontal motion: 50 pixels turn it 10
// degrees.
constexpr float kDegreesPerPixel = 0.2f;
// Pan and slide distance per pixel: 2000 pixels move one unit.
constexpr float kUnitsPerPixel = 1.0f / 2000.0f;
// Wheel delta of one notch; PushAlongView divides by it, so a notch of 120 moves as far as one
// pixel of pan, 1/2000 unit.
constexpr float kWheelNotch = 120.0f;
// Plane offset per wheel delta: a notch of 120 moves a plane 0.0012 units along its normal.
constexpr float kPlaneOffsetPerDelta = 1.0f / 100000.0f;
// A notch of 120 adds 120 / 45, about 2.67, to a segment's m_rotateAngle.
constexpr float kRollDeltaPerDegree = 45.0f;
// Zoom per wheel delta: a notch of 120 changes m_mainZoom by 0.012, a positive delta lowering it.
constexpr float kZoomDeltaPerUnit = 10000.0f;
// Pixels from the text box centre within which the box counts as hovered and can be grabbed.
constexpr int kBoxGrabRadius = 30;
// Selected plane handles 0 through 4 count as main-view end handles; -1 and anything above 4 do
// not.
constexpr int kLastMainViewEndHandle = 4;

// A matrix that only moves: zero but for the translation T in elements 3,
// 7 and 11.
Matrix4x4 Translation(const Vector3f& t) {
  Matrix4x4 m;
  // Every element is zeroed rather than set to identity: callers add the result to an identity or
  // existing matrix, so only the translation is added.
  for (float& v : m.m_val) v = 0.0f;
  m.m_val[3] = t.x;
  m.m_val[7] = t.y;
  m.m_val[11] = t.z;
  return m;
}

// The view rotation: base orientation times the main trackball's matrix.
Matrix4x4 ViewRotation(const CRZBasicFrameworkDoc& d) {
  Matrix4x4 trackball;
  // The trackball keeps its matrix as doubles, converted here before the product.
  trackball.SetFromDoubles(d.m_mainTrackball.m_matrix);
  return d.m_viewOrientation.Multiply(trackball);
}

// The selected segment end, or null when the selection names none the
// document has.
SegmentPlane* SelectedEnd(CRZBasicFrameworkDoc& d) {
  // Negative indices mean nothing is selected; both indices are also checked against the vectors,
  // so a selection beyond them yields null instead of an out-of-range access.
  if (d.m_selectedSegment < 0 || d.m_selectedSegmentEnd < 0) return nullptr;
  if (static_cast<size_t>(d.m_selectedSegment) >= d.m_segments.size()) return nullptr;
  auto& ends = d.m_segments[static_cast<size_t>(d.m_selectedSegment)].m_endPlanes;
  if (static_cast<size_t>(d.m_selectedSegmentEnd) >= ends.size()) return nullptr;
  return &ends[static_cast<size_t>(d.m_selectedSegmentEnd)];
}

bool HasMainViewEndHandle(const CRZBasicFrameworkDoc& d) {
  return d.m_selectedPlaneHandle >= 0 && d.m_selectedPlaneHandle <= kLastMainViewEndHandle;
}

// The cutting plane an end is fitted to, or null when it is not fitted to
// an existing one.
const CuttingPlane* FittedPlane(const CRZBasicFrameworkDoc& d, const SegmentPlane& e) {
  // A negative or out-of-range m_fitCutPlane means the end is not fitted.
  if (e.m_fitCutPlane < 0 || static_cast<size_t>(e.m_fitCutPlane) >= d.m_cuttingPlanes.size()) return nullptr;
  return &d.m_cuttingPlanes[static_cast<size_t>(e.m_fitCutPlane)];
}

// A fitted end only slides within its cutting plane: the part of t in it.
Vector3f ConstrainToFit(const CRZBasicFrameworkDoc& d, const SegmentPlane* e, const Vector3f& t) {
  if (!e) return t;
  const CuttingPlane* c = FittedPlane(d, *e);
  if (!c) return t;
  const Vector3f n = c->m_normal;
  // (n × t) × n removes the component of t along a unit normal n: with n = (0, 0, 1) and t = (1,
  // 2, 3) it gives (1, 2, 0).
  return n.Cross(t).Cross(n);
}

} // namespace

// ---- The pointer at a button event ----

void MainViewInput::PointerTo(const WindowPoint& point) {
  // The stored position counts y from the bottom, so the event's y is flipped before comparing;
  // only a changed position runs OnMouseMove, which stores it and applies any drag.
  const MousePosition& last = m_doc.m_mainMousePos;
  if (last.x != static_cast<float>(point.x) || last.y != static_cast<float>(m_host.ClientHeight() - point.y))
    OnMouseMove(point);
}

void MainViewInput::PickUnderPointer() {
  const CRZBasicFrameworkDoc& d = m_doc;
  // The stamp holds the pointer position and view change count of the last pick; the host takes a
  // new pick only when either has changed.
  if (!d.m_mainPickStamp.IsAt(d.m_mainMousePos, d.ViewChangeCount())) m_host.TakePick();
}

// ---- Left button ----

void MainViewInput::OnLButtonDblClk(const WindowPoint& point) {
  // Called before the lock is taken, since OnMouseMove takes the lock itself.
  PointerTo(point);
  // Every double-click rule reads the pick.
  PickUnderPointer();
  {
    std::lock_guard<AnalysisMutex> lock(m_doc.m_analysisLock);
    LeftDoubleClick();
  }
  m_doc.MarkViewChanged();
}

void MainViewInput::LeftDoubleClick() {
  CRZBasicFrameworkDoc& d = m_doc;
  // Any double click stops a running automatic search.
  d.m_analyzer.m_bAutoSearchRunning = false;
  MandiblePlane& plane = d.m_mandiblePlane;
  // A double click beside the bone has no surface point: the last pick
  // would be taken again. As a reference point it gave a segment without a
  // direction, which the profile cannot hold, and the arrangement was lost
  // when the case was opened again.
  const bool picked = d.m_bMainPickValid;
  // While the mandible plane is picked, each valid pick adds a point; from the fourth point on,
  // every click fits the plane about the box centre and saves the profile.
  if (plane.m_bPicking) {
    if (!picked) return;
    plane.m_points.push_back(d.m_mainPickPoint);
    if (plane.m_points.size() < 4) return;
    plane.FitToPoints(d.m_mandibleBoxCentre);
    d.SaveProfile(d.m_profilePath);
    return;
  }
  // Once segments are arranged, a double click selects the end nearest the pick, or clears the
  // selection when the pick missed the bone.
  if (d.m_bSegmentsArranged) {
    if (!d.m_bMainPickValid) {
      d.m_selectedPlaneHandle = d.m_selectedSegmentEnd = d.m_selectedSegment = -1;
      return;
    }
    SelectNearestEnd();
    return;
  }
  // Reference points start the arrangement; the list holds one per joint.
  if (d.m_mandibleRefPointCount < 0 || d.m_mandibleRefPointCount >= MAX_JOINTS || !picked) return;
  // The same point twice (a second double click without moving) would make
  // a segment of no length, lost the same way.
  if (d.m_mandibleRefPointCount > 0 && d.m_mandibleRefPoints[d.m_mandibleRefPointCount - 1] == d.m_mainPickPoint)
    return;
  d.m_mandibleRefPoints[d.m_mandibleRefPointCount++] = d.m_mainPickPoint;
  // The list is complete at m_segmentCount + 1 points: with three segments, the fourth point
  // triggers the arrangement.
  if (d.m_mandibleRefPointCount == d.m_segmentCount + 1) {
    // Joints whose segments do not fit on the fibula arrange nothing. The
    // last one is taken back: left in, it would complete the list with
    // nothing arranged, hide the markers and leave later double clicks
    // arranging nothing until Initialise. Taken back, the earlier joints
    // stay shown and the last can be picked again nearer. Said, since the
    // double click otherwise shows no effect at all; a nearer point is only
    // advised where one could fit.
    if (!d.ArrangeSegments()) {
      // Takes the count back by one and zeroes the freed slot.
      d.m_mandibleRefPoints[--d.m_mandibleRefPointCount] = Vector3f();
      d.ShowMessage(d.HasRoomForLastSegment() ? kSegmentsBeyondTheFibula : kNoRoomForTheLastSegment);
      return;
    }
    // Only a successful arrangement places the segments and saves the profile.
    d.UpdateSegmentPlacement();
    d.SaveProfile(d.m_profilePath);
  }
}

void MainViewInput::SelectNearestEnd() {
  CRZBasicFrameworkDoc& d = m_doc;
  // Two ends per segment, over the segments that are both counted and present; end i is end i % 2
  // of segment i / 2, so i = 5 is end 1 of segment 2.
  const int ends = 2 * std::min(d.m_segmentCount, static_cast<int>(d.m_segments.size()));
  auto endPoint = [&d](int i) -> const SegmentPlane* {
    const auto& planes = d.m_segments[static_cast<size_t>(i / 2)].m_endPlanes;
    return static_cast<size_t>(i % 2) < planes.size() ? &planes[static_cast<size_t>(i % 2)] : nullptr;
  };
  // End 0 seeds both the best distance and the selection; with no segments or no first end, the
  // selection is left as it was.
  if (ends <= 0 || !endPoint(0)) return;
  float best = (d.m_mainPickPoint - endPoint(0)->m_point).Length();
  d.m_selectedSegment = 0;
  d.m_selectedSegmentEnd = 0;
  d.m_selectedPlaneHandle = 0;
  for (int i = 1; i < ends; ++i) {
    const SegmentPlane* e = endPoint(i);
    if (!e) continue;
    const float dist = (d.m_mainPickPoint - e->m_point).Length();
    // Strictly nearer: a tie keeps the earlier end.
    if (dist < best) {
      d.m_selectedSegment = i / 2;
      d.m_selectedSegmentEnd = i % 2;
      // The handle is segment plus end, so end 1 of segment 0 and end 0 of segment 1 both get
      // handle 1.
      d.m_selectedPlaneHandle = i / 2 + i % 2;
      best = dist;
    }
  }
}

void MainViewInput::OnLButtonDown(const WindowPoint& point) {
  CRZBasicFrameworkDoc& d = m_doc;
  PointerTo(point);
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_bLeftDrag = true;
    d.m_leftPressPos = point;
    Trackball& tb = d.m_mainTrackball;
    // Starts a trackball drag from the press point; OnMouseMove turns the trackball from here
    // unless the text box is being moved.
    tb.m_bDragging = 1;
    tb.m_lastX = point.x;
    tb.m_lastY = point.y;
    d.m_bMouseInMainView = true;
    d.m_bMouseInFeatureView = false;
    // A press while the text box is hovered moves the box instead of turning the view and keeps
    // the cross cursor; otherwise the cursor is reset.
    const bool hover = d.m_textRenderer && d.m_textRenderer->m_bHoverBox;
    if (d.m_textRenderer) d.m_textRenderer->m_bMovingBox = hover;
    m_host.SetCrossCursor(hover);
  }
  d.MarkViewChanged();
}

void MainViewInput::OnLButtonUp(const WindowPoint& point) {
  CRZBasicFrameworkDoc& d = m_doc;
  PointerTo(point);
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_bLeftDrag = false;
    GLTextRenderer* text = d.m_textRenderer.get();
    if (text && text->m_bMovingBox) {
      text->m_bMovingBox = false;
      // An empty rectangle makes the next DrawString start the union afresh, so the grab area
      // follows the box to its new place.
      text->m_textRect = TextRect{};
    } else {
      Trackball& tb = d.m_mainTrackball;
      if (tb.m_bDragging) {
        // Applies the last drag step, then the current rotation becomes the start of the next
        // drag.
        tb.Drag(point.x, point.y);
        std::copy(tb.m_curQuat, tb.m_curQuat + 4, tb.m_startQuat);
        tb.m_bDragging = 0;
      }
    }
  }
  d.MarkViewChanged();
}

// ---- Right button ----

void MainViewInput::OnRButtonDown(const WindowPoint& point) {
  CRZBasicFrameworkDoc& d = m_doc;
  PointerTo(point);
  // The line of a new cutting plane starts at the pick.
  if (const CuttingPlane* plane = d.GetSelectedCuttingPlane();
      d.m_interactionMode == INTERACTION_DEFINE_CUTTING_PLANE && d.m_bCuttingPlaneAdjust == 0 && plane &&
      !plane->m_bDefined)
    PickUnderPointer();
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_bRightDrag = true;
    d.m_rightPressPos = point;
    CuttingPlane* plane = d.GetSelectedCuttingPlane();
    // The conditions are checked again under the lock, now also needing a valid pick: the drag
    // start and the 3-D line start are recorded for RightDrag and RightButtonUp.
    if (d.m_interactionMode == INTERACTION_DEFINE_CUTTING_PLANE && d.m_bCuttingPlaneAdjust == 0 && d.m_bMainPickValid &&
        plane && !plane->m_bDefined) {
      plane->m_dragStart = point;
      plane->m_lineStart = d.m_mainPickPoint;
    }
  }
  d.MarkViewChanged();
}

void MainViewInput::OnRButtonUp(const WindowPoint& point) {
  PointerTo(point);
  // A measurement point is the pick.
  if (m_doc.m_interactionMode == INTERACTION_MEASURE_LENGTH) PickUnderPointer();
  bool menu = false;
  {
    std::lock_guard<AnalysisMutex> lock(m_doc.m_analysisLock);
    menu = RightButtonUp(point);
  }
  m_doc.MarkViewChanged();
  // The menu runs its own event loop: never inside the lock.
  if (menu) m_host.ShowSegmentMenu(point);
}

bool MainViewInput::RightButtonUp(const WindowPoint&) {
  CRZBasicFrameworkDoc& d = m_doc;
  switch (d.m_interactionMode) {
  case INTERACTION_DEFINE_CUTTING_PLANE: {
    CuttingPlane* plane = d.GetSelectedCuttingPlane();
    // A line was started, the drag start not being (-1, -1): the plane is set with zero vectors
    // and adjust mode begins, so hover and wheel now act on its handles.
    if (d.m_bCuttingPlaneAdjust == 0 && plane && !plane->m_bDefined && !(plane->m_dragStart == WindowPoint{-1, -1})) {
      plane->Set(Vector3f(), Vector3f(), Vector3f(), false);
      d.m_bCuttingPlaneAdjust = 1;
      m_host.OnCuttingPlaneAdjustStarted();
    }
    d.UpdateSegmentPlacement();
    break;
  }
  // Ending a rotation returns to no mode and commits the plan step.
  case INTERACTION_ROTATE_SEGMENT_END:
    d.m_interactionMode = INTERACTION_NONE;
    d.CommitPlanStep();
    d.UpdateSegmentPlacement();
    break;
  case INTERACTION_MEASURE_LENGTH:
    d.m_measureTool.AddPickedPoint();
    d.UpdateSegmentPlacement();
    break;
  case INTERACTION_NONE:
  case INTERACTION_ADJUST_MANDIBLE_PLANE:
    // With a segment end selected, the drag ends and true asks OnRButtonUp to show the segment
    // menu after the lock is released; placement is not updated in that case.
    if (d.m_selectedSegment >= 0 && d.m_selectedSegmentEnd >= 0) {
      d.m_bRightDrag = false;
      return true;
    }
    d.UpdateSegmentPlacement();
    break;
  default:
    break;
  }
  d.m_bRightDrag = false;
  return false;
}

// ---- Middle button ----

void MainViewInput::OnMButtonDown(const WindowPoint& point) {
  CRZBasicFrameworkDoc& d = m_doc;
  PointerTo(point);
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_bMiddleDrag = true;
    d.m_middlePressPos = point;
    // A middle press stops a running automatic search; the release may start it again.
    d.m_analyzer.m_bAutoSearchRunning = false;
  }
  d.MarkViewChanged();
}

void MainViewInput::OnMButtonUp(const WindowPoint& point) {
  CRZBasicFrameworkDoc& d = m_doc;
  PointerTo(point);
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_bMiddleDrag = false;
    // Without an end handle the drag was a pan, whose result becomes the base of the next pan;
    // with one, the moved end is committed.
    if (!HasMainViewEndHandle(d))
      d.m_mainPanStart = d.m_mainPan;
    else
      d.CommitPlanStep();
    // With shape error enabled and an end selected, each middle release starts the automatic
    // search.
    if (d.m_bShapeErrorEnabled.load() && d.m_selectedSegment >= 0 && d.m_selectedSegmentEnd >= 0) StartAutoSearch(d);
  }
  d.MarkViewChanged();
}

// ---- Mouse moves ----

void MainViewInput::OnMouseMove(const WindowPoint& point) {
  CRZBasicFrameworkDoc& d = m_doc;
  m_host.TakeFocus();
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    // Stored with y counted from the bottom, the form PointerTo compares against.
    d.m_mainMousePos = MousePosition{static_cast<float>(point.x), static_cast<float>(m_host.ClientHeight() - point.y)};
    if (d.m_bLeftDrag) {
      GLTextRenderer* text = d.m_textRenderer.get();
      if (text && text->m_bMovingBox) {
        // The box origin moves by the pointer's motion since the last event, and the press
        // position follows the pointer, so each step adds only the new motion.
        text->m_boxOrigin.x += point.x - d.m_leftPressPos.x;
        text->m_boxOrigin.y += point.y - d.m_leftPressPos.y;
        d.m_leftPressPos = point;
      } else {
        d.m_mainTrackball.Drag(point.x, point.y);
        const Matrix4x4 r = ViewRotation(d);
        // The eye direction is the rotation's elements 1, 5 and 9, normalised; end rotation turns
        // about it, and MiddleDrag and PushAlongView move along or across it.
        Vector3f eye(r.m_val[1], r.m_val[5], r.m_val[9]);
        eye.Normalize();
        d.m_mainEyeDir = eye;
      }
    } else if (d.m_bRightDrag) {
      RightDrag(point);
    } else if (d.m_bMiddleDrag) {
      MiddleDrag(point);
    } else {
      Hover(point);
    }
  }
  d.MarkViewChanged();
}

void MainViewInput::RightDrag(const WindowPoint& point) {
  CRZBasicFrameworkDoc& d = m_doc;
  if (d.m_interactionMode == INTERACTION_DEFINE_CUTTING_PLANE) {
    CuttingPlane* plane = d.GetSelectedCuttingPlane();
    if (!plane) return;
    if (d.m_bCuttingPlaneAdjust == 0) {
      // Before adjust mode, only a plane whose line was started follows the pointer with its line
      // end.
      if (!plane->m_bDefined && plane->m_dragStart.x >= 0) plane->m_dragEnd = point;
    } else if (!(point == d.m_rightPressPos)) {
      // In adjust mode a hovered handle is dragged by the pixel motion since the last event; the
      // press position follows the pointer whether or not a handle is hovered.
      if (plane->m_hoverHandle >= 0) plane->DragHandle(point.x - d.m_rightPressPos.x, point.y - d.m_rightPressPos.y);
      d.m_rightPressPos = point;
    }
    return;
  }
  MandiblePlane& step1 = d.m_mandiblePlane;
  if (d.m_interactionMode == INTERACTION_ADJUST_MANDIBLE_PLANE && step1.m_bAdjusting && step1.m_selectedHandle >= 0) {
    if (!(point == d.m_rightPressPos)) {
      const Matrix4x4 r = ViewRotation(d);
      // The handle moves along the rotation's elements 2, 6 and 10 by the vertical pixel motion
      // since the last event.
      step1.DragHandle(Vector3f(r.m_val[2], r.m_val[6], r.m_val[10]), point.y - d.m_rightPressPos.y);
      d.m_rightPressPos = point;
    }
    return;
  }
  RightDragSegmentEnd(point);
}

void MainViewInput::RightDragSegmentEnd(const WindowPoint& point) {
  CRZBasicFrameworkDoc& d = m_doc;
  // Handle -1, no end selected: each drag event appends the current pick to the contour.
  if (d.m_selectedPlaneHandle == -1) {
    // The list has a fixed capacity: points beyond it are dropped.
    if (d.m_contourPointCount >= 0 && d.m_contourPointCount < MAX_CONTOUR_POINTS) {
      d.m_contourPoints[d.m_contourPointCount++] = d.m_mainPickPoint;
      d.m_bContourChanged = true;
    }
    return;
  }
  SegmentPlane* e = SelectedEnd(d);
  if (!HasMainViewEndHandle(d) || !e) return;
  // The mode switches to rotating even for a fitted end, so the release still commits; a fitted
  // end itself is not turned.
  d.m_interactionMode = INTERACTION_ROTATE_SEGMENT_END;
  if (e->m_fitCutPlane >= 0) return;
  Matrix4x4 q;
  // Turns about the eye direction by the horizontal pixel motion since the last event: 25 pixels
  // right give 5 degrees.
  q.SetRotation(static_cast<float>(point.x - d.m_rightPressPos.x) * kDegreesPerPixel, d.m_mainEyeDir);
  e->m_initialPoint = e->m_point;
  e->m_initialNormal = e->m_normal;
  // The current step's history entry is reset to identity and the matrix becomes the rotation
  // times it, so each event applies only its own increment relative to the point and normal just
  // saved.
  Matrix4x4& entry = e->HistoryEntry(d.m_historyIndex);
  entry.SetIdentity();
  e->m_matrix = q.Multiply(entry);
  e->SyncLinkedPlane();
  d.m_rightPressPos = point;
  d.UpdateSegmentPlacement();
}

void MainViewInput::MiddleDrag(const WindowPoint& point) {
  CRZBasicFrameworkDoc& d = m_doc;
  const float dx = static_cast<float>(point.x - d.m_middlePressPos.x);
  const float dy = static_cast<float>(d.m_middlePressPos.y - point.y);
  if (!HasMainViewEndHandle(d)) {
    // Pan uses the total motion since the press, since only end moves advance the press position,
    // added to the start pan: 200 pixels right pan by 0.1.
    d.m_mainPan = d.m_mainPanStart + Vector3f(dx * kUnitsPerPixel, 0.0f, dy * kUnitsPerPixel);
    return;
  }
  const Vector3f eye = d.m_mainEyeDir;
  Matrix3x3 m;
  // The angle between the eye and the y axis in degrees; the rotation axis (-eye.z, 0, eye.x) is
  // horizontal and perpendicular to the eye, turning the motion (dx, 0, dy), drawn in the x-z
  // plane, to follow the view.
  const double angle = std::acos(std::clamp(static_cast<double>(eye.y), -1.0, 1.0)) * 180.0 / kPi;
  m.SetRotation(static_cast<float>(angle), Vector3f(-eye.z, 0.0f, eye.x));
  SegmentPlane* e = SelectedEnd(d);
  // A fitted end keeps only the part of the move lying within its cutting plane.
  const Vector3f t = ConstrainToFit(d, e, m.Apply(Vector3f(dx, 0.0f, dy) * kUnitsPerPixel));
  if (e) {
    e->m_initialPoint = e->m_point;
    e->m_initialNormal = e->m_normal;
    Matrix4x4& entry = e->HistoryEntry(d.m_historyIndex);
    entry.SetIdentity();
    // Identity plus the translation, relative to the point and normal just saved.
    e->m_matrix = entry.Add(Translation(t));
    e->SyncLinkedPlane();
  }
  // Advanced only for end moves, so these are incremental per event.
  d.m_middlePressPos = point;
  d.UpdateSegmentPlacement();
}

void MainViewInput::Hover(const WindowPoint& point) {
  CRZBasicFrameworkDoc& d = m_doc;
  // Each plane mode hit-tests only its own handles; the text box is hovered only outside both
  // plane modes.
  if (d.m_interactionMode == INTERACTION_ADJUST_MANDIBLE_PLANE && d.m_mandiblePlane.m_bAdjusting) {
    d.m_mandiblePlane.HitTestHandle(point);
    return;
  }
  if (d.m_interactionMode == INTERACTION_DEFINE_CUTTING_PLANE) {
    if (d.m_bCuttingPlaneAdjust != 1) return;
    // The first cutting plane with a handle under the pointer becomes selected; with none hit, the
    // selection stays.
    for (size_t i = 0; i < d.m_cuttingPlanes.size(); ++i)
      if (d.m_cuttingPlanes[i].HitTestHandle(point)) {
        d.m_selectedCuttingPlane = static_cast<int>(i);
        break;
      }
    return;
  }
  GLTextRenderer* text = d.m_textRenderer.get();
  if (!text) return;
  const TextRect& r = text->m_textRect;
  // Centre of the text union, summed in 64 bits so the sums cannot overflow; both are top-left
  // window pixels, so point.y is used unflipped, and 18 right and 24 down is exactly 30, which
  // does not count.
  const int64_t cx = (int64_t{r.left} + r.right) / 2, cy = (int64_t{r.top} + r.bottom) / 2;
  const double dist = std::hypot(static_cast<double>(point.x - cx), static_cast<double>(point.y - cy));
  text->m_bHoverBox = dist < kBoxGrabRadius;
  m_host.SetCrossCursor(text->m_bHoverBox);
}

// ---- Wheel ----

bool MainViewInput::OnMouseWheel(int delta) {
  {
    std::lock_guard<AnalysisMutex> lock(m_doc.m_analysisLock);
    Wheel(delta);
  }
  m_doc.MarkViewChanged();
  return true;
}

void MainViewInput::Wheel(int delta) {
  CRZBasicFrameworkDoc& d = m_doc;
  const float fd = static_cast<float>(delta);
  MandiblePlane& step1 = d.m_mandiblePlane;
  // The order decides what the wheel does: the adjusted mandible plane, then the cutting plane in
  // adjust mode, then the held push key, then rolling an arranged selected end, otherwise zoom.
  if (d.m_interactionMode == INTERACTION_ADJUST_MANDIBLE_PLANE && step1.m_bAdjusting) {
    // Moves the plane centre along its normal, then keeps the plane within the volume.
    step1.m_centre += step1.m_normal * (fd * kPlaneOffsetPerDelta);
    step1.ClipToVolume();
    return;
  }
  if (d.m_interactionMode == INTERACTION_DEFINE_CUTTING_PLANE) {
    CuttingPlane* plane = d.GetSelectedCuttingPlane();
    if (d.m_bCuttingPlaneAdjust == 1 && plane) {
      plane->m_point += plane->m_normal * (fd * kPlaneOffsetPerDelta);
      plane->Update();
    }
    return;
  }
  if (d.m_bWheelMovesSegmentEnd) {
    PushAlongView(delta);
    return;
  }
  if (d.m_bSegmentsArranged && d.m_selectedPlaneHandle != -1) {
    SegmentPlane* e = SelectedEnd(d);
    if (!e) return;
    // The selected segment rolls, and so does the segment owning the linked plane, if any.
    d.m_segments[static_cast<size_t>(d.m_selectedSegment)].m_rotateAngle += fd / kRollDeltaPerDegree;
    if (SegmentPlane* linked = e->GetLinkedPlane(); linked && linked->m_pSegment)
      linked->m_pSegment->m_rotateAngle += fd / kRollDeltaPerDegree;
    d.UpdateSegmentPlacement();
    d.CommitPlanStep();
    return;
  }
  // Forward widens the view; a step that would bring the zoom (nearly) to
  // zero is refused, as the camera divides by it.
  const float zoom = d.m_mainZoom - fd / kZoomDeltaPerUnit;
  // From 0.02, a notch forward (+120) gives 0.008, kept only when its magnitude reaches
  // MIN_ZOOM_MAGNITUDE.
  if (std::fabs(zoom) >= MIN_ZOOM_MAGNITUDE) d.m_mainZoom = zoom;
}

void MainViewInput::PushAlongView(int delta) {
  CRZBasicFrameworkDoc& d = m_doc;
  // The push needs an end plane to move.
  SegmentPlane* e = SelectedEnd(d);
  if (!e) return;
  // A notch moves 1/2000 unit along the eye direction, confined to the fitted cutting plane when
  // there is one.
  const Vector3f t = ConstrainToFit(d, e, d.m_mainEyeDir * (static_cast<float>(delta) / kWheelNotch * kUnitsPerPixel));
  const Matrix4x4 move = Translation(t);
  // Unlike the drags, the move is added to both the history entry and the current matrix, so it
  // accumulates across events.
  Matrix4x4& entry = e->HistoryEntry(d.m_historyIndex);
  entry = entry.Add(move);
  e->m_matrix = e->m_matrix.Add(move);
  e->SyncLinkedPlane();
  d.UpdateSegmentPlacement();
}

// ---- Keys ----

void MainViewInput::OnKeyDown(int key) {
  CRZBasicFrameworkDoc& d = m_doc;
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    switch (key) {
    case KEY_TOGGLE_MANDIBLE_PLANE:
      d.m_bShowMandiblePlane = !d.m_bShowMandiblePlane;
      break;
    case KEY_TOGGLE_CUTTING_PLANES:
      d.m_bShowCuttingPlanes = !d.m_bShowCuttingPlanes;
      break;
    case KEY_TOGGLE_SEGMENT_ENDS:
      d.m_bShowSegmentEndPlanes = !d.m_bShowSegmentEndPlanes;
      break;
    case KEY_CYCLE_ANALYSIS_OVERLAY:
      // Cycles span hits, border curve, preop grid, then off; a press with the grid shown clears
      // all three.
      if (d.m_bShowPreopGrid) {
        d.m_bShowSpanHits = d.m_bShowBorderCurve = d.m_bShowPreopGrid = false;
      } else if (d.m_bShowBorderCurve) {
        d.m_bShowBorderCurve = false;
        d.m_bShowPreopGrid = true;
      } else if (d.m_bShowSpanHits) {
        d.m_bShowSpanHits = false;
        d.m_bShowBorderCurve = true;
      } else {
        d.m_bShowSpanHits = true;
      }
      break;
    case KEY_WHEEL_MOVES_SEGMENT_END:
      // Held until OnKeyUp clears it; like unhandled keys, returns without marking the view
      // changed.
      d.m_bWheelMovesSegmentEnd = true;
      return;
    default:
      return;
    }
  }
  d.MarkViewChanged();
}

void MainViewInput::OnKeyUp(int key) {
  // Only the push key matters on release.
  if (key != KEY_WHEEL_MOVES_SEGMENT_END) return;
  std::lock_guard<AnalysisMutex> lock(m_doc.m_analysisLock);
  m_doc.m_bWheelMovesSegmentEnd = false;
}
