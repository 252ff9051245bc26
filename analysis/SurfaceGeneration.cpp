/*
 * Turns a CT volume into a surface mesh. A 65536-entry table maps each 16-bit voxel value, through
 * the volume's opacity lookup, to a field value. The field is then filled in parallel over ranges
 * of z slices, marching cubes runs on it, and the field is freed again. SetUpVolumeGrid runs
 * before the field is allocated because it clears the mesh. NotchSurfaceAtCut later pulls the
 * finished vertices near a cut plane towards the cut point.
 */
#include "analysis/SurfaceGeneration.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "core/CTVolume.h"
#include "core/LargeBlocks.h"
#include "core/Parallel.h"
#include "core/SurfaceMesh.h"

namespace {

// Field value of one voxel: 0 for a transparent voxel, else its opacity
// scaled to 128..32767, so that every visible voxel lies far above the level
// 0.5 and the surface hugs the boundary of the visible voxels.
int16_t FieldValue(unsigned char alpha) {
  const float a = static_cast<float>(alpha);
  // Alpha is a whole byte, so only 0 falls below 0.25. Alpha 1 gives 32767 / 255 = 128.5,
  // truncated to 128, and alpha 255 gives 32767.
  if (a < 0.25f) return 0;
  return static_cast<int16_t>(a * 32767.0f / 255.0f);
}

} // namespace

std::vector<unsigned char> AlphaByValue(const CTVolume& volume) {
  std::vector<unsigned char> alpha(65536);
  // The counter is an int running from -32768 to 32767, so v + 32768 covers 0..65535 exactly; a
  // short counter could never pass 32767 to end the loop.
  for (int v = -32768; v <= 32767; ++v) alpha[static_cast<size_t>(v + 32768)] = volume.LutAlpha(v);
  return alpha;
}

void SetUpVolumeGrid(const CTVolume& volume, SurfaceMesh& mesh) {
  const float e = volume.m_maxExtent;
  const Vector3f ext = volume.m_normExtent;
  mesh.m_nx = volume.m_nx;
  mesh.m_ny = volume.m_ny;
  mesh.m_nz = volume.m_nz;
  mesh.m_scale = ext;
  mesh.m_isoLevel = 0.5f;
  // Dividing by ext.z keeps the three cell sizes equal. For example, ext = (1, 1, 0.5) and E = 200
  // give 800, 800 and 400.
  mesh.m_resolution[0] = 2.0f * e * ext.x / ext.z;
  mesh.m_resolution[1] = 2.0f * e * ext.y / ext.z;
  mesh.m_resolution[2] = 2.0f * e;
  mesh.Clear();
}

bool AllocateField(SurfaceMesh& mesh, size_t count) {
  try {
    // Swapping with an empty vector frees the old buffer before the new one is reserved, so the
    // two never take memory at once.
    std::vector<int16_t>().swap(mesh.m_pField);
    // Zeroing fresh small pages one by one is most of the cost of a field.
    ReserveForFill(mesh.m_pField, count);
    mesh.m_pField.resize(count);
  } catch (const std::exception&) {
    // On any allocation exception the field is left empty rather than partly sized.
    std::vector<int16_t>().swap(mesh.m_pField);
    return false;
  }
  return true;
}

void ExtractVisibleSurface(const CTVolume& volume, SurfaceMesh& mesh) {
  SetUpVolumeGrid(volume, mesh);

  const std::vector<unsigned char> alpha = AlphaByValue(volume);
  // Precomputing one field value per raw value makes the per-voxel loop a single table read.
  std::vector<int16_t> byEntry(65536);
  for (size_t v = 0; v < byEntry.size(); ++v) byEntry[v] = FieldValue(alpha[v]);

  // Computed in 64 bits so that nx * ny cannot overflow int on large slices.
  const int64_t slice = int64_t{volume.m_nx} * volume.m_ny;
  const size_t count = static_cast<size_t>(volume.VoxelCount());
  if (!AllocateField(mesh, count)) return; // no memory: an empty surface
  int16_t* field = mesh.m_pField.data();
  const short* voxels = volume.m_pVoxels.get();
  // Each worker gets slices z0..z1 and fills their voxels, which lie contiguously because voxels
  // are stored slice after slice.
  ParallelFor(0, volume.m_nz, [&](int64_t z0, int64_t z1) {
    // Adding 32768 maps the full short range onto the table's indices 0..65535.
    for (int64_t i = z0 * slice; i < z1 * slice; ++i) field[i] = byEntry[voxels[i] + 32768];
  });

  mesh.MarchingCubes();
  // Only the mesh's surface is kept; the large field is released right after marching cubes.
  std::vector<int16_t>().swap(mesh.m_pField);
}

void NotchSurfaceAtCut(Vector3f p, Vector3f n, float eps, SurfaceMesh& mesh) {
  MeshVertex* vertices = mesh.m_vertices.data();
  ParallelFor(
      0, static_cast<int64_t>(mesh.m_vertices.size()),
      [&](int64_t lo, int64_t hi) {
        for (int64_t i = lo; i < hi; ++i) {
          Vector3f& v = vertices[i].m_pos;
          const float h = std::fabs((p - v).Dot(n));
          const Vector3f d = v - p;
          const float g = d.Length();
          // Written as !(h < eps) so that a NaN distance also skips the vertex.
          if (!(h < eps) || !(g < 0.5f)) continue;
          const Vector3f u = g > 0.0f ? d / g : Vector3f();
          // Moves the vertex 3 eps closer to p along its own direction from p. For example, eps =
          // 0.01 and g = 0.2 leave it 0.17 from p.
          v = p + u * (g - 3.0f * eps);
        }
      },
      4096);
}
