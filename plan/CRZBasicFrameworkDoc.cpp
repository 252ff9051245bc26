#include "plan/CRZBasicFrameworkDoc.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "core/AppPaths.h"
#include "core/CRZUtils.h"
#include "plan/AnalysisWorker.h"
#include "plan/CaseFileProblems.h"
#include "plan/CaseScans.h"
#include "plan/NullCaseGraphics.h"
#include "plan/ProfilePath.h"
#include "platform/AtomicFile.h"
#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/PerfCounter.h"
#include "platform/UserInterface.h"

namespace {

NullCaseGraphics g_nullCaseGraphics;

const char* const kReadFailed = "Read file failed";
const char* const kNotFitted = "フィット設定されていません";
const char* const kFitReleased = "フィット設定を解除しました";
const char* const kProfileRenamed =
    "プロファイル名を変更しました。今後の計画入力はすべて新プロファイルへ反映されます。";

// Everything a load builds before the document takes it over: a failed load
// drops this and leaves the document untouched.
struct StagedCase {
  std::unique_ptr<CTVolume> mandible;
  std::unique_ptr<CTVolume> fibula;
  std::unique_ptr<TetraModel> models[MODEL_COUNT];
  ForeignPtr<VolumeSlicer> slicer = NullForeignPtr<VolumeSlicer>();
  Vector3f boxCentre;
  std::unique_ptr<Vector3f[]> centreLine;
  int firstSlice = 0;
  int lastSlice = 0;
  BufferHolder errorVolume, errorVolumeWork, errorMask, errorMaskWork;
  struct ScanBuffers {
    ScanArray<cuVector3f> hits, reconHits;
    ScanArray<uint8_t> validMask, keptMask, hitMask;
  } scans[SEGMENT_SLOTS];
};

const char* const kOutOfMemory = "not enough memory to load the case";

// Reads header, voxels (resampled to the texture grid), gradient and lookup
// table of one volume; false at the first step that fails, with problem
// saying which file failed and why.
bool ReadVolume(CTVolume& volume, const std::string& caseFolder, const char* rawName, const std::string& lutPath,
                int slot, std::string& scratch, std::string& problem) {
  const std::string headerName = std::string(rawName) + ".txt";
  scratch = caseFolder + headerName;
  if (!volume.ReadHeader(scratch)) {
    problem = casefile::HeaderProblem(scratch, headerName);
    return false;
  }
  scratch = caseFolder + rawName;
  if (!volume.ReadRaw(scratch, slot)) {
    problem = casefile::RawProblem(scratch, rawName, volume.m_nx, volume.m_ny, volume.m_nz);
    return false;
  }
  // False only when its work memory cannot be had.
  if (!volume.MakeGradientTexture(slot)) {
    problem = kOutOfMemory;
    return false;
  }
  const std::string lutName = std::filesystem::path(lutPath).lexically_normal().string();
  if (!platform::PathExists(lutPath) || !volume.ReadLut(lutPath, slot)) {
    problem = casefile::LutProblem(lutPath, lutName);
    return false;
  }
  return true;
}

// Fibula space in mandible model units, per axis: fibula normalised extent
// times the fibula's largest extent over the mandible's.
Vector3f FibulaToMandibleScale(const CTVolume& fibula, const CTVolume& mandible) {
  const float ratio = fibula.m_maxExtent / mandible.m_maxExtent;
  return fibula.m_normExtent * ratio;
}

void ScaleModel(TetraModel& model, const Vector3f& scale) {
  for (MeshVertex& v : model.m_pVertices) v.m_pos = v.m_pos.Scaled(scale);
}

// Models 1 to 4 read from modelFile and scaled into mandible units; true
// when all four were read whole.
bool ReadSegmentModels(std::unique_ptr<TetraModel>* models, const std::string& modelFile, const CTVolume& fibula,
                       const CTVolume& mandible) {
  const Vector3f scale = FibulaToMandibleScale(fibula, mandible);
  bool whole = true;
  for (int k = 1; k < MODEL_COUNT; ++k) {
    if (!models[k]) {
      whole = false;
      continue;
    }
    // A missing or short model file leaves what was read.
    if (!models[k]->ReadMvr(modelFile)) whole = false;
    ScaleModel(*models[k], scale);
  }
  for (int k = 1; k < MODEL_COUNT; ++k)
    if (models[k]) models[k]->UpdateBox();
  return whole;
}

// A new block reads as zero, and its pages are only faulted in when the
// analysis first paints them.
bool AllocZeroed(BufferHolder& b, int64_t count, bool shorts) {
  return shorts ? b.AllocShorts(count) : b.AllocBytes(count);
}

} // namespace

CRZBasicFrameworkDoc::CRZBasicFrameworkDoc() : m_pCaseGraphics(&g_nullCaseGraphics) {
  // Numbers in files are read and written in the C locale by every reader
  // and writer, so the document sets no global locale.
  m_lastEditTime = 0;
  m_perfFrequency = platform::PerfFrequency();
  m_bWorkerRun = false;
  const int hq = platform::IniReadInt(g_strSettingsIni, "Performance", "HQ", DEFAULT_HQ_SLICES);
  m_hqSliceCount = std::min(hq, MAX_SLICE_COUNT);
  const int hs = platform::IniReadInt(g_strSettingsIni, "Performance", "HS", DEFAULT_HS_SLICES);
  m_hsSliceCount = std::min(hs, m_hqSliceCount);
  m_bCaseReady = false;
  m_renderTurn = RENDER_TURN_MAIN;
}

CRZBasicFrameworkDoc::~CRZBasicFrameworkDoc() {
  SaveBeforeClose();
  ReleaseCaseData();
}

bool CRZBasicFrameworkDoc::SaveBeforeClose(std::string* failureText) {
  StopAnalysisWorker();
  // Only a loaded case has a profile to keep; an empty plan must never be
  // written over one.
  if (!m_bCaseLoaded) return true;
  if (PlanChangedSinceSaved()) return SaveProfileTo(m_profilePath, failureText);
  // Nothing to lose: still saved (a case without a profile gets one), but a
  // refusal is no news at closing.
  std::string unsaid;
  SaveProfileTo(m_profilePath, &unsaid);
  return true;
}

void CRZBasicFrameworkDoc::SetCaseGraphics(CaseGraphics* graphics) {
  m_pCaseGraphics = graphics ? graphics : &g_nullCaseGraphics;
}

void CRZBasicFrameworkDoc::ReleaseCaseData() {
  m_pFibulaCentreLine.reset();
  m_pMandibleVolume.reset();
  m_pFibulaVolume.reset();
  m_pSlicer.reset();
  for (auto& m : m_pModels) m.reset();
}

// ---- Commands ----

bool CRZBasicFrameworkDoc::OnOpenDocument(const std::string& path) { return LoadCase(path, false); }

bool CRZBasicFrameworkDoc::OnCommand(int id) {
  switch (id) {
  case ID_OPEN_RAW_DATA:
    OnOpenMandibleRawData();
    return true;
  case ID_OPEN_PROFILE:
    OnOpenProfile();
    return true;
  case ID_SAVE_PROFILE_AS:
    OnSaveProfileAs();
    return true;
  case ID_LINK_NEIGHBOR_SEGMENT:
    OnLinkNeighborSegment();
    return true;
  case ID_UNLINK_NEIGHBOR_SEGMENT:
    OnUnlinkNeighborSegment();
    return true;
  case ID_LINK_CUTTING_PLANE:
    OnLinkCuttingPlane();
    return true;
  case ID_UNLINK_CUTTING_PLANE:
    OnUnlinkCuttingPlane();
    return true;
  default:
    return false;
  }
}

void CRZBasicFrameworkDoc::OnOpenMandibleRawData() {
  std::string path;
  if (!platform::UI().ChooseFileToOpen("man.raw", "Trelvan Image File |man.raw||", path)) return;
  if (!LoadCase(path, false)) ShowMessage(LoadFailedMessage());
}

void CRZBasicFrameworkDoc::OnOpenProfile() {
  std::string path;
  if (!platform::UI().ChooseFileToOpen(".ini", "Trelvan Profile File (*.ini)|*.ini||", path)) return;
  if (!LoadCase(path, true)) ShowMessage(LoadFailedMessage());
}

std::string CRZBasicFrameworkDoc::LoadFailedMessage() const {
  return m_loadProblem.empty() ? std::string(kReadFailed) : kReadFailed + std::string("\n") + m_loadProblem;
}

void CRZBasicFrameworkDoc::OnSaveProfileAs() {
  // Without a case there is no plan to save, and the readiness restored
  // below would mark an empty document ready.
  if (!m_bCaseLoaded) return;
  std::string name;
  m_bCaseReady = false;
  // The plan moves to the new profile only once that profile was written:
  // a name whose file cannot be written leaves the current profile in use.
  if (platform::UI().AskProfileName(name) && SaveProfile(m_caseFolder + name + ".txt")) {
    m_profilePath = m_caseFolder + name + ".txt";
    platform::UI().SetMainWindowTitle(TITLE_PREFIX + ProfileDisplayName(m_profilePath));
    ShowMessage(kProfileRenamed);
  }
  m_bCaseReady = true;
}

SegmentPlane* CRZBasicFrameworkDoc::GetSelectedSegmentEnd() {
  if (m_selectedSegment < 0 || static_cast<size_t>(m_selectedSegment) >= m_segments.size()) return nullptr;
  std::vector<SegmentPlane>& ends = m_segments[static_cast<size_t>(m_selectedSegment)].m_endPlanes;
  if (m_selectedSegmentEnd < 0 || static_cast<size_t>(m_selectedSegmentEnd) >= ends.size()) return nullptr;
  return &ends[static_cast<size_t>(m_selectedSegmentEnd)];
}

void CRZBasicFrameworkDoc::OnLinkNeighborSegment() {
  std::lock_guard<AnalysisMutex> lock(m_analysisLock);
  SegmentPlane* p = GetSelectedSegmentEnd();
  const int i = m_selectedSegment;
  const int last = static_cast<int>(m_segments.size()) - 1;
  // The outer ends have no neighbour.
  if (!p || (i == 0 && m_selectedSegmentEnd == 0) || (i == last && m_selectedSegmentEnd == 1)) return;
  if (m_selectedSegmentEnd == 0)
    p->LinkTo(i - 1, 1);
  else
    p->LinkTo(i + 1, 0);
}

void CRZBasicFrameworkDoc::OnUnlinkNeighborSegment() {
  std::lock_guard<AnalysisMutex> lock(m_analysisLock);
  SegmentPlane* p = GetSelectedSegmentEnd();
  if (!p || p->m_linkedSegment < 0 || p->m_linkedEnd < 0) return;
  if (SegmentPlane* partner = p->GetLinkedPlane()) partner->m_linkedSegment = -1;
  p->m_linkedSegment = -1;
}

void CRZBasicFrameworkDoc::OnLinkCuttingPlane() {
  std::lock_guard<AnalysisMutex> lock(m_analysisLock);
  FitEndPlaneToCuttingPlane(m_selectedSegment, m_selectedSegmentEnd);
}

void CRZBasicFrameworkDoc::OnUnlinkCuttingPlane() {
  std::lock_guard<AnalysisMutex> lock(m_analysisLock);
  SegmentPlane* p = GetSelectedSegmentEnd();
  if (!p || m_cuttingPlanes.empty()) return;
  if (p->m_fitCutPlane < 0) {
    ShowMessage(kNotFitted);
    return;
  }
  p->m_fitCutPlane = -1;
  ShowMessage(kFitReleased);
  UpdateSegmentPlacement();
  SaveProfile(m_profilePath);
}

bool CRZBasicFrameworkDoc::SetViewOrientation(Vector3f a, Vector3f b, Vector3f c) {
  a.Normalize();
  b.Normalize();
  c.Normalize();
  Matrix4x4 m;
  const Vector3f rows[3] = {a, b, c};
  for (int r = 0; r < 3; ++r) {
    m.m_val[4 * r + 0] = rows[r].x;
    m.m_val[4 * r + 1] = rows[r].y;
    m.m_val[4 * r + 2] = rows[r].z;
    m.m_val[4 * r + 3] = 0.0f;
  }
  Matrix4x4 inverse = m;
  const bool ok = inverse.Invert();
  m_viewOrientation = ok ? inverse : m;
  MarkViewChanged();
  return ok;
}

// ---- Case loading ----

bool CRZBasicFrameworkDoc::ShareGLContexts() {
  m_pCaseGraphics->ShareContexts();
  return true;
}

bool CRZBasicFrameworkDoc::LoadCase(const std::string& path, bool bProfile) {
  m_loadProblem.clear();
  if (m_bCaseLoaded) return false;

  const std::string caseFolder = platform::FolderPart(path);
  const platform::BusyIndicator busy("Loading the case in " + caseFolder + " ...");
  const std::string modelFile = g_strProgramDir + "../object.mvr";
  const std::string profilePath = bProfile ? path : caseFolder + "profile.txt";
  const std::string contourPath = caseFolder + "contour.txt";
  std::string scratch = path;

  StagedCase s;
  try {
    ShareGLContexts();
    VolumeGraphics* sink = m_pCaseGraphics->TextureSink();
    s.mandible = std::make_unique<CTVolume>();
    s.fibula = std::make_unique<CTVolume>();
    s.mandible->SetGraphics(sink);
    s.fibula->SetGraphics(sink);
    for (auto& m : s.models) m = std::make_unique<TetraModel>();
    s.slicer = m_pCaseGraphics->CreateSlicer();

    if (!ReadVolume(*s.mandible, caseFolder, "man.raw", g_strProgramDir + "../object.lut", VOLUME_MANDIBLE, scratch,
                    m_loadProblem))
      return false;
    s.models[0]->ReadMvr(modelFile); // a missing or short model file leaves what was read
    ScaleModel(*s.models[0], s.mandible->m_normExtent);
    s.models[0]->UpdateBox();
    s.boxCentre = ComputeOpaqueBoxCentre(*s.mandible);

    if (!ReadVolume(*s.fibula, caseFolder, "fib.raw", g_strProgramDir + "../fib.lut", VOLUME_FIBULA, scratch,
                    m_loadProblem))
      return false;
    const int nz = s.fibula->m_nz;
    s.centreLine = std::make_unique<Vector3f[]>(static_cast<size_t>(nz));
    ComputeCentreLine(*s.fibula, s.centreLine.get(), s.firstSlice, s.lastSlice);
    const Vector3f scale = FibulaToMandibleScale(*s.fibula, *s.mandible);
    for (int z = 0; z < nz; ++z) s.centreLine[z] = s.centreLine[z].Scaled(scale);

    ReadSegmentModels(s.models, modelFile, *s.fibula, *s.mandible);

    // Every work buffer exists before the case counts as loaded.
    const int64_t n = s.fibula->VoxelCount();
    if (!AllocZeroed(s.errorVolume, n, true) || !AllocZeroed(s.errorVolumeWork, n, true) ||
        !AllocZeroed(s.errorMask, n, false) || !AllocZeroed(s.errorMaskWork, n, false)) {
      m_loadProblem = kOutOfMemory;
      return false;
    }
    for (auto& b : s.scans) {
      b.hits = AllocScanArray<cuVector3f>(SCAN_GRID_CELLS);
      b.reconHits = AllocScanArray<cuVector3f>(SCAN_GRID_CELLS);
      b.validMask = AllocScanArray<uint8_t>(SCAN_GRID_CELLS);
      b.keptMask = AllocScanArray<uint8_t>(SCAN_GRID_CELLS);
      b.hitMask = AllocScanArray<uint8_t>(SCAN_GRID_CELLS);
      if (!b.hits || !b.reconHits || !b.validMask || !b.keptMask || !b.hitMask) {
        m_loadProblem = kOutOfMemory;
        return false;
      }
    }
    const CTVolume& f = *s.fibula;
    s.fibula->UploadErrorTexture(f.m_nx, f.m_ny, f.m_nz, s.errorVolume.As<uint16_t>());
    s.fibula->UploadMaskTexture(f.m_nx, f.m_ny, f.m_nz, s.errorMask.As<uint8_t>());
  } catch (...) {
    m_loadProblem = kOutOfMemory; // the staged case is dropped
    return false;
  }

  // The document takes the case over. A worker may already run: it starts
  // no pass while the case is not ready, and the lock keeps its reads away.
  try {
    {
      std::lock_guard<AnalysisMutex> lock(m_analysisLock);
      m_scratchPath = scratch;
      m_caseFolder = caseFolder;
      m_modelFilePath = modelFile;
      m_profilePath = profilePath;
      m_contourPath = contourPath;
      m_pMandibleVolume = std::move(s.mandible);
      m_pFibulaVolume = std::move(s.fibula);
      for (int k = 0; k < MODEL_COUNT; ++k) m_pModels[k] = std::move(s.models[k]);
      m_pSlicer = std::move(s.slicer);
      m_mandibleBoxCentre = s.boxCentre;
      m_pFibulaCentreLine = std::move(s.centreLine);
      m_firstFibulaSlice = s.firstSlice;
      m_lastFibulaSlice = s.lastSlice;
      m_fibulaErrorVolume = std::move(s.errorVolume);
      m_fibulaErrorVolumeWork = std::move(s.errorVolumeWork);
      m_fibulaErrorMask = std::move(s.errorMask);
      m_fibulaErrorMaskWork = std::move(s.errorMaskWork);
      for (int k = 0; k < SEGMENT_SLOTS; ++k) {
        SegmentScanData& r = m_segmentScans[k];
        r.m_pHits = std::move(s.scans[k].hits);
        r.m_pReconHits = std::move(s.scans[k].reconHits);
        r.m_pValidMask = std::move(s.scans[k].validMask);
        r.m_pKeptMask = std::move(s.scans[k].keptMask);
        r.m_pHitMask = std::move(s.scans[k].hitMask);
      }
      ResetSegments();
    }

    LoadProfile(m_profilePath);

    uint8_t ramp[ERROR_LUT_SIZE * 4];
    for (int k = 0; k < ERROR_LUT_SIZE; ++k) {
      const Vector3f c = CRZUtils::ChangeHSVToColor(static_cast<float>(k) * 240.0f / 255.0f, 1.0f, 1.0f);
      ramp[4 * k + 0] = static_cast<uint8_t>(c.x * 255.0f);
      ramp[4 * k + 1] = static_cast<uint8_t>(c.y * 255.0f);
      ramp[4 * k + 2] = static_cast<uint8_t>(c.z * 255.0f);
      ramp[4 * k + 3] = 255;
    }
    MakeErrorLutTexture(m_pCaseGraphics->TextureSink(), ramp);
    m_pCaseGraphics->CopyMainStateToFibulaContext();
  } catch (...) {
    // Nothing of the attempt may stay behind, or a later save would write
    // a half-read plan over the case's profile.
    m_loadProblem = kOutOfMemory;
    std::lock_guard<AnalysisMutex> lock(m_analysisLock);
    ReleaseCaseData();
    m_fibulaErrorVolume = BufferHolder();
    m_fibulaErrorVolumeWork = BufferHolder();
    m_fibulaErrorMask = BufferHolder();
    m_fibulaErrorMaskWork = BufferHolder();
    for (SegmentScanData& r : m_segmentScans) r = SegmentScanData();
    ResetSegments();
    m_scratchPath.clear();
    m_caseFolder.clear();
    m_modelFilePath.clear();
    m_profilePath.clear();
    m_contourPath.clear();
    return false;
  }

  m_savedPlan = PlanText();
  // Saves and exports killed part-way left their temporary files here.
  platform::RemoveAbandonedTemporaryFiles(m_caseFolder);
  m_contourPointCount = 0;
  m_bContourChanged = true;
  m_bCaseLoaded = true;
  m_bCaseReady = true;
  platform::UI().SetMainWindowTitle(TITLE_PREFIX + ProfileDisplayName(m_profilePath));
  ReadContour(m_contourPath);
  MarkViewChanged();
  return true;
}

bool CRZBasicFrameworkDoc::LoadSegmentModels(const std::string& modelFile) {
  if (!m_pFibulaVolume || !m_pMandibleVolume) return false;
  return ReadSegmentModels(m_pModels, modelFile, *m_pFibulaVolume, *m_pMandibleVolume);
}

void CRZBasicFrameworkDoc::ResetSegments() {
  MarkViewChanged();
  m_mandibleRefPointCount = 0;
  m_cutPointCount = 0;
  m_bSegmentsArranged = false;
  m_segments.clear();
  for (int k = 0; k < MAX_JOINTS; ++k) {
    m_mandibleRefPoints[k] = Vector3f();
    m_mandibleRefNormals[k] = Vector3f();
  }
  for (int k = 0; k < MAX_CUT_POINTS; ++k) {
    m_cutPoints[k] = Vector3f();
    m_cutNormals[k] = Vector3f();
    m_cutMatrices[k].SetIdentity();
    // The index and the histories start over together: entry 0 exists.
    m_cutMatrixHistory[k].assign(1, Matrix4x4());
  }
  m_historyIndex = 0;
  m_placementSnapshot.Clear();
  ClearAnalysisResults();
}

void CRZBasicFrameworkDoc::ClearAnalysisResults() {
  for (SegmentScanData& r : m_segmentScans) {
    r.m_meanError = 0.0f;
    r.m_maxAbsError = 0.0f;
    r.m_minError = 0.0f;
    r.m_maxError = 0.0f;
    // A later segment that casts nothing must not take its outward
    // direction from a range of the old plan.
    r.m_firstColumn = -1;
    r.m_lastColumn = -1;
    r.m_gridWidth = 0;
    r.m_gridHeight = 0;
  }
  SegmentScanData& whole = m_analyzer.m_scan;
  whole.m_meanError = 0.0f;
  whole.m_maxAbsError = 0.0f;
  whole.m_minError = 0.0f;
  whole.m_maxError = 0.0f;
  whole.m_reconArea = 0.0f;
  whole.m_reconSurfaceArea = 0.0f;
  m_passFigures.Clear();
  m_analysisReport.clear();
}

void CRZBasicFrameworkDoc::TakePassFigures() {
  m_passFigures.Take(*this);
  m_analysisReport.clear();
}

void CRZBasicFrameworkDoc::ComputeFibulaCentreLine(const CTVolume& volume) {
  if (!m_pFibulaCentreLine) return;
  ComputeCentreLine(volume, m_pFibulaCentreLine.get(), m_firstFibulaSlice, m_lastFibulaSlice);
}

void CRZBasicFrameworkDoc::ReadContour(const std::string& path) {
  ReadContourFile(path, m_contourPoints, MAX_CONTOUR_POINTS, m_contourPointCount);
}

// ---- Analysis worker ----

void CRZBasicFrameworkDoc::StartAnalysisWorker() {
  if (m_pWorkerThread) {
    if (m_bWorkerRun) return;
    // A stop made while holding the analysis lock cleared the flag but could
    // not join. A worker that has not ended yet simply goes on; one that has
    // ended only returns from its procedure, so it joins at once, even while
    // this thread holds the analysis lock.
    {
      std::lock_guard<std::mutex> lock(m_workerEndLock);
      if (!m_bWorkerEnded) {
        m_bWorkerRun = true;
        return;
      }
    }
    m_pWorkerThread->join();
    m_pWorkerThread.reset();
  }
  m_bWorkerEnded = false; // no worker thread exists here
  m_bWorkerRun = true;
  try {
    m_pWorkerThread = std::make_unique<std::jthread>(AnalysisThreadProc, this);
  } catch (const std::exception&) {
    // No worker runs: the flag says so, and the next start tries again.
    m_pWorkerThread.reset();
    m_bWorkerRun = false;
  }
}

bool CRZBasicFrameworkDoc::StopAnalysisWorker() {
  m_bWorkerRun = false;
  if (!m_pWorkerThread) return true;
  // The worker may be waiting for the lock: joining while holding it would
  // never return. The cleared flag ends the worker once the lock is free;
  // a later stop without the lock joins it.
  if (m_analysisLock.HeldByThisThread()) return false;
  if (m_pWorkerThread->joinable()) m_pWorkerThread->join();
  m_pWorkerThread.reset();
  return true;
}
