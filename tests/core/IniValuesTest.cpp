/*
 * Tests the INI helpers that store ints, floats, three-component vectors and 4x4 matrices as text,
 * with six decimals and backslashes between components. They are tested both against a file path
 * and against a loaded platform::IniFile that is changed in memory and saved once. The read tests
 * check which outputs a read sets, keeps or zeroes when the text is partial, blank or damaged.
 * Separate tests cover ReadLangDir, which resolves a language folder against the settings file's
 * folder, and the fast vector formatter and float scanner, which are compared with printf and
 * scanf.
 */
#include "core/IniValues.h"

#include <gtest/gtest.h>

#include "CommaLocale.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "platform/CLocale.h"

namespace {

// The value a float has after a write with "%.6f" and a read back.
float SixDecimals(float v) { return static_cast<float>(platform::AtofC(platform::FormatC("%.6f", v).c_str())); }

} // namespace

TEST(IniValues, WritesTextFormsWithADotInACommaLocale) {
  CommaLocale comma;
  ASSERT_TRUE(comma.Active())
      << "could not switch to a decimal-comma locale (localedef and the locales sources are needed)";
  TempDir tmp;
  const std::string file = tmp.Path() + "/p.ini"; // created by the first write
  // The first write creates the file with its section, and later keys follow in write order. Small
  // shows rounding to six decimals: 0.1234567 becomes 0.123457.
  EXPECT_TRUE(WriteIniVector(file, "Plan", "Vec", Vector3f(1, 2.5f, -3)));
  EXPECT_TRUE(WriteIniVector(file, "Plan", "Small", Vector3f(0.1234567f, 0, 0)));
  EXPECT_TRUE(WriteIniInt(file, "Plan", "Count", -42));
  // A default Matrix4x4 is written as the identity, as the expected text shows.
  EXPECT_TRUE(WriteIniMatrix(file, "Plan", "M", Matrix4x4()));
  EXPECT_EQ(ReadText(file), "[Plan]\n"
                            "Vec=1.000000\\2.500000\\-3.000000\n"
                            "Small=0.123457\\0.000000\\0.000000\n"
                            "Count=-42\n"
                            "M=1.000000\\0.000000\\0.000000\\0.000000\\0.000000\\1.000000\\0.000000\\0.000000\\"
                            "0.000000\\0.000000\\1.000000\\0.000000\\0.000000\\0.000000\\0.000000\\1.000000\n");

  // And it reads back with a dot too.
  Vector3f v;
  float f = 0;
  // Reading back must also take dots while the comma locale is active.
  WriteText(tmp.Path() + "/r.ini", "[S]\nv=0.5\\1.25\\-2.75\nf=3.5\n");
  EXPECT_TRUE(ReadIniVector(tmp.Path() + "/r.ini", "S", "v", v));
  EXPECT_EQ(v, Vector3f(0.5f, 1.25f, -2.75f));
  EXPECT_TRUE(ReadIniFloat(tmp.Path() + "/r.ini", "S", "f", f));
  EXPECT_EQ(f, 3.5f);
}

TEST(IniValues, MatrixRoundTripKeepsSixDecimals) {
  TempDir tmp;
  const std::string file = tmp.Path() + "/m.ini";
  Matrix4x4 m;
  // Values with more than six decimals, or smaller than 0.0000005, show the rounding: 1e-7 is
  // written as 0.000000 and reads back as 0.
  const float values[16] = {0.1234567f,
                            -0.9876543f,
                            1e-7f,
                            12.3456789f,
                            -1234.56789f,
                            0.5f,
                            0.25f,
                            -7.0000004f,
                            3.14159265f,
                            2.71828183f,
                            -0.0000005f,
                            99999.99f,
                            0,
                            0,
                            0,
                            1};
  for (int i = 0; i < 16; ++i) m.m_val[i] = values[i];
  ASSERT_TRUE(WriteIniMatrix(file, "Seg", "Matrix", m));
  Matrix4x4 r;
  // Prefilled with 77 so that the check on element 0 proves the read overwrote it.
  r.m_val[0] = 77;
  ASSERT_TRUE(ReadIniMatrix(file, "Seg", "Matrix", r));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.m_val[i], SixDecimals(values[i])) << "element " << i;
}

TEST(IniValues, ReadsKeepWhatTheTextDoesNotSupply) {
  TempDir tmp;
  const std::string file = tmp.Path() + "/s.ini";
  // Each key holds a different damaged form: text that is not a number, an empty value, too few
  // components, a decimal comma, and a number with spaces and trailing text.
  WriteText(file, "[AppData]\nabc=abc\nblank=\nhalf=1.5\\2\ncomma=3,5\nmat=2\\3\\x\nlong= 2.5e1 tail\n");

  const struct {
    const char* key;
    bool ok;
    // "abc" is non-empty, so the read returns true and sets 0. "3,5" stops at the comma and gives
    // 3. " 2.5e1 tail" skips the leading space and ignores the tail, giving 25. A blank or missing
    // key returns false and keeps 9.
    float value; // after a read starting from 9
  } floats[] = {
      {"abc", true, 0.0f},   {"blank", false, 9.0f}, {"missing", false, 9.0f},
      {"comma", true, 3.0f}, {"long", true, 25.0f},
  };
  for (const auto& c : floats) {
    float f = 9.0f;
    EXPECT_EQ(ReadIniFloat(file, "AppData", c.key, f), c.ok) << c.key;
    EXPECT_EQ(f, c.value) << c.key;
  }
  float f = 9.0f;
  // A missing section and a missing file both return false and leave the output as it was.
  EXPECT_FALSE(ReadIniFloat(file, "Other", "abc", f));
  EXPECT_FALSE(ReadIniFloat(tmp.Path() + "/none.ini", "AppData", "abc", f));
  EXPECT_EQ(f, 9.0f);

  Vector3f v(7, 8, 9);
  EXPECT_TRUE(ReadIniVector(file, "AppData", "half", v));
  // "1.5\2" fills only x and y, so z keeps its 9.
  EXPECT_EQ(v, Vector3f(1.5f, 2, 9));
  v = Vector3f(7, 8, 9);
  // Unlike the float read, which sets 0 for "abc", the vector read converts nothing and keeps
  // every component.
  EXPECT_TRUE(ReadIniVector(file, "AppData", "abc", v)); // non-empty text: true, nothing converted
  EXPECT_EQ(v, Vector3f(7, 8, 9));
  EXPECT_FALSE(ReadIniVector(file, "AppData", "blank", v));
  EXPECT_EQ(v, Vector3f(7, 8, 9));

  Matrix4x4 m;
  m.m_val[2] = 5;
  // "2\3\x" sets the first two elements. Element 2 keeps the 5 set before the read, and element 15
  // keeps the 1 of the default identity.
  EXPECT_TRUE(ReadIniMatrix(file, "AppData", "mat", m));
  EXPECT_EQ(m.m_val[0], 2.0f);
  EXPECT_EQ(m.m_val[1], 3.0f);
  EXPECT_EQ(m.m_val[2], 5.0f);
  EXPECT_EQ(m.m_val[15], 1.0f);
  Matrix4x4 untouched;
  EXPECT_FALSE(ReadIniMatrix(file, "AppData", "blank", untouched));
  // A blank value returns false and leaves the whole matrix equal to a default one.
  EXPECT_TRUE(untouched == Matrix4x4());
}

TEST(IniValues, InMemoryFormsSetManyKeysAndSaveOnce) {
  TempDir tmp;
  const std::string file = tmp.Path() + "/profile.ini";
  WriteText(file, "[Keep]\nx=1\n[Plan]\nVec=old\n");
  platform::IniFile ini;
  ASSERT_TRUE(ini.Load(file));
  // These overloads change only the loaded IniFile; the file on disk stays the same until Save.
  for (int i = 0; i < 300; ++i) WriteIniInt(ini, "Plan", "K" + std::to_string(i), i);
  WriteIniVector(ini, "Plan", "Vec", Vector3f(1, 2, 3));
  Matrix4x4 m;
  m.m_val[3] = 4.5f;
  WriteIniMatrix(ini, "Plan", "M", m);
  EXPECT_EQ(ReadText(file), "[Keep]\nx=1\n[Plan]\nVec=old\n"); // nothing written yet
  // Saving keeps the untouched Keep section and replaces the old Vec text.
  ASSERT_TRUE(ini.Save(file));

  platform::IniFile back;
  ASSERT_TRUE(back.Load(file));
  EXPECT_EQ(back.GetInt("Plan", "K299", -1), 299);
  EXPECT_EQ(back.GetString("Keep", "x"), "1");
  Vector3f v;
  EXPECT_TRUE(ReadIniVector(back, "Plan", "Vec", v));
  EXPECT_EQ(v, Vector3f(1, 2, 3));
  Matrix4x4 r;
  EXPECT_TRUE(ReadIniMatrix(back, "Plan", "M", r));
  EXPECT_TRUE(r == m);
  float f = 0;
  // An int written as "12" reads back through the float reader as 12.
  EXPECT_TRUE(ReadIniFloat(back, "Plan", "K12", f));
  EXPECT_EQ(f, 12.0f);
}

TEST(IniValues, WriteFailsWhereNoFileCanBeMade) {
  TempDir tmp;
  // The path's folders do not exist, so no file can be created and both writes return false.
  EXPECT_FALSE(WriteIniInt(tmp.Path() + "/no/such/folder.ini", "S", "k", 1));
  EXPECT_FALSE(WriteIniVector(tmp.Path() + "/no/such/folder.ini", "S", "k", Vector3f()));
}

// ReadLangDir reads LangDir from the AppData section and turns backslashes into slashes. It puts
// the settings file's folder in front of a relative path and keeps an absolute path as it is.
TEST(IniValues, LangDirResolvesAgainstTheSettingsFolder) {
  TempDir tmp;
  const std::string settings = tmp.Path() + "/Mendora.ini";
  const struct {
    const char* text; // section text of the settings file
    bool ok;
    std::string folder;
  } cases[] = {
      {"[AppData]\nLangDir=lang/\n", true, tmp.Path() + "/lang/"},
      {"[AppData]\nLangDir=lang\\\n", true, tmp.Path() + "/lang/"},
      {"[AppData]\nLangDir=..\\texts\\jp\\\n", true, tmp.Path() + "/../texts/jp/"},
      {"[AppData]\nLangDir=/srv/texts/\n", true, "/srv/texts/"},
      {"[AppData]\nLangDir=\n", false, "unchanged"},
      {"[UserData]\nLangDir=lang/\n", false, "unchanged"},
      {"", false, "unchanged"},
  };
  for (const auto& c : cases) {
    WriteText(settings, c.text);
    std::string folder = "unchanged";
    EXPECT_EQ(ReadLangDir(settings, folder), c.ok) << c.text;
    EXPECT_EQ(folder, c.folder) << c.text;
  }
  std::string folder = "unchanged";
  EXPECT_FALSE(ReadLangDir(tmp.Path() + "/missing.ini", folder));
  EXPECT_EQ(folder, "unchanged");
}

// The fast vector and matrix forms print and parse exactly as "%.6f" and
// sscanf("%f\\%f\\%f") do, damaged text included.
TEST(IniValues, FastFormsMatchPrintfAndScanf) {
  // The values include signed zero, values either side of the sixth-decimal rounding boundary, a
  // value near the float maximum, infinities and NaNs, so that formatting matches on sign,
  // rounding and special spellings.
  const float values[] = {0.0f,    -0.0f,   1.0f / 3.0f, -2.5e-7f, 5e-7f,     0.0000005f, 123456.789f,
                          3.4e38f, -1e-30f, 0.1234565f,  INFINITY, -INFINITY, NAN,        -NAN};
  for (float f : values) {
    SCOPED_TRACE(f);
    const double d = static_cast<double>(f);
    EXPECT_EQ(FormatIniVector(Vector3f(f, -f, 1.0f)), platform::FormatC("%.6f\\%.6f\\%.6f", d, -d, 1.0));
  }
  // The texts include exponents with no digits, hex floats, empty fields, decimal commas, inf and
  // nan, too few fields, spaces before a separator, and trailing junk.
  const char* texts[] = {"1\\2\\3", " 1.5\\ -2\\3e2", "1e\\2\\3",        "1e+\\2",    "0x1p3\\0x1e\\4",
                         "1\\\\2",  "1,5\\2\\3",      "inf\\nan\\-inf",  "abc",       "",
                         "1\\2",    "1 \\2\\3",       "+.5\\-.5e-1\\5.", "1e5x\\2\\3"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    float fast[3] = {7, 8, 9}, slow[3] = {7, 8, 9};
    const int n = platform::ScanFloatsC(t, '\\', fast, 3);
    const int m = platform::ScanC(t, "%f\\%f\\%f", &slow[0], &slow[1], &slow[2]);
    // For empty text scanf can return a negative value, so it is clamped at 0 to compare with the
    // fast count.
    EXPECT_EQ(n, std::max(m, 0));
    // NaN never equals itself, so NaN is compared as 0 on both sides.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::isnan(fast[i]) ? 0 : fast[i], std::isnan(slow[i]) ? 0 : slow[i]) << i;
  }
}
