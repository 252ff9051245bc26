// MainViewInput: what the main view does with the mouse and the keys. Each
// handler reads and writes the document (mode, selection, camera, plan) and
// calls the planning objects; the picture follows on the next frame. It is
// a plain function of the event and the document, so that it runs without
// a window: the window comes in only through Host (cursor, focus, the
// segment-end menu, the control panel).
//
// A press, release or double click acts where the pointer is at that event:
// when the last move reported another position it is handled as a move
// there first (mouse position, hover, drag), and a rule that reads the pick
// under the pointer (Step1 and reference points, the end selection, the
// start of a cutting-plane line, a measurement point) has the host take the
// pick first unless the last one was taken at that position on the same
// picture (m_mainPickStamp).
//
// Owned by the main view's window; holds the document and the host without
// owning them. User-interface thread only. Every handler changes the plan
// with the analysis lock held and releases it before a menu is shown or a
// pick is taken.
// Points are client pixels with y counted down from the top; wheel deltas
// are 120 per notch, forward positive.
#pragma once

#include "plan/WindowGeometry.h"

class CRZBasicFrameworkDoc;

// Virtual-key codes the main view answers.
constexpr int KEY_TOGGLE_MANDIBLE_PLANE = 0x31;   // '1'
constexpr int KEY_TOGGLE_CUTTING_PLANES = 0x32;   // '2'
constexpr int KEY_TOGGLE_SEGMENT_ENDS = 0x33;     // '3'
constexpr int KEY_CYCLE_ANALYSIS_OVERLAY = 0x47;  // 'G'
constexpr int KEY_WHEEL_MOVES_SEGMENT_END = 0x5A; // 'Z'

// Smallest magnitude the zoom may take: the camera divides by it.
constexpr float MIN_ZOOM_MAGNITUDE = 1e-3f;

class MainViewInput {
public:
  // What the handlers need of the window around the view.
  class Host {
  public:
    virtual ~Host() = default;
    // Height of the client area in pixels.
    virtual int ClientHeight() const = 0;
    // Cross cursor (true) or the arrow.
    virtual void SetCrossCursor(bool cross) = 0;
    // Takes the keyboard focus when the main frame is active.
    virtual void TakeFocus() = 0;
    // Shows the segment-end menu at the window point; its command reaches
    // the document. Called with no lock held.
    virtual void ShowSegmentMenu(const WindowPoint& point) = 0;
    // A cutting plane has just been made from its line: the control panel
    // switches to plane adjustment and refreshes its controls.
    virtual void OnCuttingPlaneAdjustStarted() = 0;
    // Takes the pick under the pointer (m_mainMousePos) on the picture as it
    // is now, without showing anything (OpenGLView::TakePick); nothing when
    // the view cannot draw yet. Called with no lock held.
    virtual void TakePick() = 0;
  };

  // Said when the last reference point would make segments that do not fit
  // on the fibula; that point is not kept. The first when a last point
  // nearer the one before could fit, the second when the segments before it
  // already leave no room on the fibula.
  static constexpr const char* kSegmentsBeyondTheFibula =
      "The segments do not fit on the fibula, so the last reference point was not added. "
      "Pick it nearer the one before, or Initialise and pick shorter segments.";
  static constexpr const char* kNoRoomForTheLastSegment =
      "The segments do not fit on the fibula, so the last reference point was not added. "
      "The segments before it leave no room on the fibula for the last one: Initialise and pick shorter segments.";

  MainViewInput(CRZBasicFrameworkDoc& document, Host& host) : m_doc(document), m_host(host) {}
  MainViewInput(const MainViewInput&) = delete;
  MainViewInput& operator=(const MainViewInput&) = delete;

  void OnLButtonDblClk(const WindowPoint& point);
  void OnLButtonDown(const WindowPoint& point);
  void OnLButtonUp(const WindowPoint& point);
  void OnRButtonDown(const WindowPoint& point);
  void OnRButtonUp(const WindowPoint& point);
  void OnMButtonDown(const WindowPoint& point);
  void OnMButtonUp(const WindowPoint& point);
  void OnMouseMove(const WindowPoint& point);
  // Returns true: the wheel is always handled.
  bool OnMouseWheel(int delta);
  void OnKeyDown(int key);
  void OnKeyUp(int key);

private:
  // A button event at point: when the last move was elsewhere, the move
  // there first.
  void PointerTo(const WindowPoint& point);
  // The pick under the pointer, taken by the host unless the last one still
  // is (m_mainPickStamp).
  void PickUnderPointer();

  // Rules of one handler, run with the analysis lock held; the ones that
  // may open the menu say so by their result.
  bool RightButtonUp(const WindowPoint& point);
  void LeftDoubleClick();
  void SelectNearestEnd();
  void RightDrag(const WindowPoint& point);
  void RightDragSegmentEnd(const WindowPoint& point);
  void MiddleDrag(const WindowPoint& point);
  void Wheel(int delta);
  void PushAlongView(int delta);
  void Hover(const WindowPoint& point);

  CRZBasicFrameworkDoc& m_doc;
  Host& m_host;
};
