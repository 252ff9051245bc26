// The profile INI: its exact text, reading it back, the slice-exact round
// trip on the tiny case, hostile files and a profile that cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CommaLocale.h"
#include "FakeUserInterface.h"
#include "FileSizeLimit.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "TinyCaseTree.h"
#include "plan/AnalysisHooks.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"
#include "plan/ProfilePath.h"
#include "platform/Ini.h"

namespace fs = std::filesystem;

namespace {

// Counts the Step1 recomputations and checks they run under the lock.
class RecordingHooks : public AnalysisHooks {
public:
  RecordingHooks() { m_previous = SetAnalysisHooks(this); }
  ~RecordingHooks() override { SetAnalysisHooks(m_previous); }
  void WorkerTurn(CRZBasicFrameworkDoc&, int64_t&) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void ComputeLowerBorderCurve(CRZBasicFrameworkDoc& doc) override {
    ++curves;
    lockHeld = lockHeld && doc.m_analysisLock.HeldByThisThread();
  }
  void ComputePreopSurface(CRZBasicFrameworkDoc& doc) override {
    ++surfaces;
    lockHeld = lockHeld && doc.m_analysisLock.HeldByThisThread();
  }
  int curves = 0, surfaces = 0;
  bool lockHeld = true;

private:
  AnalysisHooks* m_previous = nullptr;
};

// A small plan set member by member: four picked points and their plane, an
// undefined cutting plane before a defined one (to which end 1 of segment 0
// is fitted), the cut points of two segments, two segments, one length and
// two vessel points.
void BuildSmallPlan(CRZBasicFrameworkDoc& d) {
  MandiblePlane& plane = d.m_mandiblePlane;
  plane.m_points = {{0.1f, 0.2f, -0.3f}, {0.4f, 0.5f, -0.3f}, {-0.1f, 0.25f, -0.3f}, {0.0f, -0.125f, -0.3f}};
  plane.m_normal = {0, 0, 1};
  plane.m_centre = {0, 0, -0.3f};
  ASSERT_TRUE(plane.ClipToVolume());

  d.m_cuttingPlanes.assign(2, CuttingPlane(&d, nullptr));
  ASSERT_TRUE(d.m_cuttingPlanes[1].Set({0.1f, 0.2f, 0.3f}, {0, 0, 1}, {1, 0, 0}, true));

  const float z[4] = {-0.25f, -0.15f, 0.0f, 0.1f};
  for (int k = 0; k < 4; ++k) {
    d.m_cutPoints[k] = {0, 0, z[k]};
    d.m_cutNormals[k] = {0, 0, 1};
  }

  d.m_segments.assign(2, FibulaSegment(&d));
  d.m_segmentCount = 2;
  d.m_bSegmentsArranged = true;
  for (int s = 0; s < 2; ++s) {
    FibulaSegment& seg = d.m_segments[static_cast<size_t>(s)];
    seg.m_index = s;
    seg.m_rotateAngle = s == 0 ? 12.5f : -3.25f;
    for (int k = 0; k < 2; ++k) {
      SegmentPlane& e = seg.m_endPlanes[static_cast<size_t>(k)];
      e.m_pSegment = &seg;
      e.m_initialPoint = e.m_point = {0.1f * static_cast<float>(s + k), 0, 0};
      e.m_initialNormal = e.m_normal = {1, 0, 0};
      e.m_initialRefPoint = d.m_cutPoints[2 * s + k];
      e.m_initialRefNormal = d.m_cutNormals[2 * s + k];
    }
  }
  SegmentPlane& moved = d.m_segments[0].m_endPlanes[1];
  moved.m_matrix.m_val[3] = 0.0625f;
  moved.m_point = {0.1625f, 0, 0};
  moved.m_linkedSegment = 1;
  moved.m_linkedEnd = 0;
  moved.m_fitCutPlane = 1;
  d.m_segments[1].m_endPlanes[0].m_linkedSegment = 0;
  d.m_segments[1].m_endPlanes[0].m_linkedEnd = 1;
  d.m_segments[1].m_endPlanes[1].m_linkedEnd = 1; // unlinked, the end kept

  LengthLabel label;
  label.m_p1 = {0.1f, 0, 0};
  d.m_measureTool.m_lengthLabels.push_back(label);
  d.m_vesselPath.m_pathPoints = {{0.5f, 0.25f, 0.125f}, {-0.5f, 0, 1}};
}

const char* const kIdentity = "1.000000\\0.000000\\0.000000\\0.000000\\0.000000\\1.000000\\0.000000\\0.000000\\"
                              "0.000000\\0.000000\\1.000000\\0.000000\\0.000000\\0.000000\\0.000000\\1.000000";

std::string SmallPlanText() {
  const std::string id = kIdentity;
  const std::string moved = "1.000000\\0.000000\\0.000000\\0.062500\\0.000000\\1.000000\\0.000000\\0.000000\\"
                            "0.000000\\0.000000\\1.000000\\0.000000\\0.000000\\0.000000\\0.000000\\1.000000";
  const std::string x = "1.000000\\0.000000\\0.000000", zero = "0.000000\\0.000000\\0.000000",
                    up = "0.000000\\0.000000\\1.000000";
  return "[MAN_PALNE]\n"
         "def_pts_num=4\n"
         "def_pts_00=0.100000\\0.200000\\-0.300000\n"
         "def_pts_01=0.400000\\0.500000\\-0.300000\n"
         "def_pts_02=-0.100000\\0.250000\\-0.300000\n"
         "def_pts_03=0.000000\\-0.125000\\-0.300000\n"
         "plane_norm=" +
         up +
         "\n"
         "plane_pt=0.000000\\0.000000\\-0.300000\n"
         "plane_range=20.000\n"
         "[CUT_PALNE]\n"
         "cut_plane_num=1\n"
         "cut_plane_norm_00=" +
         up +
         "\n"
         "cut_plane_pt_00=0.100000\\0.200000\\0.300000\n"
         "cut_plane_xvec_00=" +
         x +
         "\n"
         "cut_plane_yvec_00=0.000000\\-1.000000\\0.000000\n"
         "[REF_INFO]\n"
         "ref_pos_num=6\n"
         "ref_pos_00=0.000000\\0.000000\\-0.250000\n"
         "ref_norm_00=" +
         up +
         "\n"
         "ref_pos_01=0.000000\\0.000000\\-0.150000\n"
         "ref_norm_01=" +
         up +
         "\n"
         "ref_pos_02=" +
         zero +
         "\n"
         "ref_norm_02=" +
         up +
         "\n"
         "ref_pos_03=0.000000\\0.000000\\0.100000\n"
         "ref_norm_03=" +
         up +
         "\n"
         "ref_pos_04=" +
         zero +
         "\n"
         "ref_norm_04=" +
         zero +
         "\n"
         "ref_pos_05=" +
         zero +
         "\n"
         "ref_norm_05=" +
         zero +
         "\n"
         "[SEGMENT]\n"
         "seg_num=2\n"
         "[SEG_00]\n"
         "rotate_angle=12.500\n"
         "seg_plane_num=2\n"
         "plane_ini_pt_00=" +
         zero +
         "\n"
         "plane_ini_norm_00=" +
         x +
         "\n"
         "plane_pt_00=" +
         zero +
         "\n"
         "plane_norm_00=" +
         x +
         "\n"
         "plane_clk_mat_00=" +
         id +
         "\n"
         "plane_ini_ref_pos_00=0.000000\\0.000000\\-0.250000\n"
         "plane_ini_ref_norm_00=" +
         up +
         "\n"
         "linked_seg_00=-1\n"
         "linked_seg_plane_00=-1\n"
         "fit_cut_plane_00=-1\n"
         "plane_ini_pt_01=0.100000\\0.000000\\0.000000\n"
         "plane_ini_norm_01=" +
         x +
         "\n"
         "plane_pt_01=0.162500\\0.000000\\0.000000\n"
         "plane_norm_01=" +
         x +
         "\n"
         "plane_clk_mat_01=" +
         moved +
         "\n"
         "plane_ini_ref_pos_01=0.000000\\0.000000\\-0.150000\n"
         "plane_ini_ref_norm_01=" +
         up +
         "\n"
         "linked_seg_01=1\n"
         "linked_seg_plane_01=0\n"
         "fit_cut_plane_01=0\n"
         "[SEG_01]\n"
         "rotate_angle=-3.250\n"
         "seg_plane_num=2\n"
         "plane_ini_pt_00=0.100000\\0.000000\\0.000000\n"
         "plane_ini_norm_00=" +
         x +
         "\n"
         "plane_pt_00=0.100000\\0.000000\\0.000000\n"
         "plane_norm_00=" +
         x +
         "\n"
         "plane_clk_mat_00=" +
         id +
         "\n"
         "plane_ini_ref_pos_00=" +
         zero +
         "\n"
         "plane_ini_ref_norm_00=" +
         up +
         "\n"
         "linked_seg_00=0\n"
         "linked_seg_plane_00=1\n"
         "fit_cut_plane_00=-1\n"
         "plane_ini_pt_01=0.200000\\0.000000\\0.000000\n"
         "plane_ini_norm_01=" +
         x +
         "\n"
         "plane_pt_01=0.200000\\0.000000\\0.000000\n"
         "plane_norm_01=" +
         x +
         "\n"
         "plane_clk_mat_01=" +
         id +
         "\n"
         "plane_ini_ref_pos_01=0.000000\\0.000000\\0.100000\n"
         "plane_ini_ref_norm_01=" +
         up +
         "\n"
         "linked_seg_01=-1\n"
         "linked_seg_plane_01=1\n"
         "fit_cut_plane_01=-1\n"
         "[MEASURE_LABEL]\n"
         "length_num=1\n"
         "length_00_p0=" +
         zero +
         "\n"
         "length_00_p1=0.100000\\0.000000\\0.000000\n"
         "[VESSEL]\n"
         "vessel_pt_num=2\n"
         "vessel_pt_0000=0.500000\\0.250000\\0.125000\n"
         "vessel_pt_0001=-0.500000\\0.000000\\1.000000\n";
}

} // namespace

// The writer's keys, order and value texts, in the C and in a decimal-comma
// locale. The fit of end 1 of segment 0 names the second plane of the list,
// the first stored one: it is stored as 00. Reading the file back into a
// document without a case and writing it again gives the same text, the fit
// naming the one plane read.
TEST(Profile, GoldenTextAndReadBack) {
  FakeUserInterface ui;
  TempDir dir;
  for (int locale = 0; locale < 2; ++locale) {
    std::unique_ptr<CommaLocale> comma;
    if (locale == 1) {
      comma = std::make_unique<CommaLocale>();
      ASSERT_TRUE(comma->Active()) << "the decimal-comma locale could not be made";
    }
    const std::string file = dir.Path() + "/small" + std::to_string(locale) + ".ini";
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    BuildSmallPlan(*doc);
    ASSERT_TRUE(doc->WriteProfile(file));
    EXPECT_EQ(ReadText(file), SmallPlanText());

    auto back = std::make_unique<CRZBasicFrameworkDoc>();
    ASSERT_TRUE(back->ReadProfile(file));
    ASSERT_EQ(back->m_cuttingPlanes.size(), 1u);
    ASSERT_EQ(back->m_segments.size(), 2u);
    EXPECT_EQ(back->m_segments[0].m_endPlanes[1].m_fitCutPlane, 0);
    EXPECT_EQ(back->m_segments[1].m_endPlanes[1].m_linkedSegment, -1);
    EXPECT_EQ(back->m_segments[1].m_endPlanes[1].m_linkedEnd, 1);
    EXPECT_EQ(back->m_segments[0].m_endPlanes[1].m_matrix, doc->m_segments[0].m_endPlanes[1].m_matrix);
    EXPECT_EQ(back->m_cutPointCount, 4);
    EXPECT_TRUE(back->m_mandiblePlane.m_bDefined.load());
    EXPECT_EQ(back->m_mandiblePlane.m_points.size(), 4u);
    ASSERT_EQ(back->m_measureTool.m_lengthLabels.size(), 1u);
    EXPECT_EQ(back->m_measureTool.m_points.size(), 2u);
    const std::string again = dir.Path() + "/again" + std::to_string(locale) + ".ini";
    ASSERT_TRUE(back->WriteProfile(again));
    EXPECT_EQ(ReadText(again), SmallPlanText());
  }
  EXPECT_TRUE(ui.messages.empty());
}

// Only the file name's ".txt" becomes ".ini", every occurrence of it, case-
// sensitively; a folder named with ".txt" stays.
TEST(Profile, IniPathChangesTheFileNameOnly) {
  EXPECT_EQ(ProfileIniPath("/case/profile.txt"), "/case/profile.ini");
  EXPECT_EQ(ProfileIniPath("/case/plan.txt.txt"), "/case/plan.ini.ini");
  EXPECT_EQ(ProfileIniPath("/case/PLAN.TXT"), "/case/PLAN.TXT");
  EXPECT_EQ(ProfileIniPath("/data.txt/case.txt/profile.txt"), "/data.txt/case.txt/profile.ini");
  EXPECT_EQ(ProfileIniPath("profile.txt"), "profile.ini");
  EXPECT_EQ(ProfileIniPath("/case/plan2.ini"), "/case/plan2.ini");
}

// Edge cases of the reader and writer: a plane of three points without a
// normal; a normal without plane_range; a two-segment plan's zero entries
// 04 and 05; no REF_INFO; counted keys numbered with two or four digits;
// sections a larger plan left behind; keys foreign to the plan kept.
TEST(Profile, ReaderAndWriterEdges) {
  FakeUserInterface ui;
  RecordingHooks hooks;
  TempDir dir;
  const std::string file = dir.Path() + "/p.ini";
  {
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    doc->m_mandiblePlane.m_points = {{0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0.1f, 0}};
    doc->m_cuttingPlanes.assign(4, CuttingPlane(doc.get(), nullptr));
    for (int k = 0; k < 4; ++k)
      ASSERT_TRUE(doc->m_cuttingPlanes[static_cast<size_t>(k)].Set({}, {0, 0, 1}, {1, 0, 0}, true));
    doc->m_vesselPath.m_pathPoints.assign(11, Vector3f(0.25f, 0, 0));
    WriteText(file, "[SEG_02]\nrotate_angle=1.000\n[OTHER]\nkeep=me\n");
    ASSERT_TRUE(doc->SaveProfile(dir.Path() + "/p.txt"));
  }
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("def_pts_num=3\n"), std::string::npos);
  EXPECT_NE(text.find("plane_norm=0.000000\\0.000000\\0.000000\n"), std::string::npos);
  EXPECT_NE(text.find("cut_plane_pt_03="), std::string::npos);
  EXPECT_NE(text.find("vessel_pt_0010=0.250000\\0.000000\\0.000000\n"), std::string::npos);
  EXPECT_NE(text.find("[SEG_02]\nrotate_angle=1.000\n"), std::string::npos);
  EXPECT_NE(text.find("[OTHER]\nkeep=me\n"), std::string::npos);
  EXPECT_NE(text.find("seg_num=0\n"), std::string::npos);

  // Three points and a zero normal: the points come back, the plane stays
  // undefined and plane_range is not read. seg_num 0 leaves the segments
  // unarranged and runs no Step1 recomputation.
  {
    platform::IniFile ini;
    ASSERT_TRUE(ini.Load(file));
    ini.Set("MAN_PALNE", "plane_range", "5.000");
    ASSERT_TRUE(ini.Save(file));
  }
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  ASSERT_TRUE(doc->ReadProfile(file));
  EXPECT_EQ(doc->m_mandiblePlane.m_points.size(), 3u);
  EXPECT_FALSE(doc->m_mandiblePlane.m_bDefined.load());
  EXPECT_EQ(doc->m_mandiblePlane.m_scanRange, 20.0f);
  EXPECT_EQ(doc->m_cuttingPlanes.size(), 4u);
  EXPECT_EQ(doc->m_vesselPath.m_pathPoints.size(), 11u);
  EXPECT_FALSE(doc->m_bSegmentsArranged);
  EXPECT_EQ(hooks.curves + hooks.surfaces, 0);
  EXPECT_EQ(doc->m_firstSegmentOffset, 75.0f) << "no valid cut point: the offsets stay";

  // A normal without plane_range gives 20; entries 04 and 05 with zero
  // normals are not counted.
  WriteText(file, "[MAN_PALNE]\nplane_norm=0\\0\\1\nplane_pt=0\\0\\0.1\n[REF_INFO]\nref_pos_num=6\n"
                  "ref_pos_00=0\\0\\0.1\nref_norm_00=0\\0\\1\nref_pos_01=0\\0\\0.2\nref_norm_01=0\\0\\1\n"
                  "ref_pos_02=0\\0\\0.3\nref_norm_02=0\\0\\1\nref_pos_03=0\\0\\0.4\nref_norm_03=0\\0\\1\n"
                  "ref_pos_04=0\\0\\0\nref_norm_04=0\\0\\0\n");
  auto other = std::make_unique<CRZBasicFrameworkDoc>();
  other->m_mandiblePlane.m_scanRange = 7.0f;
  ASSERT_TRUE(other->ReadProfile(file));
  EXPECT_EQ(other->m_mandiblePlane.m_scanRange, 20.0f);
  EXPECT_TRUE(other->m_mandiblePlane.m_bDefined.load());
  EXPECT_EQ(other->m_cutPointCount, 4);
  EXPECT_EQ(other->m_cutPoints[3], Vector3f(0, 0, 0.4f));
  EXPECT_EQ(other->m_cutNormals[4], Vector3f());
  for (const auto& h : other->m_cutMatrixHistory) EXPECT_EQ(h.size(), 1u);
  EXPECT_EQ(other->m_historyIndex, 0);
  EXPECT_TRUE(ui.messages.empty());
}

// Hostile profiles load bounded and in range: a segment count other than 2
// or 3, end-plane counts other than 2, links and fits past their lists,
// numbers that are not finite and absurd counts are ignored.
TEST(Profile, HostileFilesLoadBounded) {
  FakeUserInterface ui;
  TempDir dir;
  const std::string file = dir.Path() + "/h.ini";
  const std::string seg = "[SEG_00]\nseg_plane_num=2\n[SEG_01]\nseg_plane_num=2\n";
  // Ends need a normal to be placed.
  const std::string normals = "plane_norm_00=1\\0\\0\nplane_ini_norm_00=1\\0\\0\nplane_norm_01=1\\0\\0\n"
                              "plane_ini_norm_01=1\\0\\0\n";
  struct Case {
    std::string text;
    std::function<void(const CRZBasicFrameworkDoc&)> check;
  };
  const Case cases[] = {
      {"[SEGMENT]\nseg_num=5\n" + seg, [](const auto& d) { EXPECT_TRUE(d.m_segments.empty()); }},
      {"[SEGMENT]\nseg_num=-1\n", [](const auto& d) { EXPECT_TRUE(d.m_segments.empty()); }},
      {"[SEGMENT]\nseg_num=2\n[SEG_00]\nseg_plane_num=2\n[SEG_01]\nseg_plane_num=3\n",
       [](const auto& d) {
         EXPECT_TRUE(d.m_segments.empty());
         EXPECT_FALSE(d.m_bSegmentsArranged);
       }},
      {"[CUT_PALNE]\ncut_plane_num=1\ncut_plane_norm_00=0\\0\\1\n[SEGMENT]\nseg_num=2\n"
       "[SEG_00]\nseg_plane_num=2\nlinked_seg_00=7\nlinked_seg_plane_00=4\nfit_cut_plane_00=1\nlinked_seg_01=1\n"
       "linked_seg_plane_01=0\nfit_cut_plane_01=0\n" +
           normals + "[SEG_01]\nseg_plane_num=2\nlinked_seg_00=-9\nfit_cut_plane_00=-5\n" + normals,
       [](const auto& d) {
         ASSERT_EQ(d.m_segments.size(), 2u);
         const auto& e = d.m_segments[0].m_endPlanes;
         EXPECT_EQ(e[0].m_linkedSegment, -1);
         EXPECT_EQ(e[0].m_linkedEnd, -1);
         EXPECT_EQ(e[0].m_fitCutPlane, -1);
         EXPECT_EQ(e[1].m_linkedSegment, 1);
         EXPECT_EQ(e[1].m_fitCutPlane, 0);
         EXPECT_EQ(d.m_segments[1].m_endPlanes[0].m_linkedSegment, -1);
         EXPECT_EQ(d.m_segments[1].m_endPlanes[0].m_fitCutPlane, -1);
       }},
      {"[MAN_PALNE]\ndef_pts_num=3\ndef_pts_00=nan\\0\\0\ndef_pts_01=0.5\\0\\0\nplane_norm=inf\\0\\1\n"
       "[SEGMENT]\nseg_num=2\n[SEG_00]\nseg_plane_num=2\nrotate_angle=nan\nplane_clk_mat_00=nan\\0\\0\\0\\0\\1\n"
       "plane_ini_pt_00=1e39\\0\\0\n" +
           normals + "[SEG_01]\nseg_plane_num=2\n" + normals +
           "[REF_INFO]\nref_pos_num=99\nref_norm_00=nan\\0\\1\nref_"
           "pos_00=0\\0\\1\n"
           "ref_norm_01=0\\0\\1\nref_pos_01=inf\\0\\0\nref_norm_02=0\\0\\1\nref_pos_02=0\\0\\0.5\n"
           "[VESSEL]\nvessel_pt_num=2\nvessel_pt_0000=0\\nan\\0\n",
       [](const auto& d) {
         EXPECT_EQ(d.m_mandiblePlane.m_points, (std::vector<Vector3f>{{0.5f, 0, 0}, {0, 0, 0}}));
         EXPECT_EQ(d.m_mandiblePlane.m_normal, Vector3f());
         ASSERT_EQ(d.m_segments.size(), 2u);
         EXPECT_EQ(d.m_segments[0].m_rotateAngle, 0.0f);
         EXPECT_EQ(d.m_segments[0].m_endPlanes[0].m_matrix, Matrix4x4());
         EXPECT_EQ(d.m_segments[0].m_endPlanes[0].m_initialPoint, Vector3f());
         EXPECT_EQ(d.m_cutPointCount, 1);
         EXPECT_EQ(d.m_cutPoints[2], Vector3f(0, 0, 0.5f));
         EXPECT_EQ(d.m_cutNormals[0], Vector3f());
         EXPECT_EQ(d.m_vesselPath.m_pathPoints, std::vector<Vector3f>{Vector3f()});
         for (const auto& s : d.m_segments)
           for (const auto& e : s.m_endPlanes) {
             EXPECT_TRUE(IsFinite(e.m_point));
             EXPECT_TRUE(IsFinite(e.m_normal));
           }
       }},
      {"[MAN_PALNE]\ndef_pts_num=2000000000\n[CUT_PALNE]\ncut_plane_num=5000\n[MEASURE_LABEL]\n"
       "length_num=2147483647\n[VESSEL]\nvessel_pt_num=70000\n",
       [](const auto& d) {
         EXPECT_TRUE(d.m_mandiblePlane.m_points.empty());
         EXPECT_TRUE(d.m_cuttingPlanes.empty());
         EXPECT_TRUE(d.m_measureTool.m_lengthLabels.empty());
         EXPECT_TRUE(d.m_vesselPath.m_pathPoints.empty());
       }},
      {"[VESSEL]\nvessel_pt_num=3\nvessel_pt_0001=0.5\\0.5\\0.5\n",
       [](const auto& d) {
         EXPECT_EQ(d.m_vesselPath.m_pathPoints, (std::vector<Vector3f>{{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}}));
       }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    WriteText(file, cases[i].text);
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    // How long such a read takes is measured by bench/profile_save.
    ASSERT_TRUE(doc->ReadProfile(file));
    cases[i].check(*doc);
  }
}

// Closing a case that was only looked at loses nothing, so a save that cannot
// be written says nothing: a case without a profile, one whose profile this
// program wrote (its bytes are written again, which is no write at all: the
// file keeps its time and inode) and one written by hand in another layout.
// A change, even to a plan that was read, is still reported. Tests run as
// root, whom a read-only folder does not stop: a file-size limit fails every
// write for root too (the folder is made read-only all the same).
TEST(Profile, ClosingWithoutChangesClaimsNoLossWhereNothingCanBeWritten) {
  enum class Profile { None, Saved, ByHand };
  for (const Profile kind : {Profile::None, Profile::Saved, Profile::ByHand}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TinyCaseTree tree;
    FakeUserInterface ui;
    const std::string profile = tree.CaseFolder() + "profile.ini";
    if (kind == Profile::Saved) {
      CRZBasicFrameworkDoc first;
      ASSERT_TRUE(first.LoadCase(tree.RawPath(), false));
      first.m_vesselPath.m_pathPoints = {{0.1f, 0.2f, 0.3f}};
      ASSERT_TRUE(first.SaveProfile(first.m_profilePath));
    }
    if (kind == Profile::ByHand)
      WriteText(profile, "[VESSEL]\r\nvessel_pt_num = 1\r\nvessel_pt_0000=0.1\\0.2\\0.3\r\n");
    const std::string old = ReadText(profile);
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    if (kind != Profile::None) {
      ASSERT_EQ(::utimensat(AT_FDCWD, profile.c_str(), past, 0), 0);
    }
    struct stat before {};
    ::stat(profile.c_str(), &before);
    const auto files = tree.CaseFiles();

    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
    ASSERT_TRUE(ui.messages.empty());
    ASSERT_EQ(::chmod(tree.CaseFolder().c_str(), 0555), 0);
    {
      FileSizeLimit limit(1);
      EXPECT_FALSE(doc->PlanChangedSinceSaved());
      EXPECT_EQ(doc->SaveProfile(doc->m_profilePath), kind == Profile::Saved);
      ui.messages.clear();
      std::string failure;
      EXPECT_TRUE(doc->SaveBeforeClose(&failure));
      EXPECT_TRUE(failure.empty()) << failure;

      doc->m_vesselPath.m_pathPoints.push_back({0.4f, 0.5f, 0.6f});
      EXPECT_TRUE(doc->PlanChangedSinceSaved());
      EXPECT_FALSE(doc->SaveBeforeClose(&failure));
      EXPECT_NE(failure.find(profile), std::string::npos) << failure;
      EXPECT_NE(failure.find(std::strerror(EFBIG)), std::string::npos) << failure;
      // Back as it was read: nothing to lose again.
      doc->m_vesselPath.m_pathPoints.pop_back();
      EXPECT_TRUE(doc->SaveBeforeClose(&failure));
      doc.reset();
    }
    ASSERT_EQ(::chmod(tree.CaseFolder().c_str(), 0755), 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(tree.CaseFiles(), files);
    EXPECT_EQ(ReadText(profile), old);
    struct stat after {};
    if (kind == Profile::Saved) {
      ASSERT_EQ(::stat(profile.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    }
  }
}

// A profile that exists but cannot be read loads as an empty plan with one
// warning, and is never overwritten: not by the saves that follow, not when
// the document closes. A FIFO is refused without being opened (the open
// would wait for a writer for ever).
TEST(Profile, UnreadableProfileIsNotOverwritten) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "folder");
    TinyCaseTree tree;
    FakeUserInterface ui;
    const std::string profile = tree.CaseFolder() + "profile.ini";
    // root reads every file, so a folder stands in for an unreadable file.
    if (fifo)
      ASSERT_EQ(::mkfifo(profile.c_str(), 0600), 0);
    else
      ASSERT_TRUE(fs::create_directory(profile));
    {
      auto doc = std::make_unique<CRZBasicFrameworkDoc>();
      ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_NE(ui.messages[0].find("could not be read"), std::string::npos);
      EXPECT_NE(ui.messages[0].find(profile), std::string::npos);
      doc->m_vesselPath.m_pathPoints.push_back({0, 0, 0});
      EXPECT_FALSE(doc->SaveProfile(doc->m_profilePath));
    }
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(fs::is_fifo(profile), fifo);
    EXPECT_EQ(fs::is_directory(profile), !fifo);
  }
}

// Saving, reopening and saving again writes the same file, three times
// over, on a plan where reading the offsets back in mm would move segment
// 1's start by one slice on every reopen: segment 0 is 12.05 slices long, so
// its exact end cut lies 0.95 of a slice before the slice the next gap is
// counted from.
TEST(Profile, SaveReloadSaveReproducesThePlan) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  RecordingHooks hooks;
  const std::string profile = tree.CaseFolder() + "profile.ini";
  const float slice = 2.0f / 255.0f;
  Vector3f cuts[6];
  Matrix4x4 placement[2];
  int start1 = 0;
  {
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
    CRZBasicFrameworkDoc& d = *doc;
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_mandiblePlane.m_points = {
        {0.2f, 0.01f, -0.3f}, {0.01f, 0.1f, -0.31f}, {-0.2f, 0.02f, -0.29f}, {0, -0.1f, -0.3f}};
    ASSERT_TRUE(d.m_mandiblePlane.FitToPoints(d.m_mandibleBoxCentre));
    d.m_cuttingPlanes.assign(1, CuttingPlane(&d, nullptr));
    d.m_cuttingPlanes[0].m_lineStart = {0.13f, -0.21f, 0.07f};
    d.m_cuttingPlanes[0].m_lineEnd = {0.31f, -0.17f, 0.23f};
    ASSERT_TRUE(d.m_cuttingPlanes[0].Set({}, {}, {}, false));
    const float l0 = 12.05f * slice;
    d.m_mandibleRefPoints[0] = {0, 0, 0};
    d.m_mandibleRefPoints[1] = {l0, 0, 0};
    d.m_mandibleRefPoints[2] = {l0 + 0.1f, 0.01f, 0.02f};
    d.m_mandibleRefPointCount = 3;
    ASSERT_TRUE(d.ArrangeSegments());
    ASSERT_TRUE(d.UpdateSegmentPlacement());
    // An edit: end 1 of segment 1 turned about the view axis, re-based as
    // the main view does; a roll; a commit saves.
    SegmentPlane& e = d.m_segments[1].m_endPlanes[1];
    e.m_initialPoint = e.m_point;
    e.m_initialNormal = e.m_normal;
    e.HistoryEntry(d.m_historyIndex).SetIdentity();
    e.m_matrix.SetRotation(7.3f, {0.1f, 0.9f, 0.2f});
    d.m_segments[0].m_rotateAngle = 11.1f;
    ASSERT_TRUE(d.UpdateSegmentPlacement());
    d.CommitPlanStep();
    LengthLabel label;
    label.m_p0 = {0.1f, 0.2f, 0.3f};
    label.m_p1 = {0.15f, 0.2f, 0.3f};
    d.m_measureTool.m_lengthLabels.push_back(label);
    d.m_vesselPath.m_pathPoints = {{0.01f, 0.02f, 0.03f}};
    std::copy(d.m_cutPoints, d.m_cutPoints + 6, cuts);
    placement[0] = d.m_segmentMatrices[0];
    placement[1] = d.m_segmentMatrices[1];
    start1 = d.m_firstFibulaSlice + 60 + 13 + 20;
    ASSERT_EQ(d.m_cutPoints[2], d.m_pFibulaCentreLine[start1]);
    // Reading the gap back in mm from the exact cut point gives one slice more.
    const float literalGap = (d.m_cutPoints[2] - d.m_cutPoints[1]).Length() * d.m_pMandibleVolume->m_maxExtent;
    ASSERT_EQ(d.SlicesFromMm(literalGap), 21);
  }
  const std::string first = ReadText(profile);
  ASSERT_FALSE(first.empty());
  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE(cycle);
    {
      auto doc = std::make_unique<CRZBasicFrameworkDoc>();
      ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
      const CRZBasicFrameworkDoc& d = *doc;
      ASSERT_EQ(d.m_segments.size(), 2u);
      EXPECT_TRUE(d.m_bSegmentsArranged);
      EXPECT_LT((d.m_cutPoints[2] - d.m_pFibulaCentreLine[start1]).Length(), 1e-6f);
      for (int k = 0; k < 4; ++k) EXPECT_LT((d.m_cutPoints[k] - cuts[k]).Length(), 1e-5f) << k;
      for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(d.m_segmentMatrices[s].m_val[i], placement[s].m_val[i], 1e-4f);
      EXPECT_EQ(d.m_segments[0].m_endPlanes[1].m_linkedSegment, 1);
      EXPECT_TRUE(d.m_mandiblePlane.m_bDefined.load());
      EXPECT_EQ(d.m_cuttingPlanes.size(), 1u);
      EXPECT_EQ(d.m_measureTool.m_lengthLabels.size(), 1u);
    }
    EXPECT_EQ(ReadText(profile), first);
  }
  EXPECT_EQ(hooks.curves, 3);
  EXPECT_EQ(hooks.surfaces, 3);
  EXPECT_TRUE(hooks.lockHeld);
  EXPECT_TRUE(ui.messages.empty());
}

namespace {

std::string FixturePath(const std::string& name) {
  const char* folder = std::getenv("TRELVAN_PROFILE_FIXTURES");
  if (!folder || !*folder) throw std::runtime_error("TRELVAN_PROFILE_FIXTURES is not set");
  return std::string(folder) + "/" + name;
}

} // namespace

// Damaged and hostile profiles, each opened with the tiny case and closed
// without an edit (which saves), then opened and closed again: the reader
// stays in its bounds, the two saved files are the same, and the file as it
// was read is kept beside it as .bak exactly when the reader had to drop or
// ignore something, with one message saying so. Among them: edit matrices
// that are no rotation, normals of other lengths or none, values far outside
// the case, a scan range beyond the panel's slider, cut points a larger plan
// left behind, planes far from the volume that must read back to the byte.
TEST(Profile, DamagedProfilesReopenAsTheSamePlan) {
  const std::string small = SmallPlanText();
  const std::string truncated = small.substr(0, small.find("[SEG_01]") + 30);
  struct Case {
    const char* name;
    std::string text;
    bool dropped;
    // The plan as each of the two openings reads it, when it matters.
    std::function<void(const CRZBasicFrameworkDoc&)> check = nullptr;
  };
  const auto fixture = [](const char* name) { return ReadText(FixturePath(name)); };
  const auto segments = [](size_t n) {
    return [n](const CRZBasicFrameworkDoc& d) {
      ASSERT_EQ(d.m_segments.size(), n);
      for (const auto& s : d.m_segments)
        for (const auto& e : s.m_endPlanes) {
          EXPECT_TRUE(IsFinite(e.m_matrix));
          EXPECT_NEAR(e.m_normal.Length(), 1.0f, 1e-5f);
        }
    };
  };
  // Two segments whose ends are computed from their initial planes and
  // identity matrices, with keys put first in a segment's section (the
  // first of a key wins).
  const auto twoSegments = [](const std::string& first, const std::string& second) {
    return "[SEGMENT]\nseg_num=2\n[SEG_00]\n" + first +
           "seg_plane_num=2\nplane_ini_norm_00=1\\0\\0\nplane_ini_pt_01=0.1\\0\\0\n"
           "plane_ini_norm_01=1\\0\\0\n[SEG_01]\n" +
           second +
           "seg_plane_num=2\nplane_ini_pt_00=0.1\\0\\0\nplane_ini_norm_00=1\\0\\0\nplane_ini_pt_01=0.2\\0\\0\n"
           "plane_ini_norm_01=1\\0\\0\n";
  };
  const Case cases[] = {
      {"roundtrip reproducer", fixture("profile_roundtrip_differs.ini"), true},
      {"long vessel path", ReadText(FixturePath("profile_quadratic_save.ini")), false},
      {"truncated in the second segment", truncated, true},
      {"truncated in a key", small.substr(0, small.find("plane_pt=") + 12), false},
      {"nan point", "[VESSEL]\nvessel_pt_num=2\nvessel_pt_0000=nan\\0\\0\nvessel_pt_0001=1\\2\\3\n", true},
      {"huge counts", "[MAN_PALNE]\ndef_pts_num=2000000000\n[CUT_PALNE]\ncut_plane_num=-3\n", true},
      {"segments without sections", "[SEGMENT]\nseg_num=3\n", true},
      {"no sections", "", false},
      {"unknown sections only", "[OTHER]\nkey=value\n", false},
      {"singular edit matrix", fixture("profile_singular_matrix_loses_segments.ini"), true, segments(2)},
      {"near-singular edit matrix", fixture("profile_near_singular_matrix_drift.ini"), true, segments(2)},
      {"sheared edit matrix", twoSegments("plane_clk_mat_00=1\\0\\0\\0\\0.5\\1\\0\\0\\0\\0\\1\\0\\0\\0\\0\\1\n", ""),
       true, segments(2)},
      {"end moved far outside",
       twoSegments("plane_ini_pt_00=900\\0\\0\nplane_clk_mat_00=1\\0\\0\\900\\0\\1\\0\\0\\0\\0\\1\\0\\0\\0\\0\\1\n",
                   ""),
       true, segments(2)},
      {"stored current normals zero", twoSegments("plane_norm_00=0\\0\\0\nplane_norm_01=0\\0\\0\n", ""), false,
       segments(2)},
      {"initial normal without length", twoSegments("", "plane_ini_norm_01=0.00001\\0\\0\nplane_norm_01=1\\0\\0\n"),
       true, segments(0)},
      {"cutting plane without normal", fixture("profile_cutplane_without_normal.ini"), true,
       [](const CRZBasicFrameworkDoc& d) {
         ASSERT_EQ(d.m_cuttingPlanes.size(), 1u);
         EXPECT_EQ(d.m_cuttingPlanes[0].m_point, Vector3f(0.05f, -0.1f, 0.02f));
       }},
      {"plane centre far outside", fixture("profile_plane_centre_overflow.ini"), true,
       [](const CRZBasicFrameworkDoc& d) {
         EXPECT_FALSE(d.m_mandiblePlane.m_bDefined.load());
         EXPECT_TRUE(IsFinite(d.m_mandiblePlane.m_centre));
       }},
      {"plane point far outside", fixture("profile_plane_roundtrip_drift.ini"), true},
      {"cut point far outside", fixture("profile_offset_overflow.ini"), true,
       [](const CRZBasicFrameworkDoc& d) {
         EXPECT_EQ(d.m_cutPointCount, 0);
         EXPECT_TRUE(std::isfinite(d.m_firstSegmentOffset));
       }},
      {"plane outside the volume, within bounds",
       "[MAN_PALNE]\nplane_norm=0.053239\\0.108417\\0.992679\nplane_pt=900\\0\\-0.299047\n", false,
       [](const CRZBasicFrameworkDoc& d) { EXPECT_TRUE(d.m_mandiblePlane.m_bDefined.load()); }},
      {"plane crossing the box far above it",
       "[MAN_PALNE]\nplane_norm=-0.421520\\0.452046\\0.786114\nplane_pt=0.299849\\-0.202759\\992.753479\n", false,
       [](const CRZBasicFrameworkDoc& d) { EXPECT_GT(d.m_mandiblePlane.m_centre.z, 992.0f); }},
      {"stray carriage returns", fixture("profile_roundtrip_double_cr.ini"), false},
      {"stray carriage returns in a plan", "[VESSEL]\r\r\nvessel_pt_num=1\r\r\r\nvessel_pt_0000=1\\2\\3\r\r\n", false,
       [](const CRZBasicFrameworkDoc& d) {
         EXPECT_EQ(d.m_vesselPath.m_pathPoints, std::vector<Vector3f>{Vector3f(1, 2, 3)});
       }},
      {"scan range beyond the slider", "[MAN_PALNE]\nplane_norm=0\\0\\1\nplane_pt=0\\0\\-0.3\nplane_range=1e30\n", true,
       [](const CRZBasicFrameworkDoc& d) { EXPECT_EQ(d.m_mandiblePlane.m_scanRange, 60.0f); }},
      {"scan range below the slider", "[MAN_PALNE]\nplane_norm=0\\0\\1\nplane_pt=0\\0\\-0.3\nplane_range=1\n", true,
       [](const CRZBasicFrameworkDoc& d) { EXPECT_EQ(d.m_mandiblePlane.m_scanRange, 5.0f); }},
      {"scan range between slider steps", "[MAN_PALNE]\nplane_norm=0\\0\\1\nplane_pt=0\\0\\-0.3\nplane_range=20.700\n",
       false, [](const CRZBasicFrameworkDoc& d) { EXPECT_EQ(d.m_mandiblePlane.m_scanRange, 20.7f); }},
      {"normals of other lengths",
       "[MAN_PALNE]\nplane_norm=0\\0\\0.5\nplane_pt=0\\0\\-0.3\n[CUT_PALNE]\ncut_plane_num=1\n"
       "cut_plane_norm_00=0\\0.006\\0.008\ncut_plane_xvec_00=1\\0\\0\n[REF_INFO]\nref_pos_num=1\n"
       "ref_pos_00=0\\0\\0.1\nref_norm_00=0\\0\\0.01\n",
       false,
       [](const CRZBasicFrameworkDoc& d) {
         EXPECT_EQ(d.m_mandiblePlane.m_normal, Vector3f(0, 0, 1));
         ASSERT_EQ(d.m_cuttingPlanes.size(), 1u);
         EXPECT_NEAR(d.m_cuttingPlanes[0].m_normal.Length(), 1.0f, 1e-6f);
         EXPECT_EQ(d.m_cutNormals[0], Vector3f(0, 0, 1));
       }},
      {"segment ends with normals of other lengths",
       "[SEGMENT]\nseg_num=2\n[SEG_00]\nseg_plane_num=2\nplane_ini_norm_00=0.5\\0\\0\nplane_ini_pt_01=0.1\\0\\0\n"
       "plane_ini_norm_01=3\\0\\0\n[SEG_01]\nseg_plane_num=2\nplane_ini_pt_00=0.1\\0\\0\n"
       "plane_ini_norm_00=0.01\\0\\0\nplane_ini_pt_01=0.2\\0\\0\nplane_ini_norm_01=1\\0\\0\n",
       false, segments(2)},
      {"more cut points than segments",
       twoSegments("", "") + "[REF_INFO]\nref_pos_num=6\nref_pos_00=0\\0\\0.1\nref_norm_00=0\\0\\1\n"
                             "ref_pos_01=0\\0\\0.2\nref_norm_01=0\\0\\1\nref_pos_02=0\\0\\0.3\nref_norm_02=0\\0\\1\n"
                             "ref_pos_03=0\\0\\0.4\nref_norm_03=0\\0\\1\nref_pos_04=0\\0\\0.5\nref_norm_04=0\\0\\1\n",
       false,
       [](const CRZBasicFrameworkDoc& d) {
         EXPECT_EQ(d.m_segments.size(), 2u);
         EXPECT_EQ(d.m_cutPointCount, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TinyCaseTree tree;
    FakeUserInterface ui;
    const std::string profile = tree.CaseFolder() + "profile.ini";
    ASSERT_FALSE(c.text.empty() && std::string(c.name) != "no sections");
    WriteText(profile, c.text);
    std::string saved[2];
    for (int pass = 0; pass < 2; ++pass) {
      {
        auto doc = std::make_unique<CRZBasicFrameworkDoc>();
        ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
        EXPECT_LE(doc->m_segments.size(), 3u);
        if (c.check) c.check(*doc);
      }
      saved[pass] = ReadText(profile);
    }
    EXPECT_EQ(saved[0], saved[1]);
    EXPECT_EQ(fs::exists(profile + ".bak"), c.dropped);
    if (c.dropped) {
      EXPECT_EQ(ReadText(profile + ".bak"), c.text);
      // Every case is checked, whatever an earlier one did.
      EXPECT_EQ(ui.messages.size(), 1u);
      if (!ui.messages.empty()) {
        EXPECT_NE(ui.messages[0].find(profile + ".bak"), std::string::npos);
      }
    } else {
      EXPECT_TRUE(ui.messages.empty());
    }
  }
}

// A save that the file system refuses returns false and is reported once
// with the file and the reason, however many commits follow; the old profile
// stays as it was and no temporary file is left.
TEST(Profile, FailedSaveIsReportedOnceAndKeepsTheOldFile) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  const std::string profile = tree.CaseFolder() + "profile.ini";
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
  doc->m_vesselPath.m_pathPoints = {{0.1f, 0.2f, 0.3f}};
  ASSERT_TRUE(doc->SaveProfile(doc->m_profilePath));
  const std::string old = ReadText(profile);
  const auto before = tree.CaseFiles();

  bool results[3];
  {
    FileSizeLimit limit(old.size() / 2);
    doc->m_vesselPath.m_pathPoints.assign(100, {0.5f, 0.5f, 0.5f});
    for (bool& r : results) r = doc->SaveProfile(doc->m_profilePath);
  }

  EXPECT_FALSE(results[0] || results[1] || results[2]);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find(profile), std::string::npos);
  EXPECT_NE(ui.messages[0].find(std::strerror(EFBIG)), std::string::npos);
  EXPECT_EQ(ReadText(profile), old);
  EXPECT_EQ(tree.CaseFiles(), before);

  // Once saving works again the edits reach the file.
  EXPECT_TRUE(doc->SaveProfile(doc->m_profilePath));
  EXPECT_NE(ReadText(profile), old);
  EXPECT_EQ(ui.messages.size(), 1u);
}

// The save of closing hands its failure to the window, which must say it even
// when an edit's save already showed the same failure: otherwise quitting
// loses the edits without a word. The document's own last save says nothing
// more.
TEST(Profile, ClosingSaveThatFailsGivesTheFileAndReasonEveryTime) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  const std::string profile = tree.CaseFolder() + "profile.ini";
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
  ASSERT_TRUE(doc->SaveProfile(doc->m_profilePath));
  const std::string old = ReadText(profile);

  std::string failures[2];
  {
    FileSizeLimit limit(old.size() / 2);
    doc->m_vesselPath.m_pathPoints.assign(100, {0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(doc->SaveProfile(doc->m_profilePath));
    ASSERT_EQ(ui.messages.size(), 1u);
    for (std::string& failure : failures) EXPECT_FALSE(doc->SaveBeforeClose(&failure));
    doc.reset();
  }
  for (const std::string& failure : failures) {
    EXPECT_NE(failure.find(profile), std::string::npos) << failure;
    EXPECT_NE(failure.find(std::strerror(EFBIG)), std::string::npos) << failure;
  }
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ReadText(profile), old);

  // Nothing to say when the save works, nor without a case.
  auto saved = std::make_unique<CRZBasicFrameworkDoc>();
  std::string none;
  EXPECT_TRUE(saved->SaveBeforeClose(&none));
  ASSERT_TRUE(saved->LoadCase(tree.RawPath(), false));
  EXPECT_TRUE(saved->SaveBeforeClose(&none));
  EXPECT_TRUE(none.empty());
}
