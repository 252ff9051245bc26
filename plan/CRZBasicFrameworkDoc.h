// CRZBasicFrameworkDoc: the one document of the planner and the state that
// every part of it shares: the case (two CT volumes, the tetrahedral models,
// the slicer, the generated surfaces), the plan (lower-border plane, cutting
// planes, fibula segments, reference and cut points, measurements, vessel
// path), the analysis records, and most of the state of the two 3-D views.
// The views, the control panel, the planning objects and the analysis worker
// read and write its members directly: the member list is their contract.
//
// Ownership: created once per process on the heap (std::make_unique: the
// contour array alone is 768 KiB) and never copied. It owns the volumes,
// models, slicer, centre line and buffers; m_pMainView and the case graphics
// are not owned.
//
// Threads: the user-interface thread and at most one analysis worker.
// m_analysisLock serialises every analysis pass with the plan edits and
// result reads of the user-interface thread; the flags the worker tests
// without the lock are atomic. Whoever stops the worker does so holding no
// lock.
//
// Positions are mandible model units unless a member says mm.
#pragma once

#include <atomic>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/BufferHolder.h"
#include "core/CTVolume.h"
#include "core/ContourFile.h"
#include "core/Matrix4x4.h"
#include "core/SurfaceMesh.h"
#include "core/TetraModel.h"
#include "core/Trackball.h"
#include "core/Vector3f.h"
#include "plan/AnalysisMutex.h"
#include "plan/CaseGraphics.h"
#include "plan/CuttingPlane.h"
#include "plan/FibulaSegment.h"
#include "plan/MandiblePlane.h"
#include "plan/MeasureTool.h"
#include "plan/PassFigures.h"
#include "plan/PlacementSnapshot.h"
#include "plan/PlanView.h"
#include "plan/SegmentScanData.h"
#include "plan/SlotExtent.h"
#include "plan/SurfaceExportResult.h"
#include "plan/ShapeAnalyzer.h"
#include "plan/VesselPath.h"
#include "plan/WindowGeometry.h"

namespace platform {
class IniFile;
}

class GLTextRenderer;
class VolumeSlicer;

// Interaction modes (m_interactionMode).
constexpr int INTERACTION_NONE = 0;
constexpr int INTERACTION_ADJUST_MANDIBLE_PLANE = 1;
constexpr int INTERACTION_DEFINE_CUTTING_PLANE = 2;
constexpr int INTERACTION_ROTATE_SEGMENT_END = 3;
constexpr int INTERACTION_MEASURE_LENGTH = 4;

// Which 3-D view draws next (m_renderTurn).
constexpr int RENDER_TURN_MAIN = 1;
constexpr int RENDER_TURN_FEATURE = 2;

// The commands the document handles (OnCommand).
constexpr int ID_OPEN_RAW_DATA = 32789;
constexpr int ID_OPEN_PROFILE = 32790;
constexpr int ID_SAVE_PROFILE_AS = 32791;
constexpr int ID_LINK_NEIGHBOR_SEGMENT = 32796;
constexpr int ID_UNLINK_NEIGHBOR_SEGMENT = 32797;
constexpr int ID_LINK_CUTTING_PLANE = 32798;
constexpr int ID_UNLINK_CUTTING_PLANE = 32799;

// Slice limits of the settings file's [Performance] section.
constexpr int MAX_SLICE_COUNT = 4096;
constexpr int DEFAULT_HQ_SLICES = 4096;
constexpr int DEFAULT_HS_SLICES = 2048;

// Slots of the per-segment arrays (scan records, segment matrices); a plan
// uses at most three. Cut points (two per segment), joints and models.
constexpr int SEGMENT_SLOTS = 6;
constexpr int MAX_CUT_POINTS = 6;
constexpr int MAX_JOINTS = 4;
constexpr int MODEL_COUNT = 5;

// The main window's title with the profile name.
constexpr const char* TITLE_PREFIX = "Trelvan - Current Profile Name : ";

class CRZBasicFrameworkDoc {
public:
  // Reads the slice counts from the settings file (g_strSettingsIni).
  CRZBasicFrameworkDoc();
  // Stops the worker, saves the profile when a case is loaded, frees the case.
  ~CRZBasicFrameworkDoc();
  CRZBasicFrameworkDoc(const CRZBasicFrameworkDoc&) = delete;
  CRZBasicFrameworkDoc& operator=(const CRZBasicFrameworkDoc&) = delete;

  // ---- Application seams ----

  // The graphics of a case (not owned; nullptr restores the null graphics).
  // Set by the application once both views have their contexts, before any
  // load; must outlive the loaded case.
  void SetCaseGraphics(CaseGraphics* graphics);
  CaseGraphics& GetCaseGraphics() const { return *m_pCaseGraphics; }

  // True from a successful LoadCase until destruction. Unlike m_bCaseReady it
  // is not cleared while the fibula view draws or the save-as dialog is open.
  bool IsCaseLoaded() const { return m_bCaseLoaded.load(); }

  // Why the last LoadCase failed, in plain words naming the file ("man.raw:
  // not a regular file"); empty after a load that succeeded or was refused
  // because a case is loaded already.
  const std::string& LoadProblem() const { return m_loadProblem; }
  // "Read file failed", with LoadProblem on a second line when there is one.
  std::string LoadFailedMessage() const;

  // An information box, shown after the release when the calling thread
  // holds m_analysisLock (user-interface thread only).
  void ShowMessage(const std::string& text) { m_analysisLock.ShowMessage(text); }

  // Marks that the picture of the 3-D views may have changed. The views draw
  // a render turn only when this count (or their size) differs from that of
  // their last drawn frame, or while m_bErrorRefreshPending is set; so every
  // change to what they show calls this, on any thread, once the change is
  // made: input that moves the mouse, the pick, the camera or the trackball;
  // plan edits; new analysis results (m_bErrorVolumeChanged); display
  // switches; the opacities; a resize; a case loaded; a refresh request set
  // or withdrawn. There is no other path. Returns the count this change made.
  uint64_t MarkViewChanged() { return m_viewChangeCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint64_t ViewChangeCount() const { return m_viewChangeCount.load(std::memory_order_relaxed); }

  // ---- Framework entry points and commands ----

  // The framework's open step with a file name: loads it as a mandible raw file.
  bool OnOpenDocument(const std::string& path);
  // Runs the handler of one of the seven command ids; false for any other id.
  bool OnCommand(int id);
  void OnOpenMandibleRawData();
  void OnOpenProfile();
  void OnSaveProfileAs();
  // Context-menu commands on the selected segment end (each takes
  // m_analysisLock; call with no lock held): link it to the facing end of
  // its neighbour (nothing for an outer end), undo that link (both sides),
  // fit it to the nearest qualifying cutting plane, release its fit (with a
  // message either way). A selection the document does not have does nothing.
  void OnLinkNeighborSegment();
  void OnUnlinkNeighborSegment();
  void OnLinkCuttingPlane();
  void OnUnlinkCuttingPlane();

  // Main-view base orientation from the images of the view's x, y and z
  // axes: the inverse of the matrix whose rows are the normalised axes, or
  // that matrix itself when it cannot be inverted (the result is false then).
  bool SetViewOrientation(Vector3f a, Vector3f b, Vector3f c);

  // ---- Case loading ----

  // Loads the case of the folder of path: path is the mandible raw file
  // (bProfile false; the profile is the folder's profile.txt) or a profile in
  // the case folder (bProfile true). False when a case is already loaded or
  // any required file is missing or refused, or memory runs out; the document
  // is then exactly as before (no path, no volume, no buffer set). On success
  // the title shows the profile name and the case stays loaded for the
  // document's lifetime. Call with no lock held.
  bool LoadCase(const std::string& path, bool bProfile);
  // Joins the two view contexts and sets up the shader program in both
  // (through the case graphics). Always true.
  bool ShareGLContexts();
  // Re-reads models 1 to 4 from modelFile and brings them into mandible model
  // units (fibula space). Needs both volumes. True when all four models were
  // read whole.
  bool LoadSegmentModels(const std::string& modelFile);
  // Clears the segment plan and, with it, its analysis results
  // (ClearAnalysisResults); the offsets and the segment count stay. Every
  // history keeps one identity entry, so that the entry at m_historyIndex
  // (0) exists. The caller holds m_analysisLock once a worker may run.
  void ResetSegments();
  // Empties the shape-error results of the segments the document held: the
  // statistics and column ranges of every m_segmentScans record, the error
  // totals and reconstructed areas of the analyzer's m_scan, the figures
  // of the last pass (m_passFigures) and m_analysisReport, so that no table
  // row, report or copy shows them until the next pass. The pre-operative
  // surface and its cut area are no result of the segments and stay (the
  // table shows no cut area of its own, only that of a pass); so do all
  // grids. The caller holds m_analysisLock once a worker may run (the
  // worker writes these records).
  void ClearAnalysisResults();
  // A shape-error pass has completed: its figures become the ones the table
  // and the report show (m_passFigures), and the report is emptied so that
  // the panel builds it again from them. The caller holds m_analysisLock.
  void TakePassFigures();
  // Fills m_pFibulaCentreLine (one entry per slice of volume, already
  // allocated), m_firstFibulaSlice and m_lastFibulaSlice; normalised volume
  // coordinates.
  void ComputeFibulaCentreLine(const CTVolume& volume);
  // Reads contour.txt into m_contourPoints (at most MAX_CONTOUR_POINTS); a
  // file that cannot be opened leaves the points as they are.
  void ReadContour(const std::string& path);

  // ---- The plan: cutting planes and fibula segments ----
  // Every call runs on the user-interface thread; the caller holds
  // m_analysisLock once a worker may run (messages raised meanwhile are shown
  // after the release).

  // The cutting plane at m_selectedCuttingPlane, or null when out of range.
  CuttingPlane* GetSelectedCuttingPlane();
  // The end plane m_selectedSegment, m_selectedSegmentEnd names, or null
  // when the document has no such end.
  SegmentPlane* GetSelectedSegmentEnd();
  // Builds the segments and their first arrangement from the picked joints:
  // needs m_segmentCount (2 or 3) + 1 joints and the fibula centre line. Each
  // segment is cut on the centre line from slices(offset or gap) after the
  // previous one. An arrangement whose cut would leave the centre line is
  // refused as a whole: false, the plan unchanged.
  bool ArrangeSegments();
  // With at least m_segmentCount joints picked: whether the segments between
  // all but the last of them fit on the fibula as ArrangeSegments cuts them
  // and leave room after them for a last segment of some length above 0, so
  // that a last joint picked near enough to the one before could arrange
  // the segments. False without the centre line.
  bool HasRoomForLastSegment() const;
  // Recomputes everything derived from the end planes and the cut matrices
  // (end-plane points and normals, fibula cut points, segment models, segment
  // matrices, cut normals), requests an error refresh and starts the worker
  // when none runs. A placement whose cut would leave the fibula centre
  // line, or whose end has an edit matrix that cannot place it
  // (SegmentPlane::HasUsableMatrix), is refused as a whole: the edit's inputs
  // are put back as they were after the last accepted placement, nothing is
  // recomputed, and the result is false. False also when there are no
  // segments.
  bool UpdateSegmentPlacement();
  // Appends the current edit matrices to their histories, saves the profile
  // and advances m_historyIndex. Nothing before segments exist.
  void CommitPlanStep();
  // Fits end `end` of segment `segment` to the nearest qualifying cutting
  // plane (moves it along the segment axis into the plane, takes the plane's
  // normal), updates the placement and saves the profile; with none near
  // enough, a message and no change.
  void FitEndPlaneToCuttingPlane(int segment, int end);
  // The current entry (at m_historyIndex) of fibula cut matrix cut's history
  // (0-5), made to exist first.
  Matrix4x4& CutHistoryEntry(int cut);
  // slices(mm): the fibula slices in mm millimetres, trunc(nz * mm / ez)
  // with the fibula volume's slice count and physical z extent; 0 without a
  // fibula volume.
  int SlicesFromMm(float mm) const;

  // ---- Profile (profile path in its ".txt" form) ----

  // Rebuilds the plan from the profile (the ".ini" form of the path). Never
  // fails for a missing or partial file. Called by LoadCase before the case
  // is marked loaded, no lock held.
  bool LoadProfile(const std::string& profilePath);
  // Writes the current plan to the profile (the ".ini" form of the path) in
  // one atomic replace. False for an empty path, and, with a warning shown
  // once, for a profile that exists but could not be read at load: such a
  // file is never overwritten. Any other failure returns false and shows one
  // message naming the file and the reason (again only once the reason
  // changes or a save has succeeded in between).
  bool SaveProfile(const std::string& profilePath);
  // The save of closing: stops the worker, then saves the profile when a
  // case is loaded. False when a loaded plan with changes since it was read
  // or last saved could not be saved. With failureText, nothing is shown:
  // the text (the file and the reason) goes to the caller, which says so
  // while it can still keep the window open, every time, even when the same
  // failure was shown before. Without it a failure is shown as SaveProfile
  // shows it. A plan without such changes is saved too, but its failure
  // loses nothing and is not said (a case opened from a folder that cannot
  // be written, and only looked at). The destructor saves again (a failure
  // already said is not said twice).
  bool SaveBeforeClose(std::string* failureText = nullptr);
  // Whether the plan, as the profile stores it, differs from what it was
  // when the profile was read or last saved.
  bool PlanChangedSinceSaved() const { return PlanText() != m_savedPlan; }
  // Reads the plan from the INI file `file`; takes m_analysisLock (call with
  // no lock held). Always true. When something present had to be dropped or
  // ignored, the file's bytes are kept for the first WriteProfile to it.
  bool ReadProfile(const std::string& file);
  // Writes the plan into the INI file `file`, keeping its other keys. Before
  // the first overwrite of a file the reader could not use whole, writes the
  // file as read to `file` + ".bak" and says so. False, with the reason in
  // *reason, when the existing file cannot be read, the backup or the file
  // cannot be written; the file is then left as it was.
  bool WriteProfile(const std::string& file, std::string* reason = nullptr);

  // ---- Export surfaces (defined in the analysis module) ----

  // Rebuilds m_fibulaSurface from the fibula volume: the boundary of the
  // visible voxels, smoothed, grooved 0.5 mm around each fibula cut point;
  // working positions in mandible units, output positions in fibula units.
  // False, nothing done, without both volumes.
  bool GenerateFibulaSurface();
  // Rebuilds m_mandibleSurface from the mandible volume, grooved 0.25 mm at
  // each cutting plane that has a normal; mandible units. False, nothing
  // done, without the mandible volume.
  bool GeneratePreopMandibleSurface();
  // Generate the surface and write it as a new ASCII STL file in the case
  // folder ("fib.stl" with the fibula volume, "man_preope.stl" with the
  // mandible volume). Not written without a loaded case or when the file
  // cannot be written; the result says which file and why.
  SurfaceExportResult ExportFibulaSurface();
  SurfaceExportResult ExportPreopMandibleSurface();

  // ---- Fibula cutting guide (defined in the analysis module) ----

  // Rebuilds m_guideMesh, m_fibulaBoxRange and m_fibulaVoxelRange: a plate
  // under the planned segments with a ridge against the bone, slotted where
  // the saw passes, plus two saw-slot walls per cut and bars joining the
  // walls of consecutive cuts. Working positions in mandible units, output
  // positions in fibula units. False, with the reason in *failure when
  // given, without a loaded case or segments, when memory runs out, or when
  // no plate voxel is left to grow the guide from (the mesh is then empty).
  bool GenerateFibulaGuide(std::string* failure = nullptr);
  // Appends the segments' end planes (end 0, end 1 of each segment in order)
  // moved into fibula space by their segment matrices, both normals of a
  // segment pointing into it. Always true.
  bool GetFibulaCutPlanes(std::vector<SegmentPlane>& planes) const;
  // Bone range of the guide: every visible fibula voxel inside a segment
  // (between the two planes of a pair), the first and last segment lengthened
  // by 20 mm at their outer ends, widens m_fibulaVoxelRange in place; the
  // float box of those voxels replaces m_fibulaBoxRange. False, nothing
  // changed, for an empty list.
  bool ComputeGuideBounds(std::vector<SegmentPlane> planes);
  // Fills one SlotExtent per plane from the visible fibula voxels and appends
  // to `mesh` two walls per plane (2h mm thick, 1 mm apart around the cut,
  // reaching h mm above the bone) and a bar between the facing walls of
  // consecutive planes, each a closed box. A wall whose extents no bone voxel
  // set, or whose corners have no common point, is left out with its bars.
  // Always true.
  bool BuildGuideSlotMesh(const std::vector<SegmentPlane>& planes, std::vector<SlotExtent>& extents, float h,
                          SurfaceMesh& mesh);
  // Generates the guide and writes it as a new ASCII STL file "guide.stl" in
  // the case folder, then "guide_with_fib.stl": the fibula surface followed by
  // the guide (both with the fibula volume). The fibula surface is generated
  // and written as "fib.stl" first when it has no vertex (a caller that shows
  // that command's notice and message runs it before). Not written without a
  // loaded case or segments, when the guide cannot be generated or a file
  // cannot be written; the result names the failing file and the reason, and
  // the guide's counts.
  SurfaceExportResult ExportFibulaGuide();

  // ---- Analysis worker ----

  // Starts the worker when none runs: sets m_bWorkerRun and runs
  // AnalysisThreadProc on a new thread. A worker left by a stop that could
  // not join (see below) is kept going when it has not ended yet, else
  // joined and replaced; so after a start exactly one worker runs. A thread
  // that cannot be started leaves m_pWorkerThread null and m_bWorkerRun
  // cleared (the next start tries again).
  void StartAnalysisWorker();
  // Clears m_bWorkerRun, waits for the worker to return and forgets it; true
  // then (and when no worker ran). The caller must not hold m_analysisLock
  // (the worker may be waiting for it): called with it held, it only clears
  // the flag and returns false; the worker then ends by itself, and is
  // joined by a later stop or start.
  bool StopAnalysisWorker();
  // True while a worker runs: a thread exists and no stop has been asked.
  bool IsAnalysisWorkerRunning() const { return m_pWorkerThread && m_bWorkerRun.load(); }

  // ---- Members: the shared state ----

  int m_interactionMode = INTERACTION_NONE;
  int m_viewport[4] = {0, 0, 0, 0};
  double m_modelviewMatrix[16] = {};
  double m_projectionMatrix[16] = {};
  ShapeAnalyzer m_analyzer{this};
  MeasureTool m_measureTool{this};
  std::atomic<int64_t> m_lastEditTime{0}; // performance-counter ticks
  // Counter value at the start of the last finished shape-error pass: an
  // edit stamped before it has been analysed.
  std::atomic<int64_t> m_lastPassStartTime{0};
  std::atomic<int64_t> m_perfFrequency{0}; // ticks per second
  int m_hqSliceCount = DEFAULT_HQ_SLICES;
  int m_hsSliceCount = DEFAULT_HS_SLICES;
  MandiblePlane m_mandiblePlane{this};
  std::vector<CuttingPlane> m_cuttingPlanes;
  int m_selectedCuttingPlane = -1;
  int m_bCuttingPlaneAdjust = 0;
  SegmentScanData m_segmentScans[SEGMENT_SLOTS];
  SegmentScanData m_spanScans[SEGMENT_SLOTS];
  std::unique_ptr<std::jthread> m_pWorkerThread; // null when no worker runs
  std::atomic<bool> m_bWorkerRun{false};
  // Set by the worker, under m_workerEndLock, as it returns with
  // m_bWorkerRun cleared; a start takes the same lock to decide between
  // keeping that worker and joining it.
  std::mutex m_workerEndLock;
  bool m_bWorkerEnded = false;
  Matrix4x4 m_segmentMatrices[SEGMENT_SLOTS];
  Matrix4x4 m_segmentInverseMatrices[SEGMENT_SLOTS];
  BufferHolder m_fibulaErrorVolume;               // int16 per fibula voxel, published
  BufferHolder m_fibulaErrorVolumeWork;           // int16, painted by the shape-error pass
  BufferHolder m_fibulaErrorMask;                 // uint8 per fibula voxel, published
  BufferHolder m_fibulaErrorMaskWork;             // uint8, painted by the pass
  std::atomic<bool> m_bErrorVolumeChanged{false}; // set by the worker, read by the main view
  int m_useErrorMask = 1;
  bool m_bWheelMovesSegmentEnd = false;
  float m_maxErrorThreshold = 5.0f; // mm
  Vector3f m_mandibleBoxCentre;
  bool m_bShowVectors = false;
  bool m_bShowPartialSurface = false;
  bool m_bShowError = true;
  std::atomic<bool> m_bShapeErrorEnabled{false};
  std::atomic<bool> m_bErrorRefreshPending{false};
  bool m_bShowSegmentEndPlanes = true;
  bool m_bShowMandiblePlane = true;
  bool m_bShowCuttingPlanes = true;
  ForeignPtr<GLTextRenderer> m_textRenderer = NullForeignPtr<GLTextRenderer>(); // set by the main view
  std::string m_caseFolder;                                                     // with trailing '/'
  std::string m_scratchPath;
  std::string m_modelFilePath;
  std::string m_profilePath; // ".txt" form
  std::string m_contourPath;
  // A case is loaded and may be drawn and analysed; cleared for short spells
  // (fibula view drawing, save-as dialog). See IsCaseLoaded.
  std::atomic<bool> m_bCaseReady{false};
  bool m_bShowNodes = false;
  bool m_bShowLines = false;
  bool m_bShowSurface = false;
  int m_renderTurn = RENDER_TURN_MAIN;
  float m_frameRate = 0.0f; // frames per second
  // The views' window and context handles, opaque here; stored by the views
  // for their case graphics.
  void* m_hMainDC = nullptr;
  void* m_hMainRC = nullptr;
  void* m_hFeatureDC = nullptr;
  void* m_hFeatureRC = nullptr;
  Matrix4x4 m_viewOrientation;
  Vector3f m_mainEyeDir{0.0f, 1.0f, 0.0f};
  Vector3f m_featureEyeDir{0.0f, 1.0f, 0.0f};
  float m_mainZoom = 1.0f;
  float m_featureZoom = 1.0f;
  Vector3f m_mainPan;
  Vector3f m_mainPanStart; // pan at drag start
  Vector3f m_featurePan;
  Vector3f m_featurePanStart;
  Trackball m_mainTrackball;
  Trackball m_featureTrackball;
  float m_mandibleOpacity = 0.1f;
  float m_fibulaOpacity = 1.0f;
  bool m_bMainPickValid = false;
  bool m_bFeaturePickValid = false;
  bool m_bMouseInMainView = false;
  bool m_bMouseInFeatureView = false;
  MousePosition m_mainMousePos;
  MousePosition m_featureMousePos;
  Vector3f m_mainPickPoint;
  Vector3f m_featurePickPoint;
  // Where and on which picture each view took the pick above (its frame, or
  // a press that picked for itself); a press whose pointer position or
  // picture differs picks again before it acts.
  PickStamp m_mainPickStamp;
  PickStamp m_featurePickStamp;
  bool m_bRightDrag = false;
  bool m_bLeftDrag = false;
  bool m_bMiddleDrag = false;
  WindowPoint m_leftPressPos;
  WindowPoint m_rightPressPos;
  WindowPoint m_middlePressPos;
  std::unique_ptr<CTVolume> m_pMandibleVolume;
  std::unique_ptr<CTVolume> m_pFibulaVolume;
  // 0 mandible, 1 fibula of the fibula view, 2-4 segment models on the mandible.
  std::unique_ptr<TetraModel> m_pModels[MODEL_COUNT];
  ForeignPtr<VolumeSlicer> m_pSlicer = NullForeignPtr<VolumeSlicer>();
  SurfaceMesh m_fibulaSurface;
  SurfaceMesh m_mandibleSurface;
  SurfaceMesh m_guideMesh;
  PlanView* m_pMainView = nullptr; // registered by the main view, not owned
  std::vector<FibulaSegment> m_segments;
  int m_selectedSegment = -1;
  int m_selectedSegmentEnd = -1;
  bool m_bShowSpanHits = false;
  bool m_bShowBorderCurve = false;
  bool m_bShowPreopGrid = false;
  // The figures of the last completed shape-error pass, which the table and
  // the report show (see PassFigures.h).
  PassFigures m_passFigures;
  std::string m_analysisReport;
  float m_fibulaBoxRange[6] = {FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX};
  int m_fibulaVoxelRange[6] = {INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN};
  VesselPath m_vesselPath;
  bool m_bSegmentsArranged = false;
  int m_mandibleRefPointCount = 0;
  Vector3f m_mandibleRefPoints[MAX_JOINTS];
  Vector3f m_mandibleRefNormals[MAX_JOINTS];
  Vector3f m_mandibleRefPlanePoints[MAX_JOINTS];
  int m_cutPointCount = 0;
  Vector3f m_cutPoints[MAX_CUT_POINTS];
  Vector3f m_cutNormals[MAX_CUT_POINTS];
  Matrix4x4 m_cutMatrices[MAX_CUT_POINTS];
  std::vector<Matrix4x4> m_cutMatrixHistory[MAX_CUT_POINTS];
  // One point per fibula slice, mandible model units.
  std::unique_ptr<Vector3f[]> m_pFibulaCentreLine;
  int m_firstFibulaSlice = 0;
  int m_lastFibulaSlice = 0;
  int m_segmentCount = 2;
  int m_selectedPlaneHandle = -1;
  int m_historyIndex = 0;
  float m_firstSegmentOffset = 75.0f; // mm
  float m_secondSegmentGap = 25.0f;   // mm
  float m_thirdSegmentGap = 25.0f;    // mm
  Vector3f m_contourPoints[MAX_CONTOUR_POINTS];
  int m_contourPointCount = 0;
  bool m_bContourChanged = false;
  float m_contourDrawScale = 0.0f;
  AnalysisMutex m_analysisLock;

private:
  // Frees the volumes, models, slicer and centre line.
  void ReleaseCaseData();
  // Segments the placement works on: m_segmentCount bounded by the segment
  // list and by three.
  int PlacedSegmentCount() const;
  // Point = base point + the edit matrix's translation, normal = the inverse
  // of its rotation block applied to the base normal, for segments 0..n-1.
  void RecomputeEndPlanes(int n);
  // The fibula view's shift of segment's start: trunc(nz * element 11 of cut
  // matrix 2 * segment) slices.
  int ShiftSlices(int segment) const;
  // True when slice lies in [m_firstFibulaSlice, m_lastFibulaSlice] and on
  // the centre line.
  bool IsSliceOnFibula(int64_t slice) const;
  // The first slice i in [start, m_lastFibulaSlice) whose centre point lies
  // farther than length from the centre point of start; false when none.
  bool FindSegmentEnd(int start, float length, int& found) const;
  // Fibula cut points of segments 0..n-1 as the placement computes them
  // (into cuts, which holds the current values); starts and ends receive the
  // start and end slices. False when a cut would leave the centre line.
  bool ComputeCutPoints(int n, Vector3f* cuts, int* starts, int* ends) const;
  // Segments 0..n-1 of the given lengths (model units) cut on the centre
  // line as a first arrangement is: each from slices(offset or gap) after
  // the end of the one before (the first after m_firstFibulaSlice), ending
  // at FindSegmentEnd. starts and ends receive the slices. False when a cut
  // would leave the centre line. Needs the centre line.
  bool CutFirstArrangement(int n, const float* lengths, int* starts, int* ends) const;
  // The segment offsets re-derived from the cut points read from a profile:
  // for each segment whose start cut point was read, the offset or gap whose
  // slice count gives back exactly that cut point's slice.
  void RederiveSegmentOffsets(const bool* cutValid);
  // The one warning for a profile that is not overwritten.
  void RefuseUnreadableProfile(const std::string& file);
  // SaveProfile; a failure goes to failureText when given, else is shown.
  bool SaveProfileTo(const std::string& profilePath, std::string* failureText);
  // Sets every key of the plan in `ini` (the writer's part of WriteProfile).
  void SetPlanKeys(platform::IniFile& ini) const;
  // The plan alone as the writer stores it (no other keys of the file).
  std::string PlanText() const;

  PlacementSnapshot m_placementSnapshot;
  std::string m_unreadableProfile;   // ".ini" file that could not be read at load
  std::string m_warnedProfile;       // file whose refusal was already shown
  std::string m_reportedSaveFailure; // file and reason of the last failed save shown
  std::string m_profileBackupFile;   // ".ini" file to keep as ".bak" before its first overwrite
  std::string m_profileAsRead;       // its bytes as the reader found them
  std::string m_savedPlan;           // PlanText() when the profile was read or last saved

  CaseGraphics* m_pCaseGraphics;
  std::atomic<bool> m_bCaseLoaded{false};
  std::atomic<uint64_t> m_viewChangeCount{1};
  std::string m_loadProblem;
};
