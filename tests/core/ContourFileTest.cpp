/*
 * Tests ReadContourFile, which reads comma-separated x,y,z points, one per line, from a text file
 * into an array the caller supplies, up to a given capacity, and reports how many entries it
 * filled. Each test writes a temporary file and prefills the array with a marker point. It then
 * checks the count, the parsed entries, and that entries past the count are untouched. The cases
 * cover line endings, lines that stop the scan, missing paths, the capacity limit and a
 * decimal-comma locale.
 */
#include "core/ContourFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommaLocale.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

// Points filled with a marker so that kept components show.
std::vector<Vector3f> Marked(size_t n) { return std::vector<Vector3f>(n, Vector3f(-7, -8, -9)); }

} // namespace

TEST(ContourFile, ScansPointsLineByLine) {
  TempDir tmp;
  const std::string file = tmp.Path() + "/contour.txt";
  // A line that does not start with a number ends the scan without failing the read: "x,1,2" gives
  // a count of 0 and "end" keeps only the point before it, yet both return true.
  const struct {
    const char* text;
    int count;
    std::vector<Vector3f> points;
  } cases[] = {
      {"0.1,0.2,0.3\n1,2,3\n", 2, {{0.1f, 0.2f, 0.3f}, {1, 2, 3}}},
      {"1,2,3\r\n4,5,6", 2, {{1, 2, 3}, {4, 5, 6}}},
      {"", 0, {}},
      {"\n\n", 0, {}},
      {"x,1,2\n1,2,3\n", 0, {}},
      {"1,2,3\nend\n4,5,6\n", 1, {{1, 2, 3}}},
      // A short line keeps the entry's old components; the next scan goes on
      // where it stopped.
      {"1.5,2\n4,5,6\n", 2, {{1.5f, 2, -9}, {4, 5, 6}}},
      {"1.5\n", 1, {{1.5f, -8, -9}}},
      {"-1e2,+2.5,3\n", 1, {{-100, 2.5f, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText(file, c.text);
    std::vector<Vector3f> points = Marked(8);
    // 99 matches no expected count, so each case shows that the count is written, including with
    // 0.
    int count = 99;
    EXPECT_TRUE(ReadContourFile(file, points.data(), static_cast<int>(points.size()), count));
    ASSERT_EQ(count, c.count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(points[i], c.points[i]) << "point " << i;
    // Entries past the count must keep the marker, so a scan that stops early writes nothing
    // further.
    for (size_t i = static_cast<size_t>(count); i < points.size(); ++i) EXPECT_EQ(points[i], Vector3f(-7, -8, -9));
  }
}

TEST(ContourFile, MissingFileOrFolderKeepsThePoints) {
  TempDir tmp;
  for (const std::string& path : {tmp.Path() + "/contour.txt", tmp.Path()}) {
    std::vector<Vector3f> points = Marked(4);
    int count = 3;
    // A missing file and a folder path both return false and leave the count and the points as
    // they were.
    EXPECT_FALSE(ReadContourFile(path, points.data(), 4, count)) << path;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(points[0], Vector3f(-7, -8, -9));
  }
}

TEST(ContourFile, StopsAtCapacity) {
  TempDir tmp;
  const std::string file = tmp.Path() + "/contour.txt";
  std::string text;
  for (int i = 0; i < 6; ++i) text += std::to_string(i) + ",0,0\n";
  WriteText(file, text);
  std::vector<Vector3f> points = Marked(4);
  int count = 0;
  // The capacity of 3 is below both the six lines of the file and the four entries of the buffer,
  // so the read must stop at 3 and not at the end of the file.
  EXPECT_TRUE(ReadContourFile(file, points.data(), 3, count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(points[2], Vector3f(2, 0, 0));
  EXPECT_EQ(points[3], Vector3f(-7, -8, -9)); // one past the capacity: untouched
  EXPECT_EQ(MAX_CONTOUR_POINTS, 65536);
}

TEST(ContourFile, ReadsDotsInACommaLocale) {
  CommaLocale comma;
  // Dots must still parse after the process switches to a comma locale, so the scan does not
  // follow the current locale.
  ASSERT_TRUE(comma.Active())
      << "could not switch to a decimal-comma locale (localedef and the locales sources are needed)";
  TempDir tmp;
  const std::string file = tmp.Path() + "/contour.txt";
  WriteText(file, "0.5,1.5,2.5\n");
  std::vector<Vector3f> points = Marked(2);
  int count = 0;
  EXPECT_TRUE(ReadContourFile(file, points.data(), 2, count));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(points[0], Vector3f(0.5f, 1.5f, 2.5f));
}
