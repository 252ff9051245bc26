/*
 * Tests that the C-locale helpers format and parse with a dot while the process locale uses a
 * decimal comma, and that long formatted output is returned whole.
 */
#include "platform/CLocale.h"

#include <clocale>
#include <gtest/gtest.h>

#include "CommaLocale.h"

using namespace platform;

TEST(CLocale, FormatsAndParsesWithADotWhateverTheProcessLocale) {
  CommaLocale comma;
  ASSERT_TRUE(comma.Active())
      << "could not switch to a decimal-comma locale (localedef and the locales sources are needed)";
  EXPECT_EQ(FormatC("%.6f\\%.6f", 0.1234567, -3.0), "0.123457\\-3.000000");
  float a = 0, b = 0;
  EXPECT_EQ(ScanC("1.5\\2.25", "%f\\%f", &a, &b), 2);
  EXPECT_FLOAT_EQ(a, 1.5f);
  EXPECT_FLOAT_EQ(b, 2.25f);
  // Parsing stops at the first character that is not part of a number, so "2.5e1xyz" gives 25 and
  // text with no number gives 0.
  EXPECT_DOUBLE_EQ(AtofC("2.5e1xyz"), 25.0);
  EXPECT_DOUBLE_EQ(AtofC("abc"), 0.0);
}

TEST(CLocale, FormatsLongText) {
  // Width 500 with zero padding gives 499 zeros followed by the single digit 7.
  const std::string s = FormatC("%0500d", 7);
  EXPECT_EQ(s.size(), 500u);
  EXPECT_EQ(s.back(), '7');
}
