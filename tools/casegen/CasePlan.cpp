#include "tools/casegen/CasePlan.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>

#include "core/AppPaths.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "tools/casegen/CaseGeometry.h"

namespace casegen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A position in mm about the volume centre (the generator's frame) in the
// volume's model units, to within a voxel of the source volume.
Vector3f ModelPoint(const CTVolume& v, double x, double y, double z) {
  const double e = v.m_maxExtent;
  return Vector3f(static_cast<float>(x / e), static_cast<float>(y / e), static_cast<float>(z / e));
}

// The point of the arch's centre curve at angle a (radians) from the chin,
// positive towards +x, at height z (mm).
Vector3f ArchPoint(const CTVolume& v, double a, double z) {
  using namespace mandible;
  return ModelPoint(v, ARCH_RADIUS * std::sin(a), ARCH_CENTRE_Y - ARCH_RADIUS * std::cos(a), z);
}

Vector3f Unit(Vector3f v) {
  v.Normalize();
  return v;
}

} // namespace

bool SetCasePlan(CRZBasicFrameworkDoc& doc, std::string& error) {
  if (!doc.m_pMandibleVolume) {
    error = "no case is loaded";
    return false;
  }
  const CTVolume& man = *doc.m_pMandibleVolume;
  std::lock_guard<AnalysisMutex> lock(doc.m_analysisLock);

  // Step1: four points on the lower border of the body, two on the legs and
  // two on the curve, all at the body's lowest height.
  const double low = mandible::BODY_CENTRE_Z - mandible::BODY_HEIGHT / 2.0;
  const double legY = (mandible::RAMUS_FRONT_Y + mandible::ARCH_CENTRE_Y) / 2.0;
  doc.m_mandiblePlane.m_points = {
      ModelPoint(man, -mandible::ARCH_RADIUS, legY, low),
      ArchPoint(man, -kPi / 4.0, low),
      ArchPoint(man, kPi / 4.0, low),
      ModelPoint(man, mandible::ARCH_RADIUS, legY, low),
  };
  if (!doc.m_mandiblePlane.FitToPoints(doc.m_mandibleBoxCentre)) {
    error = "the lower-border plane could not be fitted";
    return false;
  }

  // Joints 60 degrees either side of the chin and at the chin, mid-height of
  // the body: two segments of 40 mm.
  const Vector3f joints[3] = {
      ArchPoint(man, -kPi / 3.0, mandible::BODY_CENTRE_Z),
      ArchPoint(man, 0.0, mandible::BODY_CENTRE_Z),
      ArchPoint(man, kPi / 3.0, mandible::BODY_CENTRE_Z),
  };

  // The resection is cut at the outer joints; each plane faces the chin, the
  // part that the segments replace. A slight lean, as a hand-drawn cut has,
  // keeps the plane movable along its normal.
  doc.m_cuttingPlanes.clear();
  for (int k : {0, 2}) {
    const Vector3f across = Unit(joints[1] - joints[k]);
    const Vector3f normal = Unit(across + Vector3f(0.0f, 0.0f, 0.1f));
    CuttingPlane plane(&doc, doc.m_pMainView);
    plane.Set(joints[k], normal, Unit(Vector3f(0.0f, 0.0f, 1.0f).Cross(across)), true);
    doc.m_cuttingPlanes.push_back(plane);
  }

  doc.ResetSegments();
  doc.m_segmentCount = 2;
  for (int k = 0; k < 3; ++k) doc.m_mandibleRefPoints[k] = joints[k];
  doc.m_mandibleRefPointCount = 3;
  if (!doc.ArrangeSegments() || !doc.UpdateSegmentPlacement()) {
    error = "the segments do not fit on the fibula";
    return false;
  }
  doc.MarkViewChanged();
  return true;
}

bool WriteCasePlan(const std::string& caseFolderIn, const std::string& programRootIn, std::string& error) {
  auto folder = [](const std::string& f) { return f.empty() || f.back() == '/' ? f : f + "/"; };
  const std::string caseFolder = folder(caseFolderIn);
  const std::string root = folder(programRootIn);
  SetGlobalPaths(root + "bin/", root + "Mendora.ini");
  // A fresh profile: nothing of an earlier plan (lengths, vessel path) stays.
  std::error_code ec;
  std::filesystem::remove(caseFolder + "profile.ini", ec);
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  if (!doc->LoadCase(caseFolder + "man.raw", false)) {
    error = "the case in " + caseFolder + " could not be loaded";
    return false;
  }
  if (!SetCasePlan(*doc, error)) return false;
  // The plan stands; no analysis is wanted here.
  doc->StopAnalysisWorker();
  if (!doc->SaveProfile(doc->m_profilePath)) {
    error = "the profile could not be written in " + caseFolder;
    return false;
  }
  return true;
}

} // namespace casegen
