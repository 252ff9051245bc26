// The panel's exports on the real document: the four files read back by a
// reader that is not ours, and the guide's two files, when the disk runs
// full (a file-size limit stands in for it), leave the earlier files as they
// were and report the system's reason; the panel's message says which of
// the two files were written and which kept their earlier content.
#include "app/DocumentPanelServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FakePanelControls.h"
#include "FileSizeLimit.h"
#include "NumpyStl.h"
#include "TestFiles.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseDocument.h"
#include "tools/casegen/CasePlan.h"

// Each file is one closed solid ("solid rzmesh" ... "endsolid rzmesh") that
// numpy-stl reads whole: the triangles the export reported, no more, no fewer.
TEST(DocumentPanelServices, EveryExportIsReadWholeByNumpyStl) {
  TinyCaseDocument c;
  ASSERT_TRUE(c.loaded);
  CRZBasicFrameworkDoc& d = *c.doc;
  std::string error;
  ASSERT_TRUE(casegen::SetCasePlan(d, error)) << error;
  d.StopAnalysisWorker();
  DocumentPanelServices services(d);
  using Services = ControlPanelController::Services;
  const struct {
    const char* name;
    Services::ExportResult (DocumentPanelServices::*run)(const std::string&);
  } exports[] = {
      {"fib.stl", &DocumentPanelServices::ExportFibulaSurface},
      {"man_preope.stl", &DocumentPanelServices::ExportMandibleSurface},
      {"guide.stl", &DocumentPanelServices::ExportFibulaGuide},
      {"guide_with_fib.stl", &DocumentPanelServices::ExportGuideWithFibula},
  };
  for (const auto& e : exports) {
    const std::string path = d.m_caseFolder + e.name;
    const Services::ExportResult r = (services.*e.run)(path);
    ASSERT_TRUE(r.ok) << e.name << ": " << r.error;
    ASSERT_GT(r.triangles, 0) << e.name;
    const std::string text = ReadText(path);
    const std::string closing = "endsolid rzmesh\n";
    ASSERT_GT(text.size(), closing.size()) << e.name;
    const size_t end = text.size() - closing.size();
    EXPECT_EQ(text.rfind("solid rzmesh\n", 0), 0u) << e.name;
    EXPECT_EQ(text.substr(end), closing) << e.name;
    EXPECT_EQ(text.find("solid", 1), end + 3) << e.name << ": no solid but the first";
    EXPECT_EQ(NumpyStlTriangles(path), r.triangles) << e.name;
  }
}

TEST(DocumentPanelServices, GuideExportsThatRunOutOfRoomKeepTheEarlierFiles) {
  TinyCaseDocument c;
  ASSERT_TRUE(c.loaded);
  CRZBasicFrameworkDoc& d = *c.doc;
  std::string error;
  ASSERT_TRUE(casegen::SetCasePlan(d, error)) << error;
  d.StopAnalysisWorker();
  DocumentPanelServices services(d);
  const std::string guide = d.m_caseFolder + "guide.stl", both = d.m_caseFolder + "guide_with_fib.stl";
  ASSERT_TRUE(services.ExportFibulaSurface(d.m_caseFolder + "fib.stl").ok);
  ASSERT_TRUE(services.ExportFibulaGuide(guide).ok);
  ASSERT_TRUE(services.ExportGuideWithFibula(both).ok);
  const auto guideSize = static_cast<rlim_t>(std::filesystem::file_size(guide));
  const auto bothSize = static_cast<rlim_t>(std::filesystem::file_size(both));
  ASSERT_LT(guideSize, bothSize);
  const std::vector<std::string> files = FileNames(d.m_caseFolder);

  const std::string earlier = "solid earlier\n";
  for (const std::string& path : {guide, both}) {
    WriteText(path, earlier);
    ControlPanelController::Services::ExportResult r;
    {
      FileSizeLimit limit(guideSize / 2);
      r = path == guide ? services.ExportFibulaGuide(path) : services.ExportGuideWithFibula(path);
    }
    EXPECT_FALSE(r.ok) << path;
    EXPECT_EQ(r.error, std::strerror(EFBIG)) << path;
    EXPECT_TRUE(ReadText(path) == earlier) << path;
  }
  EXPECT_EQ(FileNames(d.m_caseFolder), files);

  // The panel's command: room for the guide but not for the guide with the
  // fibula leaves a new guide.stl beside the earlier plan's
  // guide_with_fib.stl, and its message says so; without room for the guide
  // both files keep their earlier content. A missing file is not "kept".
  FakePanelControls controls;
  FakeClipboard clipboard;
  ControlPanelController panel(d, controls, clipboard, services, [](int) { return std::string(); });
  panel.OnInitialUpdate();
  const std::string failed = "The STL file could not be exported.\n(";
  const std::string reason = std::string(")\n") + std::strerror(EFBIG) + "\n";
  struct Case {
    rlim_t limit;
    bool bothMissing;
    std::string message;
    bool guideWritten;
  };
  const Case cases[] = {
      {guideSize / 2, false,
       failed + guide + reason + guide + " keeps its earlier content.\n" + both + " keeps its earlier content.", false},
      {guideSize / 2, true,
       failed + guide + reason + guide + " keeps its earlier content.\n" + both + " was not written.", false},
      {(guideSize + bothSize) / 2, false,
       failed + both + reason + guide + " was written.\n" + both + " keeps its earlier content.", true},
  };
  for (const Case& k : cases) {
    WriteText(guide, earlier);
    WriteText(both, earlier);
    if (k.bothMissing) std::filesystem::remove(both);
    c.ui.messages.clear();
    {
      FileSizeLimit limit(k.limit);
      panel.OnCommand(IDC_BTN_GUIDE_STL);
    }
    ASSERT_EQ(c.ui.messages.size(), 1u) << k.message;
    EXPECT_EQ(c.ui.messages[0], k.message);
    EXPECT_EQ(ReadText(guide) != earlier, k.guideWritten) << k.message;
    EXPECT_EQ(std::filesystem::exists(both), !k.bothMissing) << k.message;
    if (!k.bothMissing) {
      EXPECT_EQ(ReadText(both), earlier) << k.message;
    }
  }
  EXPECT_EQ(FileNames(d.m_caseFolder), files);
}
