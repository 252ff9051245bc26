/*
 * Connects the control panel's controls to the plan document. DoDataExchange copies between
 * control ids and member fields: save reads the controls, load writes them. OnInitialUpdate sets
 * up the sliders and captions. UpdatePanel refreshes from the document on each tick and writes
 * only what changed. OnCommand and OnHScroll turn clicks and slider moves into document changes.
 * Data the analysis reads is changed under the document's analysis lock, and RequestErrorRefresh
 * and MarkViewChanged flag the rest. Controls, the clipboard and the export and measurement
 * services come in through interfaces held by reference.
 */
#include "app/ControlPanelController.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "app/ControlPanelTable.h"
#include "app/LangStringTable.h"
#include "plan/AnalysisHooks.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/MandiblePlane.h"
#include "plan/SurfaceExportResult.h"
#include "platform/CLocale.h"
#include "platform/PerfCounter.h"
#include "platform/UserInterface.h"

namespace {

// Language strings of the two captions that append a value.
constexpr int STR_SCAN_RANGE = 1139;
constexpr int STR_MAX_THRESHOLD = 1157;

// The largest stretch or shortening in mm, either way; ExchangeStretch refuses text beyond it, and
// OnStretchMiddleSegment checks the value again.
constexpr float STRETCH_LIMIT_MM = 10.0f;

const char* const kNeedThreeSegments = "3セグメントを先に定義して下さい";
const char* const kCannotShorten = "これ以上短くできません";
const char* const kPlaneHasFittedEnds =
    "選択された切断面へフィット設定しているセグメントがありますので、削除できません。";
const char* const kDeletePlaneQuestion = "選択された切断面を削除しますか？";
const char* const kDeletePlaneCaption = "削除確認";
const char* const kClearMeasureQuestion = "計測値をすべて消去しますか？";
const char* const kClearMeasureCaption = "計測値クリア";
// Shown before each fibula or mandible surface export, ahead of the file being written.
const char* const kNotADiagnosticDevice =
    "This software is not certified as a commercial medical device for primary diagnosis. \nYou can only use "
    "Trelvan as a reviewing, research or teaching software, not for primary diagnostic, used in clinical workflow "
    "and/or for patient care.";
const char* const kEnterNumber = "Please enter a number.";
// The range in this text matches STRETCH_LIMIT_MM; a change to one needs the same change to the
// other.
const char* const kEnterNumberInRange = "Please enter a number between -10 and 10.";

using Lock = std::lock_guard<AnalysisMutex>;

// Millimetres per model unit, from the mandible volume's largest extent. Without a volume it is 0:
// lengths then come out as 0 and the stretch is not applied.
float MmPerUnit(const CRZBasicFrameworkDoc& doc) {
  return doc.m_pMandibleVolume ? doc.m_pMandibleVolume->m_maxExtent : 0.0f;
}

// A whole text that is a finite number in the C locale (blanks around it
// allowed).
bool ParseFiniteNumber(const std::string& text, double& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // Cleared so that only an ERANGE set during this parse counts.
  errno = 0;
  const double v = platform::StrToDoubleC(begin, &end);
  // end == begin means nothing was parsed, as with "" or "abc"; ERANGE and the finiteness test
  // refuse overflowing, infinite or NaN results.
  if (end == begin || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Trailing blanks pass and anything else fails: "3.5 " is accepted, "3.5mm" is not.
  if (*end != '\0') return false;
  // Written only on success, so the caller's variable keeps its old value when the text is
  // refused.
  value = v;
  return true;
}

// Whether a caption already shows v (a NaN read from a profile included,
// so that it is not rewritten on every tick).
bool AlreadyShown(const std::optional<float>& shown, float v) {
  // An empty optional (nothing shown yet) gives false, so the first call always writes the
  // caption; NaN never equals NaN, so two NaNs are compared apart.
  return shown && (*shown == v || (std::isnan(*shown) && std::isnan(v)));
}

} // namespace

// Holds references to the document, controls, clipboard and services, which must outlive the
// controller; captions is called with a language string id and returns its text.
ControlPanelController::ControlPanelController(CRZBasicFrameworkDoc& doc, Controls& controls, Clipboard& clipboard,
                                               Services& services, Captions captions)
    : m_doc(doc), m_controls(controls), m_clipboard(clipboard), m_services(services), m_captions(std::move(captions)) {}

// ---- Data exchange ----

void ControlPanelController::ExchangeCheck(bool save, int id, int& member) {
  // Any non-zero check state is saved as 1, so a third state of 2 also becomes 1.
  if (save)
    member = m_controls.GetCheck(id) ? 1 : 0;
  else
    m_controls.SetCheck(id, member);
}

void ControlPanelController::ExchangeText(bool save, int id, std::string& member) {
  if (save)
    member = m_controls.GetText(id);
  else
    m_controls.SetText(id, member);
}

void ControlPanelController::ExchangeRadio(bool save, int first, int second, int& member) {
  if (save) {
    // The member is 0 when the first button is checked, 1 for the second and -1 for neither; on
    // load, any other value clears both buttons.
    member = m_controls.GetCheck(first) ? 0 : m_controls.GetCheck(second) ? 1 : -1;
  } else {
    m_controls.SetCheck(first, member == 0);
    m_controls.SetCheck(second, member == 1);
  }
}

bool ControlPanelController::ExchangeStretch(bool save) {
  if (!save) {
    // %.6g drops trailing zeros: 2.5 shows as "2.5" and 10 as "10".
    m_controls.SetText(IDC_EDIT_STRETCH, platform::FormatC("%.6g", static_cast<double>(m_stretchValue)));
    return true;
  }
  double v = 0.0;
  if (!ParseFiniteNumber(m_controls.GetText(IDC_EDIT_STRETCH), v)) {
    platform::UI().ShowMessage(kEnterNumber);
    return false;
  }
  // Stored before the range check: the text 12 leaves m_stretchValue at 12 and returns false, so a
  // later load shows 12 and not the earlier value.
  m_stretchValue = static_cast<float>(v);
  if (v < -STRETCH_LIMIT_MM || v > STRETCH_LIMIT_MM) {
    platform::UI().ShowMessage(kEnterNumberInRange);
    return false;
  }
  return true;
}

// Returns false only when the stretch text is refused in a save; every other field is exchanged
// first, and a load always returns true.
bool ControlPanelController::DoDataExchange(bool save) {
  ExchangeText(save, IDC_EDIT_FPS, m_strFps);
  ExchangeRadio(save, IDC_RADIO_TWO_SEGMENTS, IDC_RADIO_THREE_SEGMENTS, m_nSegmentCountRadio);
  ExchangeText(save, IDC_EDIT_LA, m_strLa);
  ExchangeText(save, IDC_EDIT_LB, m_strLb);
  ExchangeText(save, IDC_EDIT_LC, m_strLc);
  ExchangeText(save, IDC_EDIT_DA, m_strDa);
  ExchangeText(save, IDC_EDIT_DB, m_strDb);
  ExchangeText(save, IDC_EDIT_DC, m_strDc);
  ExchangeText(save, IDC_EDIT_ANALYSIS, m_strAnalysis);
  ExchangeCheck(save, IDC_CHECK_NODE, m_bCheckNode);
  ExchangeCheck(save, IDC_CHECK_LINE, m_bCheckLine);
  ExchangeCheck(save, IDC_CHECK_SURFACE, m_bCheckSurface);
  ExchangeCheck(save, IDC_CHECK_VECTORS, m_bCheckVectors);
  ExchangeCheck(save, IDC_CHECK_PARTIAL_SURFACE, m_bCheckPartialSurface);
  ExchangeCheck(save, IDC_CHECK_ERROR, m_bCheckError);
  ExchangeCheck(save, IDC_CHECK_POSITION_ADJUST, m_bCheckPositionAdjust);
  ExchangeRadio(save, IDC_RADIO_ADD_PLANE, IDC_RADIO_ADJUST_PLANES, m_nPlaneMode);
  ExchangeCheck(save, IDC_CHECK_DEFINE_CUT_PLANES, m_bCheckDefineCutPlanes);
  ExchangeCheck(save, IDC_CHECK_MEASURE, m_bCheckMeasure);
  // The vessel box comes before the stretch value, whose bad text ends the
  // exchange, so that a bad value never hides a click on the box.
  ExchangeCheck(save, IDC_CHECK_VESSEL, m_bCheckVessel);
  return ExchangeStretch(save);
}

// ---- Initial update and refresh ----

void ControlPanelController::OnInitialUpdate() {
  // The first load puts the member defaults into the controls; the second, at the end, writes the
  // segment-count radio taken from the document.
  DoDataExchange(false);
  struct SliderSetup {
    int id, minimum, maximum, position;
  };
  // The opacity sliders run 0 to 255 and are divided by 255 in OnHScroll, so the mandible starts
  // near 0.1 and the fibula fully opaque. The first UpdatePanel moves the scan-range and threshold
  // positions to the document's values if they differ.
  const SliderSetup sliders[] = {
      {IDC_SLIDER_OPACITY, 0, 255, 25},
      {IDC_SLIDER_FIBULA_OPACITY, 0, 255, 255},
      {IDC_SLIDER_SCAN_RANGE, static_cast<int>(MIN_SCAN_RANGE), static_cast<int>(MAX_SCAN_RANGE), 20},
      {IDC_SLIDER_MAX_THRESHOLD, 1, 20, 5}};
  for (const SliderSetup& s : sliders) {
    m_controls.SetSliderRange(s.id, s.minimum, s.maximum);
    // A tick frequency, page size and line size of 1: each key press or click moves the slider by
    // one unit.
    m_controls.SetSliderSteps(s.id, 1, 1, 1);
    m_controls.SetSliderPos(s.id, s.position);
  }
  // The radio index is the count minus 2: 2 segments give 0, 3 give 1, and any other count checks
  // neither button.
  m_nSegmentCountRadio = m_doc.m_segmentCount - 2;
  // Remembered so that ShowSegmentCount rewrites the buttons only when the document's count or
  // profile changes.
  m_shownSegmentCount = m_doc.m_segmentCount;
  m_shownProfilePath = m_doc.m_profilePath;
  // Every control in the table's caption order that has a string id gets its language text; a
  // control with stringId 0 keeps its template caption.
  for (int id : ControlPanelCaptionOrder()) {
    const PanelControl* control = FindPanelControl(id);
    if (control && control->stringId) m_controls.SetText(id, m_captions(control->stringId));
  }
  // The template's "2.0mm" is no value the document ever had.
  ShowScanRangeCaption();
  ShowMaxThresholdCaption();
  DoDataExchange(false);
}

std::string ControlPanelController::BuildAnalysisReport() const {
  const float s = MmPerUnit(m_doc);
  // The figures of the last completed pass, as the table shows them.
  const PassFigures& pass = m_doc.m_passFigures;
  std::string report = "Shape Error Analysis:\r\n";
  // Bounded by the segment count and by SEGMENT_SLOTS, so pass.m_segments is never indexed beyond
  // SEGMENT_SLOTS.
  for (size_t i = 0; i < m_doc.m_segments.size() && i < static_cast<size_t>(SEGMENT_SLOTS); ++i) {
    const ErrorFigures& scan = pass.m_segments[i];
    if (scan.m_meanError == 0.0f) continue; // a NaN mean is reported
    const auto& ends = m_doc.m_segments[i].m_endPlanes;
    // The distance between the segment's first two end planes in mm; a segment with fewer than two
    // ends shows 0.00.
    const float length = ends.size() >= 2 ? s * (ends[1].m_point - ends[0].m_point).Length() : 0.0f;
    report += platform::FormatC("[seg%i]  (Length of center line: %.2f mm )\r\n  error(Mean, Max, Projection):(%.2fmm, "
                                "%.2fmm, %.2fmm)\r\n",
                                static_cast<int>(i), length, scan.m_meanError, scan.SignedMax(), scan.m_maxError);
  }
  const ErrorFigures& whole = pass.m_whole;
  // A positive cut area guards the percentage's division. Areas are divided by 100 for cm2:
  // reconstructed 1200 and cut 1500 print as 12.00cm2, 15.00cm2 and 80.00%.
  if (pass.m_cutArea > 0.0f)
    report += platform::FormatC("[total] post-op %.2fcm2, pre-op %.2fcm2, %.2f%%\r\n  error(Mean, Max, "
                                "Projection):(%.2fmm, %.2fmm, %.2fmm)\r\n",
                                pass.m_reconArea / 100.0f, pass.m_cutArea / 100.0f,
                                pass.m_reconArea * 100.0f / pass.m_cutArea, whole.m_meanError, whole.SignedMax(),
                                whole.m_maxError);
  return report;
}

void ControlPanelController::UpdatePanel() {
  // Before a case is ready, nothing on the panel is refreshed, not even the frame rate.
  if (!m_doc.m_bCaseReady) return;
  // The frame rate is rewritten on every tick, unlike the fields below, which are compared first.
  m_strFps = platform::FormatC("%.3f", m_doc.m_frameRate);
  m_controls.SetText(IDC_EDIT_FPS, m_strFps);

  ShowSegmentCount();

  // Compared as an int. When the slider differs, it is moved and UpdateScanRange writes the
  // slider's whole value back: 20.7 with the slider at 15 becomes 20 and marks the plane dirty.
  const int range = static_cast<int>(m_doc.m_mandiblePlane.m_scanRange);
  if (m_controls.GetSliderPos(IDC_SLIDER_SCAN_RANGE) != range) {
    m_controls.SetSliderPos(IDC_SLIDER_SCAN_RANGE, range);
    UpdateScanRange();
  }
  ShowScanRangeCaption(); // a loaded value the slider already agreed with
  const int threshold = static_cast<int>(m_doc.m_maxErrorThreshold);
  if (m_controls.GetSliderPos(IDC_SLIDER_MAX_THRESHOLD) != threshold) {
    m_controls.SetSliderPos(IDC_SLIDER_MAX_THRESHOLD, threshold);
    UpdateMaxThreshold();
  }
  ShowMaxThresholdCaption();

  ShowLengths();
  ShowReport();
}

void ControlPanelController::ShowReport() {
  // The results are read under the analysis lock; while a pass holds it the
  // report waits for a later tick rather than stalling the window.
  std::unique_lock<AnalysisMutex> lock(m_doc.m_analysisLock, std::try_to_lock);
  if (!lock.owns_lock()) return;
  // The report is built only for an arranged plan of 2 or 3 segments, only while the document's
  // report is empty, and only once a pass has given a positive whole mean.
  const bool arranged = m_doc.m_bSegmentsArranged && (m_doc.m_segmentCount == 2 || m_doc.m_segmentCount == 3);
  if (arranged && m_doc.m_analysisReport.empty() && m_doc.m_passFigures.m_whole.m_meanError > 0.0f)
    m_doc.m_analysisReport = BuildAnalysisReport();
  // Also without arranged segments: a report of segments that were reset
  // must leave the field, and with it the text a copy takes.
  if (m_strAnalysis != m_doc.m_analysisReport) {
    m_strAnalysis = m_doc.m_analysisReport;
    // Released before the control is written; the control gets m_strAnalysis, this object's copy,
    // so the document may change meanwhile.
    lock.unlock();
    m_controls.SetText(IDC_EDIT_ANALYSIS, m_strAnalysis);
  }
}

void ControlPanelController::ShowSegmentCount() {
  // A plan opened from a profile brings its own count; the buttons alone
  // choose the count for the next Initialize and are left as clicked.
  if (m_doc.m_segmentCount == m_shownSegmentCount && m_doc.m_profilePath == m_shownProfilePath) return;
  m_shownSegmentCount = m_doc.m_segmentCount;
  m_shownProfilePath = m_doc.m_profilePath;
  m_nSegmentCountRadio = m_shownSegmentCount - 2;
  ExchangeRadio(false, IDC_RADIO_TWO_SEGMENTS, IDC_RADIO_THREE_SEGMENTS, m_nSegmentCountRadio);
}

void ControlPanelController::ShowLengths() {
  // The six texts are La, Lb, Lc, Da, Db and Dc; left empty, they clear their fields.
  std::string texts[6]; // nothing arranged (before Step3, after Initialize): no lengths
  if (m_doc.m_bSegmentsArranged && (m_doc.m_segmentCount == 2 || m_doc.m_segmentCount == 3)) {
    // The cut points change on this thread only.
    const float s = MmPerUnit(m_doc);
    // Cut points: La, Lb and Lc are the spans c[0]-c[1], c[2]-c[3] and c[4]-c[5]; Db and Dc are
    // the gaps c[1]-c[2] and c[3]-c[4]. With two segments, Lc and Dc show 0.0.
    const Vector3f* c = m_doc.m_cutPoints;
    const bool three = m_doc.m_segmentCount == 3;
    float da = 0.0f;
    // Da is the distance from c[0] to the fibula centre line at the first fibula slice; without a
    // centre line it shows 0.0.
    if (m_doc.m_pFibulaCentreLine) da = s * (c[0] - m_doc.m_pFibulaCentreLine[m_doc.m_firstFibulaSlice]).Length();
    const float lengths[6] = {s * (c[1] - c[0]).Length(),
                              s * (c[3] - c[2]).Length(),
                              three ? s * (c[5] - c[4]).Length() : 0.0f,
                              da,
                              s * (c[2] - c[1]).Length(),
                              three ? s * (c[4] - c[3]).Length() : 0.0f};
    // One decimal: 12.345 shows as 12.3.
    for (int k = 0; k < 6; ++k) texts[k] = platform::FormatC("%.1f", lengths[k]);
  }
  std::string* const fields[6] = {&m_strLa, &m_strLb, &m_strLc, &m_strDa, &m_strDb, &m_strDc};
  const int ids[6] = {IDC_EDIT_LA, IDC_EDIT_LB, IDC_EDIT_LC, IDC_EDIT_DA, IDC_EDIT_DB, IDC_EDIT_DC};
  for (int k = 0; k < 6; ++k) {
    // Unchanged texts are skipped, so a tick with nothing new writes no control.
    if (*fields[k] == texts[k]) continue;
    *fields[k] = texts[k];
    m_controls.SetText(ids[k], *fields[k]);
  }
}

void ControlPanelController::ShowScanRangeCaption() {
  const float v = m_doc.m_mandiblePlane.m_scanRange;
  if (AlreadyShown(m_shownScanRange, v)) return;
  m_shownScanRange = v;
  // The composed caption is written only when the value differs from the one last shown, as
  // checked just above.
  m_controls.SetText(IDC_STATIC_SCAN_RANGE, LangStringTable::CaptionWithValue(m_captions(STR_SCAN_RANGE), v));
}

void ControlPanelController::ShowMaxThresholdCaption() {
  const float v = m_doc.m_maxErrorThreshold;
  if (AlreadyShown(m_shownMaxThreshold, v)) return;
  m_shownMaxThreshold = v;
  m_controls.SetText(IDC_STATIC_MAX_THRESHOLD, LangStringTable::CaptionWithValue(m_captions(STR_MAX_THRESHOLD), v));
}

void ControlPanelController::OnHScroll() {
  // Every control is read back before the sliders are applied and written out again at the end.
  DoDataExchange(true);
  // The position is divided by 255: 255 gives 1.0, and 25 gives about 0.098.
  m_doc.m_mandibleOpacity = static_cast<float>(m_controls.GetSliderPos(IDC_SLIDER_OPACITY)) / 255.0f;
  m_doc.m_fibulaOpacity = static_cast<float>(m_controls.GetSliderPos(IDC_SLIDER_FIBULA_OPACITY)) / 255.0f;
  UpdateScanRange();
  UpdateMaxThreshold();
  // The marker size is divided by 2000: 100 gives 0.05.
  m_doc.m_contourDrawScale = static_cast<float>(m_nContourMarkerSize) / 2000.0f;
  m_doc.MarkViewChanged();
  DoDataExchange(false);
}

void ControlPanelController::UpdateScanRange() {
  const float v = static_cast<float>(m_controls.GetSliderPos(IDC_SLIDER_SCAN_RANGE));
  MandiblePlane& plane = m_doc.m_mandiblePlane;
  {
    Lock lock(m_doc.m_analysisLock);
    // The plane is marked dirty only when the value really changes; the value itself is written
    // either way.
    if (v != plane.m_scanRange) plane.m_bDirty = true;
    plane.m_scanRange = v;
  }
  ShowScanRangeCaption();
}

void ControlPanelController::UpdateMaxThreshold() {
  const float v = static_cast<float>(m_controls.GetSliderPos(IDC_SLIDER_MAX_THRESHOLD));
  {
    Lock lock(m_doc.m_analysisLock);
    // An unchanged threshold returns here, so there is no refresh, redraw or caption rewrite; the
    // guard releases the lock on return.
    if (v == m_doc.m_maxErrorThreshold) return;
    m_doc.m_maxErrorThreshold = v;
  }
  // Run after the lock is released.
  RequestErrorRefresh();
  m_doc.MarkViewChanged();
  ShowMaxThresholdCaption();
}

void ControlPanelController::RequestErrorRefresh() {
  // Records the time of the edit with the pending flag; each call moves the time forward, so a run
  // of edits leaves the latest one.
  m_doc.m_lastEditTime = platform::PerfCounter();
  m_doc.m_bErrorRefreshPending = true;
}

// ---- Commands ----

bool ControlPanelController::OnCommand(int id) {
  // Returns true for each id it handles; any other id returns false with nothing done.
  switch (id) {
  case IDC_BTN_INIT_SEGMENTS:
    OnInitSegments();
    return true;
  case IDC_RADIO_TWO_SEGMENTS:
  case IDC_RADIO_THREE_SEGMENTS:
    OnSelectSegmentCount();
    return true;
  case IDC_BTN_FIBULA_STL:
    OnGenerateFibulaSurface();
    return true;
  case IDC_CHECK_NODE:
  case IDC_CHECK_LINE:
  case IDC_CHECK_SURFACE:
  case IDC_CHECK_VECTORS:
  case IDC_CHECK_PARTIAL_SURFACE:
  case IDC_CHECK_ERROR:
    OnDisplaySwitch(id);
    return true;
  case IDC_BTN_VIEW_FRONT:
  case IDC_BTN_VIEW_BACK:
  case IDC_BTN_VIEW_LEFT:
  case IDC_BTN_VIEW_RIGHT:
  case IDC_BTN_VIEW_TOP:
  case IDC_BTN_VIEW_BOTTOM:
    OnViewPreset(id);
    return true;
  case IDC_BTN_LOWER_BORDER_POINTS:
    OnSelectLowerBorderPoints();
    return true;
  case IDC_CHECK_POSITION_ADJUST:
    OnCheckPositionAdjust();
    return true;
  case IDC_BTN_SHAPE_ERROR:
    OnComputeShapeError();
    return true;
  case IDC_CHECK_DEFINE_CUT_PLANES:
    OnCheckDefineCutPlanes();
    return true;
  case IDC_RADIO_ADD_PLANE:
  case IDC_RADIO_ADJUST_PLANES:
    OnPlaneEditMode();
    return true;
  case IDC_BTN_FLIP_PLANE:
    OnFlipCutPlane();
    return true;
  case IDC_BTN_DELETE_PLANE:
    OnDeleteCutPlane();
    return true;
  case IDC_BTN_COPY:
    OnCopyToClipboard();
    return true;
  case IDC_CHECK_MEASURE:
    OnCheckMeasureLength();
    return true;
  case IDC_BTN_CLEAR_MEASURE:
    OnClearMeasurements();
    return true;
  case IDC_BTN_STRETCH:
    OnStretchMiddleSegment();
    return true;
  case IDC_CHECK_VESSEL:
    OnCheckDefineVessel();
    return true;
  case IDC_BTN_GUIDE_STL:
    OnGenerateFibulaGuide();
    return true;
  case IDC_BTN_MANDIBLE_STL:
    OnGenerateMandibleSurface();
    return true;
  default:
    return false;
  }
}

void ControlPanelController::OnInitSegments() {
  // Without a ready case, the click does nothing.
  if (!m_doc.m_bCaseReady) return;
  {
    Lock lock(m_doc.m_analysisLock);
    m_doc.ResetSegments();
    m_doc.LoadSegmentModels(m_doc.m_modelFilePath);
    // The count follows whichever button is checked; with neither checked, the count is left as
    // the reset and reload set it. The result is saved to the profile under the same lock.
    if (m_controls.GetCheck(IDC_RADIO_TWO_SEGMENTS))
      m_doc.m_segmentCount = 2;
    else if (m_controls.GetCheck(IDC_RADIO_THREE_SEGMENTS))
      m_doc.m_segmentCount = 3;
    m_doc.SaveProfile(m_doc.m_profilePath);
  }
  // The reset emptied the report; the field, and what a copy takes, follow
  // at once rather than on the next tick.
  m_strAnalysis.clear();
  m_controls.SetText(IDC_EDIT_ANALYSIS, m_strAnalysis);
  m_doc.MarkViewChanged();
}

void ControlPanelController::OnDisplaySwitch(int id) {
  // Reads every box, then copies only the clicked one into the document.
  DoDataExchange(true);
  switch (id) {
  case IDC_CHECK_NODE:
    m_doc.m_bShowNodes = m_bCheckNode != 0;
    break;
  case IDC_CHECK_LINE:
    m_doc.m_bShowLines = m_bCheckLine != 0;
    break;
  case IDC_CHECK_SURFACE:
    m_doc.m_bShowSurface = m_bCheckSurface != 0;
    break;
  case IDC_CHECK_VECTORS:
    m_doc.m_bShowVectors = m_bCheckVectors != 0;
    break;
  case IDC_CHECK_PARTIAL_SURFACE:
    m_doc.m_bShowPartialSurface = m_bCheckPartialSurface != 0;
    break;
  case IDC_CHECK_ERROR:
    m_doc.m_bShowError = m_bCheckError != 0;
    break;
  default:
    // Not reached for the ids OnCommand sends here; any other id returns with no redraw.
    return;
  }
  m_doc.MarkViewChanged();
}

// Sets the orientation from three axes, then takes the eye direction as elements 1, 5 and 9 of the
// orientation times the trackball's rotation, normalised; the pan and its start are zeroed.
void ControlPanelController::ApplyViewPreset(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
  m_doc.SetViewOrientation(a, b, c);
  Matrix4x4 rotation;
  rotation.SetFromDoubles(m_doc.m_mainTrackball.m_matrix);
  const Matrix4x4 view = m_doc.m_viewOrientation.Multiply(rotation);
  Vector3f eye(view.m_val[1], view.m_val[5], view.m_val[9]);
  eye.Normalize();
  m_doc.m_mainEyeDir = eye;
  m_doc.m_mainPan = Vector3f();
  m_doc.m_mainPanStart = Vector3f();
}

void ControlPanelController::OnViewPreset(int id) {
  const MandiblePlane& plane = m_doc.m_mandiblePlane;
  const bool hasPlane = plane.m_normal.Length() > 0.0f;
  const Vector3f n = plane.m_normal, u = plane.m_uAxis, v = plane.m_vAxis;
  const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  // The front preset first, whichever was asked for.
  m_doc.m_mainTrackball.Reset();
  m_doc.m_viewOrientation.SetIdentity();
  // A defined lower-border plane (non-zero normal) gives plane axes, with front as (v, -u, n);
  // without one, the world axes x, y and z are used.
  if (hasPlane)
    ApplyViewPreset(v, -u, n);
  else
    ApplyViewPreset(x, y, z);
  // Each other preset is applied after the front one, on the reset trackball and identity
  // orientation.
  switch (id) {
  case IDC_BTN_VIEW_BACK:
    hasPlane ? ApplyViewPreset(-v, u, n) : ApplyViewPreset(-x, -y, z);
    break;
  case IDC_BTN_VIEW_LEFT:
    hasPlane ? ApplyViewPreset(-u, -v, n) : ApplyViewPreset(y, -x, z);
    break;
  case IDC_BTN_VIEW_RIGHT:
    hasPlane ? ApplyViewPreset(u, v, n) : ApplyViewPreset(-y, x, z);
    break;
  case IDC_BTN_VIEW_TOP:
    hasPlane ? ApplyViewPreset(v, -n, -u) : ApplyViewPreset(x, -z, y);
    break;
  case IDC_BTN_VIEW_BOTTOM:
    hasPlane ? ApplyViewPreset(v, n, u) : ApplyViewPreset(x, z, -y);
    break;
  default:
    break;
  }
  m_doc.MarkViewChanged();
}

void ControlPanelController::OnSelectLowerBorderPoints() {
  {
    Lock lock(m_doc.m_analysisLock);
    MandiblePlane& plane = m_doc.m_mandiblePlane;
    // Picking restarts from nothing: the plane is undefined, its points and normal are cleared and
    // picking is on, all under the lock.
    plane.m_bDefined = false;
    plane.m_points.clear();
    plane.m_normal = Vector3f();
    plane.m_bPicking = true;
  }
  // The box is checked and its handler is called here, so the plan enters adjust mode as if the
  // box had been clicked.
  m_controls.SetCheck(IDC_CHECK_POSITION_ADJUST, 1);
  OnCheckPositionAdjust();
}

void ControlPanelController::OnCheckPositionAdjust() {
  DoDataExchange(true);
  // Checked: adjust mode, with the scan-range slider enabled. Unchecked: the lower-border curve is
  // recomputed, and the pre-op surface too when segments exist, under the lock; then an error
  // refresh follows and the slider is disabled.
  if (m_bCheckPositionAdjust) {
    m_doc.m_mandiblePlane.m_bAdjusting = true;
    m_doc.m_interactionMode = INTERACTION_ADJUST_MANDIBLE_PLANE;
    m_controls.Enable(IDC_SLIDER_SCAN_RANGE, true);
  } else {
    {
      Lock lock(m_doc.m_analysisLock);
      Analysis().ComputeLowerBorderCurve(m_doc);
      m_doc.m_analyzer.m_bSurfaceDone = false;
      if (!m_doc.m_segments.empty()) Analysis().ComputePreopSurface(m_doc);
    }
    RequestErrorRefresh();
    m_doc.m_mandiblePlane.m_bAdjusting = false;
    m_doc.m_interactionMode = INTERACTION_NONE;
    m_controls.Enable(IDC_SLIDER_SCAN_RANGE, false);
  }
  m_doc.MarkViewChanged();
}

void ControlPanelController::OnComputeShapeError() {
  // The computation runs through the unchecked branch of OnCheckPositionAdjust, reached by
  // clearing the box and calling its handler.
  m_doc.m_bShapeErrorEnabled = true;
  m_controls.SetCheck(IDC_CHECK_POSITION_ADJUST, 0);
  OnCheckPositionAdjust();
}

void ControlPanelController::AddCuttingPlane() {
  // Callers hold the analysis lock. The new plane is appended and selected: with two planes
  // already present, the new one gets index 2.
  m_doc.m_bCuttingPlaneAdjust = 0;
  m_doc.m_cuttingPlanes.emplace_back(&m_doc, m_doc.m_pMainView);
  m_doc.m_selectedCuttingPlane = static_cast<int>(m_doc.m_cuttingPlanes.size()) - 1;
}

void ControlPanelController::RemoveUndefinedLastPlane() {
  auto& planes = m_doc.m_cuttingPlanes;
  // Only a last plane not yet defined is dropped. A selection that pointed at it is cleared: with
  // 3 planes and index 2 selected, the pop leaves 2 planes and a selection of -1.
  if (planes.empty() || planes.back().m_bDefined) return;
  planes.pop_back();
  if (m_doc.m_selectedCuttingPlane >= static_cast<int>(planes.size())) m_doc.m_selectedCuttingPlane = -1;
}

void ControlPanelController::OnCheckDefineCutPlanes() {
  DoDataExchange(true);
  const bool on = m_bCheckDefineCutPlanes != 0;
  // The four plane-editing controls follow the box.
  for (int id : {IDC_RADIO_ADD_PLANE, IDC_RADIO_ADJUST_PLANES, IDC_BTN_DELETE_PLANE, IDC_BTN_FLIP_PLANE})
    m_controls.Enable(id, on);
  {
    Lock lock(m_doc.m_analysisLock);
    if (on) {
      m_doc.m_interactionMode = INTERACTION_DEFINE_CUTTING_PLANE;
      // Mode 0 adds a plane, mode 1 adjusts existing ones, and -1 (neither button) enters define
      // mode with neither.
      if (m_nPlaneMode == 0)
        AddCuttingPlane();
      else if (m_nPlaneMode == 1)
        m_doc.m_bCuttingPlaneAdjust = 1;
    } else {
      m_doc.m_interactionMode = INTERACTION_NONE;
      RemoveUndefinedLastPlane();
    }
  }
  // Only leaving define mode requests a refresh, since that may drop a plane.
  if (!on) RequestErrorRefresh();
  m_doc.MarkViewChanged();
}

void ControlPanelController::OnPlaneEditMode() {
  DoDataExchange(true);
  // With the box off, a radio click only stores the choice, which takes effect the next time the
  // box is checked.
  if (!m_bCheckDefineCutPlanes) return;
  {
    Lock lock(m_doc.m_analysisLock);
    if (m_nPlaneMode == 0) {
      AddCuttingPlane();
    } else if (m_nPlaneMode == 1) {
      m_doc.m_bCuttingPlaneAdjust = 1;
      // Switching to adjust drops a plane that was added but never defined.
      RemoveUndefinedLastPlane();
    }
  }
  m_doc.MarkViewChanged();
}

void ControlPanelController::OnCuttingPlaneAdjustStarted() {
  // Only the radio buttons move to adjust; the document is not changed here.
  m_nPlaneMode = 1;
  ExchangeRadio(false, IDC_RADIO_ADD_PLANE, IDC_RADIO_ADJUST_PLANES, m_nPlaneMode);
}

void ControlPanelController::OnFlipCutPlane() {
  {
    Lock lock(m_doc.m_analysisLock);
    CuttingPlane* plane = m_doc.GetSelectedCuttingPlane();
    // With no selection or an undefined plane nothing happens; the guard releases the lock on
    // return.
    if (!plane || !plane->m_bDefined) return;
    plane->m_normal = -plane->m_normal;
    // The flipped normal is saved to the profile at once, under the lock.
    m_doc.SaveProfile(m_doc.m_profilePath);
  }
  m_doc.MarkViewChanged();
}

void ControlPanelController::OnDeleteCutPlane() {
  // The first pass only reads, under the lock; the lock is released before any message or
  // question, so it is not held while a box waits.
  int s = -1;
  bool fitted = false;
  {
    Lock lock(m_doc.m_analysisLock);
    const CuttingPlane* plane = m_doc.GetSelectedCuttingPlane();
    if (!plane || !plane->m_bDefined) return;
    s = m_doc.m_selectedCuttingPlane;
    for (const FibulaSegment& segment : m_doc.m_segments)
      for (const SegmentPlane& end : segment.m_endPlanes) fitted = fitted || end.m_fitCutPlane == s;
  }
  if (fitted) {
    platform::UI().ShowMessage(kPlaneHasFittedEnds);
    return;
  }
  if (!platform::UI().AskYesNo(kDeletePlaneQuestion, kDeletePlaneCaption)) return;
  {
    Lock lock(m_doc.m_analysisLock);
    // The plan may not have changed while the box was open (user-interface
    // thread only), but the index is checked again rather than trusted.
    if (s >= static_cast<int>(m_doc.m_cuttingPlanes.size())) return;
    // Ends fitted to s cannot exist here, as checked above. Fit indices above s shift down:
    // removing plane 2 turns an end's fit of 4 into 3.
    m_doc.m_cuttingPlanes.erase(m_doc.m_cuttingPlanes.begin() + s);
    for (FibulaSegment& segment : m_doc.m_segments)
      for (SegmentPlane& end : segment.m_endPlanes)
        if (end.m_fitCutPlane > s) --end.m_fitCutPlane;
    m_doc.m_selectedCuttingPlane = -1;
    m_doc.m_mandiblePlane.m_bDirty = true;
  }
  m_doc.MarkViewChanged();
}

void ControlPanelController::OnCheckMeasureLength() {
  DoDataExchange(true);
  // Unchecking only clears the interaction mode, with no redraw.
  if (!m_bCheckMeasure) {
    m_doc.m_interactionMode = INTERACTION_NONE;
    return;
  }
  m_doc.m_interactionMode = INTERACTION_MEASURE_LENGTH;
  // Only the two boxes are cleared here, in the fields and then in the controls.
  m_bCheckPositionAdjust = 0;
  m_bCheckDefineCutPlanes = 0;
  DoDataExchange(false);
  {
    Lock lock(m_doc.m_analysisLock);
    m_doc.UpdateSegmentPlacement();
  }
  RequestErrorRefresh();
  m_doc.MarkViewChanged();
}

void ControlPanelController::OnClearMeasurements() {
  // Asked before the lock is taken; No leaves everything unchanged.
  if (!platform::UI().AskYesNo(kClearMeasureQuestion, kClearMeasureCaption)) return;
  {
    Lock lock(m_doc.m_analysisLock);
    m_services.ClearMeasurements();
    m_doc.UpdateSegmentPlacement();
  }
  m_doc.MarkViewChanged();
}

void ControlPanelController::OnCheckDefineVessel() {
  DoDataExchange(true);
  VesselPath& path = m_doc.m_vesselPath;
  if (m_bCheckVessel) {
    // Checking starts a fresh path with the pending clicks and points cleared; unchecking keeps
    // the points.
    path.m_pendingClicks.clear();
    path.m_pathPoints.clear();
    path.m_definingPath = true;
  } else {
    path.m_definingPath = false;
  }
  m_doc.MarkViewChanged();
}

bool ControlPanelController::CopyAnalysisText() {
  // Empty text returns false and leaves the clipboard alone; otherwise the clipboard's own result
  // is returned.
  if (m_strAnalysis.empty()) return false;
  return m_clipboard.SetText(m_strAnalysis);
}

void ControlPanelController::OnStretchMiddleSegment() {
  // Exactly three segments are needed; the middle one, index 1, is stretched.
  if (m_doc.m_segments.size() != 3) {
    platform::UI().ShowMessage(kNeedThreeSegments);
    return;
  }
  // A refused text is not taken as a request with the previous value.
  if (!DoDataExchange(true)) return;
  const float a = m_stretchValue;
  // A zero value does nothing, without a message.
  if (std::fabs(a) > STRETCH_LIMIT_MM || a == 0.0f) return;
  const float mmPerUnit = MmPerUnit(m_doc);
  // The negated test also refuses a NaN scale.
  if (!(mmPerUnit > 0.0f)) return;
  bool tooShort = false;
  {
    Lock lock(m_doc.m_analysisLock);
    FibulaSegment& middle = m_doc.m_segments[1];
    auto& ends = middle.m_endPlanes;
    Vector3f d = ends.size() >= 2 ? ends[1].m_point - ends[0].m_point : Vector3f();
    d.Normalize();
    // Model units: at 100 mm per unit, a 5 mm value gives 0.05.
    const float f = a / mmPerUnit;
    // Both ends move by |f|, so the segment would lose 2|f|; shortening is refused once that
    // reaches the whole axis. For example, an axis of 0.3 refuses |f| of 0.15 or more.
    if (a < 0.0f && std::fabs(f) >= 0.5f * GetSegmentAxis(ends).Length()) {
      tooShort = true;
    } else {
      // End 1 moves by +f along d (from end 0 to end 1) and end 0 by -f, so a positive value
      // lengthens by twice its size: 2 mm gives 4 mm.
      const std::pair<size_t, float> moves[] = {{1, f}, {0, -f}};
      for (const auto& [k, scale] : moves) {
        if (k >= m_doc.m_segments[1].m_endPlanes.size()) continue;
        // The placement may rebuild the segment list's planes: look the end up anew.
        SegmentPlane& end = m_doc.m_segments[1].m_endPlanes[k];
        // The point and normal before the move are kept as the initial ones, and the history entry
        // is reset to identity.
        end.m_initialPoint = end.m_point;
        end.m_initialNormal = end.m_normal;
        Matrix4x4& entry = end.HistoryEntry(m_doc.m_historyIndex);
        entry.SetIdentity();
        Matrix4x4 shift;
        // The shift is all zeros apart from the translation in elements 3, 7 and 11, so the
        // identity entry plus the shift is a pure translation.
        for (float& e : shift.m_val) e = 0.0f;
        const Vector3f t = d * scale;
        shift.m_val[3] = t.x;
        shift.m_val[7] = t.y;
        shift.m_val[11] = t.z;
        end.m_matrix = entry.Add(shift);
        // The linked plane and the placement are updated after each end, before the next end is
        // moved.
        end.SyncLinkedPlane();
        m_doc.UpdateSegmentPlacement();
      }
    }
  }
  // Shown after the lock is released.
  if (tooShort) {
    platform::UI().ShowMessage(kCannotShorten);
    return;
  }
  RequestErrorRefresh();
  m_doc.MarkViewChanged();
}

// ---- Exports ----

void ControlPanelController::ShowExportResult(const std::string& path, const Services::ExportResult& result,
                                              const std::string& failureNote) {
  // Success reports the path and the vertex and polygon counts; failure reports the path, the
  // error and any note on other files.
  if (result.ok)
    platform::UI().ShowMessage("The STL file is exported at the data directory.\n(" + path + ") \n" +
                               platform::FormatC("(Vertexes: %d, Polygons: %d)", result.vertices, result.triangles));
  else
    platform::UI().ShowMessage("The STL file could not be exported.\n(" + path + ")\n" + result.error +
                               (failureNote.empty() ? "" : "\n" + failureNote));
}

bool ControlPanelController::ExportFibulaSurface(const std::string& failureNote) {
  // Without arranged segments it returns false, with no message.
  if (!m_doc.m_bSegmentsArranged) return false;
  platform::UI().ShowMessage(kNotADiagnosticDevice);
  const std::string path = m_doc.m_caseFolder + "fib.stl";
  const Services::ExportResult result = m_services.ExportFibulaSurface(path);
  // The note is passed only on failure.
  ShowExportResult(path, result, result.ok ? std::string() : failureNote);
  // Without a new surface there is nothing to switch the display to.
  if (!result.ok) return false;
  // The display switches to the new surface alone: nodes and lines off, surface on, in both the
  // fields and the document, and any selected plane handle is cleared.
  DoDataExchange(true);
  m_bCheckNode = 0;
  m_bCheckLine = 0;
  m_bCheckSurface = 1;
  DoDataExchange(false);
  m_doc.m_bShowNodes = false;
  m_doc.m_bShowLines = false;
  m_doc.m_bShowSurface = true;
  m_doc.m_selectedPlaneHandle = -1;
  m_doc.MarkViewChanged();
  return true;
}

void ControlPanelController::OnGenerateFibulaSurface() { ExportFibulaSurface(); }

void ControlPanelController::OnGenerateMandibleSurface() {
  // Without a ready case, the click does nothing.
  if (!m_doc.m_bCaseReady) return;
  platform::UI().ShowMessage(kNotADiagnosticDevice);
  const std::string path = m_doc.m_caseFolder + "man_preope.stl";
  ShowExportResult(path, m_services.ExportMandibleSurface(path));
  m_doc.MarkViewChanged();
}

void ControlPanelController::OnGenerateFibulaGuide() {
  // Without segments, the click does nothing.
  if (m_doc.m_segments.empty()) return;
  // The files belong together: a failure part-way says which of them are
  // new and which still hold an earlier export.
  const std::string guidePath = m_doc.m_caseFolder + "guide.stl";
  const std::string fibPath = m_doc.m_caseFolder + "fib.stl";
  const std::string bothPath = m_doc.m_caseFolder + "guide_with_fib.stl";
  const Services::ExportResult guide = m_services.ExportFibulaGuide(guidePath);
  if (!guide.ok) {
    // ExportFilesNote gets the files written so far and those that may still hold an earlier
    // export; here nothing is new yet.
    ShowExportResult(guidePath, guide, ExportFilesNote({}, {guidePath, bothPath}));
    return;
  }
  std::vector<std::string> written = {guidePath};
  // The fibula surface is exported first only when none exists yet (no vertices); if it fails, the
  // combined file is not attempted.
  if (m_doc.m_fibulaSurface.m_nVertex == 0) {
    if (!ExportFibulaSurface(ExportFilesNote(written, {fibPath, bothPath}))) return;
    written.push_back(fibPath);
  }
  const Services::ExportResult both = m_services.ExportGuideWithFibula(bothPath);
  // Only a failure of the combined file is reported here.
  if (!both.ok) ShowExportResult(bothPath, both, ExportFilesNote(written, {bothPath}));
  m_doc.MarkViewChanged();
}
