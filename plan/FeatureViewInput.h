// The fibula view's mouse and key input as a plain function of the event and
// the document: turning, panning and zooming the view, selecting a segment
// (double click, keys 7 to 9), sliding the selected segment along the
// fibula, turning the first cut, and queueing vessel-path clicks. The window
// only translates its toolkit's events into FeatureViewEvent and forwards
// them; nothing here needs a window or an OpenGL context.
//
// User-interface thread only. Plan edits take m_analysisLock themselves:
// call with no lock held.
#pragma once

#include <functional>

#include "plan/WindowGeometry.h"

class CRZBasicFrameworkDoc;

struct FeatureViewEvent {
  enum Type { LeftDown, LeftUp, LeftDoubleClick, RightDown, RightUp, MiddleDown, MiddleUp, Move, Wheel, Key };
  Type type = Move;
  // Window point: x to the right, y downwards from the client area's top left.
  WindowPoint point;
  // Client area height in pixels (the pick point counts y from the bottom).
  int clientHeight = 0;
  // Buttons held during a move.
  bool leftHeld = false;
  bool rightHeld = false;
  bool middleHeld = false;
  // Wheel rotation, 120 per notch, positive when rolled forward.
  int wheelDelta = 0;
  // Key: the character of a main-keyboard key ('D', '7', 'V' ...; letters
  // in either case).
  int key = 0;
};

// Applies one event to the document; true when the view handled it (the
// wheel reports handled even when it changes nothing). Everything that
// changes the picture marks the views changed.
//
// A press, release or double click acts where the pointer is at that event
// (it becomes the mouse position first). A double click that selects by the
// pick, and a right press that queues a vessel click, need the pick under
// that point: unless the last one was taken there on the same picture
// (m_featurePickStamp), takePick is called first to take it (the fibula
// view's FeatureView::TakePick; with none, the next frame's pick is used),
// and the queued click becomes a path point at once.
bool HandleFeatureViewInput(CRZBasicFrameworkDoc& doc, const FeatureViewEvent& event,
                            const std::function<void()>& takePick = {});

// Turns the oldest vessel click not yet turned into a path point into one
// at the fibula view's pick (m_featurePickPoint), or drops it when the pick
// missed. True when there was one.
bool AddQueuedVesselPoint(CRZBasicFrameworkDoc& doc);

// The fibula segment the selection handle names (handle 7 + s), or -1 when
// it names none or a segment the arranged plan does not have.
int SelectedFibulaSegment(const CRZBasicFrameworkDoc& doc);

// Lowest zoom of the fibula view, and the zoom change per wheel unit.
constexpr float FEATURE_ZOOM_MIN = 0.1f;
constexpr float FEATURE_ZOOM_PER_WHEEL_UNIT = 1.0f / 1000.0f;
// Selection handle of fibula segment 0 (segments 1 and 2 follow).
constexpr int FEATURE_SEGMENT_HANDLE = 7;
