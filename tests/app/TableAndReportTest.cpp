// The shape-error table in the main view's corner and the report in the
// panel show the figures of the same completed pass: while Step1's plane is
// adjusted, the worker recomputes the partial surface under the moving
// plane (its cut area changes) but runs no shape-error pass, so both keep
// the last pass's figures; leaving the adjustment recomputes the surface on
// the user-interface thread, and both still keep them until the pass that
// follows, after which both change together. No views: the worker's turns
// run on the test's thread with a scripted clock and the real passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FakePanelControls.h"
#include "NullMainViewHost.h"
#include "analysis/InstalledAnalysis.h"
#include "analysis/AnalysisWorkerTurn.h"
#include "analysis/ArchScene.h"
#include "analysis/PreopSurface.h"
#include "analysis/ShapeError.h"
#include "app/ControlPanelController.h"
#include "plan/AnalysisHooks.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseDocument.h"
#include "render/MainViewInput.h"
#include "render/ShapeErrorTableText.h"

namespace {

// The decimal figures of a text, in order.
std::string Figures(const std::string& text) {
  static const std::regex number("-?[0-9]+\\.[0-9]+|nan|inf");
  std::string out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    out += (out.empty() ? "" : " ") + it->str();
  return out;
}

// What the table shows, one entry per row in the report's terms:
// "seg<k>: mean max projection" and "total: mean max projection recon cut
// recover".
std::vector<std::string> TableFigures(CRZBasicFrameworkDoc& d) {
  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  std::vector<std::string> rows;
  for (const ShapeErrorTableLine& line : ShapeErrorTableLines(d)) {
    if (line.kind == ShapeErrorTableLine::Kind::Segment)
      rows.push_back("seg" + std::to_string(line.segment) + ": " + Figures(line.text.substr(line.text.find(']') + 1)));
    else if (line.kind == ShapeErrorTableLine::Kind::Total)
      rows.push_back("total: " + Figures(line.text));
  }
  return rows;
}

// The same from the report's text: a segment's centre-line length (which
// the table does not show) is left out, the total's areas and recover move
// behind its errors.
std::vector<std::string> ReportFigures(const std::string& report) {
  std::vector<std::string> rows;
  std::istringstream in(report);
  std::string line, errors;
  while (std::getline(in, line)) {
    int k = -1;
    if (std::sscanf(line.c_str(), "[seg%d]", &k) == 1 && std::getline(in, errors))
      rows.push_back("seg" + std::to_string(k) + ": " + Figures(errors));
    else if (line.rfind("[total]", 0) == 0 && std::getline(in, errors))
      rows.push_back("total: " + Figures(errors) + " " + Figures(line));
  }
  return rows;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

} // namespace

TEST(TableAndReport, ShowOnePassWhileStep1sPlaneIsAdjusted) {
  InstalledAnalysis hooks;
  TinyCaseDocument c;
  ASSERT_TRUE(c.loaded);
  CRZBasicFrameworkDoc& d = *c.doc;
  std::string why;
  ASSERT_TRUE(archscene::Prepare(d, why)) << why;
  d.StopAnalysisWorker(); // the placement started one: its turns are the test's

  FakePanelControls controls;
  FakeClipboard clipboard;
  FakePanelServices services;
  ControlPanelController panel(d, controls, clipboard, services, [](int) { return ""; });
  panel.OnInitialUpdate();
  NullMainViewHost host;
  MainViewInput input(d, host);

  // The worker's turns, each well over the 100 ms pacing after the last.
  d.m_perfFrequency = 1000; // one tick per millisecond
  int64_t now = 1000, stamp = 1000;
  const WorkerPasses passes{[](CRZBasicFrameworkDoc& doc) { ComputePreopSurface(doc); },
                            [](CRZBasicFrameworkDoc& doc) { ComputeShapeError(doc); }};
  auto turn = [&] {
    now += 200;
    return RunWorkerTurn(
        d, stamp, [&] { return now; }, passes);
  };
  struct Shown {
    std::vector<std::string> table;
    std::string report;
  };
  auto shown = [&] {
    panel.UpdatePanel(); // the refresh tick that builds the report
    return Shown{TableFigures(d), d.m_analysisReport};
  };

  d.m_bErrorRefreshPending = true;
  ASSERT_EQ(turn(), WorkerTurnResult::ShapeError);
  const Shown pass1 = shown();
  ASSERT_GE(pass1.table.size(), 2u) << "a segment row and the total";
  ASSERT_EQ(pass1.table.back().rfind("total: ", 0), 0u);
  EXPECT_EQ(Joined(pass1.table), Joined(ReportFigures(pass1.report)));

  // Adjust position ticked, 20 wheel notches over the main view; an edit's
  // refresh request is still standing.
  controls.Click(IDC_CHECK_POSITION_ADJUST);
  ASSERT_TRUE(panel.OnCommand(IDC_CHECK_POSITION_ADJUST));
  ASSERT_TRUE(d.m_mandiblePlane.m_bAdjusting.load());
  const float cutBefore = d.m_analyzer.m_scan.m_cutArea;
  for (int notch = 0; notch < 20; ++notch) input.OnMouseWheel(120);
  ASSERT_TRUE(d.m_mandiblePlane.m_bDirty.load());
  d.m_bErrorRefreshPending = true;
  ASSERT_EQ(turn(), WorkerTurnResult::Surface);
  ASSERT_EQ(turn(), WorkerTurnResult::NoShapeError) << "no shape error while adjusting";
  ASSERT_NE(d.m_analyzer.m_scan.m_cutArea, cutBefore) << "the partial surface follows the plane";
  const Shown adjusting = shown();
  EXPECT_EQ(Joined(adjusting.table), Joined(pass1.table)) << "the table while adjusting";
  EXPECT_EQ(adjusting.report, pass1.report);

  // Leaving the adjustment recomputes the surface here and asks for a pass:
  // until it runs, the last pass's figures stay.
  controls.Click(IDC_CHECK_POSITION_ADJUST);
  ASSERT_TRUE(panel.OnCommand(IDC_CHECK_POSITION_ADJUST));
  ASSERT_FALSE(d.m_mandiblePlane.m_bAdjusting.load());
  const Shown waiting = shown();
  EXPECT_EQ(Joined(waiting.table), Joined(pass1.table)) << "the table before the next pass";
  EXPECT_EQ(waiting.report, pass1.report);

  // The new curve keeps the moved plane at its stored precision, which marks
  // it dirty: the worker recomputes its surface first.
  WorkerTurnResult r = turn();
  if (r == WorkerTurnResult::Surface) r = turn();
  ASSERT_EQ(r, WorkerTurnResult::ShapeError);
  const Shown pass2 = shown();
  EXPECT_NE(pass2.table.back(), pass1.table.back()) << "the total follows the new plane";
  EXPECT_NE(pass2.report, pass1.report);
  EXPECT_EQ(Joined(pass2.table), Joined(ReportFigures(pass2.report)));
}
