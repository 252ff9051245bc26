// The document's export surfaces: the fibula surface grooved at the plan's
// fibula cut points and the pre-operative mandible surface grooved at the
// cutting planes, and their export to STL in the case folder.
#include <cmath>

#include "analysis/SurfaceGeneration.h"
#include "core/StlWriter.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace {

// Groove depth units: 0.5 mm on the fibula, 0.25 mm on the mandible.
constexpr float FIBULA_GROOVE_MM = 0.5f;
constexpr float MANDIBLE_GROOVE_MM = 0.25f;

SurfaceExportResult Export(bool generated, const std::string& path, const SurfaceMesh& mesh, const CTVolume* volume) {
  SurfaceExportResult r;
  r.path = path;
  if (!generated || !volume) {
    r.reason = "no case is loaded";
    return r;
  }
  r.vertexCount = mesh.m_nVertex;
  r.triangleCount = mesh.m_nTriangle;
  r.written = WriteMeshSTL(path, mesh, *volume, false, &r.reason);
  return r;
}

} // namespace

bool CRZBasicFrameworkDoc::GenerateFibulaSurface() {
  if (!m_pFibulaVolume || !m_pMandibleVolume) return false;
  SurfaceMesh& mesh = m_fibulaSurface;
  const float fibE = m_pFibulaVolume->m_maxExtent;
  const float manE = m_pMandibleVolume->m_maxExtent;
  ExtractVisibleSurface(*m_pFibulaVolume, mesh);
  // Into mandible units, the frame of the fibula cut points.
  for (MeshVertex& v : mesh.m_vertices) v.m_pos = v.m_pos * fibE / manE;
  mesh.SmoothWorkingPositions(SURFACE_SMOOTHING_PASSES);
  for (int k = 0; k < m_cutPointCount && k < MAX_CUT_POINTS; ++k)
    NotchSurfaceAtCut(m_cutPoints[k], m_cutNormals[k], FIBULA_GROOVE_MM / manE, mesh);
  mesh.ComputeNormals();
  // Output back in fibula units, so that the writer given the fibula volume
  // writes millimetres.
  for (MeshVertex& v : mesh.m_vertices) v.m_orgPos = v.m_pos * manE / fibE;
  MarkViewChanged();
  return true;
}

bool CRZBasicFrameworkDoc::GeneratePreopMandibleSurface() {
  if (!m_pMandibleVolume) return false;
  SurfaceMesh& mesh = m_mandibleSurface;
  const float manE = m_pMandibleVolume->m_maxExtent;
  ExtractVisibleSurface(*m_pMandibleVolume, mesh);
  mesh.SmoothWorkingPositions(SURFACE_SMOOTHING_PASSES);
  for (const CuttingPlane& c : m_cuttingPlanes) {
    // A plane still being drawn has no normal yet: every vertex would lie
    // "on" it and the whole bone within half a unit of its point would sink.
    if (c.m_normal.x == 0.0f && c.m_normal.y == 0.0f && c.m_normal.z == 0.0f) continue;
    NotchSurfaceAtCut(c.m_point, c.m_normal, MANDIBLE_GROOVE_MM / manE, mesh);
  }
  mesh.ComputeNormals();
  for (MeshVertex& v : mesh.m_vertices) v.m_orgPos = v.m_pos;
  MarkViewChanged();
  return true;
}

SurfaceExportResult CRZBasicFrameworkDoc::ExportFibulaSurface() {
  const bool generated = IsCaseLoaded() && GenerateFibulaSurface();
  return Export(generated, m_caseFolder + "fib.stl", m_fibulaSurface, m_pFibulaVolume.get());
}

SurfaceExportResult CRZBasicFrameworkDoc::ExportPreopMandibleSurface() {
  const bool generated = IsCaseLoaded() && GeneratePreopMandibleSurface();
  return Export(generated, m_caseFolder + "man_preope.stl", m_mandibleSurface, m_pMandibleVolume.get());
}
