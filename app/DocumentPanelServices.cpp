/*
 * Carries out the control panel's exports and its measurement reset on the planning document. The
 * two surface exports let the document write the files and only translate its result. The two
 * guide exports check for a loaded fibula volume, then write meshes through the STL writer and
 * fill the panel's result themselves.
 */
#include "app/DocumentPanelServices.h"

#include "core/StlWriter.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace {

using ExportResult = ControlPanelController::Services::ExportResult;

// Copies the document's export result onto the panel's field by field; ok is whether the document
// wrote the file.
ExportResult FromDocument(const SurfaceExportResult& r) {
  ExportResult result;
  result.ok = r.written;
  result.error = r.reason;
  result.vertices = r.vertexCount;
  result.triangles = r.triangleCount;
  return result;
}

} // namespace

// The document writes the surfaces into the case folder under the names the
// panel gives them, so the panel's path is the document's.
ExportResult DocumentPanelServices::ExportFibulaSurface(const std::string&) {
  return FromDocument(m_doc.ExportFibulaSurface());
}

ExportResult DocumentPanelServices::ExportMandibleSurface(const std::string&) {
  return FromDocument(m_doc.ExportPreopMandibleSurface());
}

ExportResult DocumentPanelServices::ExportFibulaGuide(const std::string& path) {
  ExportResult result;
  if (!m_doc.IsCaseLoaded() || !m_doc.m_pFibulaVolume) {
    result.error = "no case is loaded";
    return result;
  }
  // The guide is generated before its counts are read, so the counts are those of the fresh mesh;
  // when generation fails, the reason it wrote into result.error is returned as it stands.
  if (!m_doc.GenerateFibulaGuide(&result.error)) return result;
  result.vertices = m_doc.m_guideMesh.m_nVertex;
  result.triangles = m_doc.m_guideMesh.m_nTriangle;
  result.ok = WriteMeshSTL(path, m_doc.m_guideMesh, *m_doc.m_pFibulaVolume, false, &result.error);
  return result;
}

ExportResult DocumentPanelServices::ExportGuideWithFibula(const std::string& path) {
  ExportResult result;
  if (!m_doc.m_pFibulaVolume) {
    result.error = "no case is loaded";
    return result;
  }
  const CTVolume& fib = *m_doc.m_pFibulaVolume;
  // The fibula surface and the guide go into one file, with the fibula volume's m_maxExtent passed
  // to the writer. The counts are the sums over both meshes and are set whatever the write's
  // outcome.
  result.ok = WriteMeshesSTL(path, {&m_doc.m_fibulaSurface, &m_doc.m_guideMesh}, fib.m_maxExtent, &result.error);
  result.vertices = m_doc.m_fibulaSurface.m_nVertex + m_doc.m_guideMesh.m_nVertex;
  result.triangles = m_doc.m_fibulaSurface.m_nTriangle + m_doc.m_guideMesh.m_nTriangle;
  return result;
}

void DocumentPanelServices::ClearMeasurements() { m_doc.m_measureTool.Clear(); }
