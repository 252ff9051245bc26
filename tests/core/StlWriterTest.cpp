/*
 * Checks the ASCII STL writer: its six-decimal number formatter against the C library's %f, the
 * exact text laid out for meshes scaled by a factor or by a volume's largest extent, and how
 * appending continues a single "solid rzmesh" block. Meshes are built by hand with AddVertex and
 * AddTriangle, or by extracting a ball with marching cubes. ExpectedFacets rebuilds the facet text
 * with snprintf, so files are compared byte for byte. Further tests cover refused appends, errno
 * texts as failure reasons, keeping the earlier file when a write fails, a comma decimal locale,
 * and files read back by numpy-stl and admesh.
 */
#include "core/StlWriter.h"

#include <cmath>
#include <iterator>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CommaLocale.h"
#include "FileSizeLimit.h"
#include "MeshChecks.h"
#include "NumpyStl.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "core/CTVolume.h"
#include "core/SurfaceMesh.h"

namespace {

// The length that FormatFixed6 returns bounds the string, so the buffer needs no terminating NUL.
std::string Fixed6(float v) {
  char buf[kFixed6MaxLength];
  return std::string(buf, FormatFixed6(v, buf));
}

// Widening a float to double is exact, so this is the float's exact value rounded to six decimals.
// The 512 bytes hold the longest case, about 39 integer digits for the largest float plus the sign
// and six decimals.
std::string Printf(float v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
  return buf;
}

// Sets only the output position m_orgPos, the one ExpectedFacets reads, and keeps m_nVertex equal
// to the list size.
void AddVertex(SurfaceMesh& m, Vector3f org) {
  MeshVertex v;
  v.m_orgPos = org;
  m.m_vertices.push_back(v);
  m.m_nVertex = static_cast<int>(m.m_vertices.size());
}

// Keeps m_nTriangle equal to the list size, as the writer's count and the list must agree.
void AddTriangle(SurfaceMesh& m, int a, int b, int c) {
  MeshTriangle t;
  t.m_v[0] = a;
  t.m_v[1] = b;
  t.m_v[2] = c;
  m.m_triangles.push_back(t);
  m.m_nTriangle = static_cast<int>(m.m_triangles.size());
}

// The facets the writer must produce, built with the C library's printf.
std::string ExpectedFacets(const SurfaceMesh& m, float e) {
  // Each normal is the right-hand cross product (b-a)×(c-a), normalised. Each corner is printed as
  // its output position times e, in the triangle's own vertex order.
  std::string s;
  char buf[1024];
  for (const MeshTriangle& t : m.m_triangles) {
    const Vector3f& a = m.m_vertices[static_cast<size_t>(t.m_v[0])].m_orgPos;
    const Vector3f& b = m.m_vertices[static_cast<size_t>(t.m_v[1])].m_orgPos;
    const Vector3f& c = m.m_vertices[static_cast<size_t>(t.m_v[2])].m_orgPos;
    Vector3f n = (b - a).Cross(c - a);
    n.Normalize();
    std::snprintf(buf, sizeof buf, "facet normal %f %f %f\nouter loop\n", double(n.x), double(n.y), double(n.z));
    s += buf;
    for (const Vector3f* v : {&a, &b, &c}) {
      std::snprintf(buf, sizeof buf, "vertex %f %f %f\n", double(v->x * e), double(v->y * e), double(v->z * e));
      s += buf;
    }
    s += "endloop\nendfacet\n";
  }
  return s;
}

// A ball surface with output positions set, as a generator leaves it.
SurfaceMesh BallSurface(int n, double radius, Vector3f offset) {
  // FillBall sets the field and grid, and MarchingCubes fills the working positions m_pos. Copying
  // them, shifted by offset, into m_orgPos gives the writer something to print.
  SurfaceMesh m;
  FillBall(m, n, radius);
  m.MarchingCubes();
  for (MeshVertex& v : m.m_vertices) v.m_orgPos = v.m_pos + offset;
  return m;
}

struct AdmeshReport {
  std::string text;
  // Finds "label : number" and returns NaN when the label is missing. NaN equals nothing, so an
  // EXPECT_EQ on a missing line fails instead of passing by accident.
  double Value(const std::string& label) const {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(label + R"(\s*:\s*(-?[0-9.]+))"))) return std::nan("");
    return std::stod(match[1]);
  }
};

AdmeshReport RunAdmesh(const std::string& path) {
  AdmeshReport r;
  // Single quotes keep a path with spaces ("two balls.stl") as one argument, and 2>&1 brings
  // admesh's errors into the text. When popen fails the text stays empty, and the "Results
  // produced by ADMesh" check reports it.
  FILE* p = ::popen(("admesh '" + path + "' 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.text.append(buf, n);
  const int rc = ::pclose(p);
  // A non-zero status is appended so that it shows up in the failure messages, which print the
  // whole text.
  if (rc != 0) r.text += "\nexit status " + std::to_string(rc);
  return r;
}

} // namespace

TEST(FormatFixed6, MatchesPrintfExactly) {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1.0f,
                               -1.0f,
                               0.5f,
                               1e-7f,
                               -1e-7f,
                               4.9999995e-7f,
                               5e-7f,
                               0.0000015f,
                               123456.789f,
                               16777216.0f,
                               3.4028235e38f,
                               -3.4028235e38f,
                               1.0e30f,
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::quiet_NaN()};
  // Exact halfway cases at the sixth decimal: odd multiples of 2^-7 ... 2^-20
  // hit x.xxxxxx5 exactly, rounding to even in both directions.
  for (int s = 7; s <= 20; ++s)
    for (int k = 1; k < 4000; k += 2) {
      // Example with k = 1 and s = 7: 0.0078125 lies exactly halfway, so printf gives 0.007812,
      // rounding to the even digit. The negated value shifted by 3, -3.0078125, is still exact in
      // a float and tests the same case with a sign and an integer part.
      values.push_back(std::ldexp(float(k), -s));
      values.push_back(-std::ldexp(float(k), -s) - 3.0f);
    }
  for (int p = -12; p <= 38; ++p) {
    // Powers of ten and their neighbouring floats sit where printf's digit count or rounding
    // changes, from 1e-12, which prints as zeros, up to 1e38, next to the largest float.
    const float v = std::pow(10.0f, float(p));
    values.push_back(v);
    values.push_back(std::nextafter(v, 0.0f));
    values.push_back(std::nextafter(v, std::numeric_limits<float>::infinity()));
  }
  std::mt19937 rng(11);
  for (int i = 0; i < 300000; ++i) {
    // Raw random bits reach NaNs, infinities, denormals and huge values. The second value is an
    // integer in [-1e6, 1e6] scaled down by 2^0 to 2^-29.
    const uint32_t bits = static_cast<uint32_t>(rng());
    float v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    values.push_back(std::ldexp(float(rng() % 2000001) - 1000000.0f, -int(rng() % 30))); // mm-sized coordinates
  }
  int failures = 0;
  for (float v : values) {
    const std::string want = Printf(v), got = Fixed6(v);
    // Only the first nine mismatches are printed; the count still covers all values, and the last
    // check tests it.
    if (want != got && ++failures < 10)
      ADD_FAILURE() << "value bits " << std::hexfloat << v << ": " << got << " vs " << want;
  }
  EXPECT_EQ(failures, 0);
}

// Scale 2.5 turns (-0.25, 2, 0) into (-0.625, 5, 0). For triangle 3,1,2, b-a = (1.25, -2, 0) and
// c-a = (0.25, -1, 0), so the cross product's z is -1.25 + 0.5 = -0.75, normalised to -1. The
// degenerate third triangle must print a zero normal, not NaN.
TEST(WriteMeshSTL, ExactLayoutOfAHandMadeMesh) {
  TempDir dir;
  SurfaceMesh m;
  AddVertex(m, Vector3f(0, 0, 0));
  AddVertex(m, Vector3f(1, 0, 0));
  AddVertex(m, Vector3f(0, 1, 0));
  AddVertex(m, Vector3f(-0.25f, 2, 0));
  AddTriangle(m, 0, 1, 2);
  AddTriangle(m, 3, 1, 2); // clockwise seen from +z
  AddTriangle(m, 0, 1, 1); // degenerate: zero facet normal
  const std::string path = dir.Path() + "/a.stl";
  ASSERT_TRUE(WriteMeshSTL(path, m, 2.5f, false));
  EXPECT_EQ(ReadText(path), "solid rzmesh\n"
                            "facet normal 0.000000 0.000000 1.000000\nouter loop\n"
                            "vertex 0.000000 0.000000 0.000000\nvertex 2.500000 0.000000 0.000000\n"
                            "vertex 0.000000 2.500000 0.000000\nendloop\nendfacet\n"
                            "facet normal 0.000000 0.000000 -1.000000\nouter loop\n"
                            "vertex -0.625000 5.000000 0.000000\nvertex 2.500000 0.000000 0.000000\n"
                            "vertex 0.000000 2.500000 0.000000\nendloop\nendfacet\n"
                            "facet normal 0.000000 0.000000 0.000000\nouter loop\n"
                            "vertex 0.000000 0.000000 0.000000\nvertex 2.500000 0.000000 0.000000\n"
                            "vertex 2.500000 0.000000 0.000000\nendloop\nendfacet\n"
                            "endsolid rzmesh\n");
}

TEST(WriteMeshSTL, VolumeOverloadScalesByTheLargestExtent) {
  TempDir dir;
  SurfaceMesh m;
  AddVertex(m, Vector3f(0.5f, -0.25f, 0.125f));
  AddVertex(m, Vector3f(1, 0, 0));
  AddVertex(m, Vector3f(0, 1, 0));
  AddTriangle(m, 0, 1, 2);
  CTVolume v;
  v.SetDimensions(10, 20, 5, 0.5f, 0.4f, 1.0f); // extents 5, 8, 5 mm: largest 8
  ASSERT_TRUE(WriteMeshSTL(dir.Path() + "/v.stl", m, v, false));
  ASSERT_TRUE(WriteMeshSTL(dir.Path() + "/f.stl", m, 8.0f, false));
  EXPECT_EQ(ReadText(dir.Path() + "/v.stl"), ReadText(dir.Path() + "/f.stl"));
  // The first vertex (0.5, -0.25, 0.125) times the largest extent 8 gives (4, -2, 1).
  EXPECT_NE(ReadText(dir.Path() + "/v.stl").find("vertex 4.000000 -2.000000 1.000000"), std::string::npos);
}

TEST(WriteMeshSTL, MarchingCubesSurfaceByteForByte) {
  TempDir dir;
  // The odd scale 87.3 makes almost every coordinate round at the sixth decimal, so this compares
  // the formatter with printf on real mesh data.
  SurfaceMesh m = BallSurface(10, 3.2, Vector3f(0.01f, -0.02f, 0.0f));
  ASSERT_GT(m.m_nTriangle, 0);
  const std::string path = dir.Path() + "/ball.stl";
  ASSERT_TRUE(WriteMeshSTL(path, m, 87.3f, false));
  EXPECT_EQ(ReadText(path), "solid rzmesh\n" + ExpectedFacets(m, 87.3f) + "endsolid rzmesh\n");
}

// Every file is one closed solid, whether it holds no facets, one mesh or
// several, and however it was written; a reader that is not ours (and that
// refuses a solid without its closing line) reads every triangle.
TEST(WriteMeshSTL, AppendContinuesTheSolid) {
  TempDir dir;
  const std::string path = dir.Path() + "/guide_with_fib.stl";
  SurfaceMesh first = BallSurface(8, 2.5, Vector3f());
  SurfaceMesh second;
  second.AddBox({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                 Vector3f(1, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 1, 1)});
  SurfaceMesh empty;
  const std::string closing = "endsolid rzmesh\n";
  // An empty mesh still makes a complete solid, header and closing line only, which numpy-stl
  // reads as zero triangles.
  ASSERT_TRUE(WriteMeshSTL(path, empty, 10.0f, false));
  EXPECT_EQ(ReadText(path), "solid rzmesh\n" + closing);
  EXPECT_EQ(NumpyStlTriangles(path), 0);
  ASSERT_TRUE(WriteMeshSTL(path, first, 10.0f, false)); // truncates
  ASSERT_TRUE(WriteMeshSTL(path, second, 10.0f, true));
  ASSERT_TRUE(WriteMeshSTL(path, empty, 10.0f, true)); // leaves the file as it is
  const std::string both = "solid rzmesh\n" + ExpectedFacets(first, 10.0f) + ExpectedFacets(second, 10.0f) + closing;
  EXPECT_EQ(ReadText(path), both);
  EXPECT_EQ(NumpyStlTriangles(path), first.m_nTriangle + second.m_nTriangle);

  // Several meshes in one call: the same bytes, written as one file.
  const std::string whole = dir.Path() + "/whole.stl";
  // The empty mesh between two others adds nothing, so one call with three meshes gives the same
  // bytes as create, append and append.
  ASSERT_TRUE(WriteMeshesSTL(whole, {&first, &empty, &second}, 10.0f));
  EXPECT_EQ(ReadText(whole), both);
  EXPECT_EQ(NumpyStlTriangles(whole), first.m_nTriangle + second.m_nTriangle);
  const std::string none = dir.Path() + "/none.stl";
  ASSERT_TRUE(WriteMeshesSTL(none, {&empty, &empty}, 10.0f));
  EXPECT_EQ(ReadText(none), "solid rzmesh\n" + closing);

  // Appending with no file, or to an empty one, begins the solid.
  const std::string fresh = dir.Path() + "/fresh.stl";
  ASSERT_TRUE(WriteMeshSTL(fresh, second, 10.0f, true));
  EXPECT_EQ(ReadText(fresh), "solid rzmesh\n" + ExpectedFacets(second, 10.0f) + closing);
  WriteText(fresh, "");
  ASSERT_TRUE(WriteMeshSTL(fresh, second, 10.0f, true));
  EXPECT_EQ(ReadText(fresh), "solid rzmesh\n" + ExpectedFacets(second, 10.0f) + closing);
}

// Appending continues only a file exactly as this writer leaves it. Any other
// earlier file, continued, would be read by other readers in part or not at
// all (numpy-stl stops at a closing line of another form or refuses the
// file): it is refused with a reason and left byte for byte, whatever is
// appended, and no temporary file stays behind.
TEST(WriteMeshSTL, AppendRefusesAnEarlierFileItCannotContinueSoundly) {
  TempDir dir;
  const std::string path = dir.Path() + "/guide_with_fib.stl";
  const SurfaceMesh first = BallSurface(6, 1.8, Vector3f());
  const SurfaceMesh second = BallSurface(6, 1.8, Vector3f(5, 0, 0));
  const SurfaceMesh empty;
  const std::string facets = ExpectedFacets(first, 10.0f);
  const std::string ours = "solid rzmesh\n" + facets + "endsolid rzmesh\n";
  // Searching from offset 1 skips the first facet, which starts at 0. The "stops mid-facet" case
  // then cuts 40 bytes into the second facet.
  const size_t secondFacet = facets.find("facet normal", 1);
  ASSERT_NE(secondFacet, std::string::npos);

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"blank lines after the closing line", ours + "\n\n"},
      {"a line after the closing line", ours + "solid rzmesh\n"},
      {"endsolid with no name", "solid rzmesh\n" + facets + "endsolid\n"},
      {"stops mid-facet", "solid rzmesh\n" + facets.substr(0, secondFacet + 40)},
      {"whole facets without the closing line", "solid rzmesh\n" + facets},
      {"the header alone", "solid rzmesh\n"},
      {"a facet line cut short", "solid rzmesh\n" + facets.substr(0, facets.find('\n') - 3) +
                                     facets.substr(facets.find('\n')) + "endsolid rzmesh\n"},
  };
  cases.push_back({"another solid's name on the header line", "solid other\n" + facets + "endsolid rzmesh\n"});
  cases.push_back({"bytes after the closing line without a newline", ours + "solid"});
  // Each line of a facet laid out as other writers do, indented.
  for (const char* line : {"facet normal ", "outer loop\n", "vertex ", "endloop\n", "endfacet\n"}) {
    std::string indented = facets;
    // The search again starts at offset 1, so exactly one line of each kind is indented. For
    // "facet normal " that line is in the second facet; for the other kinds it is the first
    // occurrence.
    indented.insert(indented.find(line, 1), "  ");
    cases.push_back({line, "solid rzmesh\n" + indented + "endsolid rzmesh\n"});
  }
  for (const char* fixture : {"stl_append_closing_without_newline.stl", "stl_append_crlf.stl",
                              "stl_append_endsolid_othername.stl", "stl_append_binary_solid_header.stl"}) {
    // An empty read means the fixture directory was not found. That gets its own message rather
    // than a confusing refusal failure later.
    const std::string bytes = ReadText(std::string(TRELVAN_CORE_FIXTURES) + "/" + fixture);
    ASSERT_FALSE(bytes.empty()) << "no fixture " << fixture << " in " << TRELVAN_CORE_FIXTURES;
    cases.push_back({fixture, bytes});
  }
  for (const Case& c : cases) {
    // The refusal must happen even when nothing would be written (the empty mesh), not only when
    // facets would be added.
    for (const SurfaceMesh* appended : {&second, &empty}) {
      SCOPED_TRACE(testing::Message() << c.what << (appended == &empty ? ", nothing appended" : ""));
      WriteText(path, c.bytes);
      std::string reason;
      EXPECT_FALSE(WriteMeshSTL(path, *appended, 10.0f, true, &reason));
      EXPECT_NE(reason.find("not an ASCII STL solid as this program writes it"), std::string::npos) << reason;
      // Comparing with == keeps a failure from printing both files in full.
      EXPECT_TRUE(ReadText(path) == c.bytes);
      // Only the target name may remain in the directory, so no temporary file was left.
      EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"guide_with_fib.stl"});
    }
  }

  // The file as written is continued, and read whole by a reader not ours.
  WriteText(path, ours);
  std::string reason;
  // The control case: the file exactly as this writer leaves it is accepted, and the new facets go
  // in before the closing line.
  ASSERT_TRUE(WriteMeshSTL(path, second, 10.0f, true, &reason)) << reason;
  EXPECT_EQ(ReadText(path), "solid rzmesh\n" + facets + ExpectedFacets(second, 10.0f) + "endsolid rzmesh\n");
  EXPECT_EQ(NumpyStlTriangles(path), first.m_nTriangle + second.m_nTriangle);
}

TEST(WriteMeshSTL, DecimalCommaLocaleDoesNotLeakIntoTheFile) {
  TempDir dir;
  SurfaceMesh m = BallSurface(6, 1.8, Vector3f());
  CommaLocale comma;
  // Without an active comma locale the test would prove nothing, so it stops here.
  ASSERT_TRUE(comma.Active());
  const std::string path = dir.Path() + "/c.stl";
  ASSERT_TRUE(WriteMeshSTL(path, m, 1.5f, false));
  const std::string text = ReadText(path);
  // A comma anywhere would mean the locale's decimal separator reached a number.
  EXPECT_EQ(text.find(','), std::string::npos);
  EXPECT_NE(text.find("vertex "), std::string::npos);
}

TEST(WriteMeshSTL, ReportsFailure) {
  TempDir dir;
  SurfaceMesh m = BallSurface(6, 1.8, Vector3f());
  std::string reason;
  EXPECT_FALSE(WriteMeshSTL(dir.Path() + "/missing/folder.stl", m, 1.0f, false, &reason)); // cannot create
  // The reason is the exact strerror text of the system error, here a missing parent folder.
  EXPECT_EQ(reason, std::strerror(ENOENT));
  reason.clear();
  EXPECT_FALSE(WriteMeshSTL(dir.Path(), m, 1.0f, false, &reason)); // a folder
  EXPECT_EQ(reason, std::strerror(EISDIR));
  // A device is never replaced by a file, nor read as one to append to.
  reason.clear();
  EXPECT_FALSE(WriteMeshSTL("/dev/full", m, 1.0f, false, &reason));
  EXPECT_FALSE(reason.empty());
  std::string appendReason;
  EXPECT_FALSE(WriteMeshSTL("/dev/full", m, 1.0f, true, &appendReason));
  // Appending to the device is refused with the same reason as writing to it, so it is never read
  // as an earlier STL file.
  EXPECT_EQ(appendReason, reason);
  struct stat st {};
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  // The path must still be a character device afterwards, so it was not replaced by a regular
  // file.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // Nor does a pipe with no writer hold the append up.
  const std::string pipe = dir.Path() + "/pipe.stl";
  // Opening a FIFO for reading blocks until a writer appears. The append must fail with the same
  // reason as for the device instead of hanging.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string pipeReason;
  EXPECT_FALSE(WriteMeshSTL(pipe, m, 1.0f, true, &pipeReason));
  EXPECT_EQ(pipeReason, appendReason);
  SurfaceMesh broken = m;
  // An index equal to m_nVertex is one past the last vertex. Writing it must fail with a reason
  // rather than read outside the list.
  broken.m_triangles[0].m_v[1] = broken.m_nVertex;
  const std::string path = dir.Path() + "/broken.stl";
  reason.clear();
  EXPECT_FALSE(WriteMeshSTL(path, broken, 1.0f, false, &reason));
  EXPECT_FALSE(reason.empty());
  // One bad mesh among several fails the whole call, and no file is left under the name.
  EXPECT_FALSE(WriteMeshesSTL(path, {&m, &broken}, 1.0f));
  EXPECT_FALSE(std::ifstream(path).good());
}

// A write that runs out of room (a file-size limit stands in for a full
// disk): the earlier file under the name stays byte for byte, no partial or
// temporary file is left, and the reason is the system's.
TEST(WriteMeshSTL, FailedWriteKeepsTheEarlierFile) {
  TempDir dir;
  // 40 samples at radius 15, printed at scale 100, give more than 1 MiB of text, several writer
  // blocks.
  const SurfaceMesh m = BallSurface(40, 15.0, Vector3f());
  const std::string path = dir.Path() + "/fib.stl";
  ASSERT_TRUE(WriteMeshSTL(path, m, 100.0f, false));
  const std::string earlier = ReadText(path);
  ASSERT_GT(earlier.size(), size_t{1} << 20); // several blocks of facets
  const SurfaceMesh other = BallSurface(40, 12.0, Vector3f());
  enum Call { kCreate, kSeveral, kAppend };
  for (const Call call : {kCreate, kSeveral, kAppend}) {
    std::string reason;
    bool written = true;
    {
      // The limit is half the earlier file, so each of the three calls runs out of room partway
      // through and must fail with EFBIG.
      FileSizeLimit limit(earlier.size() / 2);
      switch (call) {
      case kCreate:
        written = WriteMeshSTL(path, other, 100.0f, false, &reason);
        break;
      case kSeveral:
        written = WriteMeshesSTL(path, {&other, &m}, 100.0f, &reason);
        break;
      case kAppend:
        written = WriteMeshSTL(path, other, 100.0f, true, &reason);
        break;
      }
    }
    EXPECT_FALSE(written) << call;
    EXPECT_EQ(reason, std::strerror(EFBIG)) << call;
    EXPECT_TRUE(ReadText(path) == earlier) << call;
    // A count of 1 shows that neither a partial nor a temporary file stayed next to the earlier
    // one.
    const auto files = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
    EXPECT_EQ(files, 1) << call;
  }
}

// A real STL tool reads what we write: closed, nothing to fix, the volume of
// the ball, and an appended second ball in the same solid.
TEST(WriteMeshSTL, AdmeshReadsAClosedSolidWithItsVolume) {
  TempDir dir;
  const int n = 28;
  const double radius = 10.0, mm = 50.0;
  SurfaceMesh a = BallSurface(n, radius, Vector3f());
  // The ball's radius is about 10/28 ≈ 0.357 model units, so a shift of 1.5 keeps the two balls
  // apart: admesh must count two parts.
  SurfaceMesh b = BallSurface(n, radius, Vector3f(1.5f, 0, 0));
  const std::string path = dir.Path() + "/two balls.stl";
  ASSERT_TRUE(WriteMeshSTL(path, a, float(mm), false));
  ASSERT_TRUE(WriteMeshSTL(path, b, float(mm), true));
  const AdmeshReport r = RunAdmesh(path);
  ASSERT_NE(r.text.find("Results produced by ADMesh"), std::string::npos) << "admesh did not run:\n" << r.text;
  EXPECT_NE(r.text.find("ASCII STL"), std::string::npos) << r.text;
  EXPECT_EQ(r.Value("Number of facets"), a.m_nTriangle + b.m_nTriangle) << r.text;
  EXPECT_EQ(r.Value("Facets with 1 disconnected edge"), 0) << r.text;
  EXPECT_EQ(r.Value("Facets with 2 disconnected edges"), 0) << r.text;
  EXPECT_EQ(r.Value("Total disconnected facets"), 0) << r.text;
  EXPECT_EQ(r.Value("Number of parts"), 2) << r.text;
  EXPECT_EQ(r.Value("Degenerate facets"), 0) << r.text;
  EXPECT_EQ(r.Value("Facets reversed"), 0) << r.text;
  EXPECT_EQ(r.Value("Backwards edges"), 0) << r.text;
  EXPECT_EQ(r.Value("Normals fixed"), 0) << r.text;
  // The radius in millimetres is (10 - 0.001) / 28 × 50 ≈ 17.86. The measured volume must be
  // within 1% of two such balls.
  const double ru = (radius - 0.001) / n * mm;
  EXPECT_NEAR(r.Value("Volume") / (2 * 4.0 / 3.0 * M_PI * ru * ru * ru), 1.0, 0.01) << r.text;
}
