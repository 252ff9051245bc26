// Fibula cutting guide: the region grow on hand-made volumes, and guides of
// two and three segments on the generated tiny case (fibula: a solid 9 mm
// cylinder along z, voxels 1.5 x 1.5 x 2.5 mm, 320 mm largest extent; the
// mandible 160 mm), written to STL and checked by admesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AdmeshCheck.h"
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "analysis/RegionGrow.h"
#include "core/Parallel.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseDocument.h"
#include "tools/casegen/CaseGeometry.h"
#include "tools/casegen/CasePlan.h"

namespace {

constexpr float kManE = 160.0f;

int FacetsInFile(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.rfind("facet normal", 0) == 0;
  return n;
}

} // namespace

TEST(RegionGrow3D, KeepsThe26ConnectedPieceOfTheSeed) {
  // 4 x 3 x 3 volume: a piece of the seed reaching a corner-touching voxel,
  // a detached piece, and a value outside the window next to the seed.
  const int nx = 4, ny = 3, nz = 3;
  std::vector<int16_t> v(nx * ny * nz, 0);
  auto at = [&](int x, int y, int z) -> int16_t& { return v[static_cast<size_t>((z * ny + y) * nx + x)]; };
  at(0, 0, 0) = 32767;
  at(1, 1, 1) = 100;   // touches the seed at a corner only
  at(3, 0, 2) = 32767; // detached
  at(1, 0, 0) = -5;    // outside the window (0, 65536]
  std::vector<int16_t> kept = v;
  ASSERT_TRUE(RegionGrow3D(kept.data(), nx, ny, nz, 0, 0, 0, 0.0f, 1.0f));
  std::vector<int16_t> expected(v.size(), 0);
  expected[0] = 32767;
  expected[static_cast<size_t>((1 * ny + 1) * nx + 1)] = 100;
  EXPECT_EQ(kept, expected);

  // A seed outside the window clears everything; a seed outside the volume
  // is refused and leaves the volume alone.
  std::vector<int16_t> cleared = v;
  ASSERT_TRUE(RegionGrow3D(cleared.data(), nx, ny, nz, 1, 0, 0, 0.0f, 1.0f));
  EXPECT_EQ(cleared, std::vector<int16_t>(v.size(), 0));
  std::vector<int16_t> refused = v;
  EXPECT_FALSE(RegionGrow3D(refused.data(), nx, ny, nz, 4, 0, 0, 0.0f, 1.0f));
  EXPECT_EQ(refused, v);
}

class TinyGuide : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(c.loaded);
    std::string error;
    ASSERT_TRUE(casegen::SetCasePlan(Doc(), error)) << error;
    Doc().StopAnalysisWorker();
    ASSERT_FLOAT_EQ(Doc().m_pMandibleVolume->m_maxExtent, kManE);
  }
  CRZBasicFrameworkDoc& Doc() { return *c.doc; }

  // The cut planes in fibula space, as the generator takes them.
  std::vector<SegmentPlane> Cuts() {
    std::vector<SegmentPlane> planes;
    Doc().GetFibulaCutPlanes(planes);
    return planes;
  }
  // The same with every normal turned like the first.
  std::vector<SegmentPlane> OrientedCuts() {
    std::vector<SegmentPlane> planes = Cuts();
    for (SegmentPlane& p : planes)
      if (p.m_normal.Dot(planes.front().m_normal) < 0.0f) p.m_normal = -p.m_normal;
    return planes;
  }

  // Walls and bars built on their own: 8 vertices and 12 triangles a box.
  SurfaceMesh SlotMesh(const std::vector<SegmentPlane>& planes) {
    Doc().ComputeGuideBounds(planes);
    std::vector<SlotExtent> extents(planes.size());
    SurfaceMesh slots;
    Doc().BuildGuideSlotMesh(planes, extents, 2.0f, slots);
    return slots;
  }

  // Sets the fibula voxels in a box to air (mm, fibula frame).
  void Carve(Vector3f loMm, Vector3f hiMm) {
    CTVolume& fib = *Doc().m_pFibulaVolume;
    const Vector3f e = fib.m_normExtent * fib.m_maxExtent;
    auto mm = [](int i, int n, float extent) { return (static_cast<float>(i) / (n - 1) - 0.5f) * extent; };
    for (int k = 0; k < fib.m_nz; ++k)
      for (int j = 0; j < fib.m_ny; ++j)
        for (int i = 0; i < fib.m_nx; ++i) {
          const Vector3f p(mm(i, fib.m_nx, e.x), mm(j, fib.m_ny, e.y), mm(k, fib.m_nz, e.z));
          if (p.x >= loMm.x && p.x <= hiMm.x && p.y >= loMm.y && p.y <= hiMm.y && p.z >= loMm.z && p.z <= hiMm.z)
            fib.m_pVoxels[(int64_t{k} * fib.m_ny + j) * fib.m_nx + i] = casegen::AIR_HU;
        }
  }

  // Counts walls and bars, checks the saw gap, exports and checks the files.
  void ExpectGuide(int planeCount) {
    CRZBasicFrameworkDoc& d = Doc();
    const std::vector<SegmentPlane> cuts = OrientedCuts();
    ASSERT_EQ(static_cast<int>(cuts.size()), planeCount);
    const SurfaceExportResult r = d.ExportFibulaGuide();
    ASSERT_TRUE(r.written) << r.reason;
    EXPECT_EQ(r.path, d.m_caseFolder + "guide.stl");

    // 2n walls then n - 1 bars, appended after the guide's own surface.
    const SurfaceMesh slots = SlotMesh(Cuts());
    const int boxes = 2 * planeCount + planeCount - 1;
    ASSERT_EQ(slots.m_nVertex, 8 * boxes);
    ASSERT_EQ(slots.m_nTriangle, 12 * boxes);
    const SurfaceMesh& g = d.m_guideMesh;
    ASSERT_GT(g.m_nVertex, slots.m_nVertex + 100);
    const int base = g.m_nVertex - slots.m_nVertex;
    for (int i = 0; i < slots.m_nVertex; ++i)
      ASSERT_EQ(g.m_vertices[static_cast<size_t>(base + i)].m_pos, slots.m_vertices[static_cast<size_t>(i)].m_pos) << i;

    // Each wall 4 mm thick, the two walls of a cut 1 mm apart around it.
    for (int l = 0; l < planeCount; ++l)
      for (int side = 0; side < 2; ++side) {
        const float sign = side == 0 ? -1.0f : 1.0f;
        const size_t box = static_cast<size_t>(8 * (2 * l + side));
        for (size_t k = 0; k < 8; ++k) {
          const float mm = (slots.m_vertices[box + k].m_pos - cuts[static_cast<size_t>(l)].m_point)
                               .Dot(cuts[static_cast<size_t>(l)].m_normal) *
                           kManE;
          EXPECT_NEAR(mm, sign * (k < 4 ? 0.5f : 4.5f), 1e-3f) << "cut " << l << " side " << side << " corner " << k;
        }
      }

    EXPECT_EQ(AdmeshOpenEdgeFacets(r.path), 0);
    const std::string both = d.m_caseFolder + "guide_with_fib.stl";
    ASSERT_GT(d.m_fibulaSurface.m_nTriangle, 1000);
    EXPECT_TRUE(std::filesystem::is_regular_file(d.m_caseFolder + "fib.stl"));
    EXPECT_EQ(FacetsInFile(both), d.m_fibulaSurface.m_nTriangle + g.m_nTriangle);
    EXPECT_EQ(FacetsInFile(r.path), g.m_nTriangle);
  }

  TinyCaseDocument c;
};

TEST_F(TinyGuide, TwoSegments) {
  ExpectGuide(4);
  // The same guide and ranges again, on one thread.
  CRZBasicFrameworkDoc& d = Doc();
  const GrowableArray<MeshVertex> first = d.m_guideMesh.m_vertices;
  const std::vector<float> box(d.m_fibulaBoxRange, d.m_fibulaBoxRange + 6);
  const std::vector<int> voxels(d.m_fibulaVoxelRange, d.m_fibulaVoxelRange + 6);
  SetParallelThreadCount(1);
  const bool again = d.GenerateFibulaGuide();
  SetParallelThreadCount(0);
  ASSERT_TRUE(again);
  ASSERT_EQ(d.m_guideMesh.m_vertices.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(d.m_guideMesh.m_vertices[i].m_pos, first[i].m_pos) << i;
    ASSERT_EQ(d.m_guideMesh.m_vertices[i].m_orgPos, first[i].m_orgPos) << i;
  }
  EXPECT_EQ(std::vector<float>(d.m_fibulaBoxRange, d.m_fibulaBoxRange + 6), box);
  EXPECT_EQ(std::vector<int>(d.m_fibulaVoxelRange, d.m_fibulaVoxelRange + 6), voxels);
}

TEST_F(TinyGuide, ThreeSegments) {
  CRZBasicFrameworkDoc& d = Doc();
  const Vector3f j0 = d.m_mandibleRefPoints[0], j1 = d.m_mandibleRefPoints[1], j2 = d.m_mandibleRefPoints[2];
  d.ResetSegments();
  d.m_segmentCount = 3;
  d.m_mandibleRefPoints[0] = j0;
  d.m_mandibleRefPoints[1] = (j0 + j1) * 0.5f;
  d.m_mandibleRefPoints[2] = (j1 + j2) * 0.5f;
  d.m_mandibleRefPoints[3] = j2;
  d.m_mandibleRefPointCount = 4;
  ASSERT_TRUE(d.ArrangeSegments());
  ASSERT_TRUE(d.UpdateSegmentPlacement());
  d.StopAnalysisWorker();
  ExpectGuide(6);
}

// The plate lies under the bone (whose lowest voxels lie at -9.5 mm), 2 mm
// thick; the ridge only
// where the bone leaves room within 1.9 mm of the centre in x and more than
// 6 mm below the centre in y.
TEST_F(TinyGuide, RidgeIsSlottedAtCutsAndDetachedPiecesDrop) {
  CRZBasicFrameworkDoc& d = Doc();
  const std::vector<SegmentPlane> cuts = OrientedCuts();
  ASSERT_EQ(cuts.size(), 4u);
  // A groove under the bone across the end cut of the first segment becomes
  // ridge on the plate; a pocket inside the bone in the second segment is
  // ridge enclosed by bone, not reached from the plate.
  const float cutZ = cuts[1].m_point.z * kManE;
  const float pocketZ = (cuts[2].m_point.z + cuts[3].m_point.z) * 0.5f * kManE;
  Carve(Vector3f(-3.0f, -11.0f, cutZ - 10.0f), Vector3f(3.0f, -6.5f, cutZ + 10.0f));
  Carve(Vector3f(-3.0f, -7.5f, pocketZ - 5.0f), Vector3f(3.0f, -6.5f, pocketZ + 5.0f));
  ASSERT_TRUE(d.GenerateFibulaGuide());

  const SurfaceMesh slots = SlotMesh(Cuts());
  const int own = d.m_guideMesh.m_nVertex - slots.m_nVertex;
  int nearCut = 0, inSlot = 0, inPocket = 0;
  for (int i = 0; i < own; ++i) {
    const Vector3f p = d.m_guideMesh.m_vertices[static_cast<size_t>(i)].m_pos;
    if (p.y * kManE < -8.0f) continue; // the plate
    const float fromCut = std::fabs((p - cuts[1].m_point).Dot(cuts[1].m_normal)) * kManE;
    nearCut += fromCut < 8.0f;
    inSlot += fromCut < 1.0f;
    inPocket += std::fabs(p.z * kManE - pocketZ) < 8.0f;
  }
  EXPECT_GT(nearCut, 20);
  EXPECT_EQ(inSlot, 0);
  EXPECT_EQ(inPocket, 0);
}

// A disk that runs full (a file-size limit stands in for it) during any of
// the four exports: the earlier file under that name stays byte for byte, no
// partial or temporary file is left in the case folder, and the result names
// the file and the system's reason. The guide's two files belong together:
// the result says which of them were written and which kept their earlier
// content (or are still missing).
TEST_F(TinyGuide, ExportsThatRunOutOfRoomKeepTheEarlierFiles) {
  CRZBasicFrameworkDoc& d = Doc();
  ASSERT_TRUE(d.ExportFibulaSurface().written);
  ASSERT_TRUE(d.ExportPreopMandibleSurface().written);
  const SurfaceExportResult whole = d.ExportFibulaGuide();
  ASSERT_TRUE(whole.written);
  const std::string guidePath = d.m_caseFolder + "guide.stl", bothPath = d.m_caseFolder + "guide_with_fib.stl";
  EXPECT_EQ(whole.writtenFiles, (std::vector<std::string>{guidePath, bothPath}));
  EXPECT_TRUE(whole.keptFiles.empty());
  auto size = [&](const char* name) { return static_cast<rlim_t>(std::filesystem::file_size(d.m_caseFolder + name)); };
  const rlim_t guide = size("guide.stl"), both = size("guide_with_fib.stl");
  ASSERT_LT(guide, both);
  using Names = std::vector<std::string>;
  struct Export {
    const char* name;
    SurfaceExportResult (CRZBasicFrameworkDoc::*run)();
    rlim_t limit;        // below the file's size, above those written before it
    const char* missing; // removed before the export, or null
    Names written, kept; // of the guide's files
    std::string note;
  };
  const Export exports[] = {
      {"fib.stl", &CRZBasicFrameworkDoc::ExportFibulaSurface, size("fib.stl") / 2, nullptr, {}, {}, ""},
      {"man_preope.stl",
       &CRZBasicFrameworkDoc::ExportPreopMandibleSurface,
       size("man_preope.stl") / 2,
       nullptr,
       {},
       {},
       ""},
      {"guide.stl",
       &CRZBasicFrameworkDoc::ExportFibulaGuide,
       guide / 2,
       "guide_with_fib.stl",
       {},
       {guidePath, bothPath},
       guidePath + " keeps its earlier content.\n" + bothPath + " was not written."},
      {"guide_with_fib.stl",
       &CRZBasicFrameworkDoc::ExportFibulaGuide,
       (guide + both) / 2,
       nullptr,
       {guidePath},
       {bothPath},
       guidePath + " was written.\n" + bothPath + " keeps its earlier content."},
  };
  const std::string earlier = "solid earlier\nfacet normal 0 0 1\n";
  for (const Export& e : exports) {
    const std::string path = d.m_caseFolder + e.name;
    WriteText(path, earlier);
    if (e.missing) std::filesystem::remove(d.m_caseFolder + e.missing);
    const std::vector<std::string> before = FileNames(d.m_caseFolder);
    SurfaceExportResult r;
    {
      FileSizeLimit limit(e.limit);
      r = (d.*e.run)();
    }
    EXPECT_FALSE(r.written) << e.name;
    EXPECT_EQ(r.path, path);
    EXPECT_EQ(r.reason, std::strerror(EFBIG)) << e.name;
    EXPECT_TRUE(ReadText(path) == earlier) << e.name;
    EXPECT_EQ(FileNames(d.m_caseFolder), before) << e.name;
    EXPECT_EQ(r.writtenFiles, e.written) << e.name;
    EXPECT_EQ(r.keptFiles, e.kept) << e.name;
    EXPECT_EQ(ExportFilesNote(r.writtenFiles, r.keptFiles), e.note) << e.name;
  }
}

TEST_F(TinyGuide, FailuresAreReportedAndDegenerateWallsLeftOut) {
  CRZBasicFrameworkDoc& d = Doc();
  // A cut whose normal runs along x has no wall corners: its two walls and
  // both bars touching them go, the rest stay.
  std::vector<SegmentPlane> cuts = Cuts();
  cuts[1].m_normal = Vector3f(1, 0, 0);
  EXPECT_EQ(SlotMesh(cuts).m_nVertex, 8 * (2 * 3 + 1));

  // Nothing visible: no bone range, no extents, no plate to grow from.
  CTVolume& fib = *d.m_pFibulaVolume;
  for (int e = 0; e < fib.LutEntryCount(); ++e) fib.m_pLut[static_cast<size_t>(e) * 4 + 3] = 0;
  EXPECT_EQ(SlotMesh(Cuts()).m_nVertex, 0);
  const SurfaceExportResult r = d.ExportFibulaGuide();
  EXPECT_FALSE(r.written);
  EXPECT_FALSE(r.reason.empty());
  EXPECT_EQ(d.m_guideMesh.m_nVertex, 0);
  EXPECT_FALSE(std::filesystem::exists(d.m_caseFolder + "guide.stl"));

  // Without segments nothing is generated.
  d.ResetSegments();
  d.m_segments.clear();
  std::string why;
  EXPECT_FALSE(d.GenerateFibulaGuide(&why));
  EXPECT_FALSE(why.empty());
}
