// The panel's exports on the real document: the guide's two files, when the
// disk runs full (a file-size limit stands in for it), leave the earlier
// files as they were and report the system's reason.
#include "app/DocumentPanelServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseDocument.h"
#include "tools/casegen/CasePlan.h"

namespace {

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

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
}
