// The control panel's logic on fake controls, clipboard and exports: its
// initial state, the refresh from the document, the Step2 cutting-plane
// handling, the stretch of the middle segment on the tiny case, the copy and
// the export results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>

#include "FakePanelControls.h"
#include "FakeUserInterface.h"
#include "TempDir.h"
#include "app/ControlPanelController.h"
#include "app/ControlPanelTable.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseDocument.h"
#include "platform/CLocale.h"

namespace {

std::string Caption(int id) { return platform::FormatC("S%d", id); }

// A document without a case, and a panel on it after its initial update.
class Panel : public ::testing::Test {
protected:
  explicit Panel(CRZBasicFrameworkDoc* doc = nullptr)
      : m_own(doc ? nullptr : std::make_unique<CRZBasicFrameworkDoc>()), d(doc ? *doc : *m_own),
        panel(d, controls, clipboard, services, Caption) {
    panel.OnInitialUpdate();
  }

  // A defined cutting plane appended to the document.
  void AddDefinedPlane(const Vector3f& normal) {
    d.m_cuttingPlanes.emplace_back(&d, nullptr);
    d.m_cuttingPlanes.back().m_normal = normal;
    d.m_cuttingPlanes.back().m_bDefined = true;
  }

  FakeUserInterface ui;
  std::unique_ptr<CRZBasicFrameworkDoc> m_own;
  CRZBasicFrameworkDoc& d;
  FakePanelControls controls;
  FakeClipboard clipboard;
  FakePanelServices services;
  ControlPanelController panel;
};

TEST_F(Panel, InitialState) {
  struct Slider {
    int id, minimum, maximum, position;
  };
  for (const Slider& s : {Slider{IDC_SLIDER_OPACITY, 0, 255, 25}, Slider{IDC_SLIDER_FIBULA_OPACITY, 0, 255, 255},
                          Slider{IDC_SLIDER_SCAN_RANGE, 5, 60, 20}, Slider{IDC_SLIDER_MAX_THRESHOLD, 1, 20, 5}}) {
    EXPECT_EQ(controls.At(s.id).minimum, s.minimum) << s.id;
    EXPECT_EQ(controls.At(s.id).maximum, s.maximum) << s.id;
    EXPECT_EQ(controls.At(s.id).position, s.position) << s.id;
    // The keys move a slider by one step (the toolkit's default page is a
    // tenth of the range).
    EXPECT_EQ(controls.At(s.id).tickFrequency, 1) << s.id;
    EXPECT_EQ(controls.At(s.id).pageSize, 1) << s.id;
    EXPECT_EQ(controls.At(s.id).lineSize, 1) << s.id;
  }
  std::vector<int> ticked, disabled, hidden;
  for (const auto& [id, s] : controls.controls) {
    if (s.check) ticked.push_back(id);
    if (!s.enabled) disabled.push_back(id);
    if (!s.shown) hidden.push_back(id);
  }
  EXPECT_EQ(ticked, (std::vector<int>{IDC_RADIO_TWO_SEGMENTS, IDC_RADIO_ADD_PLANE, IDC_CHECK_ERROR}));
  EXPECT_EQ(disabled, (std::vector<int>{IDC_RADIO_ADD_PLANE, IDC_SLIDER_SCAN_RANGE, IDC_RADIO_ADJUST_PLANES,
                                        IDC_BTN_DELETE_PLANE, IDC_BTN_FLIP_PLANE}));
  EXPECT_EQ(hidden, std::vector<int>{IDC_BTN_GUIDE_STL});
  // Every caption comes from its string id, the hidden button's too; the two
  // range captions show the document's values, not the template's.
  EXPECT_EQ(controls.At(1056).text, "S1136");
  EXPECT_EQ(controls.At(IDC_BTN_GUIDE_STL).text, "S1166");
  EXPECT_EQ(controls.At(IDC_BTN_COPY).text, "S1164");
  EXPECT_EQ(controls.At(IDC_STATIC_SCAN_RANGE).text, "S1139 : 20.0mm");
  EXPECT_EQ(controls.At(IDC_STATIC_MAX_THRESHOLD).text, "S1157 : 5.0mm");
  EXPECT_EQ(controls.At(IDC_EDIT_STRETCH).text, "0");
  EXPECT_EQ(ControlPanelCaptionOrder().size(), 37u);
  // Nothing is refreshed before a case is loaded.
  controls.textWrites.clear();
  panel.UpdatePanel();
  EXPECT_TRUE(controls.textWrites.empty());
}

// The slider follows the truncated scan range and leaves the value alone
// when it already agrees, while the caption shows the value itself; a range
// beyond the slider is clamped and stored. A slider message then stores
// every slider's value.
TEST_F(Panel, RefreshSynchronisesTheSliders) {
  d.m_bCaseReady = true;
  d.m_frameRate = 12.3456f;
  d.m_mandiblePlane.m_scanRange = 20.7f;
  panel.UpdatePanel();
  EXPECT_EQ(controls.At(IDC_EDIT_FPS).text, "12.346");
  EXPECT_EQ(controls.At(IDC_SLIDER_SCAN_RANGE).position, 20);
  EXPECT_FLOAT_EQ(d.m_mandiblePlane.m_scanRange, 20.7f);
  EXPECT_FALSE(d.m_mandiblePlane.m_bDirty.load());
  EXPECT_EQ(controls.At(IDC_STATIC_SCAN_RANGE).text, "S1139 : 20.7mm");
  // Written once, not on every tick.
  controls.textWrites.clear();
  panel.UpdatePanel();
  EXPECT_EQ(std::count(controls.textWrites.begin(), controls.textWrites.end(), IDC_STATIC_SCAN_RANGE), 0);

  d.m_mandiblePlane.m_scanRange = 100.0f;
  panel.UpdatePanel();
  EXPECT_EQ(controls.At(IDC_SLIDER_SCAN_RANGE).position, 60);
  EXPECT_FLOAT_EQ(d.m_mandiblePlane.m_scanRange, 60.0f);
  EXPECT_TRUE(d.m_mandiblePlane.m_bDirty.load());
  EXPECT_EQ(controls.At(IDC_STATIC_SCAN_RANGE).text, "S1139 : 60.0mm");

  d.m_maxErrorThreshold = 7.5f;
  panel.UpdatePanel();
  EXPECT_EQ(controls.At(IDC_SLIDER_MAX_THRESHOLD).position, 7);
  EXPECT_FLOAT_EQ(d.m_maxErrorThreshold, 7.0f);
  EXPECT_EQ(controls.At(IDC_STATIC_MAX_THRESHOLD).text, "S1157 : 7.0mm");
  EXPECT_TRUE(d.m_bErrorRefreshPending.load());

  controls.At(IDC_SLIDER_OPACITY).position = 51;
  const uint64_t before = d.ViewChangeCount();
  panel.OnHScroll();
  EXPECT_FLOAT_EQ(d.m_mandibleOpacity, 51.0f / 255.0f);
  EXPECT_FLOAT_EQ(d.m_fibulaOpacity, 1.0f);
  EXPECT_FLOAT_EQ(d.m_contourDrawScale, 0.0f);
  EXPECT_GT(d.ViewChangeCount(), before);
}

// The report of a known analysis, byte for byte: a segment whose mean error
// is 0 has no line, the total line needs a cut area, and the report is built
// once per result.
TEST_F(Panel, RefreshBuildsTheReport) {
  d.m_pMandibleVolume = std::make_unique<CTVolume>();
  d.m_pMandibleVolume->m_maxExtent = 100.0f;
  d.m_bCaseReady = true;
  d.m_bSegmentsArranged = true;
  d.m_segmentCount = 2;
  d.m_segments.assign(2, FibulaSegment(&d));
  d.m_segments[0].m_endPlanes[0].m_point = Vector3f(0, 0, 0);
  d.m_segments[0].m_endPlanes[1].m_point = Vector3f(0.3f, 0, 0);
  d.m_cutPoints[0] = Vector3f(0, 0, 0.1f);
  d.m_cutPoints[1] = Vector3f(0, 0, 0.4f);
  d.m_cutPoints[2] = Vector3f(0, 0, 0.5f);
  d.m_cutPoints[3] = Vector3f(0, 0, 0.75f);
  SegmentScanData& s0 = d.m_segmentScans[0];
  s0.m_meanError = 1.5f;
  s0.m_maxAbsError = 2.25f;
  s0.m_minError = -3.5f;
  s0.m_maxError = 2.25f;
  d.m_segmentScans[1].m_meanError = 0.0f;
  SegmentScanData& whole = d.m_analyzer.m_scan;
  whole.m_meanError = 1.25f;
  whole.m_maxAbsError = 4.0f;
  whole.m_minError = -4.0f;
  whole.m_maxError = 4.0f;
  d.TakePassFigures(); // as a pass ends

  panel.UpdatePanel();
  EXPECT_EQ(controls.At(IDC_EDIT_LA).text, "30.0");
  EXPECT_EQ(controls.At(IDC_EDIT_LB).text, "25.0");
  EXPECT_EQ(controls.At(IDC_EDIT_LC).text, "0.0");
  EXPECT_EQ(controls.At(IDC_EDIT_DB).text, "10.0");
  EXPECT_EQ(controls.At(IDC_EDIT_DC).text, "0.0");
  const std::string seg0 = "Shape Error Analysis:\r\n[seg0]  (Length of center line: 30.00 mm )\r\n"
                           "  error(Mean, Max, Projection):(1.50mm, -3.50mm, 2.25mm)\r\n";
  EXPECT_EQ(d.m_analysisReport, seg0);
  EXPECT_EQ(controls.At(IDC_EDIT_ANALYSIS).text, seg0);

  // Kept until the next pass empties it; then rebuilt with the total line.
  whole.m_cutArea = 1000.0f;
  whole.m_reconArea = 800.0f;
  panel.UpdatePanel();
  EXPECT_EQ(d.m_analysisReport, seg0);
  d.TakePassFigures();
  panel.UpdatePanel();
  EXPECT_EQ(controls.At(IDC_EDIT_ANALYSIS).text, seg0 + "[total] post-op 8.00cm2, pre-op 10.00cm2, 80.00%\r\n"
                                                        "  error(Mean, Max, Projection):(1.25mm, -4.00mm, 4.00mm)\r\n");

  // No report while the whole mean error is not positive.
  whole.m_meanError = 0.0f;
  d.TakePassFigures();
  panel.UpdatePanel();
  EXPECT_EQ(controls.At(IDC_EDIT_ANALYSIS).text, "");

  // The copy takes the shown report; an empty one leaves the clipboard alone.
  EXPECT_FALSE(panel.CopyAnalysisText());
  EXPECT_EQ(clipboard.writes, 0);
  whole.m_meanError = 1.25f;
  d.TakePassFigures();
  panel.UpdatePanel();
  EXPECT_TRUE(panel.OnCommand(IDC_BTN_COPY));
  EXPECT_EQ(clipboard.text, d.m_analysisReport);
}

// The refresh shows the plan the document holds now: the segment count of
// a profile just opened (a click on a count button alone is left as it is),
// and no lengths once Initialize has undone the arrangement.
TEST_F(Panel, RefreshFollowsThePlanOpenedAndInitialized) {
  TempDir dir;
  d.m_pMandibleVolume = std::make_unique<CTVolume>();
  d.m_pMandibleVolume->m_maxExtent = 100.0f;
  d.m_bCaseReady = true;

  // A profile with three arranged segments.
  d.m_profilePath = dir.Path() + "/profile.txt";
  d.m_segmentCount = 3;
  d.m_bSegmentsArranged = true;
  d.m_segments.assign(3, FibulaSegment(&d));
  for (int k = 0; k < 6; ++k) d.m_cutPoints[k] = Vector3f(0, 0, 0.1f * static_cast<float>(k));
  panel.UpdatePanel();
  EXPECT_EQ(controls.At(IDC_RADIO_TWO_SEGMENTS).check, 0);
  EXPECT_EQ(controls.At(IDC_RADIO_THREE_SEGMENTS).check, 1);
  EXPECT_EQ(panel.m_nSegmentCountRadio, 1);
  const int lengthIds[] = {IDC_EDIT_LA, IDC_EDIT_LB, IDC_EDIT_LC, IDC_EDIT_DA, IDC_EDIT_DB, IDC_EDIT_DC};
  for (int id : {IDC_EDIT_LA, IDC_EDIT_LB, IDC_EDIT_LC}) EXPECT_EQ(controls.At(id).text, "10.0") << id;

  controls.Click(IDC_RADIO_TWO_SEGMENTS);
  panel.OnCommand(IDC_RADIO_TWO_SEGMENTS);
  panel.UpdatePanel();
  EXPECT_EQ(controls.At(IDC_RADIO_TWO_SEGMENTS).check, 1);

  // Initialize with two segments chosen: no arrangement, so no lengths.
  panel.OnCommand(IDC_BTN_INIT_SEGMENTS);
  ASSERT_EQ(d.m_segmentCount, 2);
  ASSERT_FALSE(d.m_bSegmentsArranged);
  panel.UpdatePanel();
  for (int id : lengthIds) EXPECT_EQ(controls.At(id).text, "") << id;
  EXPECT_EQ(controls.At(IDC_RADIO_TWO_SEGMENTS).check, 1);
}

// Initialize after a pass: the report of the segments it resets leaves the
// field at once and does not come back on later refreshes or when a display
// switch reads the controls back; Copy then leaves the clipboard alone. The
// next arrangement's pass brings a report again.
TEST_F(Panel, InitializeLeavesNoReportOfTheOldSegments) {
  TempDir dir;
  d.m_profilePath = dir.Path() + "/profile.txt";
  d.m_pMandibleVolume = std::make_unique<CTVolume>();
  d.m_pMandibleVolume->m_maxExtent = 100.0f;
  d.m_bCaseReady = true;
  d.m_segmentCount = 3;
  d.m_bSegmentsArranged = true;
  d.m_segments.assign(3, FibulaSegment(&d));
  auto passResults = [&] {
    for (int k = 0; k < 3; ++k) d.m_segmentScans[k].m_meanError = 3.5f;
    d.m_analyzer.m_scan.m_meanError = 1.25f;
    d.m_analyzer.m_scan.m_cutArea = 1000.0f;
    d.m_analyzer.m_scan.m_reconArea = 600.0f;
    d.TakePassFigures();
  };
  passResults();
  panel.UpdatePanel();
  ASSERT_NE(controls.At(IDC_EDIT_ANALYSIS).text.find("[seg2]"), std::string::npos);
  ASSERT_TRUE(panel.CopyAnalysisText());
  const std::string copied = clipboard.text;

  controls.Click(IDC_RADIO_THREE_SEGMENTS);
  panel.OnCommand(IDC_BTN_INIT_SEGMENTS);
  ASSERT_FALSE(d.m_bSegmentsArranged);
  EXPECT_EQ(controls.At(IDC_EDIT_ANALYSIS).text, "") << "shown until the next tick";
  EXPECT_FALSE(panel.CopyAnalysisText());
  for (int tick = 0; tick < 2; ++tick) panel.UpdatePanel();
  EXPECT_EQ(d.m_analysisReport, "");
  EXPECT_EQ(controls.At(IDC_EDIT_ANALYSIS).text, "");
  controls.Click(IDC_CHECK_ERROR);
  panel.OnCommand(IDC_CHECK_ERROR);
  panel.UpdatePanel();
  EXPECT_EQ(panel.m_strAnalysis, "");
  panel.OnCommand(IDC_BTN_COPY);
  EXPECT_EQ(clipboard.writes, 1);
  EXPECT_EQ(clipboard.text, copied);

  d.m_segments.assign(3, FibulaSegment(&d));
  d.m_bSegmentsArranged = true;
  panel.UpdatePanel();
  EXPECT_EQ(controls.At(IDC_EDIT_ANALYSIS).text, "") << "arranged, but no pass yet";
  passResults();
  panel.UpdatePanel();
  EXPECT_NE(controls.At(IDC_EDIT_ANALYSIS).text.find("[total]"), std::string::npos);
}

// Ticking 1046 enables the Step2 controls and adds a plane; each click on
// "add" adds one more; "adjust" removes the undefined last plane and its
// selection; unticking removes only an undefined last plane.
TEST_F(Panel, Step2StateMachine) {
  panel.OnCommand(IDC_RADIO_ADD_PLANE); // 1046 clear: nothing
  EXPECT_TRUE(d.m_cuttingPlanes.empty());

  controls.Click(IDC_CHECK_DEFINE_CUT_PLANES);
  panel.OnCommand(IDC_CHECK_DEFINE_CUT_PLANES);
  for (int id : {IDC_RADIO_ADD_PLANE, IDC_RADIO_ADJUST_PLANES, IDC_BTN_DELETE_PLANE, IDC_BTN_FLIP_PLANE})
    EXPECT_TRUE(controls.At(id).enabled) << id;
  EXPECT_EQ(d.m_interactionMode, INTERACTION_DEFINE_CUTTING_PLANE);
  ASSERT_EQ(d.m_cuttingPlanes.size(), 1u);
  EXPECT_EQ(d.m_selectedCuttingPlane, 0);
  d.m_cuttingPlanes[0].m_bDefined = true;

  controls.Click(IDC_RADIO_ADD_PLANE);
  panel.OnCommand(IDC_RADIO_ADD_PLANE);
  EXPECT_EQ(d.m_cuttingPlanes.size(), 2u);
  EXPECT_EQ(d.m_selectedCuttingPlane, 1);
  EXPECT_EQ(d.m_bCuttingPlaneAdjust, 0);

  controls.Click(IDC_RADIO_ADJUST_PLANES);
  panel.OnCommand(IDC_RADIO_ADJUST_PLANES);
  EXPECT_EQ(d.m_bCuttingPlaneAdjust, 1);
  EXPECT_EQ(d.m_cuttingPlanes.size(), 1u);
  EXPECT_EQ(d.m_selectedCuttingPlane, -1);
  panel.OnCommand(IDC_RADIO_ADJUST_PLANES); // the last plane is defined: it stays
  EXPECT_EQ(d.m_cuttingPlanes.size(), 1u);

  // Unticking while an undefined plane is selected leaves no selection past the end.
  controls.Click(IDC_RADIO_ADD_PLANE);
  panel.OnCommand(IDC_RADIO_ADD_PLANE);
  controls.Click(IDC_CHECK_DEFINE_CUT_PLANES);
  panel.OnCommand(IDC_CHECK_DEFINE_CUT_PLANES);
  EXPECT_EQ(d.m_cuttingPlanes.size(), 1u);
  EXPECT_EQ(d.m_selectedCuttingPlane, -1);
  EXPECT_EQ(d.m_interactionMode, INTERACTION_NONE);
  EXPECT_FALSE(controls.At(IDC_BTN_FLIP_PLANE).enabled);
  panel.OnCommand(IDC_CHECK_DEFINE_CUT_PLANES); // defined planes stay
  EXPECT_EQ(d.m_cuttingPlanes.size(), 1u);

  // Adjust with an empty list only sets the adjust mark.
  d.m_cuttingPlanes.clear();
  d.m_bCuttingPlaneAdjust = 0;
  controls.Click(IDC_RADIO_ADJUST_PLANES);
  controls.Click(IDC_CHECK_DEFINE_CUT_PLANES);
  panel.OnCommand(IDC_RADIO_ADJUST_PLANES);
  EXPECT_EQ(d.m_bCuttingPlaneAdjust, 1);
  EXPECT_TRUE(d.m_cuttingPlanes.empty());
}

// A right drag in the main view makes the new plane and goes on to adjust
// it: the panel shows "adjust", so that unticking and ticking 1046 again
// resumes adjustment instead of adding an undefined plane. Only the Step2
// radio group is written (a count button clicked before stays selected).
TEST_F(Panel, APlaneMadeInTheMainViewSwitchesStep2ToAdjust) {
  controls.Click(IDC_RADIO_THREE_SEGMENTS);
  controls.Click(IDC_CHECK_DEFINE_CUT_PLANES);
  panel.OnCommand(IDC_CHECK_DEFINE_CUT_PLANES);
  ASSERT_EQ(d.m_cuttingPlanes.size(), 1u);

  // What the main view's rules do when the right button is released.
  d.m_cuttingPlanes[0].m_bDefined = true;
  d.m_bCuttingPlaneAdjust = 1;
  panel.OnCuttingPlaneAdjustStarted();
  EXPECT_EQ(panel.m_nPlaneMode, 1);
  EXPECT_EQ(controls.At(IDC_RADIO_ADD_PLANE).check, 0);
  EXPECT_EQ(controls.At(IDC_RADIO_ADJUST_PLANES).check, 1);
  EXPECT_EQ(controls.At(IDC_RADIO_THREE_SEGMENTS).check, 1);

  for (int k = 0; k < 2; ++k) {
    controls.Click(IDC_CHECK_DEFINE_CUT_PLANES);
    panel.OnCommand(IDC_CHECK_DEFINE_CUT_PLANES);
  }
  EXPECT_EQ(d.m_interactionMode, INTERACTION_DEFINE_CUTTING_PLANE);
  EXPECT_EQ(d.m_cuttingPlanes.size(), 1u);
  EXPECT_EQ(d.m_bCuttingPlaneAdjust, 1);
}

// A flip writes the profile each time; two restore the normal.
TEST_F(Panel, FlipTwiceRestoresTheNormal) {
  TempDir dir;
  d.m_profilePath = dir.Path() + "/profile.txt";
  AddDefinedPlane(Vector3f(0, 0.6f, 0.8f));
  panel.OnCommand(IDC_BTN_FLIP_PLANE); // nothing selected
  EXPECT_EQ(d.m_cuttingPlanes[0].m_normal, Vector3f(0, 0.6f, 0.8f));
  d.m_selectedCuttingPlane = 0;
  panel.OnCommand(IDC_BTN_FLIP_PLANE);
  EXPECT_EQ(d.m_cuttingPlanes[0].m_normal, Vector3f(0, -0.6f, -0.8f));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/profile.ini"));
  std::filesystem::remove(dir.Path() + "/profile.ini");
  panel.OnCommand(IDC_BTN_FLIP_PLANE);
  EXPECT_EQ(d.m_cuttingPlanes[0].m_normal, Vector3f(0, 0.6f, 0.8f));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/profile.ini"));
}

// Deleting is refused for a plane an end is fitted to, stops on No, and
// otherwise renumbers the fits of the later planes.
TEST_F(Panel, DeleteRefusedDeclinedAndDone) {
  for (int k = 0; k < 3; ++k) AddDefinedPlane(Vector3f(0, 0, 1));
  d.m_segments.assign(1, FibulaSegment(&d));
  d.m_segments[0].m_endPlanes[1].m_fitCutPlane = 2;

  d.m_selectedCuttingPlane = 2;
  panel.OnCommand(IDC_BTN_DELETE_PLANE);
  EXPECT_EQ(ui.messages, std::vector<std::string>{
                             "選択された切断面へフィット設定しているセグメントがありますので、削除できません。"});
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(d.m_cuttingPlanes.size(), 3u);

  d.m_selectedCuttingPlane = 0;
  ui.yesNoReplies = {false};
  panel.OnCommand(IDC_BTN_DELETE_PLANE);
  EXPECT_EQ(ui.questions, std::vector<std::string>{"削除確認: 選択された切断面を削除しますか？"});
  EXPECT_EQ(d.m_cuttingPlanes.size(), 3u);
  EXPECT_EQ(d.m_selectedCuttingPlane, 0);

  ui.yesNoReplies = {true};
  d.m_cuttingPlanes[1].m_normal = Vector3f(1, 0, 0);
  panel.OnCommand(IDC_BTN_DELETE_PLANE);
  ASSERT_EQ(d.m_cuttingPlanes.size(), 2u);
  EXPECT_EQ(d.m_cuttingPlanes[0].m_normal, Vector3f(1, 0, 0));
  EXPECT_EQ(d.m_segments[0].m_endPlanes[1].m_fitCutPlane, 1);
  EXPECT_EQ(d.m_selectedCuttingPlane, -1);
  EXPECT_TRUE(d.m_mandiblePlane.m_bDirty.load());
}

// Bad stretch texts are refused by the exchange, which still reads the
// vessel box; an export that fails names the file and the reason.
TEST_F(Panel, BadInputAndFailedExports) {
  d.m_segments.assign(3, FibulaSegment(&d));
  for (const char* text : {"nan", "inf", "", "abc", "1e999", "10.5"}) {
    ui.messages.clear();
    controls.At(IDC_EDIT_STRETCH).text = text;
    controls.At(IDC_CHECK_VESSEL).check = 1;
    EXPECT_FALSE(panel.DoDataExchange(true)) << text;
    EXPECT_EQ(panel.m_bCheckVessel, 1) << text;
    EXPECT_EQ(ui.messages.size(), 1u) << text;
    controls.At(IDC_CHECK_VESSEL).check = 0;
    panel.DoDataExchange(true);
  }
  controls.At(IDC_EDIT_STRETCH).text = " -2.5 ";
  EXPECT_TRUE(panel.DoDataExchange(true));
  EXPECT_FLOAT_EQ(panel.m_stretchValue, -2.5f);

  d.m_bCaseReady = true;
  d.m_caseFolder = "/case/";
  services.result.error = "disk full";
  ui.messages.clear();
  panel.OnCommand(IDC_BTN_MANDIBLE_STL);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1], "The STL file could not be exported.\n(/case/man_preope.stl)\ndisk full");
  services.result = {true, "", 120, 236};
  panel.OnCommand(IDC_BTN_MANDIBLE_STL);
  EXPECT_EQ(ui.messages.back(),
            "The STL file is exported at the data directory.\n(/case/man_preope.stl) \n(Vertexes: 120, Polygons: 236)");
  panel.OnCommand(IDC_BTN_FIBULA_STL); // segments not arranged: nothing
  EXPECT_EQ(services.calls, (std::vector<std::string>{"man /case/man_preope.stl", "man /case/man_preope.stl"}));
}

// The fibula export switches the display to the surface only once a surface
// was written; the guide brings the fibula surface along when there is none.
TEST_F(Panel, FibulaExportSwitchesTheDisplayWhenWritten) {
  d.m_bSegmentsArranged = true;
  d.m_caseFolder = "/case/";
  d.m_bShowNodes = true;
  controls.At(IDC_CHECK_NODE).check = 1;
  services.result.error = "not available";
  panel.OnCommand(IDC_BTN_FIBULA_STL);
  EXPECT_TRUE(d.m_bShowNodes);
  EXPECT_EQ(controls.At(IDC_CHECK_NODE).check, 1);

  services.result = {true, "", 3, 1};
  d.m_segments.assign(2, FibulaSegment(&d));
  panel.OnCommand(IDC_BTN_GUIDE_STL);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"fib /case/fib.stl", "guide /case/guide.stl", "fib /case/fib.stl",
                                                      "both /case/guide_with_fib.stl"}));
  EXPECT_FALSE(d.m_bShowNodes);
  EXPECT_TRUE(d.m_bShowSurface);
  EXPECT_EQ(controls.At(IDC_CHECK_NODE).check, 0);
  EXPECT_EQ(controls.At(IDC_CHECK_SURFACE).check, 1);
}

// Without a Step1 plane each preset's base orientation has the fixed axes
// as its columns, and the eye looks along the image of y (the second axis);
// with a plane the axes come from it. Every preset resets the trackball and
// the pan.
TEST_F(Panel, ViewPresets) {
  struct Preset {
    int id;
    Vector3f a, b, c;
  };
  const Preset presets[] = {
      {IDC_BTN_VIEW_FRONT, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {IDC_BTN_VIEW_BACK, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {IDC_BTN_VIEW_LEFT, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {IDC_BTN_VIEW_RIGHT, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {IDC_BTN_VIEW_TOP, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {IDC_BTN_VIEW_BOTTOM, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}};
  for (const Preset& p : presets) {
    d.m_mainPan = Vector3f(1, 2, 3);
    d.m_mainTrackball.m_curQuat[1] = 0.5;
    panel.OnCommand(p.id);
    const float* m = d.m_viewOrientation.m_val;
    EXPECT_EQ(Vector3f(m[0], m[4], m[8]), p.a) << p.id;
    EXPECT_EQ(Vector3f(m[1], m[5], m[9]), p.b) << p.id;
    EXPECT_EQ(Vector3f(m[2], m[6], m[10]), p.c) << p.id;
    EXPECT_EQ(d.m_mainEyeDir, p.b) << p.id;
    EXPECT_EQ(d.m_mainPan, Vector3f()) << p.id;
    EXPECT_EQ(d.m_mainTrackball.m_curQuat[1], 0.0) << p.id;
  }
  // Back with a plane: -V, U, N.
  d.m_mandiblePlane.m_normal = Vector3f(0, 0, 1);
  d.m_mandiblePlane.m_uAxis = Vector3f(0, 1, 0);
  d.m_mandiblePlane.m_vAxis = Vector3f(-1, 0, 0);
  panel.OnCommand(IDC_BTN_VIEW_BACK);
  const float* m = d.m_viewOrientation.m_val;
  EXPECT_EQ(Vector3f(m[0], m[4], m[8]), Vector3f(1, 0, 0));
  EXPECT_EQ(Vector3f(m[1], m[5], m[9]), Vector3f(0, 1, 0));
}

// The tiny case, loaded before the panel is made on its document.
struct TinyCaseHolder {
  TinyCaseDocument s_case{nullptr};
};
class TinyPanel : protected TinyCaseHolder, public Panel {
protected:
  TinyPanel() : Panel(s_case.doc.get()) {}
};

// Stretching by +2 mm moves the middle segment's ends 2 mm outward along
// its axis and the linked neighbour ends with them; -2 mm moves them back;
// 10.5 mm is refused by the exchange and changes nothing.
TEST_F(TinyPanel, StretchMovesBothEndsAndTheLinkedEnds) {
  ASSERT_TRUE(s_case.loaded);
  panel.OnCommand(IDC_BTN_STRETCH);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"3セグメントを先に定義して下さい"});
  {
    d.m_segmentCount = 3;
    const Vector3f joints[] = {{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}};
    for (int k = 0; k < 4; ++k) d.m_mandibleRefPoints[k] = joints[k];
    d.m_mandibleRefPointCount = 4;
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    ASSERT_TRUE(d.ArrangeSegments());
    ASSERT_TRUE(d.UpdateSegmentPlacement());
  }
  const auto ends = [&](int s, int k) { return d.m_segments[s].m_endPlanes[k].m_point; };
  const Vector3f p0 = ends(1, 0), p1 = ends(1, 1);
  const Vector3f axis = (p1 - p0) / (p1 - p0).Length();
  const float unit = 2.0f / d.m_pMandibleVolume->m_maxExtent;

  controls.At(IDC_EDIT_STRETCH).text = "2";
  panel.OnCommand(IDC_BTN_STRETCH);
  const auto expectNear = [](const Vector3f& a, const Vector3f& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
  };
  expectNear(ends(1, 1), p1 + axis * unit);
  expectNear(ends(1, 0), p0 - axis * unit);
  expectNear(ends(2, 0), ends(1, 1));
  expectNear(ends(0, 1), ends(1, 0));

  controls.At(IDC_EDIT_STRETCH).text = "-2";
  panel.OnCommand(IDC_BTN_STRETCH);
  expectNear(ends(1, 1), p1);
  expectNear(ends(1, 0), p0);

  ui.messages.clear();
  controls.At(IDC_EDIT_STRETCH).text = "10.5";
  panel.OnCommand(IDC_BTN_STRETCH);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Please enter a number between -10 and 10."});
  expectNear(ends(1, 1), p1);

  // Shortening by half the axis length or more is refused.
  ui.messages.clear();
  const float half = 0.5f * (p1 - p0).Length() * d.m_pMandibleVolume->m_maxExtent;
  ASSERT_LE(half, 10.0f);
  controls.At(IDC_EDIT_STRETCH).text = platform::FormatC("%.6f", -half - 0.001);
  panel.OnCommand(IDC_BTN_STRETCH);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"これ以上短くできません"});
  expectNear(ends(1, 1), p1);
}

} // namespace
