#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CommaLocale.h"
#include "FakeUserInterface.h"
#include "RecordingCaseGraphics.h"
#include "TestFiles.h"
#include "TinyCaseDocument.h"
#include "TinyCaseTree.h"
#include "WriterProcess.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/AtomicFile.h"
#include "tools/casegen/CaseGeometry.h"

namespace fs = std::filesystem;

namespace {

const std::string kTitle = "Trelvan - Current Profile Name : ";

// Everything a load sets is still in its constructed state.
void ExpectNoCase(const CRZBasicFrameworkDoc& d) {
  EXPECT_FALSE(d.IsCaseLoaded());
  EXPECT_FALSE(d.m_bCaseReady.load());
  EXPECT_TRUE(d.m_caseFolder.empty());
  EXPECT_TRUE(d.m_scratchPath.empty());
  EXPECT_TRUE(d.m_modelFilePath.empty());
  EXPECT_TRUE(d.m_profilePath.empty());
  EXPECT_TRUE(d.m_contourPath.empty());
  EXPECT_FALSE(d.m_pMandibleVolume);
  EXPECT_FALSE(d.m_pFibulaVolume);
  for (const auto& m : d.m_pModels) EXPECT_FALSE(m);
  EXPECT_FALSE(d.m_pSlicer);
  EXPECT_FALSE(d.m_pFibulaCentreLine);
  EXPECT_EQ(d.m_mandibleBoxCentre, Vector3f());
  EXPECT_TRUE(d.m_fibulaErrorVolume.Empty());
  EXPECT_TRUE(d.m_fibulaErrorVolumeWork.Empty());
  EXPECT_TRUE(d.m_fibulaErrorMask.Empty());
  EXPECT_TRUE(d.m_fibulaErrorMaskWork.Empty());
  for (const SegmentScanData& r : d.m_segmentScans) {
    EXPECT_FALSE(r.m_pHits);
    EXPECT_FALSE(r.m_pHitMask);
  }
  EXPECT_EQ(d.m_contourPointCount, 0);
}

template <class T> bool AllZero(const T* p, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// One tiny case loaded once, shared by the tests that only look at it.
class LoadedTinyCase : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_graphics = std::make_unique<RecordingCaseGraphics>();
    s_case = std::make_unique<TinyCaseDocument>(s_graphics.get());
  }
  static void TearDownTestSuite() {
    s_case.reset();
    s_graphics.reset();
  }
  void SetUp() override { ASSERT_TRUE(s_case->loaded); }

  static inline std::unique_ptr<RecordingCaseGraphics> s_graphics;
  static inline std::unique_ptr<TinyCaseDocument> s_case;
};

} // namespace

TEST_F(LoadedTinyCase, PathsTitleAndGraphicsOrder) {
  const CRZBasicFrameworkDoc& d = *s_case->doc;
  const std::string folder = s_case->tree.CaseFolder();
  EXPECT_TRUE(d.IsCaseLoaded());
  EXPECT_TRUE(d.m_bCaseReady.load());
  EXPECT_EQ(d.m_caseFolder, folder);
  EXPECT_EQ(d.m_profilePath, folder + "profile.txt");
  EXPECT_EQ(d.m_contourPath, folder + "contour.txt");
  EXPECT_EQ(d.m_modelFilePath, s_case->tree.Root() + "bin/../object.mvr");
  ASSERT_EQ(s_case->ui.titles.size(), 1u);
  EXPECT_EQ(s_case->ui.titles[0], kTitle + "profile");
  EXPECT_TRUE(s_case->ui.messages.empty());

  const std::vector<std::string> expected = {
      "ShareContexts", "CreateSlicer", "Intensity 0",       "Gradient 0",       "Lut 0",    "Intensity 1",
      "Gradient 1",    "Lut 1",        "Error 256x256x256", "Mask 256x256x256", "ErrorLut", "CopyMainState"};
  EXPECT_EQ(s_graphics->log, expected);
  EXPECT_TRUE(d.m_pSlicer);
  EXPECT_TRUE(s_graphics->maskZero);
  EXPECT_TRUE(s_graphics->errorZero);
  // The error scale runs from red (hue 0) to blue (hue 240), opaque; a full
  // colour level is 255/256, which scales to the byte 254.
  ASSERT_EQ(s_graphics->errorLut.size(), 256u * 4);
  const std::vector<uint8_t> red = {254, 0, 0, 255}, blue = {0, 0, 254, 255};
  EXPECT_EQ(std::vector<uint8_t>(s_graphics->errorLut.begin(), s_graphics->errorLut.begin() + 4), red);
  EXPECT_EQ(std::vector<uint8_t>(s_graphics->errorLut.end() - 4, s_graphics->errorLut.end()), blue);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(s_graphics->errorLut[4 * k + 3], 255) << k;
}

TEST_F(LoadedTinyCase, VolumesBoxAndCentreLine) {
  const CRZBasicFrameworkDoc& d = *s_case->doc;
  const casegen::TinyExpectations e = casegen::ComputeTinyExpectations();
  for (const CTVolume* v : {d.m_pMandibleVolume.get(), d.m_pFibulaVolume.get()}) {
    ASSERT_TRUE(v);
    EXPECT_EQ(v->m_nx, 256);
    EXPECT_EQ(v->m_ny, 256);
    EXPECT_EQ(v->m_nz, 256);
    EXPECT_TRUE(v->m_pLut);
  }
  const CTVolume& man = *d.m_pMandibleVolume;
  const CTVolume& fib = *d.m_pFibulaVolume;
  EXPECT_FLOAT_EQ(man.m_maxExtent, e.mandibleMaxExtent);
  EXPECT_FLOAT_EQ(fib.m_maxExtent, e.fibulaMaxExtent);
  EXPECT_FLOAT_EQ(man.m_normExtent.z, e.mandibleNormExtent[2]);
  EXPECT_FLOAT_EQ(fib.m_normExtent.x, e.fibulaNormExtent[0]);

  EXPECT_NEAR(d.m_mandibleBoxCentre.x, e.mandibleBoxCentre[0], 1e-6);
  EXPECT_NEAR(d.m_mandibleBoxCentre.y, e.mandibleBoxCentre[1], 1e-6);
  EXPECT_NEAR(d.m_mandibleBoxCentre.z, e.mandibleBoxCentre[2], 1e-6);

  // The centre line is in mandible model units: normalised fibula
  // coordinates times the fibula's extents over the mandible's largest.
  EXPECT_EQ(d.m_firstFibulaSlice, e.fibulaFirstSlice);
  EXPECT_EQ(d.m_lastFibulaSlice, e.fibulaLastSlice);
  ASSERT_TRUE(d.m_pFibulaCentreLine);
  const float ratio = e.fibulaMaxExtent / e.mandibleMaxExtent;
  for (int k : {e.fibulaFirstSlice, e.fibulaLastSlice - 1}) {
    const Vector3f p = d.m_pFibulaCentreLine[k];
    EXPECT_NEAR(p.x, e.fibulaCentreX * e.fibulaNormExtent[0] * ratio, 1e-5) << k;
    EXPECT_NEAR(p.y, e.fibulaCentreY * e.fibulaNormExtent[1] * ratio, 1e-5) << k;
    EXPECT_NEAR(p.z, (k / 255.0f - 0.5f) * e.fibulaNormExtent[2] * ratio, 1e-5) << k;
  }
  ASSERT_GT(e.fibulaFirstSlice, 0);
  ASSERT_LT(e.fibulaLastSlice, 255);
  EXPECT_EQ(d.m_pFibulaCentreLine[e.fibulaFirstSlice - 1], Vector3f());
  EXPECT_EQ(d.m_pFibulaCentreLine[e.fibulaLastSlice], Vector3f());
}

TEST_F(LoadedTinyCase, ModelsBuffersAndContour) {
  const CRZBasicFrameworkDoc& d = *s_case->doc;
  const casegen::TinyExpectations e = casegen::ComputeTinyExpectations();
  // The unit box model, scaled to the mandible box (model 0) and to the
  // fibula box in mandible units (models 1-4).
  auto maxZ = [](const TetraModel& m) {
    float z = -1e9f;
    for (const MeshVertex& v : m.m_pVertices) z = std::max(z, v.m_pos.z);
    return z;
  };
  for (const auto& m : d.m_pModels) ASSERT_TRUE(m && m->m_nVertex == 8);
  EXPECT_FLOAT_EQ(maxZ(*d.m_pModels[0]), 0.5f * e.mandibleNormExtent[2]);
  const float ratio = e.fibulaMaxExtent / e.mandibleMaxExtent;
  for (int k = 1; k < 5; ++k) EXPECT_FLOAT_EQ(maxZ(*d.m_pModels[k]), 0.5f * e.fibulaNormExtent[2] * ratio) << k;

  const int64_t n = int64_t{256} * 256 * 256;
  ASSERT_EQ(d.m_fibulaErrorVolume.SizeBytes(), 2 * n);
  ASSERT_EQ(d.m_fibulaErrorVolumeWork.SizeBytes(), 2 * n);
  ASSERT_EQ(d.m_fibulaErrorMask.SizeBytes(), n);
  ASSERT_EQ(d.m_fibulaErrorMaskWork.SizeBytes(), n);
  for (const BufferHolder* b :
       {&d.m_fibulaErrorVolume, &d.m_fibulaErrorVolumeWork, &d.m_fibulaErrorMask, &d.m_fibulaErrorMaskWork})
    EXPECT_TRUE(AllZero(b->Bytes(), b->SizeBytes()));
  for (const SegmentScanData& r : d.m_segmentScans) {
    ASSERT_TRUE(r.m_pHits && r.m_pReconHits && r.m_pValidMask && r.m_pKeptMask && r.m_pHitMask);
    EXPECT_EQ(r.m_pHits[SCAN_GRID_CELLS - 1].w, 0);
    EXPECT_EQ(r.m_pReconHits[0].x, 0.0f);
    EXPECT_EQ(r.m_pHitMask[SCAN_GRID_CELLS - 1], 0);
    EXPECT_FALSE(r.m_pRayOut); // the analysis allocates it on first use
  }
  for (const SegmentScanData& r : d.m_spanScans) EXPECT_FALSE(r.m_pHits);

  const std::vector<float> contour = casegen::ContourPoints();
  EXPECT_EQ(d.m_contourPointCount, static_cast<int>(contour.size() / 3));
  EXPECT_NEAR(d.m_contourPoints[0].x, contour[0], 1e-6);
  EXPECT_NEAR(d.m_contourPoints[0].z, contour[2], 1e-6);
  EXPECT_TRUE(d.m_bContourChanged);
  EXPECT_FALSE(d.m_bSegmentsArranged);
  EXPECT_EQ(d.m_historyIndex, 0);
}

// A second load of either kind is refused and changes nothing: paths, title,
// volumes and graphics stay those of the first case.
TEST_F(LoadedTinyCase, SecondLoadIsRefused) {
  CRZBasicFrameworkDoc& d = *s_case->doc;
  const CTVolume* man = d.m_pMandibleVolume.get();
  const size_t calls = s_graphics->log.size();
  const std::string profile = d.m_profilePath;
  EXPECT_FALSE(d.LoadCase(s_case->tree.RawPath(), false));
  EXPECT_FALSE(d.LoadCase(s_case->tree.CaseFolder() + "other.ini", true));
  EXPECT_FALSE(d.OnOpenDocument(s_case->tree.RawPath()));
  EXPECT_EQ(d.m_pMandibleVolume.get(), man);
  EXPECT_EQ(d.m_profilePath, profile);
  EXPECT_EQ(s_case->ui.titles.size(), 1u);
  EXPECT_EQ(s_graphics->log.size(), calls);
  EXPECT_TRUE(d.m_bCaseReady.load());
}

// Each broken input fails the load and leaves the document as constructed,
// the title unset and the case folder untouched, also when the document is
// destroyed afterwards. The failure names the file and what is wrong with it.
TEST(DocumentLoad, BrokenInputsFailCleanly) {
  enum Kind { Remove, Shorten, Lengthen, FirstLineOnly, Folder, Fifo };
  struct Break {
    const char* what;
    const char* file; // relative to the tree root
    Kind kind;
    const char* problem; // after the tree root when it starts with '/'
  };
  // Opening a FIFO for reading would wait for a writer for ever: it is
  // refused at once.
  const Break breaks[] = {
      {"missing mandible header", "case/man.raw.txt", Remove, "man.raw.txt: the file is missing"},
      {"header without its voxel size line", "case/man.raw.txt", FirstLineOnly,
       "man.raw.txt: the voxel size line is missing"},
      {"short mandible voxels", "case/man.raw", Shorten,
       "man.raw is 262,143 bytes; its header (64 x 64 x 32 voxels) needs 262,144"},
      {"a folder named as the mandible voxels", "case/man.raw", Folder, "man.raw: not a regular file"},
      {"missing mandible table", "object.lut", Remove, "/object.lut: the file is missing"},
      {"missing fibula header", "case/fib.raw.txt", Remove, "fib.raw.txt: the file is missing"},
      {"long fibula voxels", "case/fib.raw", Lengthen,
       "fib.raw is 262,145 bytes; its header (32 x 32 x 128 voxels) needs 262,144"},
      {"missing fibula table", "fib.lut", Remove, "/fib.lut: the file is missing"},
      {"FIFO as mandible header", "case/man.raw.txt", Fifo, "man.raw.txt: not a regular file"},
      {"FIFO as fibula voxels", "case/fib.raw", Fifo, "fib.raw: not a regular file"},
      {"FIFO as fibula table", "fib.lut", Fifo, "/fib.lut: not a regular file"},
  };
  for (const Break& b : breaks) {
    SCOPED_TRACE(b.what);
    TinyCaseTree tree;
    const std::string file = tree.Root() + b.file;
    switch (b.kind) {
    case Remove:
      fs::remove(file);
      break;
    case Shorten:
    case Lengthen:
      fs::resize_file(file, fs::file_size(file) + (b.kind == Shorten ? -1 : 1));
      break;
    case FirstLineOnly: {
      const std::string text = ReadText(file);
      WriteText(file, text.substr(0, text.find('\n') + 1));
      break;
    }
    case Folder:
      fs::remove(file);
      fs::create_directory(file);
      break;
    case Fifo:
      fs::remove(file);
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      break;
    }
    const std::vector<std::string> before = tree.CaseFiles();
    FakeUserInterface ui;
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    EXPECT_FALSE(doc->LoadCase(tree.RawPath(), false));
    const std::string problem = b.problem[0] == '/' ? tree.Root() + (b.problem + 1) : b.problem;
    EXPECT_EQ(doc->LoadProblem(), problem);
    EXPECT_EQ(doc->LoadFailedMessage(), "Read file failed\n" + problem);
    ExpectNoCase(*doc);
    doc.reset();
    EXPECT_TRUE(ui.titles.empty());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(tree.CaseFiles(), before) << "nothing may be written";
  }
}

// Headers whose numbers each reader takes but the cutting guide could not
// work with: more voxels along an axis than its region grow can queue, or a
// voxel so small that its margins (2 mm and 20 mm in voxels) overflow. The
// case is refused when read, naming the file and the number.
TEST(DocumentLoad, HeadersBeyondWhatTheGuideHandlesAreRefused) {
  struct Header {
    const char* file;
    const char* text;
    const char* problem;
  };
  const Header headers[] = {
      {"case/fib.raw.txt", "Size X: 40000 Y: 32 Z: 128 voxels\nPitch X: 1.5 mm Y: 1.5 mm Z: 2.5 mm\n",
       "fib.raw.txt: 40000 voxels along x; at most 32767 are supported"},
      {"case/man.raw.txt", "Size X: 2 Y: 2 Z: 32768 voxels\nPitch X: 1 mm Y: 1 mm Z: 1 mm\n",
       "man.raw.txt: 32768 voxels along z; at most 32767 are supported"},
      {"case/fib.raw.txt", "Size X: 32 Y: 32 Z: 128 voxels\nPitch X: 1.5 mm Y: 1e-10 mm Z: 2.5 mm\n",
       "fib.raw.txt: a voxel size of 1e-10 mm along y is too small (at least 0.0001 mm)"},
      {"case/man.raw.txt", "Size X: 64 Y: 64 Z: 32 voxels\nPitch X: 1 mm Y: 1 mm Z: 0.00009 mm\n",
       "man.raw.txt: a voxel size of 0.00009 mm along z is too small (at least 0.0001 mm)"},
  };
  for (const Header& h : headers) {
    SCOPED_TRACE(h.problem);
    TinyCaseTree tree;
    WriteText(tree.Root() + h.file, h.text);
    FakeUserInterface ui;
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    EXPECT_FALSE(doc->LoadCase(tree.RawPath(), false));
    EXPECT_EQ(doc->LoadProblem(), h.problem);
    ExpectNoCase(*doc);
  }
}

// A failed attempt leaves nothing that stops the next one. Each attempt shows
// the busy state naming the case folder while it runs.
TEST(DocumentLoad, RetryAfterFailure) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  const std::string lut = tree.Root() + "fib.lut";
  fs::rename(lut, lut + ".away");
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  EXPECT_FALSE(doc->LoadCase(tree.RawPath(), false));
  fs::rename(lut + ".away", lut);
  EXPECT_TRUE(doc->LoadCase(tree.RawPath(), false));
  EXPECT_TRUE(doc->IsCaseLoaded());
  EXPECT_EQ(ui.titles, std::vector<std::string>{kTitle + "profile"});
  const std::string busy = "begin Loading the case in " + tree.CaseFolder() + " ...";
  EXPECT_EQ(ui.busy, (std::vector<std::string>{busy, "end", busy, "end"}));
}

// Opening a case removes what saves and exports killed part-way left in its
// folder: the temporary file of a writer that is gone (here a process killed
// while it wrote an export) goes; the one a running writer (another instance,
// another process) still holds stays, and so do files of other names, near
// misses included, and anything in subfolders.
TEST(DocumentLoad, OpeningTheCaseRemovesTheLeftoversOfKilledWriters) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  const std::string folder = tree.CaseFolder();
  for (const char* name : {".tmp-ab12CD", ".trelvan-tmp-ab12C", ".trelvan-tmp-ab12CDx", "trelvan-tmp-ab12CD",
                           ".trelvan-tmp-ab12C-", "sub/.trelvan-tmp-ab12CD"}) {
    fs::create_directories(fs::path(folder + name).parent_path());
    WriteText(folder + name, "kept");
  }
  const auto before = tree.CaseFiles();
  // The file a writer left: the one name that was not there before.
  auto newName = [&tree](const std::vector<std::string>& earlier) {
    std::vector<std::string> added;
    for (const std::string& name : tree.CaseFiles())
      if (!std::binary_search(earlier.begin(), earlier.end(), name)) added.push_back(name);
    return added.size() == 1 ? added[0] : std::string();
  };
  WriterProcess killed(folder + "guide.stl", size_t{1} << 20, WriterProcess::End::Killed);
  const std::string killedLeftover = newName(before);
  const auto withKilled = tree.CaseFiles();
  WriterProcess running(folder + "guide_with_fib.stl", 4096, WriterProcess::End::StaysAlive);
  const std::string runningFile = newName(withKilled);
  ASSERT_TRUE(platform::IsAtomicFileTemporaryName(killedLeftover)) << killedLeftover;
  ASSERT_TRUE(platform::IsAtomicFileTemporaryName(runningFile)) << runningFile;

  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
  EXPECT_FALSE(fs::exists(folder + killedLeftover));
  EXPECT_TRUE(fs::exists(folder + runningFile));
  std::vector<std::string> after = tree.CaseFiles();
  after.erase(std::remove(after.begin(), after.end(), runningFile), after.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadText(folder + "sub/.trelvan-tmp-ab12CD"), "kept");
}

// A profile opened from its case folder names the profile and the title;
// one in a folder without the case fails with the message.
TEST(DocumentLoad, OpenSavedProfile) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  {
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    ui.fileReplies.push_back(tree.Root() + "plan2.ini"); // beside the case, not in it
    doc->OnOpenProfile();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Read file failed\nman.raw.txt: the file is missing");
    ExpectNoCase(*doc);

    ui.fileReplies.push_back(tree.CaseFolder() + "plan2.ini");
    doc->OnOpenProfile();
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(doc->IsCaseLoaded());
    EXPECT_EQ(doc->m_profilePath, tree.CaseFolder() + "plan2.ini");
    ASSERT_EQ(ui.titles.size(), 1u);
    EXPECT_EQ(ui.titles[0], kTitle + "plan2");
    EXPECT_EQ(ui.fileDialogs[0], ".ini Trelvan Profile File (*.ini)|*.ini||");
  }
  // Closing saves to the opened profile, not to profile.ini.
  EXPECT_TRUE(fs::exists(tree.CaseFolder() + "plan2.ini"));
  EXPECT_FALSE(fs::exists(tree.CaseFolder() + "profile.ini"));
}

// Opening the raw data: cancel does nothing; a failed load says so.
TEST(DocumentLoad, OpenRawDataCommand) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  doc->OnOpenMandibleRawData(); // no reply queued: cancelled
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0], "man.raw Trelvan Image File |man.raw||");
  ui.fileReplies.push_back(tree.Root() + "nowhere/man.raw");
  doc->OnOpenMandibleRawData();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Read file failed\nman.raw.txt: the file is missing"});
  ExpectNoCase(*doc);
}

// Numbers of the header, lookup tables and contour file are read alike in a
// decimal-comma locale.
TEST(DocumentLoad, LoadsInADecimalCommaLocale) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  CommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "the decimal-comma locale could not be made";
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
  const casegen::TinyExpectations e = casegen::ComputeTinyExpectations();
  EXPECT_FLOAT_EQ(doc->m_pMandibleVolume->m_maxExtent, e.mandibleMaxExtent);
  EXPECT_FLOAT_EQ(doc->m_pFibulaVolume->m_maxExtent, e.fibulaMaxExtent);
  EXPECT_NEAR(doc->m_mandibleBoxCentre.z, e.mandibleBoxCentre[2], 1e-6);
  const std::vector<float> contour = casegen::ContourPoints();
  EXPECT_EQ(doc->m_contourPointCount, static_cast<int>(contour.size() / 3));
  EXPECT_NEAR(doc->m_contourPoints[1].y, contour[4], 1e-6);
}
