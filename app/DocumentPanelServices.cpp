#include "app/DocumentPanelServices.h"

#include "plan/CRZBasicFrameworkDoc.h"

namespace {

ControlPanelController::Services::ExportResult NotAvailable() {
  ControlPanelController::Services::ExportResult result;
  result.error = "Surface generation is not available in this version.";
  return result;
}

} // namespace

ControlPanelController::Services::ExportResult DocumentPanelServices::ExportFibulaSurface(const std::string&) {
  return NotAvailable();
}

ControlPanelController::Services::ExportResult DocumentPanelServices::ExportMandibleSurface(const std::string&) {
  return NotAvailable();
}

ControlPanelController::Services::ExportResult DocumentPanelServices::ExportFibulaGuide(const std::string&) {
  return NotAvailable();
}

ControlPanelController::Services::ExportResult DocumentPanelServices::ExportGuideWithFibula(const std::string&) {
  return NotAvailable();
}

void DocumentPanelServices::ClearMeasurements() {
  MeasureTool& tool = m_doc.m_measureTool;
  tool.m_points.clear();
  tool.m_lengthLabels.clear();
  tool.m_pairCount = 0;
}
