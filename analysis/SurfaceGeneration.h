// Surface generation for export: the steps that turn a CT volume into a
// smooth, closed bone surface with shallow grooves where the saw will cut.
// The document's GenerateFibulaSurface and GeneratePreopMandibleSurface
// (analysis/CRZBasicFrameworkDocSurfaces.cpp) run them on its meshes; the
// caller owns the mesh and the volume. User-interface thread.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Vector3f.h"

class CTVolume;
class SurfaceMesh;

// Smoothing passes of an export surface.
constexpr int SURFACE_SMOOTHING_PASSES = 3;

// Opacity byte of every 16-bit voxel value, at index value + 32768, through
// the volume's clamped table lookup (values outside the table take its first
// or last entry). One lookup per value rather than per voxel. Requires the
// volume's lookup table.
std::vector<unsigned char> AlphaByValue(const CTVolume& volume);

// Sets the mesh up for a field laid out like the volume's voxels and cubic
// cells of ez / (2 E) units (E the largest extent in mm, ez the normalised z
// extent), level 0.5, and clears it (surface and field).
void SetUpVolumeGrid(const CTVolume& volume, SurfaceMesh& mesh);

// Allocates the mesh's field with `count` zero values, asking for large
// pages (the first write to each small page is costly here). False, field
// empty, when the memory cannot be had.
bool AllocateField(SurfaceMesh& mesh, size_t count);

// Builds the surface of the visible voxels of `volume` (non-zero lookup-table
// opacity) into `mesh`, in the volume's normalised model units: cubic cells
// of ez / (2 E) units (E the largest extent in mm, ez the normalised z
// extent), an opacity field at level 0.5, marching cubes. The previous surface is discarded and the field is freed
// again; the result has working positions only (no smoothing, grooves or normals). Requires the volume's voxels and
// lookup table.
void ExtractVisibleSurface(const CTVolume& volume, SurfaceMesh& mesh);

// Grooves the mesh at a cut: every vertex v whose distance from the plane
// (p, n) is below eps and whose distance g from p is below 0.5 moves to
// p + (g - 3 eps) (v - p) / g, i.e. 3 eps towards p along the line from p
// (a vertex exactly at p stays). n must have unit length; positions and eps
// are model units of the mesh's working positions.
void NotchSurfaceAtCut(Vector3f p, Vector3f n, float eps, SurfaceMesh& mesh);
