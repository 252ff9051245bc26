// The document's profile: the plan of a case stored as an INI file in the
// case folder (sections MAN_PALNE, CUT_PALNE, REF_INFO, SEGMENT, SEG_nn,
// MEASURE_LABEL, VESSEL; the first two are spelled so in every stored file).
//
// The writer loads the file, sets every key in memory and replaces the file
// in one atomic step, so a crash leaves the old or the new profile. Keys it
// does not write stay as they were.
//
// The reader trusts nothing it reads: counts outside what the plan can hold,
// indices outside the lists and numbers that are not finite are ignored, and
// reading it back reproduces the plan it came from: the segment offsets are
// re-derived in fibula slices, and the values the reader recomputes keep
// their stored text when the two agree to well within the stored precision,
// so save, reload and save write the same file.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "core/IniValues.h"
#include "plan/AnalysisHooks.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"
#include "plan/ProfilePath.h"
#include "platform/CLocale.h"
#include "platform/Ini.h"

namespace {

const char* const kManPlane = "MAN_PALNE";
const char* const kCutPlane = "CUT_PALNE";
const char* const kRefInfo = "REF_INFO";
const char* const kSegment = "SEGMENT";
const char* const kMeasure = "MEASURE_LABEL";
const char* const kVessel = "VESSEL";

// Counts beyond these are not a plan but a damaged file: the list is read as
// empty rather than allocated.
constexpr int kMaxPickedPoints = 1024;
constexpr int kMaxCuttingPlanes = 1024;
constexpr int kMaxVesselPoints = 65536;

// Stored values are rounded to six decimals; recomputing them from stored
// inputs that were rounded too moves them by a few millionths (more for the
// directions of short segments). Within this a recomputed value is the
// stored one.
constexpr float kStoredAgreement = 1e-4f;

// A count that is negative or above cap reads as 0.
int ReadCount(const platform::IniFile& ini, const char* section, const char* key, int cap) {
  const int n = ini.GetInt(section, key, 0);
  return n < 0 || n > cap ? 0 : n;
}

// Reads into value; false, value unchanged, when the key is missing or a
// component read is not finite.
bool ReadVector(const platform::IniFile& ini, const std::string& section, const std::string& key, Vector3f& value) {
  Vector3f v = value;
  if (!ReadIniVector(ini, section, key, v) || !IsFinite(v)) return false;
  value = v;
  return true;
}

bool ReadMatrix(const platform::IniFile& ini, const std::string& section, const std::string& key, Matrix4x4& value) {
  Matrix4x4 m = value;
  if (!ReadIniMatrix(ini, section, key, m) || !IsFinite(m)) return false;
  value = m;
  return true;
}

bool ReadFloat(const platform::IniFile& ini, const std::string& section, const std::string& key, float& value) {
  float f = value;
  if (!ReadIniFloat(ini, section, key, f) || !std::isfinite(f)) return false;
  value = f;
  return true;
}

// A present key whose value is not finite.
bool IsDamaged(const platform::IniFile& ini, const std::string& section, const std::string& key) {
  Vector3f v;
  return ReadIniVector(ini, section, key, v) && !IsFinite(v);
}

void KeepStored(Vector3f& value, const Vector3f& stored) {
  if (std::fabs(value.x - stored.x) <= kStoredAgreement && std::fabs(value.y - stored.y) <= kStoredAgreement &&
      std::fabs(value.z - stored.z) <= kStoredAgreement)
    value = stored;
}

std::string FormatFloat3(float f) { return platform::FormatC("%.3f", static_cast<double>(f)); }

// A list of points: its count under countKey, point k under keyFormat
// formatted with k.
void WritePointList(platform::IniFile& ini, const char* section, const char* countKey, const char* keyFormat,
                    const std::vector<Vector3f>& points) {
  WriteIniInt(ini, section, countKey, static_cast<int>(points.size()));
  for (size_t k = 0; k < points.size(); ++k)
    WriteIniVector(ini, section, platform::FormatC(keyFormat, static_cast<int>(k)), points[k]);
}

// The list WritePointList writes. A count that is negative or above cap
// reads as none; a damaged point is left out, a missing one reads as the
// origin.
std::vector<Vector3f> ReadPointList(const platform::IniFile& ini, const char* section, const char* countKey,
                                    const char* keyFormat, int cap) {
  std::vector<Vector3f> points;
  const int count = ReadCount(ini, section, countKey, cap);
  for (int k = 0; k < count; ++k) {
    const std::string key = platform::FormatC(keyFormat, k);
    if (IsDamaged(ini, section, key)) continue;
    Vector3f p;
    ReadVector(ini, section, key, p);
    points.push_back(p);
  }
  return points;
}

// The length measurements: their count and the two end points of each.
void WriteMeasureLabels(platform::IniFile& ini, const MeasureTool& tool) {
  const std::vector<LengthLabel>& labels = tool.m_lengthLabels;
  WriteIniInt(ini, kMeasure, "length_num", static_cast<int>(labels.size()));
  for (size_t k = 0; k < labels.size(); ++k) {
    WriteIniVector(ini, kMeasure, platform::FormatC("length_%02d_p0", static_cast<int>(k)), labels[k].m_p0);
    WriteIniVector(ini, kMeasure, platform::FormatC("length_%02d_p1", static_cast<int>(k)), labels[k].m_p1);
  }
}

// Each stored pair becomes the tool's two points and a measurement between
// them, its text the length in mm; damaged pairs are skipped.
void ReadMeasureLabels(const platform::IniFile& ini, MeasureTool& tool) {
  const int labels = ReadCount(ini, kMeasure, "length_num", MAX_LENGTH_LABELS);
  for (int k = 0; k < labels; ++k) {
    const std::string k0 = platform::FormatC("length_%02d_p0", k), k1 = platform::FormatC("length_%02d_p1", k);
    if (IsDamaged(ini, kMeasure, k0) || IsDamaged(ini, kMeasure, k1)) continue;
    Vector3f p0, p1;
    ReadVector(ini, kMeasure, k0, p0);
    ReadVector(ini, kMeasure, k1, p1);
    tool.m_points.assign({p0, p1});
    tool.AddLengthLabel(0, 1);
  }
}

} // namespace

// ---- Saving ----

bool CRZBasicFrameworkDoc::SaveProfile(const std::string& profilePath) {
  if (profilePath.empty()) return false;
  const std::string file = ProfileIniPath(profilePath);
  if (file == m_unreadableProfile || !WriteProfile(file)) {
    RefuseUnreadableProfile(file);
    return false;
  }
  return true;
}

void CRZBasicFrameworkDoc::RefuseUnreadableProfile(const std::string& file) {
  if (m_warnedProfile == file) return;
  m_warnedProfile = file;
  ShowMessage("The profile could not be read and is not overwritten: " + file);
}

bool CRZBasicFrameworkDoc::WriteProfile(const std::string& file) {
  platform::IniFile ini;
  if (!ini.Load(file)) return false; // never replace what could not be read

  const MandiblePlane& plane = m_mandiblePlane;
  WritePointList(ini, kManPlane, "def_pts_num", "def_pts_%02d", plane.m_points);
  WriteIniVector(ini, kManPlane, "plane_norm", plane.m_normal);
  WriteIniVector(ini, kManPlane, "plane_pt", plane.m_centre);
  ini.Set(kManPlane, "plane_range", FormatFloat3(plane.m_scanRange));

  // Only defined planes are stored, numbered from 00; fit indices are
  // stored in that numbering, so that they name the same plane on reading.
  std::vector<int> storedIndex(m_cuttingPlanes.size(), -1);
  int stored = 0;
  for (size_t i = 0; i < m_cuttingPlanes.size(); ++i)
    if (m_cuttingPlanes[i].m_bDefined) storedIndex[i] = stored++;
  WriteIniInt(ini, kCutPlane, "cut_plane_num", stored);
  for (size_t i = 0; i < m_cuttingPlanes.size(); ++i) {
    const int j = storedIndex[i];
    if (j < 0) continue;
    const CuttingPlane& c = m_cuttingPlanes[i];
    WriteIniVector(ini, kCutPlane, platform::FormatC("cut_plane_norm_%02d", j), c.m_normal);
    WriteIniVector(ini, kCutPlane, platform::FormatC("cut_plane_pt_%02d", j), c.m_point);
    WriteIniVector(ini, kCutPlane, platform::FormatC("cut_plane_xvec_%02d", j), c.m_xAxis);
    WriteIniVector(ini, kCutPlane, platform::FormatC("cut_plane_yvec_%02d", j), c.m_yAxis);
  }

  WriteIniInt(ini, kRefInfo, "ref_pos_num", MAX_CUT_POINTS);
  for (int k = 0; k < MAX_CUT_POINTS; ++k) {
    WriteIniVector(ini, kRefInfo, platform::FormatC("ref_pos_%02d", k), m_cutPoints[k]);
    WriteIniVector(ini, kRefInfo, platform::FormatC("ref_norm_%02d", k), m_cutNormals[k]);
  }

  WriteIniInt(ini, kSegment, "seg_num", static_cast<int>(m_segments.size()));
  for (size_t i = 0; i < m_segments.size(); ++i) {
    const FibulaSegment& segment = m_segments[i];
    const std::string section = platform::FormatC("SEG_%02d", static_cast<int>(i));
    ini.Set(section, "rotate_angle", FormatFloat3(segment.m_rotateAngle));
    WriteIniInt(ini, section, "seg_plane_num", static_cast<int>(segment.m_endPlanes.size()));
    for (size_t k = 0; k < segment.m_endPlanes.size(); ++k) {
      const SegmentPlane& e = segment.m_endPlanes[k];
      const int n = static_cast<int>(k);
      const int fit = e.m_fitCutPlane >= 0 && static_cast<size_t>(e.m_fitCutPlane) < storedIndex.size()
                          ? storedIndex[static_cast<size_t>(e.m_fitCutPlane)]
                          : -1;
      WriteIniVector(ini, section, platform::FormatC("plane_ini_pt_%02d", n), e.m_initialPoint);
      WriteIniVector(ini, section, platform::FormatC("plane_ini_norm_%02d", n), e.m_initialNormal);
      WriteIniVector(ini, section, platform::FormatC("plane_pt_%02d", n), e.m_point);
      WriteIniVector(ini, section, platform::FormatC("plane_norm_%02d", n), e.m_normal);
      WriteIniMatrix(ini, section, platform::FormatC("plane_clk_mat_%02d", n), e.m_matrix);
      WriteIniVector(ini, section, platform::FormatC("plane_ini_ref_pos_%02d", n), e.m_initialRefPoint);
      WriteIniVector(ini, section, platform::FormatC("plane_ini_ref_norm_%02d", n), e.m_initialRefNormal);
      WriteIniInt(ini, section, platform::FormatC("linked_seg_%02d", n), e.m_linkedSegment);
      WriteIniInt(ini, section, platform::FormatC("linked_seg_plane_%02d", n), e.m_linkedEnd);
      WriteIniInt(ini, section, platform::FormatC("fit_cut_plane_%02d", n), fit);
    }
  }

  WriteMeasureLabels(ini, m_measureTool);

  WritePointList(ini, kVessel, "vessel_pt_num", "vessel_pt_%04d", m_vesselPath.m_pathPoints);

  ini.Save(file); // a folder or file that refuses the write is not reported
  return true;
}

// ---- Loading ----

bool CRZBasicFrameworkDoc::LoadProfile(const std::string& profilePath) {
  return ReadProfile(ProfileIniPath(profilePath));
}

void CRZBasicFrameworkDoc::RederiveSegmentOffsets(const bool* cutValid) {
  if (!m_pFibulaCentreLine || !m_pFibulaVolume) return;
  const Vector3f* centre = m_pFibulaCentreLine.get();
  const int n = PlacedSegmentCount();
  const float nz = static_cast<float>(m_pFibulaVolume->m_nz);
  const float ez = m_pFibulaVolume->m_physExtent.z;
  const int lo = std::max(m_firstFibulaSlice, 0);
  const int hi = std::min(m_lastFibulaSlice, m_pFibulaVolume->m_nz - 1);
  float* gaps[3] = {&m_firstSegmentOffset, &m_secondSegmentGap, &m_thirdSegmentGap};
  int64_t base = m_firstFibulaSlice;
  for (int s = 0; s < n; ++s) {
    const int64_t shift = ShiftSlices(s);
    int64_t start = 0;
    if (cutValid[2 * s] && lo <= hi) {
      // The slice whose centre point the stored start cut is.
      int slice = lo;
      float best = (centre[lo] - m_cutPoints[2 * s]).Length();
      for (int i = lo + 1; i <= hi; ++i) {
        const float d = (centre[i] - m_cutPoints[2 * s]).Length();
        if (d < best) {
          best = d;
          slice = i;
        }
      }
      // The middle of that slice count in mm gives it back exactly.
      const float count = static_cast<float>(slice - base - shift);
      *gaps[s] = (count + (count < 0.0f ? -0.5f : 0.5f)) * ez / nz;
      start = slice;
    } else {
      start = shift + base + SlicesFromMm(*gaps[s]);
    }
    if (!IsSliceOnFibula(start)) return;
    int found = 0;
    if (!FindSegmentEnd(static_cast<int>(start),
                        GetSegmentAxis(m_segments[static_cast<size_t>(s)].m_endPlanes).Length(), found))
      return;
    base = found;
  }
}

bool CRZBasicFrameworkDoc::ReadProfile(const std::string& file) {
  platform::IniFile ini;
  if (!ini.Load(file)) {
    // It exists but cannot be read: the plan starts empty, and the saves
    // that follow must not put that empty plan in its place.
    m_unreadableProfile = file;
    RefuseUnreadableProfile(file);
  }
  std::lock_guard<AnalysisMutex> lock(m_analysisLock);

  // Lower-border plane. The plane is clipped again, never refitted.
  MandiblePlane& plane = m_mandiblePlane;
  plane.m_points = ReadPointList(ini, kManPlane, "def_pts_num", "def_pts_%02d", kMaxPickedPoints);
  Vector3f normal = plane.m_normal, centre = plane.m_centre;
  ReadVector(ini, kManPlane, "plane_norm", normal);
  ReadVector(ini, kManPlane, "plane_pt", centre);
  plane.m_normal = normal;
  plane.m_centre = centre;
  if (normal.Length() > 0.0f) {
    float range = 20.0f;
    ReadFloat(ini, kManPlane, "plane_range", range);
    if (range != plane.m_scanRange) plane.m_bDirty = true;
    plane.m_scanRange = range;
    if (plane.ClipToVolume()) KeepStored(plane.m_centre, centre);
  }

  // The old segments go first: a cutting plane that is set while fitted
  // ends still exist would refit them and save a half-read plan.
  m_segments.clear();
  m_placementSnapshot.Clear();

  // Cutting planes, each set with its stored sign.
  m_cuttingPlanes.clear();
  const int planes = ReadCount(ini, kCutPlane, "cut_plane_num", kMaxCuttingPlanes);
  m_cuttingPlanes.assign(static_cast<size_t>(planes), CuttingPlane(this, m_pMainView));
  for (int k = 0; k < planes; ++k) {
    CuttingPlane& c = m_cuttingPlanes[static_cast<size_t>(k)];
    ReadVector(ini, kCutPlane, platform::FormatC("cut_plane_norm_%02d", k), c.m_normal);
    ReadVector(ini, kCutPlane, platform::FormatC("cut_plane_pt_%02d", k), c.m_point);
    ReadVector(ini, kCutPlane, platform::FormatC("cut_plane_xvec_%02d", k), c.m_xAxis);
    ReadVector(ini, kCutPlane, platform::FormatC("cut_plane_yvec_%02d", k), c.m_yAxis);
    const Vector3f x = c.m_xAxis, y = c.m_yAxis;
    c.Set(c.m_point, c.m_normal, c.m_xAxis, true);
    c.Update();
    KeepStored(c.m_xAxis, x);
    KeepStored(c.m_yAxis, y);
  }

  // Fibula cut points: entries with a zero (or unreadable) normal are not
  // counted and keep their previous values.
  const int entries = std::clamp(ini.GetInt(kRefInfo, "ref_pos_num", 0), 0, MAX_CUT_POINTS);
  bool cutValid[MAX_CUT_POINTS] = {};
  int valid = 0;
  for (int k = 0; k < entries; ++k) {
    const std::string normKey = platform::FormatC("ref_norm_%02d", k);
    const std::string posKey = platform::FormatC("ref_pos_%02d", k);
    if (IsDamaged(ini, kRefInfo, normKey) || IsDamaged(ini, kRefInfo, posKey)) continue;
    Vector3f n;
    ReadVector(ini, kRefInfo, normKey, n);
    if (n.Length() < 0.0001f) continue;
    m_cutNormals[k] = n;
    ReadVector(ini, kRefInfo, posKey, m_cutPoints[k]);
    cutValid[k] = true;
    ++valid;
  }
  m_cutPointCount = valid;
  for (int k = 0; k < MAX_CUT_POINTS; ++k) m_cutMatrixHistory[k].assign(1, m_cutMatrices[k]);
  m_historyIndex = 0;
  // Offsets and gaps along the fibula, in mm, each from the entries it needs.
  if (valid > 0 && m_pMandibleVolume && m_pFibulaCentreLine) {
    const float mmPerUnit = m_pMandibleVolume->m_maxExtent;
    const Vector3f c0 = m_pFibulaCentreLine[static_cast<size_t>(std::max(m_firstFibulaSlice, 0))];
    if (cutValid[0]) m_firstSegmentOffset = (m_cutPoints[0] - c0).Length() * mmPerUnit;
    if (cutValid[1] && cutValid[2]) m_secondSegmentGap = (m_cutPoints[2] - m_cutPoints[1]).Length() * mmPerUnit;
    if (cutValid[3] && cutValid[4]) m_thirdSegmentGap = (m_cutPoints[4] - m_cutPoints[3]).Length() * mmPerUnit;
  }

  // Segments: two or three with two end planes each, or none.
  const int count = ini.GetInt(kSegment, "seg_num", 0);
  if (count == 2 || count == 3) {
    std::vector<FibulaSegment> segments(static_cast<size_t>(count), FibulaSegment(this));
    PointNormalPlane storedEnds[3][2];
    bool whole = true;
    for (int i = 0; i < count && whole; ++i) {
      const std::string section = platform::FormatC("SEG_%02d", i);
      FibulaSegment& segment = segments[static_cast<size_t>(i)];
      segment.m_index = i;
      ReadFloat(ini, section, "rotate_angle", segment.m_rotateAngle);
      if (ini.GetInt(section, "seg_plane_num", 0) != 2) {
        whole = false;
        break;
      }
      for (int k = 0; k < 2; ++k) {
        SegmentPlane& e = segment.m_endPlanes[static_cast<size_t>(k)];
        ReadVector(ini, section, platform::FormatC("plane_ini_pt_%02d", k), e.m_initialPoint);
        ReadVector(ini, section, platform::FormatC("plane_ini_norm_%02d", k), e.m_initialNormal);
        ReadVector(ini, section, platform::FormatC("plane_pt_%02d", k), e.m_point);
        ReadVector(ini, section, platform::FormatC("plane_norm_%02d", k), e.m_normal);
        ReadMatrix(ini, section, platform::FormatC("plane_clk_mat_%02d", k), e.m_matrix);
        ReadVector(ini, section, platform::FormatC("plane_ini_ref_pos_%02d", k), e.m_initialRefPoint);
        ReadVector(ini, section, platform::FormatC("plane_ini_ref_norm_%02d", k), e.m_initialRefNormal);
        const int linked = ini.GetInt(section, platform::FormatC("linked_seg_%02d", k), -1);
        const int linkedEnd = ini.GetInt(section, platform::FormatC("linked_seg_plane_%02d", k), -1);
        const int fit = ini.GetInt(section, platform::FormatC("fit_cut_plane_%02d", k), -1);
        e.m_linkedSegment = linked >= -1 && linked < count ? linked : -1;
        e.m_linkedEnd = linkedEnd >= -1 && linkedEnd <= 1 ? linkedEnd : -1;
        e.m_fitCutPlane = fit >= -1 && fit < planes ? fit : -1;
        e.m_matrixHistory.assign(1, e.m_matrix);
        storedEnds[i][k] = PointNormalPlane{e.m_point, e.m_normal};
      }
    }
    if (whole) {
      m_segments = std::move(segments);
      for (FibulaSegment& segment : m_segments)
        for (SegmentPlane& e : segment.m_endPlanes) e.m_pSegment = &segment;
      m_segmentCount = count;
      m_bSegmentsArranged = true;

      RecomputeEndPlanes(count);
      RederiveSegmentOffsets(cutValid);
      Vector3f storedCuts[MAX_CUT_POINTS], storedNormals[MAX_CUT_POINTS];
      std::copy(m_cutPoints, m_cutPoints + MAX_CUT_POINTS, storedCuts);
      std::copy(m_cutNormals, m_cutNormals + MAX_CUT_POINTS, storedNormals);
      m_placementSnapshot.Capture(*this);
      if (UpdateSegmentPlacement()) {
        for (int i = 0; i < count; ++i)
          for (int k = 0; k < 2; ++k) {
            SegmentPlane& e = m_segments[static_cast<size_t>(i)].m_endPlanes[static_cast<size_t>(k)];
            KeepStored(e.m_point, storedEnds[i][k].m_point);
            KeepStored(e.m_normal, storedEnds[i][k].m_normal);
          }
        for (int j = 0; j < 2 * count; ++j) {
          if (!cutValid[j]) continue;
          KeepStored(m_cutPoints[j], storedCuts[j]);
          KeepStored(m_cutNormals[j], storedNormals[j]);
        }
      }

      if (!m_analyzer.m_bCurveReady) Analysis().ComputeLowerBorderCurve(*this);
      if (!m_analyzer.m_bSurfaceDone) Analysis().ComputePreopSurface(*this);
    }
  }

  ReadMeasureLabels(ini, m_measureTool);

  m_vesselPath.m_pendingClicks.clear();
  m_vesselPath.m_pathPoints = ReadPointList(ini, kVessel, "vessel_pt_num", "vessel_pt_%04d", kMaxVesselPoints);
  return true;
}
