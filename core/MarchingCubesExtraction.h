// The parallel marching-cubes extraction behind SurfaceMesh::MarchingCubes.
//
// It gives exactly the mesh of the cell-by-cell walk (same vertices in the
// same order, same triangles, same dropped triangles), for any thread count:
// - cells are classified and their edge points interpolated on all cores, in
//   slabs of cell layers; each grid edge is interpolated once per direction
//   in which the cells evaluate it (an identical point always welds to the
//   vertex its first occurrence welded to);
// - welding only joins points closer than the tolerance, so a point can only
//   meet vertices of its own and the previous cell layer: two small bucket
//   tables (one per layer) replace the whole weld map with the same bucket
//   order, and each slab is welded on its own thread, as soon as it and the
//   slab before it are processed, after replaying the last layer of that
//   slab; vertices are then numbered slab by slab, which is the order of the
//   cell-by-cell walk, and each slab writes its part of the lists.
// Grids too fine for that (tolerance near the plane spacing) are left to the
// cell-by-cell walk: see MarchingCubesGridSupported.
#pragma once

#include <cstdint>

#include "core/GrowableArray.h"
#include "core/MeshVertex.h"
#include "core/Vector3f.h"

struct MarchingCubesInput {
  const int16_t* field = nullptr; // nx*ny*nz values, x fastest
  int nx = 0;
  int ny = 0;
  int nz = 0;
  float resolution[3] = {0.0f, 0.0f, 0.0f};
  Vector3f scale;
  float isoLevel = 0.0f;
};

// True when the grid planes lie far enough apart (relative to the weld
// tolerance) for the layer-by-layer welding. Parameters must be valid.
bool MarchingCubesGridSupported(const MarchingCubesInput& in);

// Replaces vertices and triangles with the extracted surface. Vertices get
// m_pos only; triangles m_v only (every other member as a new element has
// it). The lists may hold anything: their elements are overwritten whole and
// their storage kept when it can hold the table triangles and the edge points
// of the surface (bounds of the two counts); smaller storage is replaced by
// storage of exactly those bounds, whose pages beyond the counts are never
// touched. Parameters must be valid and the grid supported. On an exception
// the lists are left empty.
void ExtractMarchingCubes(const MarchingCubesInput& in, GrowableArray<MeshVertex>& vertices,
                          GrowableArray<MeshTriangle>& triangles);
