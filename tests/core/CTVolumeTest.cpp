/*
 * Tests CTVolume, which reads a two-line header and a raw file of 16-bit voxels, resamples them
 * onto a 256-cube grid, reads a colour lookup table, and sends intensity, gradient, table and
 * other textures to a graphics object. Here that object is a recorder that keeps every upload.
 * ReadHeader must succeed before ReadRaw. Refused input must leave the volume exactly as it was,
 * which a Snapshot of its fields, buffer addresses and table bytes checks before and after.
 * Results must not depend on the parallel thread count, which tests set and then reset to 0.
 * PickTest marches a pick ray through a small volume.
 */
#include "core/CTVolume.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "CommaLocale.h"
#include "RecordingVolumeGraphics.h"
#include "TempDir.h"
#include "core/Parallel.h"

namespace {

// The ASSERTs here return only from this helper, not from the calling test, so a failed write
// surfaces as a later failure rather than stopping the test.
void WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
}

// Voxels are written as raw 16-bit values in host order. A negative extraBytes cuts that many
// bytes off the end, and a positive one pads with zeros, giving raw files of the wrong size.
void WriteShorts(const std::string& path, const std::vector<short>& v, long extraBytes = 0) {
  std::vector<char> bytes(v.size() * 2);
  std::memcpy(bytes.data(), v.data(), bytes.size()); // little-endian host
  if (extraBytes < 0) bytes.resize(bytes.size() - static_cast<size_t>(-extraBytes));
  bytes.resize(bytes.size() + static_cast<size_t>(extraBytes > 0 ? extraBytes : 0), 0);
  WriteText(path, std::string(bytes.begin(), bytes.end()));
}

const char* const kHeader = "A B 512 C 512 D 300 E\nF G 0.4 H I 0.4 J K 0.5 L\n";

// A lookup-table text with the given groups after "low high".
std::string LutText(int low, int high, const std::vector<std::string>& groups) {
  // Each group is red, green and blue bytes followed by an opacity from 0 to 1, as
  // LookupTableBytes shows.
  std::string t = std::to_string(low) + " " + std::to_string(high) + "\n";
  for (const auto& g : groups) t += g + "\n";
  return t;
}

// A volume of n^3 voxels of the given value with spacing 1 mm.
void MakeCube(CTVolume& v, int n, short value) {
  ASSERT_TRUE(v.SetDimensions(n, n, n, 1.0f, 1.0f, 1.0f));
  // SetDimensions allocates the voxel buffer, which is then filled directly through m_pVoxels.
  for (int64_t i = 0; i < v.VoxelCount(); ++i) v.m_pVoxels[i] = value;
}

// Stores the buffer addresses as well as the values, so equality catches a reallocated voxel or
// table buffer even when the contents match.
struct Snapshot {
  int nx, ny, nz, lutLow, lutHigh;
  Vector3f norm, phys;
  float maxExtent;
  const short* voxels;
  const unsigned char* lut;
  std::vector<unsigned char> lutBytes;
  explicit Snapshot(const CTVolume& v)
      : nx(v.m_nx), ny(v.m_ny), nz(v.m_nz), lutLow(v.m_lutLow), lutHigh(v.m_lutHigh), norm(v.m_normExtent),
        phys(v.m_physExtent), maxExtent(v.m_maxExtent), voxels(v.m_pVoxels.get()), lut(v.m_pLut.get()) {
    // The table copy holds 4 bytes per entry. With no table, lut is null and lutBytes stays empty.
    if (lut) lutBytes.assign(lut, lut + static_cast<size_t>(v.LutEntryCount()) * 4);
  }
  bool operator==(const Snapshot& o) const {
    return nx == o.nx && ny == o.ny && nz == o.nz && lutLow == o.lutLow && lutHigh == o.lutHigh && norm == o.norm &&
           phys == o.phys && maxExtent == o.maxExtent && voxels == o.voxels && lut == o.lut && lutBytes == o.lutBytes;
  }
};

} // namespace

// A fresh volume has no voxels and no table, but its table range already holds the defaults. Those
// give 5119 - (-1024) = 6143 entries once a table is read.
TEST(CTVolume, NewVolumeIsEmpty) {
  CTVolume v;
  EXPECT_EQ(v.m_nx, 0);
  EXPECT_EQ(v.m_maxExtent, 0.0f);
  EXPECT_EQ(v.m_lutLow, -1024);
  EXPECT_EQ(v.m_lutHigh, 5119);
  EXPECT_EQ(v.m_pVoxels, nullptr);
  EXPECT_EQ(v.m_pLut, nullptr);
}

TEST(CTVolume, HeaderSetsCountsAndExtentsInAnyLocale) {
  // With CommaLocale active, the spacing 0.4 must still parse as a decimal, so header parsing
  // cannot rely on the current locale.
  CommaLocale comma;
  ASSERT_TRUE(comma.Active());
  TempDir dir;
  const std::string path = dir.Path() + "/man.raw.txt";
  WriteText(path, kHeader);
  CTVolume v;
  ASSERT_TRUE(v.ReadHeader(path));
  EXPECT_EQ(v.m_nx, 512);
  EXPECT_EQ(v.m_ny, 512);
  EXPECT_EQ(v.m_nz, 300);
  // Extents are count times spacing: 512 * 0.4 = 204.8 and 300 * 0.5 = 150. m_maxExtent is the
  // largest, and m_normExtent divides each extent by it, so z is 150 / 204.8 = 0.7324.
  EXPECT_FLOAT_EQ(v.m_physExtent.x, 204.8f);
  EXPECT_FLOAT_EQ(v.m_physExtent.y, 204.8f);
  EXPECT_FLOAT_EQ(v.m_physExtent.z, 150.0f);
  EXPECT_FLOAT_EQ(v.m_maxExtent, 204.8f);
  EXPECT_FLOAT_EQ(v.m_normExtent.x, 1.0f);
  EXPECT_NEAR(v.m_normExtent.z, 0.7324f, 1e-4f);
  // A successful header read allocates the voxel buffer at once.
  EXPECT_NE(v.m_pVoxels, nullptr);

  // Line breaks are blanks, the last word may be missing, anything after the
  // numbers is ignored.
  WriteText(path, "A\r\nB 4 C\t5 D 6 E F G 1.5 H I 2 J K 2.5\n");
  ASSERT_TRUE(v.ReadHeader(path));
  // CR, LF and tab all separate words, so nz is 6 and the z extent is 6 * 2.5 = 15.
  EXPECT_EQ(v.m_nz, 6);
  EXPECT_FLOAT_EQ(v.m_physExtent.z, 15.0f);
  WriteText(path, "A B 4 C 5 D 6 E\nF G 1 H I 1 J K 1 L and then anything at all\n");
  EXPECT_TRUE(v.ReadHeader(path));
}

TEST(CTVolume, MalformedHeadersAreRefusedAndChangeNothing) {
  const std::string longWord(300, 'w');
  struct Case {
    const char* name;
    std::string text;
  };
  // Each bad header is read over a volume already set up from a good one, so the Snapshot check
  // catches partial updates, such as counts stored before a later spacing fails. 1024^3 voxels of
  // 2 bytes are 2^31 bytes. 32768 is one past the per-axis limit. 3e38 fits in a float, but 512 *
  // 3e38 does not.
  const Case cases[] = {
      {"empty", ""},
      {"first line only", "A B 512 C 512 D 300 E\n"},
      {"missing spacing", "A B 512 C 512 D 300 E\nF G 0.4 H I 0.4 J K\n"},
      {"count not a number", "A B x C 512 D 300 E\nF G 0.4 H I 0.4 J K 0.5 L\n"},
      {"count with junk", "A B 512x C 512 D 300 E\nF G 0.4 H I 0.4 J K 0.5 L\n"},
      {"count zero", "A B 0 C 512 D 300 E\nF G 0.4 H I 0.4 J K 0.5 L\n"},
      {"count negative", "A B 512 C -512 D 300 E\nF G 0.4 H I 0.4 J K 0.5 L\n"},
      {"count beyond int", "A B 99999999999 C 512 D 300 E\nF G 0.4 H I 0.4 J K 0.5 L\n"},
      {"voxels beyond 2 GiB", "A B 100000 C 100000 D 100000 E\nF G 0.4 H I 0.4 J K 0.5 L\n"},
      {"voxels just beyond 2 GiB", "A B 1024 C 1024 D 1024 E\nF G 0.4 H I 0.4 J K 0.5 L\n"},
      {"count beyond 32767 along an axis", "A B 32768 C 2 D 2 E\nF G 0.4 H I 0.4 J K 0.5 L\n"},
      {"spacing below 0.1 micrometre", "A B 512 C 512 D 300 E\nF G 0.4 H I 1e-10 J K 0.5 L\n"},
      {"spacing zero", "A B 512 C 512 D 300 E\nF G 0 H I 0.4 J K 0.5 L\n"},
      {"spacing negative", "A B 512 C 512 D 300 E\nF G 0.4 H I -0.4 J K 0.5 L\n"},
      {"spacing nan", "A B 512 C 512 D 300 E\nF G 0.4 H I 0.4 J K nan L\n"},
      {"spacing inf", "A B 512 C 512 D 300 E\nF G inf H I 0.4 J K 0.5 L\n"},
      {"spacing beyond float", "A B 512 C 512 D 300 E\nF G 1e39 H I 0.4 J K 0.5 L\n"},
      {"extent beyond float", "A B 512 C 512 D 300 E\nF G 3e38 H I 0.4 J K 0.5 L\n"},
      {"spacing with unit", "A B 512 C 512 D 300 E\nF G 0.4mm H I 0.4 J K 0.5 L\n"},
      {"word too long", longWord + " B 512 C 512 D 300 E\nF G 0.4 H I 0.4 J K 0.5 L\n"},
      {"trailing word of line one missing", "A B 512 C 512 D 300\nF G 0.4 H I 0.4 J K 0.5 L\n"},
  };
  TempDir dir;
  const std::string good = dir.Path() + "/good.txt";
  WriteText(good, "A B 4 C 5 D 6 E\nF G 1 H I 2 J K 3 L\n");
  for (const Case& c : cases) {
    CTVolume v;
    ASSERT_TRUE(v.ReadHeader(good));
    const Snapshot before(v);
    const std::string path = dir.Path() + "/bad.txt";
    WriteText(path, c.text);
    EXPECT_FALSE(v.ReadHeader(path)) << c.name;
    EXPECT_TRUE(Snapshot(v) == before) << c.name;
  }
  CTVolume fresh;
  // A missing file fails, and a fresh volume stays empty.
  EXPECT_FALSE(fresh.ReadHeader(dir.Path() + "/missing.txt"));
  EXPECT_EQ(fresh.m_nx, 0);
}

TEST(CTVolume, SetDimensionsRefusesWhatNoFileCouldHold) {
  CTVolume v;
  EXPECT_FALSE(v.SetDimensions(0, 1, 1, 1, 1, 1));
  EXPECT_FALSE(v.SetDimensions(65536, 65536, 65536, 1, 1, 1)); // product overflows 64 bits unless checked
  EXPECT_FALSE(v.SetDimensions(2, 2, 2, 1, 0.0f, 1));
  // The cutting guide's limits: 32767 voxels along an axis, a spacing of at
  // least 0.1 micrometre.
  EXPECT_FALSE(v.SetDimensions(1, 32768, 1, 1, 1, 1));
  // nextafter gives the float just below MIN_SPACING_MM, so anything under the limit is refused
  // while the limit itself is accepted further down.
  EXPECT_FALSE(v.SetDimensions(2, 2, 2, 1, 1, std::nextafter(CTVolume::MIN_SPACING_MM, 0.0f)));
  EXPECT_FALSE(v.SetDimensions(2, 2, 2, 1e-9f, 1, 1));
  // None of the refused calls allocated anything.
  EXPECT_EQ(v.m_nx, 0);
  EXPECT_EQ(v.m_pVoxels, nullptr);
  EXPECT_TRUE(v.SetDimensions(2, 3, 4, 1, 1, 1));
  EXPECT_TRUE(v.SetDimensions(32767, 1, 2, 1, 1, 1));
  EXPECT_TRUE(v.SetDimensions(2, 2, 2, CTVolume::MIN_SPACING_MM, 1, 1));
}

TEST(CTVolume, RawFileOfTheWrongSizeIsRefused) {
  TempDir dir;
  const std::string header = dir.Path() + "/h.txt", raw = dir.Path() + "/v.raw";
  WriteText(header, "A B 4 C 3 D 2 E\nF G 1.5 H I 2 J K 2.5 L\n");
  // Values run -100, -90, ..., and the last of the 24 is 23 * 10 - 100 = 130.
  std::vector<short> voxels(24);
  for (size_t i = 0; i < voxels.size(); ++i) voxels[i] = static_cast<short>(i * 10 - 100);

  CTVolume v;
  EXPECT_FALSE(v.ReadRaw(raw, 0)) << "no header read yet";
  ASSERT_TRUE(v.ReadHeader(header));
  const Snapshot before(v);
  // The header asks for 4 * 3 * 2 = 24 voxels, which is 48 bytes. One byte short, one byte over
  // and an empty file (-48) are each refused.
  for (long extra : {-1L, 1L, -48L}) {
    WriteShorts(raw, voxels, extra);
    EXPECT_FALSE(v.ReadRaw(raw, 0)) << extra;
    EXPECT_TRUE(Snapshot(v) == before) << extra;
  }
  EXPECT_FALSE(v.ReadRaw(dir.Path() + "/missing.raw", 0));
  EXPECT_FALSE(v.ReadRaw(dir.Path(), 0)) << "a folder is not a raw file";
  EXPECT_TRUE(Snapshot(v) == before);

  WriteShorts(raw, voxels);
  ASSERT_TRUE(v.ReadRaw(raw, 0));
  // After the read, the grid is resampled to 256 along each axis, while the extents from the
  // header stay unchanged.
  EXPECT_EQ(v.m_nx, 256);
  EXPECT_EQ(v.m_ny, 256);
  EXPECT_EQ(v.m_nz, 256);
  EXPECT_EQ(v.m_physExtent, before.phys);
  EXPECT_EQ(v.m_normExtent, before.norm);
  EXPECT_EQ(v.m_maxExtent, before.maxExtent);
  // Corner voxel (0, 0, 0) samples source voxel (0, 0, 0) exactly.
  EXPECT_EQ(v.Voxel(0, 0, 0), -100);
  // The last samples meet the clamped upper neighbour: the last source voxel.
  EXPECT_EQ(v.Voxel(255, 255, 255), 130);
}

// The texture grid read from a file equals the resampling of the file's
// voxels in memory, whether the reader streams the file plane by plane (many
// planes) or reads it whole (few large planes), on any thread count.
TEST(CTVolume, ReadRawGivesTheResampledFileForAnyShapeAndThreadCount) {
  TempDir dir;
  const std::string header = dir.Path() + "/h.txt", raw = dir.Path() + "/v.raw";
  struct Shape {
    int nx, ny, nz;
  };
  // 300 small planes, 100 medium ones and a single 700 x 600 plane cover both read paths. Resample
  // of the file's voxels in memory is the reference.
  const Shape shapes[] = {{37, 23, 300}, {64, 50, 100}, {700, 600, 1}};
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> dist(-32768, 32767);
  for (const Shape& sh : shapes) {
    std::vector<short> src(static_cast<size_t>(sh.nx) * sh.ny * sh.nz);
    for (short& v : src) v = static_cast<short>(dist(rng));
    WriteShorts(raw, src);
    WriteText(header, "A B " + std::to_string(sh.nx) + " C " + std::to_string(sh.ny) + " D " + std::to_string(sh.nz) +
                          " E\nF G 1 H I 1 J K 1 L\n");
    std::vector<short> expected(size_t{256} * 256 * 256);
    ASSERT_TRUE(CTVolume::Resample(sh.nx, sh.ny, sh.nz, src.data(), 256, 256, 256, expected.data()));
    for (int threads : {1, 5}) {
      SetParallelThreadCount(threads);
      RecordingVolumeGraphics g;
      CTVolume v;
      v.SetGraphics(&g);
      ASSERT_TRUE(v.ReadHeader(header));
      ASSERT_TRUE(v.ReadRaw(raw, VOLUME_MANDIBLE)) << sh.nz << " " << threads;
      ASSERT_EQ(v.VoxelCount(), int64_t{256} * 256 * 256);
      EXPECT_EQ(std::memcmp(v.m_pVoxels.get(), expected.data(), expected.size() * sizeof(short)), 0)
          << sh.nz << " " << threads;
      ASSERT_EQ(g.intensity.size(), 1u);
      size_t texelMismatches = 0;
      // Intensity texels are the voxel plus 1024, taken as a 16-bit word, so -1024 becomes texel
      // 0.
      for (size_t i = 0; i < expected.size(); ++i)
        texelMismatches += g.intensity[0].words[i] != static_cast<uint16_t>(expected[i] + 1024) ? 1 : 0;
      EXPECT_EQ(texelMismatches, 0u) << sh.nz << " " << threads;
    }
    // The thread count is reset to 0 after each shape, the value the other tests leave behind.
    SetParallelThreadCount(0);
  }
}

TEST(CTVolume, ResampleBlendsRoundsAndClamps) {
  short out[8];
  // Half-way samples round away from zero; the last ones meet the clamped
  // upper neighbour.
  const short line[3] = {-5, 0, 5};
  // Going from 3 to 6 samples steps half a source voxel. Output 1 is half way between -5 and 0,
  // which is -2.5, rounded away from zero to -3. Output 5 lies past the last source voxel, so its
  // upper neighbour is clamped to 5.
  ASSERT_TRUE(CTVolume::Resample(3, 1, 1, line, 6, 1, 1, out));
  EXPECT_EQ(std::vector<short>(out, out + 6), (std::vector<short>{-5, -3, 0, 3, 5, 5}));
  // Twice as many source voxels: every second one, no averaging.
  const short eight[8] = {1, 100, 2, 100, 3, 100, 4, 100};
  // With the step at exactly 2, output i samples source 2i: values 1, 2, 3 and 4, with the 100s
  // skipped.
  ASSERT_TRUE(CTVolume::Resample(8, 1, 1, eight, 4, 1, 1, out));
  EXPECT_EQ(std::vector<short>(out, out + 4), (std::vector<short>{1, 2, 3, 4}));
  // The centre of a 2x2x2 source is the mean of its eight voxels.
  const short corners[8] = {0, 8, 16, 24, 32, 40, 48, 56};
  std::vector<short> cube(64);
  // Output index 1 sits at source position 0.5 on every axis. Its value is the mean of all eight
  // corners: 224 / 8 = 28.
  ASSERT_TRUE(CTVolume::Resample(2, 2, 2, corners, 4, 4, 4, cube.data()));
  EXPECT_EQ(cube[(1 * 4 + 1) * 4 + 1], 28);
  EXPECT_EQ(cube[0], 0);
  EXPECT_EQ(cube[63], 56);
  // Same counts: an exact copy.
  std::vector<short> src(256), dst(256);
  for (int i = 0; i < 256; ++i) src[static_cast<size_t>(i)] = static_cast<short>(i * 97 - 12000);
  ASSERT_TRUE(CTVolume::Resample(256, 1, 1, src.data(), 256, 1, 1, dst.data()));
  EXPECT_EQ(src, dst);
  // A null source leaves the target untouched.
  short keep[2] = {7, 7};
  // A null source returns false before any write.
  EXPECT_FALSE(CTVolume::Resample(2, 1, 1, nullptr, 2, 1, 1, keep));
  EXPECT_EQ(keep[0], 7);
}

TEST(CTVolume, ResampleIsTheSameForAnyThreadCount) {
  const int nx = 37, ny = 23, nz = 19;
  std::vector<short> src(static_cast<size_t>(nx) * ny * nz);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> dist(-32768, 32767);
  for (short& s : src) s = static_cast<short>(dist(rng));
  const uint16_t X = 64, Y = 48, Z = 40;
  std::vector<short> one(size_t{X} * Y * Z), four(one.size());
  SetParallelThreadCount(1);
  // The same random input at 1 and 4 threads must give identical outputs.
  ASSERT_TRUE(CTVolume::Resample(nx, ny, nz, src.data(), X, Y, Z, one.data()));
  SetParallelThreadCount(4);
  ASSERT_TRUE(CTVolume::Resample(nx, ny, nz, src.data(), X, Y, Z, four.data()));
  SetParallelThreadCount(0);
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(short)), 0);
}

TEST(CTVolume, LookupTableBytes) {
  TempDir dir;
  const std::string path = dir.Path() + "/t.lut";
  CTVolume v;
  // Bytes wrap modulo 256 and opacity is opacity * 255 truncated. So 300 gives 44, 255.9 gives
  // 255, 256 gives 0 and -1 gives 255. Opacity 0.999 gives 254 and 0.5 gives 127.
  WriteText(path, LutText(-1024, 5119, {"300 0 0 1", "10 20 30 0.999", "-1 255.9 256 0.5", "1 2 3 0"}));
  ASSERT_TRUE(v.ReadLut(path, 0));
  const unsigned char* e = v.LutEntry(-1024);
  EXPECT_EQ(std::vector<int>(e, e + 4), (std::vector<int>{44, 0, 0, 255}));
  e = v.LutEntry(-1023);
  EXPECT_EQ(std::vector<int>(e, e + 4), (std::vector<int>{10, 20, 30, 254}));
  e = v.LutEntry(-1022);
  EXPECT_EQ(std::vector<int>(e, e + 4), (std::vector<int>{255, 255, 0, 127}));
  // The file ends after four groups: the rest is zero.
  e = v.LutEntry(-1020);
  EXPECT_EQ(std::vector<int>(e, e + 4), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(v.m_lutLow, -1024);
  EXPECT_EQ(v.m_lutHigh, 5119);
  // The high end is not counted: 5119 - (-1024) = 6143 entries.
  EXPECT_EQ(v.LutEntryCount(), 6143);

  // A second table replaces the first.
  WriteText(path, LutText(-1024, 5119, {"9 9 9 1"}));
  ASSERT_TRUE(v.ReadLut(path, 0));
  EXPECT_EQ(v.LutEntry(-1024)[0], 9);
  EXPECT_EQ(v.LutEntry(-1023)[0], 0);
}

TEST(CTVolume, LookupTableThatStopsOnANonNumber) {
  TempDir dir;
  const std::string path = dir.Path() + "/t.lut";
  const std::string longNumber(400, '1');
  // Reading stops at the first group holding a word that does not parse, a NaN, an infinity, a
  // value beyond float or a 400-digit number. The table is still accepted: earlier groups are
  // kept, the bad group's opacity stays zero, and the valid group after it is never read.
  for (const std::string& bad :
       std::vector<std::string>{"4 x 6 1", "4 5 6 nan", "4 5 inf 1", "4 5 6 1e39", "4 5 " + longNumber + " 1"}) {
    CTVolume v;
    WriteText(path, LutText(-1024, 5119, {"1 2 3 1", bad, "7 8 9 1"}));
    ASSERT_TRUE(v.ReadLut(path, 0)) << bad;
    EXPECT_EQ(v.LutEntry(-1024)[0], 1) << bad;
    EXPECT_EQ(v.LutAlpha(-1023), 0) << bad;
    EXPECT_EQ(v.LutEntry(-1022)[0], 0) << bad;
  }
}

TEST(CTVolume, MalformedLookupTablesAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The first line needs two integers within int with low below high. Spans of 200000 and of the
  // whole int range are refused as too large.
  const Case cases[] = {
      {"empty", ""},
      {"high missing", "-1024\n"},
      {"low not a number", "abc 5119\n1 2 3 1\n"},
      {"low not an integer", "-1024.5 5119\n1 2 3 1\n"},
      {"high beyond int", "-1024 99999999999\n1 2 3 1\n"},
      {"empty range", "-1024 -1024\n"},
      {"reversed range", "5119 -1024\n1 2 3 1\n"},
      {"huge range", "-100000 100000\n1 2 3 1\n"},
      {"range of every int", "-2147483648 2147483647\n1 2 3 1\n"},
  };
  TempDir dir;
  const std::string good = dir.Path() + "/good.lut", bad = dir.Path() + "/bad.lut";
  WriteText(good, LutText(-1024, 5119, {"1 2 3 1"}));
  for (const Case& c : cases) {
    RecordingVolumeGraphics g;
    CTVolume v;
    v.SetGraphics(&g);
    ASSERT_TRUE(v.ReadLut(good, 0));
    const Snapshot before(v);
    WriteText(bad, c.text);
    EXPECT_FALSE(v.ReadLut(bad, 0)) << c.name;
    EXPECT_TRUE(Snapshot(v) == before) << c.name;
    // The recorder holds only the good table's upload, so a refused table sends no texture.
    EXPECT_EQ(g.lut.size(), 1u) << c.name << ": no texture for a refused table";
  }
  CTVolume fresh;
  EXPECT_FALSE(fresh.ReadLut(dir.Path() + "/missing.lut", 0));
  EXPECT_EQ(fresh.m_pLut, nullptr);
}

TEST(CTVolume, TablesOfOtherRangesCoverTheValuesTheSystemIndexes) {
  TempDir dir;
  const std::string path = dir.Path() + "/t.lut";
  CTVolume v;
  // Short table: padded with transparent entries to the default range.
  WriteText(path, LutText(-1024, -1020, {"1 1 1 1", "2 2 2 1", "3 3 3 1", "4 4 4 1"}));
  ASSERT_TRUE(v.ReadLut(path, 0));
  EXPECT_EQ(v.m_lutLow, -1024);
  EXPECT_EQ(v.LutEntryCount(), 6143);
  EXPECT_EQ(v.LutEntry(-1021)[0], 4);
  EXPECT_EQ(v.LutAlpha(-1020), 0);
  // Index 6142 is the last entry, and byte 3 is its opacity.
  EXPECT_EQ(v.m_pLut[6142 * 4 + 3], 0);

  // A table starting above -1024 is re-based: the values below it are
  // transparent.
  WriteText(path, LutText(0, 2, {"5 5 5 1", "6 6 6 1"}));
  ASSERT_TRUE(v.ReadLut(path, 0));
  EXPECT_EQ(v.m_lutLow, -1024);
  EXPECT_EQ(v.LutAlpha(-1), 0);
  EXPECT_EQ(v.LutEntry(0)[0], 5);
  // Byte (1024 + 1) * 4 is the red of value 1, so value v sits at index v + 1024.
  EXPECT_EQ(v.m_pLut[(1024 + 1) * 4], 6);

  // A table starting below -1024 loses the entries below -1024.
  std::vector<std::string> groups;
  for (int value = -2000; value < -1000; ++value) groups.push_back(std::to_string(value + 2000) + " 0 0 1");
  WriteText(path, LutText(-2000, -1000, groups));
  ASSERT_TRUE(v.ReadLut(path, 0));
  EXPECT_EQ(v.m_lutLow, -1024);
  // Entry -1024 came from group 976, and its red is 976 % 256 = 208. -1000 is the file's excluded
  // high end, padded transparent.
  EXPECT_EQ(v.LutEntry(-1024)[0], (976 % 256));
  EXPECT_EQ(v.LutAlpha(-1001), 255);
  EXPECT_EQ(v.LutAlpha(-1000), 0);

  // A longer table keeps its end.
  WriteText(path, LutText(-1024, 10000, {}));
  ASSERT_TRUE(v.ReadLut(path, 0));
  EXPECT_EQ(v.m_lutHigh, 10000);
  // 10000 + 1024 = 11024 entries.
  EXPECT_EQ(v.LutEntryCount(), 11024);

  // Values outside the table take its first or last entry.
  WriteText(path, LutText(-1024, 5119, {"1 1 1 1"}));
  ASSERT_TRUE(v.ReadLut(path, 0));
  // LutIndex clamps to the table: -32768 maps to the first entry, which is opaque here, and 32767
  // maps to the last index, 6142.
  EXPECT_EQ(v.LutIndex(-32768), 0);
  EXPECT_EQ(v.LutAlpha(-32768), 255);
  EXPECT_EQ(v.LutIndex(32767), 6142);
}

TEST(CTVolume, TexturesOfA256Grid) {
  RecordingVolumeGraphics g;
  CTVolume v;
  v.SetGraphics(&g);
  MakeCube(v, 256, -1024);
  // Neighbours of voxel (10, 10, 10) along x: 1000 at x + 1, -1024 at x - 1;
  // swapped around voxel (20, 20, 20).
  auto at = [&](int i, int j, int k) -> short& { return v.m_pVoxels[(int64_t{k} * 256 + j) * 256 + i]; };
  at(11, 10, 10) = 1000;
  at(19, 20, 20) = 1000;
  at(5, 5, 5) = -1025;
  v.MakeVolumeTexture(VOLUME_FIBULA);
  ASSERT_EQ(g.intensity.size(), 1u);
  EXPECT_EQ(g.intensity[0].slot, VOLUME_FIBULA);
  const auto& texels = g.intensity[0].words;
  EXPECT_EQ(texels[0], 0);
  EXPECT_EQ(texels[(5 * 256 + 5) * 256 + 5], 65535) << "-1025 - (-1024) wraps in 16 bits";
  // 1000 + 1024 = 2024.
  EXPECT_EQ(texels[(10 * 256 + 10) * 256 + 11], 2024);

  // Each gradient texel holds x, y and z bytes of (d + 255) / 2, clamped to 0..255, plus 255. Here
  // d is the voxel after minus the voxel before along that axis. Flat regions give 127. At (10,
  // 10, 10), d = 1000 - (-1024) = 2024, clamped to 255; at (20, 20, 20), d = -2024 gives 0.
  ASSERT_TRUE(v.MakeGradientTexture(VOLUME_FIBULA));
  ASSERT_EQ(g.gradient.size(), 1u);
  const auto& grad = g.gradient[0].bytes;
  auto texel = [&](int i, int j, int k) {
    const size_t o = ((size_t(k) * 256 + size_t(j)) * 256 + size_t(i)) * 4;
    return std::vector<int>(grad.begin() + long(o), grad.begin() + long(o) + 4);
  };
  // Flat air, the border included (beyond the border counts as the table's low end).
  EXPECT_EQ(texel(0, 0, 0), (std::vector<int>{127, 127, 127, 255}));
  EXPECT_EQ(texel(255, 128, 255), (std::vector<int>{127, 127, 127, 255}));
  EXPECT_EQ(texel(100, 100, 100), (std::vector<int>{127, 127, 127, 255}));
  EXPECT_EQ(texel(10, 10, 10), (std::vector<int>{255, 127, 127, 255}));
  EXPECT_EQ(texel(20, 20, 20), (std::vector<int>{0, 127, 127, 255}));
  // Small differences: d = 1 gives 128, d = -1 gives 127 (trunc(254) / 2), d = -2 gives 126.
  EXPECT_EQ(texel(5, 5, 4)[2], 127 + 0) << "d = -1";
  EXPECT_EQ(texel(5, 5, 6)[2], 128) << "d = +1";

  // Slots other than the two volumes upload nothing; nor does a volume off
  // the 256 grid build a gradient.
  const size_t uploads = g.UploadCount();
  v.MakeVolumeTexture(2);
  EXPECT_TRUE(v.MakeGradientTexture(-1));
  EXPECT_EQ(g.UploadCount(), uploads);
  CTVolume small;
  small.SetGraphics(&g);
  MakeCube(small, 4, 0);
  EXPECT_FALSE(small.MakeGradientTexture(0));
  EXPECT_EQ(g.UploadCount(), uploads);
}

TEST(CTVolume, GradientByteRule) {
  // One row of voxels: each texel's x byte comes from its two neighbours.
  RecordingVolumeGraphics g;
  CTVolume v;
  v.SetGraphics(&g);
  MakeCube(v, 256, 0);
  // Voxel 3 + 3m holds d[m] and voxel 1 + 3m stays 0, so texel 2 + 3m sees exactly d[m]. Integer
  // division truncates toward zero: -253 gives 2 / 2 = 1, -254 gives 1 / 2 = 0, and 300 gives 277,
  // clamped to 255.
  const int d[] = {0, 1, -1, -2, 2, 254, 255, 300, -253, -254, -255, -256, -258, 30000, -30000};
  const int expected[] = {127, 128, 127, 126, 128, 254, 255, 255, 1, 0, 0, 0, 0, 255, 0};
  // Voxel (2 + 3m, 0, 0) gets difference d[m]: neighbours 0 at x - 1 and d at x + 1.
  for (size_t m = 0; m < std::size(d); ++m) v.m_pVoxels[3 + 3 * int64_t(m)] = static_cast<short>(d[m]);
  ASSERT_TRUE(v.MakeGradientTexture(VOLUME_MANDIBLE));
  ASSERT_EQ(g.gradient.size(), 1u);
  for (size_t m = 0; m < std::size(d); ++m)
    EXPECT_EQ(g.gradient[0].bytes[(2 + 3 * m) * 4], expected[m]) << "d = " << d[m];
}

// Every gradient texel of a random grid (extreme values included) against
// the rule worked out voxel by voxel.
TEST(CTVolume, GradientOfARandomGridTexelByTexel) {
  RecordingVolumeGraphics g;
  CTVolume v;
  v.SetGraphics(&g);
  MakeCube(v, 256, 0);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> dist(-32768, 32767);
  // Every seventh voxel is random over the full short range and the rest run 0..299, so
  // differences reach both clamps and the middle.
  for (int64_t i = 0; i < v.VoxelCount(); ++i) v.m_pVoxels[i] = static_cast<short>(i % 7 == 0 ? dist(rng) : i % 300);
  ASSERT_TRUE(v.MakeGradientTexture(VOLUME_MANDIBLE));
  ASSERT_EQ(g.gradient.size(), 1u);
  // Beyond the grid, neighbours count as m_lutLow, -1024 here.
  const int border = v.m_lutLow;
  auto at = [&](int i, int j, int k) {
    return i < 0 || j < 0 || k < 0 || i > 255 || j > 255 || k > 255 ? border : int{v.Voxel(i, j, k)};
  };
  auto byte = [](int d) { return std::clamp((d + 255) / 2, 0, 255); };
  size_t mismatches = 0;
  for (int k = 0; k < 256; ++k)
    for (int j = 0; j < 256; ++j)
      for (int i = 0; i < 256; ++i) {
        const uint8_t* t = &g.gradient[0].bytes[((size_t(k) * 256 + size_t(j)) * 256 + size_t(i)) * 4];
        mismatches += t[0] != byte(at(i + 1, j, k) - at(i - 1, j, k)) ||
                              t[1] != byte(at(i, j + 1, k) - at(i, j - 1, k)) ||
                              t[2] != byte(at(i, j, k + 1) - at(i, j, k - 1)) || t[3] != 255
                          ? 1
                          : 0;
      }
  EXPECT_EQ(mismatches, 0u);
}

TEST(CTVolume, LutTextureAndForwardedUploads) {
  TempDir dir;
  const std::string path = dir.Path() + "/t.lut";
  WriteText(path, LutText(-1024, 5119, {"1 2 3 1"}));
  RecordingVolumeGraphics g;
  CTVolume v;
  v.SetGraphics(&g);
  ASSERT_TRUE(v.ReadLut(path, VOLUME_MANDIBLE));
  ASSERT_EQ(g.lut.size(), 1u);
  EXPECT_EQ(g.lut[0].slot, VOLUME_MANDIBLE);
  EXPECT_EQ(g.lut[0].lutLow, -1024);
  EXPECT_EQ(g.lut[0].bytes[0], 1);
  EXPECT_EQ(g.lut[0].bytes[3], 255);
  ASSERT_TRUE(v.ReadLut(path, 7));
  EXPECT_EQ(g.lut.size(), 1u) << "no unit for slot 7";

  const std::vector<uint8_t> mask = {1, 2, 3, 4, 5, 6};
  const std::vector<uint16_t> err = {9, 8, 7, 6, 5, 4};
  v.UploadMaskTexture(3, 2, 1, mask.data());
  v.UploadErrorTexture(1, 2, 3, err.data());
  std::vector<uint8_t> ramp(ERROR_LUT_SIZE * 4, 77);
  MakeErrorLutTexture(&g, ramp.data());
  MakeErrorLutTexture(nullptr, ramp.data());
  ASSERT_EQ(g.mask.size(), 1u);
  EXPECT_EQ(g.mask[0].bytes, mask);
  EXPECT_EQ(g.mask[0].nx, 3);
  ASSERT_EQ(g.error.size(), 1u);
  EXPECT_EQ(g.error[0].words, err);
  EXPECT_EQ(g.error[0].nz, 3);
  ASSERT_EQ(g.errorLut.size(), 1u);
  EXPECT_EQ(g.errorLut[0].bytes, ramp);

  // Without a graphics object the data is still read.
  CTVolume quiet;
  EXPECT_TRUE(quiet.ReadLut(path, VOLUME_MANDIBLE));
  quiet.UploadMaskTexture(3, 2, 1, mask.data());
}

class PickTest : public ::testing::Test {
protected:
  // A 5^3 volume of air with a unit box (normalised extents 1): voxel k along
  // z covers z + 0.5 in [k / 4, (k + 1) / 4). Value 0 is opaque (byte 255),
  // value 1 faint (byte 20), everything else transparent.
  void SetUp() override {
    // Air is -1024, below the table's start at 0, so it maps to a transparent entry. The second
    // group's opacity is 0.08 * 255 = 20.4, truncated to 20.
    MakeCube(m_volume, 5, -1024);
    const std::string path = m_dir.Path() + "/pick.lut";
    WriteText(path, LutText(0, 2, {"255 255 255 1", "255 255 255 0.08"}));
    ASSERT_TRUE(m_volume.ReadLut(path, 0));
    ASSERT_EQ(m_volume.LutAlpha(1), 20);
    m_volume.SetGraphics(&m_graphics);
  }
  // x varies fastest: the index is (k * 5 + j) * 5 + i.
  short& At(int i, int j, int k) { return m_volume.m_pVoxels[(k * 5 + j) * 5 + i]; }

  TempDir m_dir;
  RecordingVolumeGraphics m_graphics;
  CTVolume m_volume;
  const Vector3f m_unit{1, 1, 1};
  const Vector3f m_up{0, 0, 1};
};

TEST_F(PickTest, ThresholdZeroStopsOnTheFirstVisibleVoxel) {
  At(2, 2, 2) = 0;
  // The recorder supplies the ray start through pickStart and records the window coordinates the
  // pick asked it about.
  m_graphics.pickStart = Vector3f(0, 0, -1);
  Vector3f point(9, 9, 9);
  ASSERT_TRUE(m_volume.PickSurface(12, 34, 0.0f, m_up, point, m_unit));
  EXPECT_EQ(m_graphics.lastWindowX, 12);
  EXPECT_EQ(m_graphics.lastWindowY, 34);
  // The march enters at z = -0.5 and samples voxel 2 first at z + 0.5 = 512 / 1024.
  EXPECT_EQ(point, Vector3f(0, 0, 0));
}

TEST_F(PickTest, ThresholdNeedsAccumulatedOpacity) {
  At(2, 2, 2) = 1;
  m_graphics.pickStart = Vector3f(0, 0, -1);
  Vector3f point;
  // 20 / 65536 per sample: the fourth sample passes 0.001.
  ASSERT_TRUE(m_volume.PickSurface(0, 0, 0.001f, m_up, point, m_unit));
  // Each sample adds 20 / 65536 of opacity. Three samples make 60 / 65536 = 0.00092, below 0.001,
  // and four make 0.00122, so the point is the fourth sample, 3 / 1024 past the first.
  EXPECT_EQ(point, Vector3f(0, 0, 3.0f / 1024.0f));
  // Threshold 0: the first faint sample is enough.
  ASSERT_TRUE(m_volume.PickSurface(0, 0, 0.0f, m_up, point, m_unit));
  EXPECT_EQ(point, Vector3f(0, 0, 0));
}

TEST_F(PickTest, MissesLeaveThePointAlone) {
  const Vector3f keep(7, 8, 9);
  Vector3f point = keep;
  // Behind the box, marching away from it: never enters.
  m_graphics.pickStart = Vector3f(0, 0.6f, 0);
  EXPECT_FALSE(m_volume.PickSurface(0, 0, 0.0f, Vector3f(0, 1, 0), point, m_unit));
  EXPECT_EQ(point, keep);
  // Through the whole box of transparent voxels and out again.
  m_graphics.pickStart = Vector3f(0, 0, -1);
  EXPECT_FALSE(m_volume.PickSurface(0, 0, 0.0f, m_up, point, m_unit));
  EXPECT_EQ(point, keep);
  // Scaled down to half its width, the box no longer meets a ray at x = 0.4.
  At(3, 2, 2) = 0;
  m_graphics.pickStart = Vector3f(0.4f, 0, -1);
  EXPECT_TRUE(m_volume.PickSurface(0, 0, 0.0f, m_up, point, m_unit));
  point = keep;
  EXPECT_FALSE(m_volume.PickSurface(0, 0, 0.0f, m_up, point, Vector3f(0.5f, 1, 1)));
  EXPECT_EQ(point, keep);
  // No graphics: no start point.
  CTVolume bare;
  // Without a graphics object there is no start point, so the pick fails.
  EXPECT_FALSE(bare.PickSurface(0, 0, 0.0f, m_up, point, m_unit));
}

TEST_F(PickTest, StayingInsideForAllStepsGivesTheLastPoint) {
  m_graphics.pickStart = Vector3f(0.1f, 0.2f, 0);
  Vector3f point;
  // The march starts inside the box at z = 0 and every sample is transparent. Each step is the
  // given direction divided by 1024, not normalised, and after 8192 steps the last point, z =
  // 0.08, is returned as a hit.
  ASSERT_TRUE(m_volume.PickSurface(0, 0, 0.0f, Vector3f(0, 0, 0.01f), point, m_unit));
  EXPECT_EQ(point.x, 0.1f);
  EXPECT_EQ(point.y, 0.2f);
  EXPECT_NEAR(point.z, 8192 * 0.01f / 1024, 1e-5f);
}
