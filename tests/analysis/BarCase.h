// A document with a synthetic case whose analysis results are exact: both
// volumes are the same 256^3 field of extent 1 (one model unit = 128 mm, a
// voxel 0.5 mm, a march step 1/512 unit = 0.25 mm), holding a bar of bone
// whose front face lies at y index 102. Curve samples run along x at
// y = -3/16, z = -1/8 with normal -y, 1 mm apart; a ray from them meets the
// face at y = -0.5 + 206/512 (the second opaque sample). The lower-border
// plane is z = -1/8 with normal +z, the band 20 mm. Segment 0 covers
// x in [-0.2, 0], segment 1 [0, 0.2]; their matrices are translations, so
// that the reconstructed points are the pre-operative ones shifted exactly.
#pragma once

#include <memory>

#include "core/CTVolume.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace barcase {

constexpr int N = 256;
constexpr float M = 128.0f; // mm per model unit
constexpr int SAMPLES = 33; // x = (k - 16) / 128
constexpr float FACE_Y = -0.5f + 206.0f / 512.0f;
constexpr float SAMPLE_Y = -0.1875f;
constexpr float PLANE_Z = -0.125f;
constexpr short BONE = 1000;

inline std::unique_ptr<CTVolume> MakeBarVolume() {
  auto v = std::make_unique<CTVolume>();
  v->SetDimensions(N, N, N, M / N, M / N, M / N);
  for (int z = 0; z < N; ++z)
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        const bool bone = x >= 40 && x <= 215 && y >= 102 && y <= 153 && z >= 40 && z <= 220;
        v->m_pVoxels[(static_cast<size_t>(z) * N + y) * N + x] = bone ? BONE : -1024;
      }
  v->m_pLut.reset(new unsigned char[4 * LUT_MIN_ENTRIES]());
  v->m_pLut[4 * (BONE + 1024) + 3] = 255;
  return v;
}

// Places the end planes of segment s at x = x0 and x1 (normals along x).
inline void PlaceSegment(CRZBasicFrameworkDoc& d, int s, float x0, float x1) {
  FibulaSegment& seg = d.m_segments[static_cast<size_t>(s)];
  seg.m_index = s;
  seg.m_endPlanes[0].m_point = Vector3f(x0, 0.0f, 0.0f);
  seg.m_endPlanes[0].m_normal = Vector3f(1.0f, 0.0f, 0.0f);
  seg.m_endPlanes[1].m_point = Vector3f(x1, 0.0f, 0.0f);
  seg.m_endPlanes[1].m_normal = Vector3f(-1.0f, 0.0f, 0.0f);
  seg.m_endPlanes[0].m_bDefined = seg.m_endPlanes[1].m_bDefined = true;
}

// Segment s's matrix moves mandible points by shiftMm along +y (inwards).
inline void ShiftSegment(CRZBasicFrameworkDoc& d, int s, float shiftMm) {
  Matrix4x4 t, inv;
  t.m_val[7] = shiftMm / M;
  inv.m_val[7] = -shiftMm / M;
  d.m_segmentMatrices[s] = t;
  d.m_segmentInverseMatrices[s] = inv;
}

inline std::unique_ptr<CRZBasicFrameworkDoc> MakeBarDocument() {
  auto d = std::make_unique<CRZBasicFrameworkDoc>();
  d->m_pMandibleVolume = MakeBarVolume();
  d->m_pFibulaVolume = MakeBarVolume();
  const int64_t voxels = d->m_pFibulaVolume->VoxelCount();
  d->m_fibulaErrorVolume.AllocShorts(voxels);
  d->m_fibulaErrorVolumeWork.AllocShorts(voxels);
  d->m_fibulaErrorMask.AllocBytes(voxels);
  d->m_fibulaErrorMaskWork.AllocBytes(voxels);
  for (BufferHolder* b : {&d->m_fibulaErrorVolume, &d->m_fibulaErrorMask}) std::fill_n(b->Bytes(), b->SizeBytes(), 0);
  MandiblePlane& plane = d->m_mandiblePlane;
  plane.m_normal = Vector3f(0.0f, 0.0f, 1.0f);
  plane.m_centre = Vector3f(0.0f, 0.0f, PLANE_Z);
  plane.m_bDefined = true;
  for (int k = 0; k < SAMPLES; ++k)
    d->m_analyzer.m_curveSamples.push_back(
        CurveSample{Vector3f(static_cast<float>(k - 16) / 128.0f, SAMPLE_Y, PLANE_Z), Vector3f(0.0f, -1.0f, 0.0f)});
  d->m_analyzer.m_bCurveReady = true;
  d->m_segmentCount = 2;
  d->m_segments.assign(2, FibulaSegment(d.get()));
  PlaceSegment(*d, 0, -0.2f, 0.0f);
  PlaceSegment(*d, 1, 0.0f, 0.2f);
  ShiftSegment(*d, 0, 0.0f);
  ShiftSegment(*d, 1, 0.0f);
  return d;
}

} // namespace barcase
