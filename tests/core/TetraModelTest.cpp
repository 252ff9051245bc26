/*
 * Tests TetraModel's mesh reading through ReadMvr, its handling of bad or missing files, its read
 * cache, and the UpdateBox and Rotate helpers. Most tests write fixture text into a TempDir, read
 * it into a fresh model and inspect the public counts and arrays directly. The failure cases also
 * check that every index a rejected file leaves behind stays inside the vertex range. One test
 * reads the shipped box model from the directory named by TRELVAN_DATA_DIR and checks its volume,
 * faces, orientation and neighbour links geometrically.
 */
#include "core/TetraModel.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

#include "CommaLocale.h"
#include "TempDir.h"

namespace {

// The small model of the reader's documentation: four vertices, one surface
// triangle, one tetrahedron.
const char* const kSmallModel = "nVertex 4\n"
                                "nLine 0\n"
                                "nTriangle 1\n"
                                "nTetrahedron 1\n"
                                "# Data \n"
                                "@1\n"
                                "0 0 0 0 0 0\n"
                                "1 0 0 0 0 0\n"
                                "0 1 0 0 0 0\n"
                                "0 0 1 0 0 0\n"
                                "@2\n"
                                "@3\n"
                                "0 1 2\n"
                                "@4\n"
                                "0 1 2 3 1 0.4\n"
                                "@5\n"
                                "3 a 1 2 3\n"
                                "3 b 0 2 3\n"
                                "3 c 0 1 3\n"
                                "3 d 0 1 2\n";

// The file is written in binary mode, so no newline translation happens. The stream is a
// temporary, so it is flushed and closed at the end of this statement, before the path is handed
// to a reader.
std::string WriteText(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = dir.Path() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Only the first occurrence is replaced; "@3\n0 1 2" picks the triangle line rather than the
// tetrahedron line. Throwing when the text is absent makes a stale fixture edit fail the test
// instead of silently testing the unmodified model.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  if (at == std::string::npos) throw std::runtime_error("fixture text not found: " + from);
  return s.replace(at, from.size(), to);
}

// Sets the modification time an hour back, so the file counts as settled.
void MakeOld(const std::string& path) {
  // Both the access time and the modification time move back one hour; flag 0 follows symlinks,
  // and AT_FDCWD resolves a relative path from the working directory.
  const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// This throws rather than using ASSERT, because gtest's ASSERT macros can only be used in
// functions that return void.
std::string DataDir() {
  const char* d = std::getenv("TRELVAN_DATA_DIR");
  if (!d) throw std::runtime_error("TRELVAN_DATA_DIR is not set");
  return d;
}

} // namespace

// Worked numbers: the triangle (0,0,0), (1,0,0), (0,1,0) has area 0.5, and each of its three
// corners gets a third of it, 1/6. Vertex 3 lies on no surface triangle, so its area stays 0 and
// flag 0 stays false.
TEST(TetraModel, ReadsTheSmallModel) {
  TempDir dir;
  TetraModel m;
  ASSERT_TRUE(m.ReadMvr(WriteText(dir, "object.mvr", kSmallModel)));
  ASSERT_EQ(m.m_nVertex, 4);
  EXPECT_EQ(m.m_nLine, 0);
  ASSERT_EQ(m.m_nTriangle, 1);
  ASSERT_EQ(m.m_nTetra, 1);
  // Each vertex line carries six numbers, and the first three set both the rest position and the
  // current position.
  EXPECT_EQ(m.m_pVertices[1].m_orgPos, Vector3f(1, 0, 0));
  EXPECT_EQ(m.m_pVertices[1].m_pos, Vector3f(1, 0, 0));
  EXPECT_FLOAT_EQ(m.m_pTriangles[0].m_area, 0.5f);
  for (int v = 0; v < 3; ++v) {
    EXPECT_FLOAT_EQ(m.m_pVertices[static_cast<size_t>(v)].m_area, 1.0f / 6.0f);
    EXPECT_TRUE(m.m_pVertices[static_cast<size_t>(v)].m_bFlags[0]);
  }
  EXPECT_EQ(m.m_pVertices[3].m_area, 0.0f);
  EXPECT_FALSE(m.m_pVertices[3].m_bFlags[0]);
  // The tetrahedron line "0 1 2 3 1 0.4" gives four vertex indices followed by material values, so
  // material[1] is 0.4.
  EXPECT_EQ(m.m_pTetras[0].m_v[3], 3);
  EXPECT_FLOAT_EQ(m.m_pTetras[0].m_material[1], 0.4f);
  // Vertex 2's neighbours come from the third line of section 5, "3 c 0 1 3": a count, a token
  // that is skipped, then that many indices.
  EXPECT_EQ(m.m_pVertices[2].m_neighbours, (std::vector<int>{0, 1, 3}));
  // ReadMvr leaves triangle normals at zero; only the areas are computed.
  EXPECT_EQ(m.m_pTriangles[0].m_normal, Vector3f());
}

TEST(TetraModel, MarkersCommentsAndLocale) {
  TempDir dir;
  // A comment between sections is skipped; a marker glued to other text
  // still starts its section; a "# Data" line without the blank does not count.
  std::string text = Replace(kSmallModel, "@3\n", "some comment words x@3\n");
  // The read still succeeds because the following line begins with "# Data ", blank included, and
  // so ends the header.
  text = Replace(text, "# Data \n", "# Data\n# Data follows\n");
  CommaLocale comma;
  // Asserting that the comma locale is active stops the test from passing vacuously on a system
  // without that locale.
  ASSERT_TRUE(comma.Active());
  TetraModel m;
  ASSERT_TRUE(m.ReadMvr(WriteText(dir, "a.mvr", text)));
  // Under a comma decimal separator, "0.4" must still parse as 0.4, so number parsing here does
  // not follow the process locale.
  EXPECT_FLOAT_EQ(m.m_pTetras[0].m_material[1], 0.4f);
  EXPECT_EQ(m.m_pTriangles[0].m_v[2], 2);
}

TEST(TetraModel, IncompleteOrBadFilesGiveFalse) {
  TempDir dir;
  struct Case {
    std::string name, text;
    int filled; // vertex records read before the fault (vertex 0, the origin, not counted)
  };
  // The text is cut just before "@5", which keeps the header and sections 1 to 4.
  const std::string noFive = std::string(kSmallModel).substr(0, std::string(kSmallModel).find("@5"));
  // A filled count of 3 means the fault comes after all vertex lines. A count of 0 means the read
  // stopped in the header or at vertex 1, and the vertices after it were not read either.
  const std::vector<Case> cases = {
      {"without @5", noFive, 3},
      {"vertex index out of range", Replace(kSmallModel, "0 1 2 3 1 0.4", "0 1 2 4 1 0.4"), 3},
      {"negative index", Replace(kSmallModel, "@3\n0 1 2", "@3\n0 -1 2"), 3},
      {"neighbour out of range", Replace(kSmallModel, "3 d 0 1 2", "3 d 0 1 7"), 3},
      {"negative neighbour count", Replace(kSmallModel, "3 d 0 1 2", "-3 d 0 1 2"), 3},
      {"neighbour count beyond the file", Replace(kSmallModel, "3 d 0 1 2", "9 d 0 1 2"), 3},
      {"letters in a number", Replace(kSmallModel, "1 0 0 0 0 0", "1 0 0x 0 0 0"), 0},
      {"non-finite coordinate", Replace(kSmallModel, "1 0 0 0 0 0", "1 inf 0 0 0 0"), 0},
      {"negative count", Replace(kSmallModel, "nTriangle 1", "nTriangle -1"), 0},
      {"impossible count", Replace(kSmallModel, "nTriangle 1", "nTriangle 2000000000"), 0},
      {"count not a number", Replace(kSmallModel, "nLine 0", "nLine none"), 0},
      {"header line too long", Replace(kSmallModel, "nLine 0", "nLine 0 " + std::string(250, 'x')), 0},
      {"no data line", Replace(kSmallModel, "# Data ", "# Date "), 0},
      {"header ends early", "nVertex 4\nnLine 0\n# no more header " + std::string(80, '-') + "\n", 0},
  };
  // Each case gets a fresh model, so leftovers from an earlier case cannot hide a fault.
  for (const Case& c : cases) {
    TetraModel m;
    EXPECT_FALSE(m.ReadMvr(WriteText(dir, "bad.mvr", c.text))) << c.name;
    // Every fixture starts with "nVertex 4", and the count stays set even when a later header line
    // or section is rejected.
    EXPECT_EQ(m.m_nVertex, 4) << c.name;
    int complete = 0;
    for (const MeshVertex& v : m.m_pVertices)
      if (v.m_pos != Vector3f()) ++complete;
    EXPECT_EQ(complete, c.filled) << c.name;
    // Whatever ReadMvr keeps from a rejected file must index only vertices 0 to 3, so later use of
    // the arrays stays in bounds.
    for (const MeshTriangle& t : m.m_pTriangles)
      for (int v : t.m_v) EXPECT_TRUE(v >= 0 && v < 4) << c.name;
    for (const MeshTetra& t : m.m_pTetras)
      for (int v : t.m_v) EXPECT_TRUE(v >= 0 && v < 4) << c.name;
    for (const MeshVertex& v : m.m_pVertices)
      for (int n : v.m_neighbours) EXPECT_TRUE(n >= 0 && n < 4) << c.name;
  }
  // Without @5 the other sections were still read.
  TetraModel m;
  // A false result still keeps the sections that were read: here the triangle and tetrahedron from
  // sections 3 and 4.
  EXPECT_FALSE(m.ReadMvr(WriteText(dir, "nofive.mvr", noFive)));
  EXPECT_EQ(m.m_pTriangles[0].m_v[1], 1);
  EXPECT_EQ(m.m_pTetras[0].m_v[3], 3);
  // A file that cannot be opened leaves the model as it was.
  EXPECT_FALSE(m.ReadMvr(dir.Path() + "/missing.mvr"));
  // The model still holds the previous file's contents: count 4 and the tetrahedron's last index
  // 3.
  EXPECT_EQ(m.m_nVertex, 4);
  EXPECT_EQ(m.m_pTetras[0].m_v[3], 3);
}

// ModelFileReadCount is static and shared by every test, so only its growth from "before" is
// checked.
TEST(TetraModel, RereadingAnUnchangedFileDoesNotReadIt) {
  TempDir dir;
  const std::string path = WriteText(dir, "object.mvr", kSmallModel);
  MakeOld(path);
  TetraModel m;
  const uint64_t before = TetraModel::ModelFileReadCount();
  ASSERT_TRUE(m.ReadMvr(path));
  m.m_pVertices[1].m_pos = Vector3f(5, 5, 5); // moved by a placement
  // This second read is served without opening the file, yet it still resets current positions to
  // the rest positions.
  ASSERT_TRUE(m.ReadMvr(path));
  EXPECT_EQ(TetraModel::ModelFileReadCount(), before + 1);
  EXPECT_EQ(m.m_pVertices[1].m_pos, Vector3f(1, 0, 0)); // rest positions again

  // A changed file is read again; a file changed just now is not trusted to
  // the cache (a second change within the same clock tick would keep its times).
  WriteText(dir, "object.mvr", Replace(kSmallModel, "1 0 0 0 0 0", "2 0 0 0 0 0"));
  ASSERT_TRUE(m.ReadMvr(path));
  ASSERT_TRUE(m.ReadMvr(path));
  // Both reads of the freshly written file opened it, adding 2 more reads to the first one.
  EXPECT_EQ(TetraModel::ModelFileReadCount(), before + 3);
  EXPECT_EQ(m.m_pVertices[1].m_orgPos, Vector3f(2, 0, 0));
  MakeOld(path);
  ASSERT_TRUE(m.ReadMvr(path));
  ASSERT_TRUE(m.ReadMvr(path));
  // After MakeOld, the first read opens the file once more and the second is served from the
  // cache.
  EXPECT_EQ(TetraModel::ModelFileReadCount(), before + 4);
}

// The shipped model is expected to be a unit cube centred at the origin, with 8 corners at plus or
// minus 0.5.
TEST(TetraModel, ShippedUnitBoxCoversTheBoxExactly) {
  TetraModel m;
  ASSERT_TRUE(m.ReadMvr(DataDir() + "/object.mvr"));
  ASSERT_EQ(m.m_nVertex, 8);
  ASSERT_EQ(m.m_nTriangle, 12);
  ASSERT_EQ(m.m_nLine, 12);
  // A cube splits into five or six tetrahedra, so at most 6 is allowed.
  EXPECT_LE(m.m_nTetra, 6);
  std::set<std::array<float, 3>> corners;
  for (const MeshVertex& v : m.m_pVertices) {
    corners.insert({v.m_orgPos.x, v.m_orgPos.y, v.m_orgPos.z});
    for (float c : {v.m_orgPos.x, v.m_orgPos.y, v.m_orgPos.z}) EXPECT_EQ(std::fabs(c), 0.5f);
    EXPECT_TRUE(v.m_bFlags[0]);
  }
  EXPECT_EQ(corners.size(), 8u);
  // Positive tetrahedra filling the unit volume, every inner face shared by
  // two of them and every outer face one of the surface triangles.
  double volume = 0.0;
  std::map<std::set<int>, int> faces;
  for (const MeshTetra& t : m.m_pTetras) {
    const Vector3f& a = m.m_pVertices[static_cast<size_t>(t.m_v[0])].m_orgPos;
    const Vector3f b = m.m_pVertices[static_cast<size_t>(t.m_v[1])].m_orgPos - a;
    const Vector3f c = m.m_pVertices[static_cast<size_t>(t.m_v[2])].m_orgPos - a;
    const Vector3f d = m.m_pVertices[static_cast<size_t>(t.m_v[3])].m_orgPos - a;
    // One sixth of the scalar triple product gives the signed volume; a positive value means the
    // tetrahedron's vertex order has the expected orientation.
    const double v = b.Dot(c.Cross(d)) / 6.0;
    EXPECT_GT(v, 0.0);
    volume += v;
    for (int skip = 0; skip < 4; ++skip) {
      std::set<int> f;
      for (int k = 0; k < 4; ++k)
        if (k != skip) f.insert(t.m_v[k]);
      // A face is keyed by its unordered vertex set, so the same face seen from two tetrahedra
      // lands on one entry.
      ++faces[f];
    }
  }
  EXPECT_NEAR(volume, 1.0, 1e-6);
  std::set<std::set<int>> surface;
  float area = 0.0f;
  for (const MeshTriangle& t : m.m_pTriangles) {
    surface.insert({t.m_v[0], t.m_v[1], t.m_v[2]});
    area += t.m_area;
    const Vector3f& a = m.m_pVertices[static_cast<size_t>(t.m_v[0])].m_orgPos;
    const Vector3f n = (m.m_pVertices[static_cast<size_t>(t.m_v[1])].m_orgPos - a)
                           .Cross(m.m_pVertices[static_cast<size_t>(t.m_v[2])].m_orgPos - a);
    // Because the cube is centred at the origin, the cross-product normal points outward exactly
    // when its dot product with any corner of the face is positive.
    EXPECT_GT(n.Dot(a), 0.0f); // outward
  }
  EXPECT_FLOAT_EQ(area, 6.0f);
  // A face listed as a surface triangle must belong to exactly one tetrahedron, and any other face
  // must be shared by exactly two.
  for (const auto& [f, n] : faces) EXPECT_EQ(n, surface.count(f) ? 1 : 2);
  // The neighbour relation must be symmetric: if v lists n, then n lists v.
  for (size_t v = 0; v < 8; ++v)
    for (int n : m.m_pVertices[v].m_neighbours) {
      const auto& back = m.m_pVertices[static_cast<size_t>(n)].m_neighbours;
      EXPECT_NE(std::find(back.begin(), back.end(), static_cast<int>(v)), back.end());
    }
}

TEST(TetraModel, UpdateBoxAndRotate) {
  TetraModel m;
  m.AllocVertices(3);
  m.m_pVertices[0].m_pos = Vector3f(-0.5f, -0.25f, -0.1f);
  m.m_pVertices[1].m_pos = Vector3f(0.5f, 0.25f, 0.3f);
  m.m_pVertices[2].m_pos = Vector3f(0.0f, 0.0f, 0.0f);
  // Worked numbers: the x range -0.5..0.5, the y range -0.25..0.25 and the z range -0.1..0.3 give
  // centre (0, 0, 0.1). The box axes' diagonal holds the full extents 1, 0.5 and 0.4.
  m.UpdateBox();
  EXPECT_EQ(m.m_boxCenter, Vector3f(0.0f, 0.0f, (-0.1f + 0.3f) / 2.0f));
  const float diag[9] = {1, 0, 0, 0, 0.5f, 0, 0, 0, 0.4f};
  for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(m.m_boxAxes.m_val[k], diag[k]) << k;

  TetraModel empty;
  empty.m_boxCenter = Vector3f(1, 2, 3);
  // With no vertices, UpdateBox leaves the previous centre unchanged.
  empty.UpdateBox();
  EXPECT_EQ(empty.m_boxCenter, Vector3f(1, 2, 3));

  m.m_pVertices[2].m_pos = m.m_boxCenter + Vector3f(1, 0, 0);
  // Setting the rest position to an odd value checks that Rotate moves only current positions.
  m.m_pVertices[2].m_orgPos = Vector3f(7, 7, 7);
  const Vector3f before = m.m_pVertices[0].m_pos;
  m.Rotate(0.0f, Vector3f(0, 0, 1));
  EXPECT_NEAR((m.m_pVertices[0].m_pos - before).Length(), 0.0f, 1e-6f);
  // Rotate turns about the box centre, and a positive angle about +z carries +x to -y.
  m.Rotate(90.0f, Vector3f(0, 0, 1));
  const Vector3f moved = m.m_pVertices[2].m_pos - m.m_boxCenter;
  EXPECT_NEAR(moved.x, 0.0f, 1e-4f);
  EXPECT_NEAR(moved.y, -1.0f, 1e-4f);
  EXPECT_NEAR(moved.z, 0.0f, 1e-6f);
  EXPECT_EQ(m.m_boxCenter, Vector3f(0.0f, 0.0f, (-0.1f + 0.3f) / 2.0f));
  EXPECT_EQ(m.m_pVertices[2].m_orgPos, Vector3f(7, 7, 7));
  // The box frame turns the same way: its first row (1, 0, 0) becomes about (0, -1, 0).
  EXPECT_NEAR(m.m_boxAxes.m_val[0], 0.0f, 1e-4f);
  EXPECT_NEAR(m.m_boxAxes.m_val[1], -1.0f, 1e-4f);
}
