// The document's profile: the plan of a case stored as an INI file in the
// case folder (sections MAN_PALNE, CUT_PALNE, REF_INFO, SEGMENT, SEG_nn,
// MEASURE_LABEL, VESSEL; the first two are spelled so in every stored file).
//
// The writer loads the file, sets every key in memory and replaces the file
// in one atomic step, so a crash leaves the old or the new profile. Keys it
// does not write stay as they were.
//
// The reader trusts nothing it reads: counts outside what the plan can hold,
// indices outside the lists, numbers that are not finite or lie far outside
// any case, normals that cannot be made unit and edit matrices that are no
// rotation are ignored (and the file as read is kept as .bak), and reading
// it back reproduces the plan it came from: the segment offsets are
// re-derived in fibula slices, and the values the reader recomputes or
// normalises keep their stored text when the two agree to well within the
// stored precision, so save, reload and save write the same file.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "core/IniValues.h"
#include "plan/AnalysisHooks.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"
#include "plan/ProfilePath.h"
#include "plan/SegmentEndFields.h"
#include "plan/StoredPrecision.h"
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

enum class Stored { Missing, Damaged, Read };

// Reads the profile's values and remembers whether anything present had to
// be dropped or ignored (counts out of range, numbers that are not finite
// or far outside the case, normals that cannot be made unit, edit matrices
// that cannot place their end, incomplete segments, links and fits past
// their lists), so that the file as read can be kept before it is first
// overwritten.
struct ProfileReader {
  const platform::IniFile& ini;
  bool dropped = false;

  // A count that is negative or above cap reads as 0.
  int Count(const char* section, const char* key, int cap) {
    const int n = ini.GetInt(section, key, 0);
    if (n >= 0 && n <= cap) return n;
    dropped = true;
    return 0;
  }

  // Reads into value; value unchanged when the key is missing or a
  // component read is not finite or far outside the case (damaged).
  Stored Read(const std::string& section, const std::string& key, Vector3f& value) {
    Vector3f v = value;
    if (!ReadIniVector(ini, section, key, v)) return Stored::Missing;
    if (!IsNearCase(v)) {
      dropped = true;
      return Stored::Damaged;
    }
    value = v;
    return Stored::Read;
  }

  // The same; false when nothing was read.
  bool Vector(const std::string& section, const std::string& key, Vector3f& value) {
    return Read(section, key, value) == Stored::Read;
  }

  bool Matrix(const std::string& section, const std::string& key, Matrix4x4& value) {
    Matrix4x4 m = value;
    if (!ReadIniMatrix(ini, section, key, m)) return false;
    if (!IsNearCase(m)) return Drop();
    value = m;
    return true;
  }

  // A normal that is to be a unit vector, made one. False, value unchanged,
  // when it is missing, damaged or too short to be made unit; only the
  // last two count as dropped, and a zero one only when zeroIsDamaged (for
  // some keys a zero normal means "none").
  bool Normal(const std::string& section, const std::string& key, Vector3f& value, bool zeroIsDamaged) {
    Vector3f n = value;
    if (Read(section, key, n) != Stored::Read) return false;
    if (!MakeUnit(n)) {
      if (zeroIsDamaged || !(n == Vector3f())) dropped = true;
      return false;
    }
    value = n;
    return true;
  }

  static bool MakeUnit(Vector3f& n);

  bool Float(const std::string& section, const std::string& key, float& value) {
    float f = value;
    if (!ReadIniFloat(ini, section, key, f)) return false;
    if (!std::isfinite(f)) return Drop();
    value = f;
    return true;
  }

  // An index read from key that must lie in [-1, limit); anything else
  // (or a missing key) reads as -1.
  int Index(const std::string& section, const std::string& key, int limit) {
    const int v = ini.GetInt(section, key, -1);
    if (v >= -1 && v < limit) return v;
    dropped = true;
    return -1;
  }

  // A present key whose value is not finite or far outside the case.
  bool IsDamaged(const std::string& section, const std::string& key) {
    Vector3f v;
    if (!ReadIniVector(ini, section, key, v) || IsNearCase(v)) return false;
    dropped = true;
    return true;
  }

  // The list WritePointList writes. A count that is negative or above cap
  // reads as none; a damaged point is left out, a missing one reads as the
  // origin.
  std::vector<Vector3f> PointList(const char* section, const char* countKey, const char* prefix, int digits, int cap);

  bool Drop() {
    dropped = true;
    return false;
  }
};

// A normal read as stored is kept when it is unit to the stored precision,
// so that a file the program wrote reads back to the same bytes.
bool ProfileReader::MakeUnit(Vector3f& n) { return MakeStoredUnit(n); }

std::string FormatFloat3(float f) { return platform::FormatC("%.3f", static_cast<double>(f)); }

// prefix + k with at least `digits` digits ("%0*d"), without printf: a long
// vessel path has tens of thousands of keys.
std::string IndexedKey(const char* prefix, int digits, int k) {
  char number[16];
  const auto r = std::to_chars(number, number + sizeof number, k);
  const int length = static_cast<int>(r.ptr - number);
  std::string key(prefix);
  if (length < digits) key.append(static_cast<size_t>(digits - length), '0');
  key.append(number, r.ptr);
  return key;
}

// A list of points: its count under countKey, point k under prefix + k with
// `digits` digits.
void WritePointList(platform::IniFile& ini, const char* section, const char* countKey, const char* prefix, int digits,
                    const std::vector<Vector3f>& points) {
  WriteIniInt(ini, section, countKey, static_cast<int>(points.size()));
  for (size_t k = 0; k < points.size(); ++k)
    WriteIniVector(ini, section, IndexedKey(prefix, digits, static_cast<int>(k)), points[k]);
}

// The bytes of a file, empty when it cannot be read.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Vector3f> ProfileReader::PointList(const char* section, const char* countKey, const char* prefix,
                                               int digits, int cap) {
  std::vector<Vector3f> points;
  const int count = Count(section, countKey, cap);
  points.reserve(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    Vector3f p;
    ReadIniVector(ini, section, IndexedKey(prefix, digits, k), p);
    if (IsNearCase(p))
      points.push_back(p);
    else
      dropped = true;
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
void ReadMeasureLabels(ProfileReader& read, MeasureTool& tool) {
  const int labels = read.Count(kMeasure, "length_num", MAX_LENGTH_LABELS);
  for (int k = 0; k < labels; ++k) {
    const std::string k0 = platform::FormatC("length_%02d_p0", k), k1 = platform::FormatC("length_%02d_p1", k);
    if (read.IsDamaged(kMeasure, k0) || read.IsDamaged(kMeasure, k1)) continue;
    Vector3f p0, p1;
    read.Vector(kMeasure, k0, p0);
    read.Vector(kMeasure, k1, p1);
    tool.m_points.assign({p0, p1});
    tool.AddLengthLabel(0, 1);
  }
}

} // namespace

// ---- Saving ----

bool CRZBasicFrameworkDoc::SaveProfile(const std::string& profilePath) { return SaveProfileTo(profilePath, nullptr); }

bool CRZBasicFrameworkDoc::SaveProfileTo(const std::string& profilePath, std::string* failureText) {
  if (profilePath.empty()) return false;
  const std::string file = ProfileIniPath(profilePath);
  if (file == m_unreadableProfile) {
    if (failureText) {
      m_warnedProfile = file;
      *failureText = "The profile could not be read and is not overwritten: " + file;
    } else {
      RefuseUnreadableProfile(file);
    }
    return false;
  }
  std::string reason;
  if (!WriteProfile(file, &reason)) {
    const std::string text = "The profile could not be saved: " + file + " (" + reason + ")";
    // Once per file and reason: a drag commits on every step.
    const std::string failure = file + '\n' + reason;
    if (failureText)
      *failureText = text;
    else if (failure != m_reportedSaveFailure)
      ShowMessage(text);
    m_reportedSaveFailure = failure;
    return false;
  }
  m_reportedSaveFailure.clear();
  m_savedPlan = PlanText();
  return true;
}

void CRZBasicFrameworkDoc::RefuseUnreadableProfile(const std::string& file) {
  if (m_warnedProfile == file) return;
  m_warnedProfile = file;
  ShowMessage("The profile could not be read and is not overwritten: " + file);
}

bool CRZBasicFrameworkDoc::WriteProfile(const std::string& file, std::string* reason) {
  platform::IniFile ini;
  if (!ini.Load(file)) { // never replace what could not be read
    if (reason) *reason = "the existing file could not be read";
    return false;
  }
  SetPlanKeys(ini);

  // The file as read had parts the reader could not use: keep it beside the
  // profile before its first overwrite, and refuse the overwrite if that fails.
  if (file == m_profileBackupFile) {
    const std::string backup = file + ".bak";
    std::string why;
    if (!platform::WriteFileAtomically(backup, m_profileAsRead, &why)) {
      if (reason) *reason = "the damaged profile could not be kept as " + backup + ": " + why;
      return false;
    }
    m_profileBackupFile.clear();
    m_profileAsRead.clear();
    ShowMessage("Parts of the profile could not be used; the file as it was read is kept as " + backup);
  }
  return ini.Save(file, reason);
}

std::string CRZBasicFrameworkDoc::PlanText() const {
  platform::IniFile ini;
  SetPlanKeys(ini);
  return ini.Text();
}

void CRZBasicFrameworkDoc::SetPlanKeys(platform::IniFile& ini) const {
  const MandiblePlane& plane = m_mandiblePlane;
  WritePointList(ini, kManPlane, "def_pts_num", "def_pts_", 2, plane.m_points);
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
      const std::string n = IndexedKey("", 2, static_cast<int>(k));
      for (const SegmentEndField& f : kSegmentEndFields) {
        const std::string key = f.key + n;
        if (f.vector) WriteIniVector(ini, section, key, e.*f.vector);
        if (f.matrix) WriteIniMatrix(ini, section, key, e.*f.matrix);
        if (!f.integer) continue;
        int value = e.*f.integer;
        // Fits are stored in the numbering of the stored (defined) planes.
        if (f.integer == &SegmentPlane::m_fitCutPlane)
          value = value >= 0 && static_cast<size_t>(value) < storedIndex.size()
                      ? storedIndex[static_cast<size_t>(value)]
                      : -1;
        WriteIniInt(ini, section, key, value);
      }
    }
  }

  WriteMeasureLabels(ini, m_measureTool);

  WritePointList(ini, kVessel, "vessel_pt_num", "vessel_pt_", 4, m_vesselPath.m_pathPoints);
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
  ProfileReader read{ini};

  // Lower-border plane. The plane is clipped again, never refitted.
  MandiblePlane& plane = m_mandiblePlane;
  plane.m_points = read.PointList(kManPlane, "def_pts_num", "def_pts_", 2, kMaxPickedPoints);
  // Half a plane would be another plane: when its normal or its point is
  // damaged, the plane stays as it was. A zero normal is an undefined plane.
  Vector3f normal = plane.m_normal, centre = plane.m_centre;
  bool planeRead = read.Read(kManPlane, "plane_norm", normal) != Stored::Damaged;
  planeRead = read.Read(kManPlane, "plane_pt", centre) != Stored::Damaged && planeRead;
  if (planeRead && !(normal == Vector3f()) && !ProfileReader::MakeUnit(normal)) planeRead = read.Drop();
  if (planeRead) {
    plane.m_normal = normal;
    plane.m_centre = centre;
  }
  if (planeRead && normal.Length() > 0.0f) {
    float range = 20.0f;
    read.Float(kManPlane, "plane_range", range);
    // The panel's slider holds whole millimetres of its range (and takes
    // the value as an int): a value beyond it is brought to its end.
    const float onSlider = std::clamp(range, MIN_SCAN_RANGE, MAX_SCAN_RANGE);
    if (onSlider != range) read.dropped = true;
    range = onSlider;
    if (range != plane.m_scanRange) plane.m_bDirty = true;
    plane.m_scanRange = range;
    if (plane.ClipToVolume()) KeepStored(plane.m_centre, centre);
  }

  // The old segments go first: a cutting plane that is set while fitted
  // ends still exist would refit them and save a half-read plan. Their
  // analysis results go with them.
  m_segments.clear();
  m_placementSnapshot.Clear();
  ClearAnalysisResults();

  // Cutting planes, each set with its stored sign. One without a usable
  // normal is no plane: it is left out, and the fits name the planes kept.
  m_cuttingPlanes.clear();
  const int planes = read.Count(kCutPlane, "cut_plane_num", kMaxCuttingPlanes);
  m_cuttingPlanes.reserve(static_cast<size_t>(planes));
  std::vector<int> keptPlane(static_cast<size_t>(planes), -1);
  for (int k = 0; k < planes; ++k) {
    Vector3f cutNormal;
    if (!read.Normal(kCutPlane, platform::FormatC("cut_plane_norm_%02d", k), cutNormal, true)) {
      read.dropped = true;
      continue;
    }
    keptPlane[static_cast<size_t>(k)] = static_cast<int>(m_cuttingPlanes.size());
    m_cuttingPlanes.emplace_back(this, m_pMainView);
    CuttingPlane& c = m_cuttingPlanes.back();
    c.m_normal = cutNormal;
    read.Vector(kCutPlane, platform::FormatC("cut_plane_pt_%02d", k), c.m_point);
    read.Vector(kCutPlane, platform::FormatC("cut_plane_xvec_%02d", k), c.m_xAxis);
    read.Vector(kCutPlane, platform::FormatC("cut_plane_yvec_%02d", k), c.m_yAxis);
    const Vector3f x = c.m_xAxis, y = c.m_yAxis;
    c.Set(c.m_point, c.m_normal, c.m_xAxis, true);
    c.Update();
    KeepStored(c.m_xAxis, x);
    KeepStored(c.m_yAxis, y);
  }

  // Fibula cut points: entries with a zero (or missing) normal are not
  // counted and keep their previous values; so are damaged ones, and those
  // whose normal cannot be made unit.
  // The writer always stores six entries; a larger count reads those six.
  const int storedEntries = ini.GetInt(kRefInfo, "ref_pos_num", 0);
  if (storedEntries < 0 || storedEntries > MAX_CUT_POINTS) read.dropped = true;
  const int entries = std::clamp(storedEntries, 0, MAX_CUT_POINTS);
  bool cutValid[MAX_CUT_POINTS] = {};
  int valid = 0;
  for (int k = 0; k < entries; ++k) {
    const std::string normKey = platform::FormatC("ref_norm_%02d", k);
    const std::string posKey = platform::FormatC("ref_pos_%02d", k);
    if (read.IsDamaged(kRefInfo, normKey) || read.IsDamaged(kRefInfo, posKey)) continue;
    Vector3f n;
    if (!read.Normal(kRefInfo, normKey, n, false)) continue;
    m_cutNormals[k] = n;
    read.Vector(kRefInfo, posKey, m_cutPoints[k]);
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

  // Segments: two or three with two end planes each, or none. An end is
  // computed from its initial plane and its matrix (the stored current point
  // and normal only keep their text when they agree): one whose initial
  // normal cannot be made unit cannot be placed (its cut normals would be
  // zero, and the next reading would skip them), and such a segment is
  // incomplete, like one with another number of ends. A damaged matrix is
  // read as the identity.
  const int count = ini.GetInt(kSegment, "seg_num", 0);
  if (count != 0 && count != 2 && count != 3) read.dropped = true;
  if (count == 2 || count == 3) {
    std::vector<FibulaSegment> segments(static_cast<size_t>(count), FibulaSegment(this));
    PointNormalPlane storedEnds[3][2];
    bool whole = true;
    for (int i = 0; i < count && whole; ++i) {
      const std::string section = platform::FormatC("SEG_%02d", i);
      FibulaSegment& segment = segments[static_cast<size_t>(i)];
      segment.m_index = i;
      read.Float(section, "rotate_angle", segment.m_rotateAngle);
      if (ini.GetInt(section, "seg_plane_num", 0) != 2) {
        whole = false;
        break;
      }
      for (int k = 0; k < 2 && whole; ++k) {
        SegmentPlane& e = segment.m_endPlanes[static_cast<size_t>(k)];
        const std::string n = IndexedKey("", 2, k);
        for (const SegmentEndField& f : kSegmentEndFields) {
          const std::string key = f.key + n;
          if (f.vector == &SegmentPlane::m_initialNormal) {
            whole = read.Normal(section, key, e.m_initialNormal, true) && whole;
          } else if (f.vector) {
            read.Vector(section, key, e.*f.vector);
          }
          if (f.matrix) read.Matrix(section, key, e.*f.matrix);
        }
        // A matrix that cannot place the end (a singular block gives a zero
        // normal) is damaged like a number that is not finite.
        if (!e.HasUsableMatrix()) {
          read.dropped = true;
          e.m_matrix.SetIdentity();
        }
        e.m_linkedSegment = read.Index(section, "linked_seg_" + n, count);
        e.m_linkedEnd = read.Index(section, "linked_seg_plane_" + n, 2);
        const int fit = read.Index(section, "fit_cut_plane_" + n, planes);
        e.m_fitCutPlane = fit < 0 ? -1 : keptPlane[static_cast<size_t>(fit)];
        e.m_matrixHistory.assign(1, e.m_matrix);
        storedEnds[i][k] = PointNormalPlane{e.m_point, e.m_normal};
      }
    }
    if (!whole) read.dropped = true;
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
      // The cut points are the segments' own: entries a larger plan left
      // behind are no cuts of this one (the export grooves at every counted
      // one). A placement computes all of them.
      m_cutPointCount = static_cast<int>(std::count(cutValid, cutValid + 2 * count, true));
      if (UpdateSegmentPlacement()) {
        m_cutPointCount = 2 * count;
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

  ReadMeasureLabels(read, m_measureTool);

  m_vesselPath.m_pendingClicks.clear();
  m_vesselPath.m_pathPoints = read.PointList(kVessel, "vessel_pt_num", "vessel_pt_", 4, kMaxVesselPoints);

  // Keep what the user wrote: the first save puts it beside the profile.
  m_profileBackupFile.clear();
  m_profileAsRead.clear();
  if (read.dropped && file != m_unreadableProfile) {
    m_profileBackupFile = file;
    m_profileAsRead = ReadWholeFile(file);
  }
  return true;
}
