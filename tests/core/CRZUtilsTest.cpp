/*
 * Tests the CRZUtils helpers: blank-string detection over UTF-8 text, the folder of the settings
 * file, HSV-to-colour conversion and a hue ramp, an affine point transform and an Euler-angle
 * matrix, and directory creation and recursive copying. Colours are compared as exact floats of
 * the form byte / 256, so any change in rounding or scaling fails at once. Each directory test
 * works inside its own temporary folder and writes nothing elsewhere.
 */
#include "core/CRZUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <stdexcept>

#include "TempDir.h"
#include "TestFiles.h"
#include "core/AppPaths.h"

namespace fs = std::filesystem;

namespace {

// Colours come back as byte / 256, not / 255, so 255 maps to 0.99609375. The comparisons are
// exact, not approximate.
void ExpectColour(const Vector3f& c, int r, int g, int b) {
  EXPECT_EQ(c.x, static_cast<float>(r) / 256.0f);
  EXPECT_EQ(c.y, static_cast<float>(g) / 256.0f);
  EXPECT_EQ(c.z, static_cast<float>(b) / 256.0f);
}

} // namespace

TEST(CRZUtils, BlankStringCountsOnlyAsciiAndFullWidthSpaces) {
  // Only the ASCII space and the complete three-byte U+3000 count as blank. Tab and newline are
  // content, and the three bytes must appear together and in order, so a split or truncated
  // sequence is not blank.
  const struct {
    const char* text;
    bool blank;
  } cases[] = {
      {"", true},
      {"  \xE3\x80\x80", true}, // two spaces and U+3000
      {"\xE3\x80\x80\xE3\x80\x80", true},
      {"\t", false},
      {"\n", false},
      {" a ", false},
      {"\xE3\x80\x80x", false},
      {"\xE3\x80\x81", false},  // U+3001 shares the first two bytes
      {"\xE3\x80", false},      // cut-off sequence is content
      {"\xE3 \x80\x80", false}, // removing the space must not make a U+3000
  };
  for (const auto& c : cases) EXPECT_EQ(CRZUtils::isBlankString(c.text), c.blank) << '"' << c.text << '"';
}

TEST(CRZUtils, RootDirIsTheSettingsFileFolder) {
  // g_strSettingsIni is global, so its value is saved and restored for later tests. The root dir
  // is everything up to and including the last '/', and an empty string when the name has no
  // folder part.
  const std::string saved = g_strSettingsIni;
  g_strSettingsIni = "/opt/apps/Mendora.ini";
  EXPECT_EQ(CRZUtils::GetRZRootDir(), "/opt/apps/");
  g_strSettingsIni = "Mendora.ini";
  EXPECT_EQ(CRZUtils::GetRZRootDir(), "");
  g_strSettingsIni = saved;
}

TEST(CRZUtils, HsvSectorsAndReduction) {
  // At a half-way hue the rising channel is 0.5 * 255 = 127.5, truncated to 127, and the falling
  // channel comes out as 128; the two sum to 255. Hues are reduced into [0, 360), so 720 and -720
  // give red, and -30 gives the same colour as 330.
  const struct {
    float h, s, v;
    int r, g, b;
  } cases[] = {
      // clang-format off
      {0, 1, 1, 255, 0, 0},
      {360, 1, 1, 255, 0, 0},
      {720, 1, 1, 255, 0, 0},
      {-720, 1, 1, 255, 0, 0},
      {-1e-10f, 1, 1, 255, 0, 0},    // + 360 rounds to 360, which is 0
      {30, 1, 1, 255, 127, 0},      // k = 0, f = 0.5: D = 127
      {90, 1, 1, 128, 255, 0},
      {150, 1, 1, 0, 255, 127},
      {210, 1, 1, 0, 128, 255},
      {270, 1, 1, 127, 0, 255},
      {330, 1, 1, 255, 0, 128},
      {-30, 1, 1, 255, 0, 128},
      {120, 0, 0.5f, 127, 127, 127}, // grey
      {0, 2, 2, 255, 0, 0},          // clamped to 1
      {60, -1, 1, 255, 255, 255},    // saturation clamped to 0
      {200, 1, -3, 0, 0, 0},
      {240, 0.5f, 1, 127, 127, 255}, // P = trunc(0.5 * 255)
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "h=" << c.h << " s=" << c.s << " v=" << c.v);
    ExpectColour(CRZUtils::ChangeHSVToColor(c.h, c.s, c.v), c.r, c.g, c.b);
  }
}

// Infinite and NaN hues fall back to the red of hue 0, and NaN saturation and value give black.
// For a hue of 1e30 no exact sector is fixed; the channels only have to sum to at least one full
// byte, so the result is not black.
TEST(CRZUtils, HsvOfNonFiniteOrHugeValuesEnds) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ExpectColour(CRZUtils::ChangeHSVToColor(inf, 1, 1), 255, 0, 0);
  ExpectColour(CRZUtils::ChangeHSVToColor(-inf, 1, 1), 255, 0, 0);
  ExpectColour(CRZUtils::ChangeHSVToColor(nan, 1, 1), 255, 0, 0);
  ExpectColour(CRZUtils::ChangeHSVToColor(0, nan, nan), 0, 0, 0);
  const Vector3f huge = CRZUtils::ChangeHSVToColor(1e30f, 1, 1);
  EXPECT_GE(huge.x + huge.y + huge.z, 255.0f / 256.0f);
  // An empty ramp divides by zero; it must still give a colour.
  ExpectColour(CRZUtils::GetColorValue(0, 240, 0, 1), 255, 0, 0);
}

// The third argument is the span of the ramp and the fourth the position in it. 255 of 255 reaches
// the last hue, 240 (blue); 0 gives hue 0 (red); 1 of 2 lands half way, at hue 120 (green).
TEST(CRZUtils, ColorRampEndsAtItsLastHue) {
  ExpectColour(CRZUtils::GetColorValue(0, 240, 255, 255), 0, 0, 255);
  ExpectColour(CRZUtils::GetColorValue(0, 240, 255, 0), 255, 0, 0);
  ExpectColour(CRZUtils::GetColorValue(0, 240, 2, 1), 0, 255, 0);
}

// VectorConvert with its flag true applies the upper 3x4 part of the row-major matrix, with the
// translation in elements 3, 7 and 11. The same vector is passed as source and target, so the call
// must read all inputs before writing.
TEST(CRZUtils, VectorConvertAppliesAffineRuleInPlace) {
  Matrix4x4 m;
  m.SetRotation(90, Vector3f(0, 0, 1));
  m.m_val[3] = 10;
  m.m_val[7] = 20;
  m.m_val[11] = 30;
  Vector3f p(1, 2, 3);
  const Vector3f expected(m.m_val[0] * 1 + m.m_val[1] * 2 + m.m_val[2] * 3 + 10,
                          m.m_val[4] * 1 + m.m_val[5] * 2 + m.m_val[6] * 3 + 20,
                          m.m_val[8] * 1 + m.m_val[9] * 2 + m.m_val[10] * 3 + 30);
  EXPECT_TRUE(CRZUtils::VectorConvert(m, p, p, true));
  EXPECT_EQ(p, expected);
}

// YawRollPitchMatrix(a, b, c) rotates by a about z, b about y and c about x, in degrees and
// right-handed, composed as Rz * Ry * Rx. Applied to a point, the x rotation acts first: (0, 1, 0)
// turns to (0, 0, 1) under Rx(90), then to (1, 0, 0) under Ry(90).
TEST(CRZUtils, YawRollPitchIsRzRyRxRowMajor) {
  const struct {
    float a, b, c;
    Vector3f in, out;
  } cases[] = {
      {90, 0, 0, {1, 0, 0}, {0, 1, 0}},  {0, 90, 0, {1, 0, 0}, {0, 0, -1}},
      {0, 0, 90, {0, 1, 0}, {0, 0, 1}},  {90, 90, 0, {0, 0, 1}, {0, 1, 0}}, // Ry first, then Rz
      {0, 90, 90, {0, 1, 0}, {1, 0, 0}},                                    // Rx first, then Ry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "," << c.b << "," << c.c);
    const Vector3f r = CRZUtils::YawRollPitchMatrix(c.a, c.b, c.c).Apply(c.in);
    EXPECT_NEAR(r.x, c.out.x, 1e-6f);
    EXPECT_NEAR(r.y, c.out.y, 1e-6f);
    EXPECT_NEAR(r.z, c.out.z, 1e-6f);
  }
}

// CheckDir creates only the last path component. It succeeds on an existing folder, with or
// without a trailing '/'. It fails without creating anything when the parent is missing, and it
// fails when the path is a regular file.
TEST(CRZUtils, CheckDirMakesOneLevel) {
  TempDir tmp;
  const std::string dir = tmp.Path() + "/new";
  EXPECT_TRUE(CRZUtils::CheckDir(tmp.Path()));
  EXPECT_TRUE(CRZUtils::CheckDir(dir));
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(CRZUtils::CheckDir(dir + "/")); // exists now
  EXPECT_FALSE(CRZUtils::CheckDir(tmp.Path() + "/missing/child"));
  EXPECT_FALSE(fs::exists(tmp.Path() + "/missing"));
  WriteText(tmp.Path() + "/file", "x");
  EXPECT_FALSE(CRZUtils::CheckDir(tmp.Path() + "/file"));
}

// The destination already holds files. a.txt is overwritten and keep.txt survives. The source file
// blocked cannot replace the folder of that name, yet the copy goes on and still returns 0. The
// symlink is copied as a link, so the loop back into src is never walked.
TEST(CRZUtils, CopyDirCopiesTreeOverwritesAndGoesOnAfterErrors) {
  TempDir tmp;
  const std::string src = tmp.Path() + "/src";
  const std::string dst = tmp.Path() + "/out/dst";
  fs::create_directories(src + "/sub/deeper");
  fs::create_directories(src + "/empty");
  WriteText(src + "/a.txt", "new a");
  WriteText(src + "/blocked", "cannot land on a folder");
  WriteText(src + "/sub/deeper/b.txt", "b");
  fs::create_directory_symlink(src, src + "/sub/loop"); // must not be followed
  fs::create_directories(dst + "/blocked");
  WriteText(dst + "/a.txt", "old a");
  WriteText(dst + "/keep.txt", "kept");

  EXPECT_EQ(CRZUtils::CopyDir(src + "/", dst), 0);
  EXPECT_EQ(ReadText(dst + "/a.txt"), "new a");
  EXPECT_EQ(ReadText(dst + "/keep.txt"), "kept");
  EXPECT_TRUE(fs::is_directory(dst + "/blocked"));
  EXPECT_EQ(ReadText(dst + "/sub/deeper/b.txt"), "b");
  EXPECT_TRUE(fs::is_directory(dst + "/empty"));
  EXPECT_TRUE(fs::is_symlink(dst + "/sub/loop"));

  // Into a fresh destination whose parent exists, with a trailing '/'.
  EXPECT_EQ(CRZUtils::CopyDir(src, tmp.Path() + "/second/"), 0);
  EXPECT_EQ(ReadText(tmp.Path() + "/second/a.txt"), "new a");
}

// CopyDir returns -1 before creating anything when the source is missing or is a file, when the
// destination is a file, or when the destination lies inside the source or is the source itself
// written with a trailing '/'. Empty paths throw std::invalid_argument instead of returning -1.
TEST(CRZUtils, CopyDirRefusesWhatCannotStart) {
  TempDir tmp;
  const std::string src = tmp.Path() + "/src";
  fs::create_directory(src);
  WriteText(src + "/f", "x");
  WriteText(tmp.Path() + "/file", "x");
  EXPECT_EQ(CRZUtils::CopyDir(tmp.Path() + "/missing", tmp.Path() + "/d1"), -1);
  EXPECT_EQ(CRZUtils::CopyDir(tmp.Path() + "/file", tmp.Path() + "/d2"), -1);
  EXPECT_EQ(CRZUtils::CopyDir(src, tmp.Path() + "/file"), -1);
  EXPECT_EQ(CRZUtils::CopyDir(src, src + "/inside"), -1);
  EXPECT_EQ(CRZUtils::CopyDir(src, src + "/"), -1);
  EXPECT_FALSE(fs::exists(tmp.Path() + "/d1"));
  EXPECT_FALSE(fs::exists(src + "/inside"));
  EXPECT_THROW(CRZUtils::CopyDir("", src), std::invalid_argument);
  EXPECT_THROW(CRZUtils::CopyDir(src, ""), std::invalid_argument);
}
