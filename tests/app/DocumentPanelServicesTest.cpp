// The panel's exports on the real document: the four files read back by a
// reader that is not ours, and the guide's two files, when the disk runs
// full (a file-size limit stands in for it), leave the earlier files as they
// were and report the system's reason.
#include "app/DocumentPanelServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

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
  int temporary = 0;
  for (const auto& e : std::filesystem::directory_iterator(d.m_caseFolder))
    temporary += e.path().filename().string().rfind(".tmp", 0) == 0;
  EXPECT_EQ(temporary, 0);
}
