// DocumentPanelServices: the control panel's exports and measurement reset
// on the real document. Surface generation is not part of this version yet:
// each export reports that it is not available, and nothing is written.
// Owned by the wxWidgets panel next to its controller; holds the document
// without owning it. User-interface thread only.
#pragma once

#include "app/ControlPanelController.h"

class DocumentPanelServices final : public ControlPanelController::Services {
public:
  explicit DocumentPanelServices(CRZBasicFrameworkDoc& doc) : m_doc(doc) {}

  ExportResult ExportFibulaSurface(const std::string& path) override;
  ExportResult ExportMandibleSurface(const std::string& path) override;
  ExportResult ExportFibulaGuide(const std::string& path) override;
  ExportResult ExportGuideWithFibula(const std::string& path) override;
  // Forgets every measured point and length; the caller holds the analysis lock.
  void ClearMeasurements() override;

private:
  CRZBasicFrameworkDoc& m_doc;
};
