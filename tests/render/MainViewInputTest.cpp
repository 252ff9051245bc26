// The main view's mouse and key rules on the tiny case loaded through the
// real document (no window: a fake host), and the segment-end commands and
// length measurements they lead to. Two segments are arranged along x from
// joints (0, 0, 0), (0.1, 0, 0), (0.2, 0, 0), so that every end normal is
// (1, 0, 0) and the default eye (0, 1, 0) is across them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseDocument.h"
#include "render/MainViewInput.h"

namespace {

const char* const kNoPlaneToFit = "近傍にフィットできる切断面が定義されていません。";
const char* const kNotFitted = "フィット設定されていません";
const char* const kFitReleased = "フィット設定を解除しました";

class FakeHost : public MainViewInput::Host {
public:
  int ClientHeight() const override { return 400; }
  void SetCrossCursor(bool cross) override { crossCursor = cross; }
  void TakeFocus() override {}
  void ShowSegmentMenu(const WindowPoint& p) override { menus.push_back(p); }
  void OnCuttingPlaneAdjustStarted() override { ++adjustStarts; }
  void TakePick() override { ++picks; }

  bool crossCursor = false;
  std::vector<WindowPoint> menus;
  int adjustStarts = 0;
  int picks = 0;
};

void ExpectNear(const Vector3f& a, const Vector3f& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

double AngleDeg(Vector3f a, Vector3f b) {
  a.Normalize();
  b.Normalize();
  return std::acos(std::clamp(static_cast<double>(a.Dot(b)), -1.0, 1.0)) * 180.0 / 3.14159265358979;
}

class MainViewInputTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { s_case = std::make_unique<TinyCaseDocument>(); }
  static void TearDownTestSuite() { s_case.reset(); }

  void SetUp() override {
    ASSERT_TRUE(s_case->loaded);
    s_case->ResetPlan();
    CRZBasicFrameworkDoc& d = Doc();
    {
      std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
      d.m_interactionMode = INTERACTION_NONE;
      d.m_selectedSegment = d.m_selectedSegmentEnd = d.m_selectedPlaneHandle = -1;
      d.m_mainEyeDir = Vector3f(0, 1, 0);
      d.m_mainZoom = 1.0f;
      d.m_bShowSpanHits = d.m_bShowBorderCurve = d.m_bShowPreopGrid = false;
      d.m_bWheelMovesSegmentEnd = false;
      d.m_mandiblePlane.m_bPicking = false;
      d.m_mandiblePlane.m_points.clear();
      d.m_measureTool.Clear();
      d.m_contourPointCount = 0;
    }
    input = std::make_unique<MainViewInput>(d, host);
  }

  static CRZBasicFrameworkDoc& Doc() { return *s_case->doc; }

  // Double clicks at the given picks: the joints arrange the segments.
  void DoubleClickAt(const Vector3f& pick, bool valid = true) {
    Doc().m_mainPickPoint = pick;
    Doc().m_bMainPickValid = valid;
    input->OnLButtonDblClk({10, 10});
  }
  void Arrange() {
    DoubleClickAt({0, 0, 0});
    DoubleClickAt({0.1f, 0, 0});
    DoubleClickAt({0.2f, 0, 0});
    ASSERT_TRUE(Doc().m_bSegmentsArranged);
  }
  SegmentPlane& End(int s, int k) {
    return Doc().m_segments[static_cast<size_t>(s)].m_endPlanes[static_cast<size_t>(k)];
  }

  static inline std::unique_ptr<TinyCaseDocument> s_case;
  FakeHost host;
  std::unique_ptr<MainViewInput> input;
};

// A left double click selects the end strictly nearest to the pick, the
// earlier one on a tie; a miss clears the selection.
TEST_F(MainViewInputTest, DoubleClickSelectsNearestEnd) {
  Arrange();
  CRZBasicFrameworkDoc& d = Doc();
  struct Case {
    Vector3f pick;
    int segment, end, handle;
  };
  const Case cases[] = {
      {{0.19f, 0, 0}, 1, 1, 2},
      {{0.1f, 0.01f, 0}, 0, 1, 1}, // ends 1 of 0 and 0 of 1 coincide: the earlier
      {{0.05f, 0, 0}, 0, 0, 0},    // halfway between the ends of segment 0
      {{0.11f, 0, 0}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    DoubleClickAt(c.pick);
    EXPECT_EQ(d.m_selectedSegment, c.segment) << c.pick.x;
    EXPECT_EQ(d.m_selectedSegmentEnd, c.end) << c.pick.x;
    EXPECT_EQ(d.m_selectedPlaneHandle, c.handle) << c.pick.x;
  }
  DoubleClickAt({0.19f, 0, 0}, false);
  EXPECT_EQ(d.m_selectedSegment, -1);
  EXPECT_EQ(d.m_selectedSegmentEnd, -1);
  EXPECT_EQ(d.m_selectedPlaneHandle, -1);
}

// A 50-pixel right drag turns the selected end by 10 degrees about the view
// axis, its linked partner with it, and the release commits without a menu.
// A right click without a move opens the menu instead.
TEST_F(MainViewInputTest, RightDragTurnsSelectedEnd) {
  Arrange();
  CRZBasicFrameworkDoc& d = Doc();
  DoubleClickAt({0.1f, 0, 0});
  const Vector3f before = End(0, 1).m_normal;
  const int step = d.m_historyIndex;
  input->OnRButtonDown({100, 100});
  input->OnMouseMove({150, 100});
  EXPECT_EQ(d.m_interactionMode, INTERACTION_ROTATE_SEGMENT_END);
  EXPECT_NEAR(AngleDeg(before, End(0, 1).m_normal), 10.0, 1e-2);
  EXPECT_NEAR(End(0, 1).m_normal.y, 0.0f, 1e-6f) << "turned about the view axis";
  ExpectNear(End(1, 0).m_normal, End(0, 1).m_normal);
  input->OnRButtonUp({150, 100});
  EXPECT_EQ(d.m_interactionMode, INTERACTION_NONE);
  EXPECT_EQ(d.m_historyIndex, step + 1);
  EXPECT_TRUE(host.menus.empty());

  input->OnRButtonDown({150, 100});
  input->OnRButtonUp({150, 100});
  ASSERT_EQ(host.menus.size(), 1u);
  EXPECT_EQ(host.menus[0], (WindowPoint{150, 100}));
}

// The middle drag moves the selected end by 1/2000 unit per pixel in the
// screen plane (x right, z up for the default view); without a selection it
// pans.
TEST_F(MainViewInputTest, MiddleDragMovesEndOrPans) {
  Arrange();
  CRZBasicFrameworkDoc& d = Doc();
  DoubleClickAt({0.19f, 0, 0});
  const Vector3f before = End(1, 1).m_point;
  input->OnMButtonDown({100, 100});
  input->OnMouseMove({140, 80});
  ExpectNear(End(1, 1).m_point, before + Vector3f(0.02f, 0, 0.01f));
  input->OnMButtonUp({140, 80});
  EXPECT_FALSE(d.m_analyzer.m_bAutoSearchRunning) << "no search while the shape error is off";

  // With the shape error on, the release starts a search of the selected
  // end from where it stands; the next press stops it.
  d.m_bShapeErrorEnabled = true;
  input->OnMButtonDown({140, 80});
  input->OnMButtonUp({140, 80});
  EXPECT_TRUE(d.m_analyzer.m_bAutoSearchRunning);
  EXPECT_EQ(d.m_analyzer.m_basePlanePoint, End(1, 1).m_point);
  input->OnMButtonDown({140, 80});
  EXPECT_FALSE(d.m_analyzer.m_bAutoSearchRunning);
  input->OnMButtonUp({140, 80});
  d.m_bShapeErrorEnabled = false;
  d.m_analyzer.m_bAutoSearchRunning = false;

  DoubleClickAt({0.19f, 0, 0}, false);
  d.m_mainPan = d.m_mainPanStart = Vector3f();
  input->OnMButtonDown({100, 100});
  input->OnMouseMove({120, 90});
  ExpectNear(d.m_mainPan, Vector3f(0.01f, 0, 0.005f));
}

// With Z held one notch pushes the selected end 1/2000 unit along the eye;
// with no end selected it does nothing; without Z the wheel zooms, and a
// step that would bring the zoom to zero is refused but passing zero is not.
TEST_F(MainViewInputTest, WheelPushesOrZooms) {
  Arrange();
  CRZBasicFrameworkDoc& d = Doc();
  input->OnKeyDown(KEY_WHEEL_MOVES_SEGMENT_END);
  input->OnMouseWheel(120);
  EXPECT_EQ(d.m_mainZoom, 1.0f) << "no end selected: nothing";
  DoubleClickAt({0.0f, 0, 0});
  const Vector3f before = End(0, 0).m_point;
  input->OnMouseWheel(120);
  ExpectNear(End(0, 0).m_point, before + Vector3f(0, 0.0005f, 0), 1e-6f);
  input->OnKeyUp(KEY_WHEEL_MOVES_SEGMENT_END);

  DoubleClickAt({0.0f, 0, 0}, false);
  input->OnMouseWheel(120);
  EXPECT_FLOAT_EQ(d.m_mainZoom, 0.988f);
  d.m_mainZoom = 0.012f;
  input->OnMouseWheel(120);
  EXPECT_EQ(d.m_mainZoom, 0.012f);
  d.m_mainZoom = 0.006f;
  input->OnMouseWheel(120);
  EXPECT_FLOAT_EQ(d.m_mainZoom, -0.006f);
}

TEST_F(MainViewInputTest, KeysToggleAndCycle) {
  CRZBasicFrameworkDoc& d = Doc();
  auto state = [&d] { return std::vector<bool>{d.m_bShowSpanHits, d.m_bShowBorderCurve, d.m_bShowPreopGrid}; };
  const std::vector<std::vector<bool>> cycle = {
      {true, false, false}, {false, true, false}, {false, false, true}, {false, false, false}};
  for (const auto& expected : cycle) {
    input->OnKeyDown(KEY_CYCLE_ANALYSIS_OVERLAY);
    EXPECT_EQ(state(), expected);
  }
  const bool plane = d.m_bShowMandiblePlane, cuts = d.m_bShowCuttingPlanes, ends = d.m_bShowSegmentEndPlanes;
  input->OnKeyDown(KEY_TOGGLE_CUTTING_PLANES);
  EXPECT_EQ(d.m_bShowMandiblePlane, plane);
  EXPECT_EQ(d.m_bShowCuttingPlanes, !cuts);
  EXPECT_EQ(d.m_bShowSegmentEndPlanes, ends);
  input->OnKeyDown(KEY_TOGGLE_CUTTING_PLANES);
  EXPECT_EQ(d.m_bShowCuttingPlanes, cuts);
}

// Input naming what does not exist does nothing: drags and wheels before
// any arrangement, a cutting-plane index past the end.
TEST_F(MainViewInputTest, InputOnMissingObjectsDoesNothing) {
  CRZBasicFrameworkDoc& d = Doc();
  d.m_selectedSegment = 1;
  d.m_selectedSegmentEnd = 1;
  d.m_selectedPlaneHandle = 2;
  input->OnMButtonDown({0, 0});
  input->OnMouseMove({10, 10});
  input->OnMButtonUp({10, 10});
  input->OnRButtonDown({0, 0});
  input->OnMouseMove({10, 10});
  input->OnKeyDown(KEY_WHEEL_MOVES_SEGMENT_END);
  input->OnMouseWheel(120);
  input->OnKeyUp(KEY_WHEEL_MOVES_SEGMENT_END);
  input->OnMouseWheel(120);
  EXPECT_TRUE(d.m_segments.empty());
  d.m_interactionMode = INTERACTION_DEFINE_CUTTING_PLANE;
  d.m_selectedCuttingPlane = 3;
  d.m_bCuttingPlaneAdjust = 1;
  input->OnMouseWheel(120);
  input->OnRButtonDown({0, 0});
  input->OnMouseMove({10, 10});
  input->OnRButtonUp({10, 10});
  EXPECT_TRUE(d.m_cuttingPlanes.empty());
  d.m_bCuttingPlaneAdjust = 0;
  d.m_selectedCuttingPlane = -1;
}

// A full contour list takes no more points from a right drag; a full
// measurement list takes no more measurements.
TEST_F(MainViewInputTest, CapacitiesAreGuarded) {
  CRZBasicFrameworkDoc& d = Doc();
  d.m_contourPointCount = MAX_CONTOUR_POINTS - 1;
  d.m_mainPickPoint = Vector3f(0.25f, 0, 0);
  input->OnRButtonDown({0, 0});
  input->OnMouseMove({1, 0});
  input->OnMouseMove({2, 0});
  input->OnRButtonUp({2, 0});
  EXPECT_EQ(d.m_contourPointCount, MAX_CONTOUR_POINTS);
  EXPECT_EQ(d.m_contourPoints[MAX_CONTOUR_POINTS - 1], Vector3f(0.25f, 0, 0));
  d.m_contourPointCount = 0;

  MeasureTool& tool = d.m_measureTool;
  tool.m_lengthLabels.resize(MAX_LENGTH_LABELS);
  tool.m_points = {Vector3f(), Vector3f(0.1f, 0, 0)};
  tool.AddLengthLabel(0, 1);
  EXPECT_EQ(tool.m_lengthLabels.size(), static_cast<size_t>(MAX_LENGTH_LABELS));
  tool.Clear();
  tool.m_points = {Vector3f(), Vector3f(0.1f, 0, 0)};
  tool.AddLengthLabel(0, 2);
  EXPECT_TRUE(tool.m_lengthLabels.empty());
  tool.AddLengthLabel(0, 1);
  EXPECT_EQ(tool.m_lengthLabels.size(), 1u);
}

// Three Step1 double clicks only store points; the fourth fits the plane and
// saves the profile.
TEST_F(MainViewInputTest, Step1DoubleClicksFitAndSave) {
  CRZBasicFrameworkDoc& d = Doc();
  std::string ini = d.m_profilePath;
  ini.replace(ini.size() - 4, 4, ".ini");
  std::filesystem::remove(ini);
  d.m_mandiblePlane.m_bPicking = true;
  DoubleClickAt({-0.2f, -0.2f, -0.1f});
  DoubleClickAt({0.2f, -0.2f, -0.1f});
  DoubleClickAt({0.2f, 0.2f, -0.1f});
  EXPECT_EQ(d.m_mandiblePlane.m_points.size(), 3u);
  EXPECT_FALSE(d.m_mandiblePlane.m_bDefined);
  EXPECT_FALSE(std::filesystem::exists(ini));
  DoubleClickAt({-0.2f, 0.2f, -0.1f});
  EXPECT_TRUE(d.m_mandiblePlane.m_bDefined);
  EXPECT_TRUE(std::filesystem::exists(ini));
  d.m_mandiblePlane.m_bPicking = false;
}

// A double click beside the bone, or a reference point repeated, adds no
// point: the arrangement keeps segments with a direction, and they come back
// from the profile.
TEST_F(MainViewInputTest, MissedOrRepeatedPicksAddNoPoint) {
  CRZBasicFrameworkDoc& d = Doc();
  d.m_mandiblePlane.m_bPicking = true;
  DoubleClickAt({-0.2f, -0.2f, -0.1f});
  DoubleClickAt({-0.2f, -0.2f, -0.1f}, false);
  EXPECT_EQ(d.m_mandiblePlane.m_points.size(), 1u);
  d.m_mandiblePlane.m_bPicking = false;
  d.m_mandiblePlane.m_points.clear();

  DoubleClickAt({0, 0, 0});
  DoubleClickAt({0, 0, 0});
  DoubleClickAt({0.1f, 0, 0}, false);
  EXPECT_EQ(d.m_mandibleRefPointCount, 1);
  EXPECT_FALSE(d.m_bSegmentsArranged);
  DoubleClickAt({0.1f, 0, 0});
  DoubleClickAt({0.2f, 0, 0});
  ASSERT_TRUE(d.m_bSegmentsArranged);
  for (int s = 0; s < d.m_segmentCount; ++s)
    EXPECT_GT((End(s, 1).m_point - End(s, 0).m_point).Length(), 0.05f) << "segment " << s;
}

// A last joint whose segment does not fit on the rest of the fibula
// arranges nothing and is not kept: the earlier joints stay, and the last
// one picked again nearer arranges the segments, with two segments and with
// three. The refusal is said, once. It advises a nearer point only where one
// fits: where the segments before the last leave no room after them on the
// fibula, it says to initialise, and a nearer point is refused the same way.
TEST_F(MainViewInputTest, JointsBeyondTheFibulaLeaveTheLastToPickAgain) {
  CRZBasicFrameworkDoc& d = Doc();
  const std::vector<Vector3f> joints = {{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0.1f}};
  for (int count : {2, 3}) {
    SCOPED_TRACE(count);
    s_case->ResetPlan();
    d.m_segmentCount = count;
    for (int k = 0; k < count; ++k) DoubleClickAt(joints[static_cast<size_t>(k)]);
    s_case->ui.messages.clear();
    DoubleClickAt({1.6f, 0, 0}); // 1.4 model units on from the joint before: longer than the fibula
    EXPECT_FALSE(d.m_bSegmentsArranged);
    EXPECT_EQ(d.m_mandibleRefPointCount, count);
    EXPECT_EQ(s_case->ui.messages, std::vector<std::string>{MainViewInput::kSegmentsBeyondTheFibula});
    s_case->ui.messages.clear();
    DoubleClickAt(joints[static_cast<size_t>(count)]);
    EXPECT_TRUE(s_case->ui.messages.empty());
    ASSERT_TRUE(d.m_bSegmentsArranged);
    ASSERT_EQ(d.m_segments.size(), static_cast<size_t>(count));
    for (int k = 0; k <= count; ++k) ExpectNear(d.m_mandibleRefPoints[k], joints[static_cast<size_t>(k)]);
    ExpectNear(End(count - 1, 1).m_point, joints[static_cast<size_t>(count)]);
  }

  // The first of two segments made to end at a given slice of the centre
  // line (a straight line along the volume's z): the next starts the gap's
  // slices later, and a segment needs a slice after its start before the
  // last slice to end on.
  const Vector3f* centre = d.m_pFibulaCentreLine.get();
  const int start = d.m_firstFibulaSlice + d.SlicesFromMm(d.m_firstSegmentOffset);
  const int gap = d.SlicesFromMm(d.m_secondSegmentGap);
  const int last = d.m_lastFibulaSlice;
  ASSERT_LT(start, last - 2 - gap);
  auto endingAt = [&](int slice) {
    const float before = (centre[slice - 1] - centre[start]).Length();
    const float at = (centre[slice] - centre[start]).Length();
    return Vector3f((before + at) / 2, 0, 0);
  };
  // Nearer than the distance between two slices of the centre line.
  const Vector3f nearer(0.25f * (centre[last - 1] - centre[last - 2]).Length(), 0, 0);
  struct Case {
    const char* what;
    std::vector<Vector3f> before; // the joints before the last
    bool room;
  };
  const Case cases[] = {
      {"two segments, the first longer than the fibula", {{0, 0, 0}, {1.4f, 0, 0}}, false},
      {"three segments, the second longer than the rest of the fibula", {{0, 0, 0}, {0.1f, 0, 0}, {1.5f, 0, 0}}, false},
      {"two segments, the second starting one slice before the fibula's end",
       {{0, 0, 0}, endingAt(last - 1 - gap)},
       false},
      {"two segments, the second starting two slices before the fibula's end",
       {{0, 0, 0}, endingAt(last - 2 - gap)},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_case->ResetPlan();
    d.m_segmentCount = static_cast<int>(c.before.size());
    for (const Vector3f& joint : c.before) DoubleClickAt(joint);
    const std::vector<std::string> refusal{c.room ? MainViewInput::kSegmentsBeyondTheFibula
                                                  : MainViewInput::kNoRoomForTheLastSegment};
    s_case->ui.messages.clear();
    DoubleClickAt(c.before.back() + Vector3f(1.4f, 0, 0));
    EXPECT_FALSE(d.m_bSegmentsArranged);
    EXPECT_EQ(s_case->ui.messages, refusal);
    s_case->ui.messages.clear();
    DoubleClickAt(c.before.back() + nearer);
    EXPECT_EQ(d.m_bSegmentsArranged, c.room);
    EXPECT_EQ(s_case->ui.messages, c.room ? std::vector<std::string>{} : refusal);
  }
}

// Linking end 1 of segment 0 puts it onto end 0 of segment 1 and links both
// ways; unlinking keeps the end index; the outer end has no neighbour.
TEST_F(MainViewInputTest, LinkAndUnlinkNeighbour) {
  Arrange();
  CRZBasicFrameworkDoc& d = Doc();
  d.m_selectedSegment = 0;
  d.m_selectedSegmentEnd = 1;
  d.OnUnlinkNeighborSegment();
  EXPECT_EQ(End(0, 1).m_linkedSegment, -1);
  EXPECT_EQ(End(0, 1).m_linkedEnd, 0);
  EXPECT_EQ(End(1, 0).m_linkedSegment, -1);
  End(0, 1).m_initialPoint = Vector3f(0.12f, 0, 0);
  ASSERT_TRUE(d.UpdateSegmentPlacement());
  ASSERT_NE(End(0, 1).m_point, End(1, 0).m_point);

  EXPECT_TRUE(d.OnCommand(ID_LINK_NEIGHBOR_SEGMENT));
  EXPECT_EQ(End(0, 1).m_point, End(1, 0).m_point);
  EXPECT_EQ(End(0, 1).m_linkedSegment, 1);
  EXPECT_EQ(End(0, 1).m_linkedEnd, 0);
  EXPECT_EQ(End(1, 0).m_linkedSegment, 0);
  EXPECT_EQ(End(1, 0).m_linkedEnd, 1);

  d.m_selectedSegmentEnd = 0;
  const Vector3f outer = End(0, 0).m_point;
  d.OnLinkNeighborSegment();
  EXPECT_EQ(End(0, 0).m_point, outer);
  EXPECT_EQ(End(0, 0).m_linkedSegment, -1);
}

// Fitting by command: a plane across the segment takes the end; a plane the
// segment axis lies in is refused with the message; unfitting reports
// either way.
TEST_F(MainViewInputTest, FitAndUnfitCommands) {
  Arrange();
  CRZBasicFrameworkDoc& d = Doc();
  d.m_selectedSegment = 1;
  d.m_selectedSegmentEnd = 1;
  CuttingPlane plane(&d, nullptr);
  plane.m_point = Vector3f(0.19f, 0, 0);
  plane.m_normal = Vector3f(0, 0, 1); // the axis (x) lies in it
  plane.m_bDefined = true;
  d.m_cuttingPlanes.push_back(plane);
  End(1, 1).m_normal = Vector3f(0, 0, 1);
  d.OnLinkCuttingPlane();
  EXPECT_EQ(s_case->ui.messages, std::vector<std::string>{kNoPlaneToFit});
  EXPECT_EQ(End(1, 1).m_fitCutPlane, -1);

  d.OnUnlinkCuttingPlane();
  EXPECT_EQ(s_case->ui.messages.back(), kNotFitted);

  d.m_cuttingPlanes[0].m_normal = Vector3f(1, 0, 0);
  ASSERT_TRUE(d.UpdateSegmentPlacement());
  d.OnLinkCuttingPlane();
  EXPECT_EQ(End(1, 1).m_fitCutPlane, 0);
  ExpectNear(End(1, 1).m_point, Vector3f(0.19f, 0, 0));
  d.OnUnlinkCuttingPlane();
  EXPECT_EQ(End(1, 1).m_fitCutPlane, -1);
  EXPECT_EQ(s_case->ui.messages.back(), kFitReleased);
}

// Right releases in measuring mode add picks; every second one closes a
// measurement labelled with its length in mm; a release without a valid
// pick adds nothing.
TEST_F(MainViewInputTest, MeasuringLengths) {
  CRZBasicFrameworkDoc& d = Doc();
  const float extent = d.m_pMandibleVolume->m_maxExtent;
  d.m_pMandibleVolume->m_maxExtent = 123.4f;
  d.m_interactionMode = INTERACTION_MEASURE_LENGTH;
  const Vector3f picks[] = {{0, 0, 0}, {0.1f, 0, 0}, {0.3f, 0, 0}, {0.3f, 0.2f, 0}};
  for (const Vector3f& p : picks) {
    d.m_mainPickPoint = p;
    d.m_bMainPickValid = true;
    input->OnRButtonDown({5, 5});
    input->OnRButtonUp({5, 5});
    d.m_bMainPickValid = false;
    input->OnRButtonDown({5, 5});
    input->OnRButtonUp({5, 5});
  }
  d.m_pMandibleVolume->m_maxExtent = extent;
  const MeasureTool& tool = d.m_measureTool;
  EXPECT_EQ(tool.m_points.size(), 4u);
  ASSERT_EQ(tool.m_lengthLabels.size(), 2u);
  EXPECT_EQ(tool.m_lengthLabels[0].m_text, "12.34mm");
  ExpectNear(tool.m_lengthLabels[0].m_mid, Vector3f(0.05f, 0, 0));
  EXPECT_EQ(tool.m_lengthLabels[1].m_text, "24.68mm");
  EXPECT_EQ(tool.m_lengthLabels[1].m_p0, picks[2]);
  EXPECT_TRUE(host.menus.empty());
}

// Only the rules that read the pick under the pointer have the host take
// it before they act, and only when the last pick was not taken at that
// position on the picture as it is.
TEST_F(MainViewInputTest, OnlyRulesThatReadThePickHaveItTaken) {
  CRZBasicFrameworkDoc& d = Doc();
  d.m_bMainPickValid = false; // the rules then change nothing
  d.m_cuttingPlanes.emplace_back(&d, nullptr);
  d.m_bCuttingPlaneAdjust = 0;
  using Handler = void (MainViewInput::*)(const WindowPoint&);
  struct Case {
    const char* name;
    int mode;
    int selectedPlane;
    Handler handler;
    int picks;
  };
  const Case cases[] = {
      {"left press", INTERACTION_NONE, -1, &MainViewInput::OnLButtonDown, 0},
      {"left double click", INTERACTION_NONE, -1, &MainViewInput::OnLButtonDblClk, 1},
      {"middle press", INTERACTION_NONE, -1, &MainViewInput::OnMButtonDown, 0},
      {"measure press", INTERACTION_MEASURE_LENGTH, -1, &MainViewInput::OnRButtonDown, 0},
      {"measure release", INTERACTION_MEASURE_LENGTH, -1, &MainViewInput::OnRButtonUp, 1},
      {"line start", INTERACTION_DEFINE_CUTTING_PLANE, 0, &MainViewInput::OnRButtonDown, 1},
      {"no plane to start", INTERACTION_DEFINE_CUTTING_PLANE, -1, &MainViewInput::OnRButtonDown, 0},
  };
  int x = 20;
  for (const Case& c : cases) {
    d.m_interactionMode = c.mode;
    d.m_selectedCuttingPlane = c.selectedPlane;
    d.m_bLeftDrag = d.m_bRightDrag = d.m_bMiddleDrag = false;
    host.picks = 0;
    (input.get()->*c.handler)({++x, 30});
    EXPECT_EQ(host.picks, c.picks) << c.name;
  }
  d.m_interactionMode = INTERACTION_NONE;
  d.m_selectedCuttingPlane = -1;
  d.m_bRightDrag = false;
  host.picks = 0;
  d.m_mainPickStamp = PickStamp{true, d.m_mainMousePos, d.ViewChangeCount()};
  input->OnLButtonDblClk({x, 30});
  EXPECT_EQ(host.picks, 0) << "taken there on the same picture";
  input->OnLButtonDblClk({x + 1, 30});
  EXPECT_EQ(host.picks, 1) << "taken elsewhere";
  EXPECT_FLOAT_EQ(d.m_mainMousePos.x, static_cast<float>(x + 1));
  EXPECT_FLOAT_EQ(d.m_mainMousePos.y, 370.0f);
  d.m_cuttingPlanes.clear();
}

} // namespace
