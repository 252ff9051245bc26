// The plan the case generator writes with --plan: set on the tiny case from
// its geometry, written as the case's profile by the program, and read back
// by a document that opens the case.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseTree.h"
#include "core/AppPaths.h"
#include "tools/casegen/CaseGeometry.h"
#include "tools/casegen/CasePlan.h"

namespace {

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 2e-6f) << what;
  EXPECT_NEAR(a.y, b.y, 2e-6f) << what;
  EXPECT_NEAR(a.z, b.z, 2e-6f) << what;
}

std::unique_ptr<CRZBasicFrameworkDoc> Load(const TinyCaseTree& tree) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  EXPECT_TRUE(doc->LoadCase(tree.RawPath(), false));
  return doc;
}

} // namespace

TEST(CasePlan, GeneratorWritesAPlanThatOpensWithTheCase) {
  const char* exe = std::getenv("TRELVAN_CASEGEN");
  const char* data = std::getenv("TRELVAN_DATA_DIR");
  ASSERT_TRUE(exe && data) << "TRELVAN_CASEGEN and TRELVAN_DATA_DIR must be set";
  TinyCaseTree tree;
  const std::string profile = tree.CaseFolder() + "profile.ini";

  // The plan as set on a document, without a profile in between.
  std::unique_ptr<CRZBasicFrameworkDoc> set = Load(tree);
  std::string error;
  ASSERT_TRUE(casegen::SetCasePlan(*set, error)) << error;
  set->StopAnalysisWorker();
  const float manE = set->m_pMandibleVolume->m_maxExtent;

  // From the geometry: two 40 mm segments, the Step1 plane on the lower
  // border facing up into the bone, and both cuts facing the chin.
  ASSERT_EQ(set->m_cutPointCount, 4);
  const float sliceMm = 320.0f / 256.0f;
  for (int s = 0; s < 2; ++s)
    EXPECT_NEAR((set->m_cutPoints[2 * s + 1] - set->m_cutPoints[2 * s]).Length() * manE, 40.0f, sliceMm) << s;
  ExpectNear(set->m_mandiblePlane.m_normal, Vector3f(0, 0, 1), "Step1 normal");
  EXPECT_NEAR(set->m_mandiblePlane.m_centre.z * manE,
              casegen::mandible::BODY_CENTRE_Z - casegen::mandible::BODY_HEIGHT / 2.0, 1e-3);
  const Vector3f chin = set->m_mandibleRefPoints[1];
  ASSERT_EQ(set->m_cuttingPlanes.size(), 2u);
  for (const CuttingPlane& c : set->m_cuttingPlanes) EXPECT_GT(c.m_normal.Dot(chin - c.m_point), 0.0f);
  Vector3f cuts[4], planePoints[2], planeNormals[2];
  for (int k = 0; k < 4; ++k) cuts[k] = set->m_cutPoints[k];
  for (int k = 0; k < 2; ++k) {
    planePoints[k] = set->m_cuttingPlanes[static_cast<size_t>(k)].m_point;
    planeNormals[k] = set->m_cuttingPlanes[static_cast<size_t>(k)].m_normal;
  }
  const Vector3f step1Centre = set->m_mandiblePlane.m_centre;
  set.reset();
  std::filesystem::remove(profile);

  // The program writes it; a document that opens the case reads it back.
  const std::string cmd = std::string("'") + exe + "' --tiny --plan --case '" + tree.CaseFolder() + "' --data '" +
                          data + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(std::filesystem::is_regular_file(profile));
  SetGlobalPaths(tree.Root() + "bin/", tree.Root() + "Mendora.ini");
  std::unique_ptr<CRZBasicFrameworkDoc> read = Load(tree);
  read->StopAnalysisWorker();
  EXPECT_TRUE(read->m_bSegmentsArranged);
  EXPECT_EQ(read->m_segments.size(), 2u);
  ASSERT_EQ(read->m_cutPointCount, 4);
  for (int k = 0; k < 4; ++k) ExpectNear(read->m_cutPoints[k], cuts[k], "cut point");
  EXPECT_TRUE(read->m_mandiblePlane.m_bDefined);
  EXPECT_EQ(read->m_mandiblePlane.m_points.size(), 4u);
  ExpectNear(read->m_mandiblePlane.m_centre, step1Centre, "Step1 centre");
  ASSERT_EQ(read->m_cuttingPlanes.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const CuttingPlane& c = read->m_cuttingPlanes[static_cast<size_t>(k)];
    EXPECT_TRUE(c.m_bDefined);
    ExpectNear(c.m_point, planePoints[k], "cutting plane point");
    ExpectNear(c.m_normal, planeNormals[k], "cutting plane normal");
  }
}
