/*
 * Tests of the case generator. One test writes the tiny case and its data files into a temporary
 * folder, reads them through CTVolume, and checks the opaque mandible box and fibula centre line
 * against ComputeTinyExpectations. Others compare the shipped data files with the generator's own
 * text and check that this text stays in C format under a comma locale. The last runs the
 * generator program through a shell to check the tree it writes, its notes and its exit status.
 * Paths to the program and data come from environment variables.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "CommaLocale.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "core/CTVolume.h"
#include "tools/casegen/CaseFiles.h"
#include "tools/casegen/CaseGeometry.h"

namespace fs = std::filesystem;
using namespace casegen;

namespace {

std::string Env(const char* name) {
  // An unset variable gives an empty string, which the tests turn into an assertion failure with a
  // message.
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Runs a command and returns its exit status, its output in out.
int RunCommand(const std::string& command, std::string& out) {
  out.clear();
  // stderr is merged into the same pipe so error text lands in out; the result is pclose's wait
  // status, 0 for a clean exit, or -1 when the pipe cannot be opened.
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  return ::pclose(p);
}

void ReadVolume(CTVolume& v, const std::string& folder, const char* name, const std::string& lut) {
  ASSERT_TRUE(v.ReadHeader(folder + name + std::string(".txt"))) << name;
  ASSERT_TRUE(v.ReadRaw(folder + name, 0)) << name;
  ASSERT_TRUE(v.ReadLut(lut, 0)) << lut;
  // The scans below index voxels 0..255 on every axis, so the read volume must be 256 wide.
  ASSERT_EQ(v.m_nx, 256);
}

} // namespace

// The tiny case, read as case loading reads it, gives what the geometry
// header works out by hand: the mandible's opaque box and the fibula's
// centre line.
TEST(CaseGen, TinyCaseGivesTheHandWorkedResults) {
  TempDir dir;
  const std::string folder = dir.Path() + "/case/";
  std::string error;
  ASSERT_TRUE(WriteCase(folder, CaseSize::Tiny, error)) << error;
  ASSERT_TRUE(WriteDataFiles(dir.Path(), error)) << error;
  const TinyExpectations e = ComputeTinyExpectations();

  CTVolume man;
  ReadVolume(man, folder, "man.raw", dir.Path() + "/object.lut");
  const float norm[3] = {man.m_normExtent.x, man.m_normExtent.y, man.m_normExtent.z};
  for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(norm[a], e.mandibleNormExtent[a]);
  EXPECT_FLOAT_EQ(man.m_maxExtent, e.mandibleMaxExtent);
  IndexRange opaque[3];
  // lo starts above and hi below every index, so the first opaque voxel sets both; with none the
  // range stays {256, -1}.
  for (auto& r : opaque) r = IndexRange{256, -1};
  for (int k = 0; k < 256; ++k)
    for (int j = 0; j < 256; ++j)
      for (int i = 0; i < 256; ++i) {
        if (man.LutAlpha(man.Voxel(i, j, k)) != 255) continue;
        const int idx[3] = {i, j, k};
        for (int a = 0; a < 3; ++a) {
          opaque[a].lo = std::min(opaque[a].lo, idx[a]);
          opaque[a].hi = std::max(opaque[a].hi, idx[a]);
        }
      }
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(opaque[a], e.mandibleOpaque[a]) << "axis " << a;
    // Index 0 maps to -norm/2 and 255 to +norm/2; e.g. with norm 1 the range 64..191 spans -0.249
    // to 0.249, centre 0.
    const float lo = static_cast<float>(opaque[a].lo) / 255 * norm[a] - norm[a] / 2;
    const float hi = static_cast<float>(opaque[a].hi) / 255 * norm[a] - norm[a] / 2;
    EXPECT_NEAR((lo + hi) / 2, e.mandibleBoxCentre[a], 1e-6f) << "axis " << a;
  }
  EXPECT_NEAR(e.mandibleBoxCentre[0], 0.0f, 0.01f) << "the mandible is centred across x";

  CTVolume fib;
  ReadVolume(fib, folder, "fib.raw", dir.Path() + "/fib.lut");
  EXPECT_FLOAT_EQ(fib.m_maxExtent, e.fibulaMaxExtent);
  EXPECT_FLOAT_EQ(fib.m_normExtent.x, e.fibulaNormExtent[0]);
  // last stays 255 when no empty slice follows the bone.
  int first = -1, last = 255;
  for (int k = 0; k < 256; ++k) {
    int64_t count = 0, sumX = 0, sumY = 0;
    for (int j = 0; j < 256; ++j)
      for (int i = 0; i < 256; ++i)
        if (fib.LutAlpha(fib.Voxel(i, j, k)) >= 1) {
          ++count;
          sumX += i;
          sumY += j;
        }
    if (count == 0) {
      if (first >= 0) {
        // last is the first empty slice after the bone, not the last occupied one: bone in slices
        // 10..200 gives first 10 and last 201.
        last = k;
        break;
      }
      continue;
    }
    if (first < 0) first = k;
    // The centroid index is normalised to -0.5..0.5 as i/255 - 0.5.
    EXPECT_NEAR(static_cast<double>(sumX) / count / 255 - 0.5, e.fibulaCentreX, 1e-6) << "slice " << k;
    EXPECT_NEAR(static_cast<double>(sumY) / count / 255 - 0.5, e.fibulaCentreY, 1e-6) << "slice " << k;
  }
  EXPECT_EQ(first, e.fibulaFirstSlice);
  EXPECT_EQ(last, e.fibulaLastSlice);
}

TEST(CaseGen, ShippedDataFilesAreTheGeneratorsOwn) {
  const std::string data = Env("TRELVAN_DATA_DIR");
  ASSERT_FALSE(data.empty()) << "TRELVAN_DATA_DIR is not set";
  EXPECT_EQ(ReadText(data + "/object.lut"), LutText(LutKind::Mandible));
  EXPECT_EQ(ReadText(data + "/fib.lut"), LutText(LutKind::Fibula));
  EXPECT_EQ(ReadText(data + "/Mendora.ini"), SettingsText());
}

TEST(CaseGen, FilesAreWrittenInTheCLocale) {
  CommaLocale comma;
  // Under the comma locale a locale-aware printf would write 1,5; the expected text keeps the
  // point.
  ASSERT_TRUE(comma.Active());
  const std::string header = HeaderText(FibulaLayout(CaseSize::Tiny));
  EXPECT_EQ(header, "Size X: 32 Y: 32 Z: 128 voxels\nPitch X: 1.5 mm Y: 1.5 mm Z: 2.5 mm\n");
  std::istringstream contour(ContourText());
  std::string line;
  int lines = 0;
  while (std::getline(contour, line)) {
    ++lines;
    // Each contour line holds three numbers, so two commas as separators plus three decimal points
    // show the numbers were not written with commas.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 2) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '.'), 3) << line;
  }
  EXPECT_GE(lines, 3);
  EXPECT_NE(LutText(LutKind::Mandible).find("\n205 180 150 0.02\n"), std::string::npos);
}

TEST(CaseGen, ProgramWritesAWholeTree) {
  const std::string exe = Env("TRELVAN_CASEGEN");
  const std::string data = Env("TRELVAN_DATA_DIR");
  ASSERT_FALSE(exe.empty()) << "TRELVAN_CASEGEN is not set";
  ASSERT_FALSE(data.empty()) << "TRELVAN_DATA_DIR is not set";
  TempDir dir;
  std::string out;
  // Paths are wrapped in single quotes so the shell keeps folder names with spaces whole.
  ASSERT_EQ(RunCommand("'" + exe + "' --tree '" + dir.Path() + "/t' --data '" + data + "'", out), 0) << out;
  const std::string root = dir.Path() + "/t/";
  EXPECT_TRUE(fs::is_directory(root + "bin"));
  for (const char* f : {"Mendora.ini", "object.lut", "fib.lut", "case/man.raw", "case/man.raw.txt", "case/fib.raw",
                        "case/fib.raw.txt", "case/contour.txt"})
    EXPECT_TRUE(fs::is_regular_file(root + f)) << f;
  // The mandible raw file holds 2-byte voxels: 2 × 64 × 64 × 32 bytes for the size this run
  // writes.
  EXPECT_EQ(fs::file_size(root + "case/man.raw"), 2u * 64 * 64 * 32);
  EXPECT_EQ(ReadText(root + "object.lut"), ReadText(data + "/object.lut"));
  // The model file appears in the tree only when the data folder has one.
  EXPECT_EQ(fs::exists(root + "object.mvr"), fs::exists(data + "/object.mvr"));

  // A data folder without the shared files: they are generated, and the
  // missing model file is reported, not fatal.
  const std::string empty = dir.Path() + "/empty";
  fs::create_directory(empty);
  ASSERT_EQ(RunCommand("'" + exe + "' --tree '" + dir.Path() + "/u' --data '" + empty + "'", out), 0) << out;
  EXPECT_NE(out.find("object.mvr"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir.Path() + "/u/object.mvr"));
  EXPECT_EQ(ReadText(dir.Path() + "/u/object.lut"), LutText(LutKind::Mandible));

  // Case only, and bad arguments.
  ASSERT_EQ(RunCommand("'" + exe + "' --case '" + dir.Path() + "/c'", out), 0) << out;
  EXPECT_TRUE(fs::is_regular_file(dir.Path() + "/c/fib.raw"));
  // --case writes the case folder alone, with no lookup tables beside it.
  EXPECT_FALSE(fs::exists(dir.Path() + "/c/object.lut"));
  // An unknown option and no arguments at all must both end with a nonzero status.
  EXPECT_NE(RunCommand("'" + exe + "' --bogus", out), 0);
  EXPECT_NE(RunCommand("'" + exe + "'", out), 0);
}
