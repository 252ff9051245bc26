// The fibula view's input on a document without a case: zoom and its floor,
// pan, turning the view, the keys, the vessel clicks, the double-click
// selection and the selection numbering shared with the main view, and
// drags that name a segment or a history entry the plan does not have.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FakeUserInterface.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/FeatureViewInput.h"

namespace {

class FeatureViewInput : public ::testing::Test {
protected:
  bool Send(FeatureViewEvent::Type type, int x = 0, int y = 0) {
    FeatureViewEvent e;
    e.type = type;
    e.point = WindowPoint{x, y};
    e.clientHeight = 600;
    return HandleFeatureViewInput(doc, e);
  }
  bool Move(int x, int y, bool left, bool right, bool middle) {
    FeatureViewEvent e;
    e.type = FeatureViewEvent::Move;
    e.point = WindowPoint{x, y};
    e.clientHeight = 600;
    e.leftHeld = left;
    e.rightHeld = right;
    e.middleHeld = middle;
    return HandleFeatureViewInput(doc, e);
  }
  bool Wheel(int delta) {
    FeatureViewEvent e;
    e.type = FeatureViewEvent::Wheel;
    e.wheelDelta = delta;
    return HandleFeatureViewInput(doc, e);
  }
  bool Key(int key) {
    FeatureViewEvent e;
    e.type = FeatureViewEvent::Key;
    e.key = key;
    return HandleFeatureViewInput(doc, e);
  }
  // Two arranged segments whose start cut points lie at x = 0 and x = 1.
  void ArrangeTwo() {
    doc.m_segmentCount = 2;
    doc.m_segments.assign(2, FibulaSegment(&doc));
    doc.m_bSegmentsArranged = true;
    doc.m_cutPointCount = 4;
    doc.m_cutPoints[0] = Vector3f(0, 0, 0);
    doc.m_cutPoints[2] = Vector3f(1, 0, 0);
  }

  FakeUserInterface ui;
  CRZBasicFrameworkDoc doc;
};

TEST_F(FeatureViewInput, WheelZoomsOutRolledForwardDownToTheFloorAndNotWithASegmentSelected) {
  const uint64_t before = doc.ViewChangeCount();
  EXPECT_TRUE(Wheel(120));
  EXPECT_FLOAT_EQ(doc.m_featureZoom, 0.88f);
  EXPECT_GT(doc.ViewChangeCount(), before);
  EXPECT_TRUE(Wheel(-240));
  EXPECT_FLOAT_EQ(doc.m_featureZoom, 1.12f);
  for (int i = 0; i < 20; ++i) Wheel(120);
  EXPECT_FLOAT_EQ(doc.m_featureZoom, FEATURE_ZOOM_MIN);
  // The main view's end handles (0 to 4) select nothing here.
  doc.m_selectedPlaneHandle = 4;
  EXPECT_TRUE(Wheel(-120));
  EXPECT_FLOAT_EQ(doc.m_featureZoom, 0.22f);
  doc.m_selectedPlaneHandle = 7;
  EXPECT_TRUE(Wheel(-120));
  EXPECT_FLOAT_EQ(doc.m_featureZoom, 0.22f);
}

TEST_F(FeatureViewInput, MiddleDragPansFromThePanAtDragStart) {
  Send(FeatureViewEvent::MiddleDown, 100, 100);
  EXPECT_TRUE(doc.m_bMiddleDrag);
  Move(150, 80, false, false, true);
  Move(120, 90, false, false, true); // each move replaces the previous one
  EXPECT_FLOAT_EQ(doc.m_featurePan.x, 0.02f);
  EXPECT_FLOAT_EQ(doc.m_featurePan.z, 0.01f);
  Send(FeatureViewEvent::MiddleUp, 120, 90);
  EXPECT_FALSE(doc.m_bMiddleDrag);
  Send(FeatureViewEvent::MiddleDown, 0, 0);
  Move(10, 0, false, false, true);
  EXPECT_FLOAT_EQ(doc.m_featurePan.x, 0.03f);
  // The pick point counts y from the bottom.
  EXPECT_FLOAT_EQ(doc.m_featureMousePos.y, 600.0f);
}

TEST_F(FeatureViewInput, LeftDragTurnsTheViewAndKeyVResetsItKeepingTheZoom) {
  Trackball& tb = doc.m_featureTrackball;
  tb.m_invWidth = 1.0 / 600;
  tb.m_invHeight = 1.0 / 600;
  doc.m_bMouseInMainView = true;
  Send(FeatureViewEvent::LeftDown, 300, 300);
  EXPECT_TRUE(doc.m_bLeftDrag);
  EXPECT_TRUE(doc.m_bMouseInFeatureView);
  EXPECT_FALSE(doc.m_bMouseInMainView);
  Move(375, 300, true, false, false); // an eighth of a turn about z
  EXPECT_NEAR(doc.m_featureEyeDir.Length(), 1.0f, 1e-6f);
  EXPECT_NEAR(std::abs(doc.m_featureEyeDir.x), std::sqrt(0.5f), 1e-3f);
  Send(FeatureViewEvent::LeftUp, 375, 300);
  EXPECT_FALSE(doc.m_bLeftDrag);
  EXPECT_EQ(tb.m_bDragging, 0);
  EXPECT_EQ(tb.m_startQuat[0], tb.m_curQuat[0]);

  doc.m_featurePan = doc.m_featurePanStart = Vector3f(0.1f, 0, 0.2f);
  doc.m_featureZoom = 2.0f;
  EXPECT_TRUE(Key('v'));
  EXPECT_EQ(doc.m_featureEyeDir, Vector3f(0, 1, 0));
  EXPECT_EQ(doc.m_featurePan, Vector3f());
  EXPECT_EQ(doc.m_featurePanStart, Vector3f());
  EXPECT_EQ(tb.m_matrix[0], 1.0);
  EXPECT_FLOAT_EQ(doc.m_featureZoom, 2.0f);
}

TEST_F(FeatureViewInput, KeyDStartsANewVesselPathAndOnlyThenRightClicksQueue) {
  Send(FeatureViewEvent::RightDown, 5, 6);
  EXPECT_TRUE(doc.m_bRightDrag);
  EXPECT_TRUE(doc.m_vesselPath.m_pendingClicks.empty());
  Send(FeatureViewEvent::RightUp, 5, 6); // commits nothing before segments exist
  EXPECT_FALSE(doc.m_bRightDrag);
  EXPECT_EQ(doc.m_historyIndex, 0);

  doc.m_vesselPath.m_pathPoints = {Vector3f(1, 2, 3)};
  doc.m_vesselPath.m_pendingClicks = {WindowPoint{1, 1}};
  EXPECT_TRUE(Key('D'));
  EXPECT_TRUE(doc.m_vesselPath.m_definingPath);
  EXPECT_TRUE(doc.m_vesselPath.m_pathPoints.empty());
  EXPECT_TRUE(doc.m_vesselPath.m_pendingClicks.empty());
  Send(FeatureViewEvent::RightDown, 5, 6);
  EXPECT_EQ(doc.m_vesselPath.m_pendingClicks, (std::vector<WindowPoint>{{5, 6}}));
  EXPECT_FALSE(Key('X'));
}

// A right press that queues a vessel click and a double click that selects
// by the pick have the view take its pick where they press, unless the last
// one was taken there on the same picture; the click is then a path point
// at once. Other presses take none.
TEST_F(FeatureViewInput, PressesThatReadThePickHaveItTakenWhereTheyPress) {
  int picks = 0;
  // The view's pick pass: the point under the pointer, x / 100 along x.
  const auto takePick = [&] {
    ++picks;
    doc.m_bFeaturePickValid = true;
    doc.m_featurePickPoint = Vector3f(doc.m_featureMousePos.x / 100.0f, 0, 0);
    doc.m_featurePickStamp = PickStamp{true, doc.m_featureMousePos, doc.ViewChangeCount()};
  };
  auto send = [&](FeatureViewEvent::Type type, int x, int y) {
    FeatureViewEvent e;
    e.type = type;
    e.point = WindowPoint{x, y};
    e.clientHeight = 600;
    HandleFeatureViewInput(doc, e, takePick);
  };
  Key('D');
  send(FeatureViewEvent::RightDown, 50, 100);
  EXPECT_EQ(picks, 1);
  EXPECT_FLOAT_EQ(doc.m_featureMousePos.y, 500.0f);
  EXPECT_EQ(doc.m_vesselPath.m_pathPoints, (std::vector<Vector3f>{Vector3f(0.5f, 0, 0)}));
  send(FeatureViewEvent::RightUp, 50, 100);
  send(FeatureViewEvent::LeftDown, 90, 100);
  send(FeatureViewEvent::LeftUp, 90, 100);
  send(FeatureViewEvent::LeftDoubleClick, 90, 100); // not arranged: no pick read
  EXPECT_EQ(picks, 1);
  ArrangeTwo();
  send(FeatureViewEvent::LeftDoubleClick, 90, 100);
  EXPECT_EQ(picks, 2);
  EXPECT_EQ(doc.m_selectedPlaneHandle, 8);
  // Taken there on the picture as it is: not again.
  doc.m_featurePickStamp = PickStamp{true, doc.m_featureMousePos, doc.ViewChangeCount()};
  send(FeatureViewEvent::LeftDoubleClick, 90, 100);
  EXPECT_EQ(picks, 2);
}

// Keys 7 to 9 select fibula segments 0 to 2 (handles 7 + s), but only
// segments the arranged plan has.
TEST_F(FeatureViewInput, DigitKeysSelectOnlySegmentsThePlanHas) {
  EXPECT_FALSE(Key('7'));
  EXPECT_EQ(doc.m_selectedPlaneHandle, -1);
  ArrangeTwo();
  const struct {
    int key;
    int handle;
  } cases[] = {{'8', 8}, {'7', 7}, {'9', 7}};
  for (const auto& c : cases) {
    Key(c.key);
    EXPECT_EQ(doc.m_selectedPlaneHandle, c.handle) << static_cast<char>(c.key);
  }
  EXPECT_EQ(SelectedFibulaSegment(doc), 0);
  doc.m_segmentCount = 3;
  doc.m_segments.assign(3, FibulaSegment(&doc));
  Key('9');
  EXPECT_EQ(SelectedFibulaSegment(doc), 2);
  // The main view's numbering (segment + end, 0 to the segment count).
  for (int handle : {-1, 0, 3, 6}) {
    doc.m_selectedPlaneHandle = handle;
    EXPECT_EQ(SelectedFibulaSegment(doc), -1) << handle;
  }
}

TEST_F(FeatureViewInput, DoubleClickSelectsTheSegmentWithTheNearestStartCut) {
  doc.m_bFeaturePickValid = true;
  Send(FeatureViewEvent::LeftDoubleClick);
  EXPECT_EQ(doc.m_selectedPlaneHandle, -1); // not arranged: nothing
  ArrangeTwo();
  const struct {
    Vector3f pick;
    int handle;
  } cases[] = {{Vector3f(0.9f, 0, 0), 8}, {Vector3f(0.2f, 0.1f, 0), 7}, {Vector3f(0.5f, 0, 0), 7}};
  for (const auto& c : cases) {
    doc.m_featurePickPoint = c.pick;
    Send(FeatureViewEvent::LeftDoubleClick);
    EXPECT_EQ(doc.m_selectedPlaneHandle, c.handle) << c.pick.x;
  }
  doc.m_bFeaturePickValid = false;
  Send(FeatureViewEvent::LeftDoubleClick);
  EXPECT_EQ(doc.m_selectedPlaneHandle, -1);
}

// A handle left naming a segment the plan no longer has, or a history index
// its cut histories do not reach, leaves the cut matrices alone.
TEST_F(FeatureViewInput, DragsActOnlyOnExistingSegmentsAndHistoryEntries) {
  ArrangeTwo();
  Matrix4x4 marker;
  marker.m_val[3] = 42.0f;
  for (Matrix4x4& m : doc.m_cutMatrices) m = marker;
  auto dragBoth = [&] {
    Send(FeatureViewEvent::MiddleDown, 10, 10);
    Move(10, 50, false, false, true);
    Send(FeatureViewEvent::MiddleUp, 10, 50);
    Send(FeatureViewEvent::RightDown, 10, 10);
    Move(60, 10, false, true, false);
  };
  doc.m_selectedPlaneHandle = 9; // a third segment
  dragBoth();
  doc.m_selectedPlaneHandle = 8;
  doc.m_historyIndex = 3; // past every history
  dragBoth();
  for (const Matrix4x4& m : doc.m_cutMatrices) EXPECT_EQ(m, marker);
  EXPECT_EQ(doc.m_featurePan, Vector3f()); // a selected segment never pans
}

} // namespace
