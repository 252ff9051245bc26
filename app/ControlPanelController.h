// ControlPanelController: what the control panel (left pane) does, without
// the toolkit: its members and their exchange with the controls, the
// initial update, the refresh from the document on every panel tick, the
// four sliders and every button, check box and radio button, addressed by
// control id (ControlPanelTable.h). Messages and confirmations go through
// platform::UI(); the controls, the clipboard, the captions and the surface
// exports come through the seams below.
//
// Owned by the wxWidgets panel (or a test), which outlives nothing it hands
// in: the document, the controls, the clipboard and the services must live
// as long as the controller. User-interface thread only; plan edits and
// analysis reads take the document's analysis lock, never while a dialog
// is open.
#pragma once

#include <functional>
#include <optional>
#include <string>

class CRZBasicFrameworkDoc;
struct Vector3f;

class ControlPanelController {
public:
  // The panel's controls by id. Check boxes and radio buttons answer 1 when
  // ticked or selected; a slider clamps a position into its range.
  class Controls {
  public:
    virtual ~Controls() = default;
    virtual std::string GetText(int id) const = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    virtual int GetCheck(int id) const = 0;
    virtual void SetCheck(int id, int value) = 0;
    virtual void Enable(int id, bool enable) = 0;
    virtual void SetSliderRange(int id, int minimum, int maximum) = 0;
    // How far the keys move a slider (line: arrows, page: Page Up/Down)
    // and the spacing of its tick marks, if it draws any.
    virtual void SetSliderSteps(int id, int tickFrequency, int pageSize, int lineSize) = 0;
    virtual int GetSliderPos(int id) const = 0;
    virtual void SetSliderPos(int id, int position) = 0;
  };

  // The clipboard: true when the text was placed on it.
  class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual bool SetText(const std::string& text) = 0;
  };

  // What the panel asks of the document that lies outside the plan: the
  // surface exports and clearing the measurements.
  class Services {
  public:
    struct ExportResult {
      bool ok = false;
      std::string error; // why it failed, for the user
      int vertices = 0;  // of the mesh written
      int triangles = 0;
    };
    virtual ~Services() = default;
    // Generates the fibula surface (m_fibulaSurface) and writes it to path
    // as a new file.
    virtual ExportResult ExportFibulaSurface(const std::string& path) = 0;
    // Generates the pre-operative mandible surface (m_mandibleSurface) and
    // writes it to path as a new file.
    virtual ExportResult ExportMandibleSurface(const std::string& path) = 0;
    // Generates the cutting guide (m_guideMesh) and writes it to path.
    virtual ExportResult ExportFibulaGuide(const std::string& path) = 0;
    // Writes m_fibulaSurface to path as a new file and appends m_guideMesh.
    virtual ExportResult ExportGuideWithFibula(const std::string& path) = 0;
    virtual void ClearMeasurements() = 0;
  };

  // The language text of a caption string id.
  using Captions = std::function<std::string(int stringId)>;

  ControlPanelController(CRZBasicFrameworkDoc& doc, Controls& controls, Clipboard& clipboard, Services& services,
                         Captions captions);

  // Exchanges the members with the controls: save true reads the controls,
  // false shows the members. Reading stops at a stretch text that is not a
  // finite number or lies outside -10..10 (the user is told); false then.
  bool DoDataExchange(bool save);
  // Slider ranges and positions, the captions, the members shown.
  void OnInitialUpdate();
  // The refresh of every panel tick.
  void UpdatePanel();
  // A message from any slider.
  void OnHScroll();
  void UpdateScanRange();
  void UpdateMaxThreshold();

  // A click on control id: runs its handler. False for an id without one.
  bool OnCommand(int id);

  void OnInitSegments();
  void OnSelectSegmentCount() {}
  void OnGenerateFibulaSurface();
  void OnDisplaySwitch(int id);
  void OnViewPreset(int id);
  void OnSelectLowerBorderPoints();
  void OnCheckPositionAdjust();
  void OnComputeShapeError();
  void OnCheckDefineCutPlanes();
  void OnPlaneEditMode();
  void OnFlipCutPlane();
  void OnDeleteCutPlane();
  void OnCheckMeasureLength();
  void OnClearMeasurements();
  void OnCheckDefineVessel();
  void OnCopyToClipboard() { CopyAnalysisText(); }
  bool CopyAnalysisText();
  void OnStretchMiddleSegment();
  void OnGenerateFibulaGuide();
  void OnGenerateMandibleSurface();

  // The main view has made a cutting plane from its line and gone on to
  // adjust it: the panel switches its Step2 radio group to "adjust", so
  // that ticking 1046 again resumes adjustment instead of adding a plane.
  // Touches only that group (the other controls may hold clicks not yet
  // read) and takes no lock: the main view calls it holding the analysis
  // lock.
  void OnCuttingPlaneAdjustStarted();

  // The shape-error report of the last completed pass (the document's
  // m_passFigures, as the table shows them), as the refresh builds it. The
  // caller holds the analysis lock.
  std::string BuildAnalysisReport() const;

  // Members exchanged with the controls.
  int m_nSegmentCountRadio = 0;
  std::string m_strFps;
  std::string m_strLa, m_strLb, m_strLc;
  std::string m_strDa, m_strDb, m_strDc;
  std::string m_strAnalysis;
  int m_bCheckNode = 0, m_bCheckLine = 0, m_bCheckSurface = 0;
  int m_bCheckVectors = 0;
  int m_bCheckPositionAdjust = 0;
  int m_bCheckDefineCutPlanes = 0;
  int m_nPlaneMode = 0; // 0 add a plane, 1 adjust planes
  int m_bCheckPartialSurface = 0;
  int m_bCheckError = 1;
  int m_bCheckMeasure = 0;
  float m_stretchValue = 0.0f; // mm, -10..10
  int m_bCheckVessel = 0;
  int m_nContourMarkerSize = 0;

private:
  void ExchangeCheck(bool save, int id, int& member);
  void ExchangeText(bool save, int id, std::string& member);
  void ExchangeRadio(bool save, int first, int second, int& member);
  bool ExchangeStretch(bool save);
  void RequestErrorRefresh();
  // The captions of the two range sliders from the values they stand for
  // (scan range, MaxTH), written only when the value differs from the one
  // shown.
  void ShowScanRangeCaption();
  void ShowMaxThresholdCaption();
  // Selects the segment-count radio button of the plan's count.
  void ShowSegmentCount();
  // La..Dc from the arranged segments; empty while none are arranged.
  void ShowLengths();
  // The shape-error report: built from the results while segments are
  // arranged, and shown as the document holds it (empty once the segments
  // are reset). Skipped on a tick while a pass holds the analysis lock.
  void ShowReport();
  // Appends an undefined cutting plane and selects it; the caller holds the lock.
  void AddCuttingPlane();
  // Removes the last cutting plane when it is not defined, leaving no
  // selection past the end; the caller holds the lock.
  void RemoveUndefinedLastPlane();
  void ApplyViewPreset(const Vector3f& a, const Vector3f& b, const Vector3f& c);
  // A failure's message ends with failureNote when one is given.
  void ShowExportResult(const std::string& path, const Services::ExportResult& result,
                        const std::string& failureNote = std::string());
  bool ExportFibulaSurface(const std::string& failureNote = std::string());

  CRZBasicFrameworkDoc& m_doc;
  Controls& m_controls;
  Clipboard& m_clipboard;
  Services& m_services;
  Captions m_captions;
  // What the panel last showed of the document, so that the refresh writes
  // a control only when its value changed (empty: nothing shown yet).
  std::optional<float> m_shownScanRange;
  std::optional<float> m_shownMaxThreshold;
  int m_shownSegmentCount = 0;
  std::string m_shownProfilePath;
};
