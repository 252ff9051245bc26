// SurfaceMesh: the triangle mesh of the planner. It extracts an iso-surface
// from a 16-bit scalar field laid out like CT voxels (marching cubes with
// welded vertices), computes face and vertex normals, appends closed boxes and
// smooths its working positions. Drawing lives in the renderer; this type
// holds data only.
//
// Owned by the document (fibula surface, mandible surface, cutting guide);
// used on the user-interface thread. Marching cubes runs its per-cell work on
// all cores and gives the same mesh for any thread count.
//
// Positions: a vertex's m_pos is the working position (marching cubes output,
// smoothed, grooved, drawn); m_orgPos is the output position the STL writer
// exports, set by the generator as its last step.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/GrowableArray.h"
#include "core/MeshVertex.h"
#include "core/Vector3f.h"

// One marching-cubes cell: corner positions and field values in the corner
// order of core/MarchingCubesTables.h.
struct GridCell {
  Vector3f p[8];
  float val[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

class SurfaceMesh {
public:
  SurfaceMesh() = default;

  // Frees the field, empties the vertex and triangle lists and the weld map
  // and sets both counts to 0. Dimensions, scale, resolution and level stay.
  void Clear();

  // Extracts the surface of m_pField at m_isoLevel over a grid of
  // m_resolution cells per axis (one cell beyond each border of the field, so
  // that the surface closes where the object touches the border), scaled by
  // m_scale. Replaces the vertex and triangle lists; the field stays.
  // Vertex numbering and triangle order follow the cells in z, y, x order.
  // Gives an empty mesh when the field is smaller than m_nx*m_ny*m_nz or a
  // dimension is <= 0, when a resolution is not finite, <= 0 or above 2^23
  // (grid indices must stay exact as floats), or when a scale component is
  // not finite. Cell counts are 64-bit.
  void MarchingCubes();

  // The same extraction cell by cell through PolygoniseCell and m_weldMap.
  // Slow; MarchingCubes falls back to it for grids so fine that the welding
  // tolerance reaches from one grid plane to the next. Same result.
  void MarchingCubesCellByCell();

  // One marching-cubes step: appends the welded vertices and the triangles
  // of one cell (a triangle two of whose corners weld together is dropped).
  // Welds through m_weldMap, i.e. against the vertices that single-cell steps
  // created since the last Clear or extraction.
  void PolygoniseCell(const GridCell& cell);

  // Fills m_edge, m_edgeLength and m_normal of every triangle and m_normal of
  // every vertex from the working positions. Vertex normals are the unit sum
  // of the face normals weighted per corner by the squared lengths of the two
  // edges meeting there; zero for a vertex of no (or only degenerate)
  // triangles.
  void ComputeNormals();

  // Appends the two triangles (q0, q1, q2) and (q0, q3, q2) of a planar
  // quadrilateral whose vertices exist, each reversed where needed so that its
  // right-hand normal points along `outward`. c0..c3 are the corner positions.
  void AddQuad(int q0, int q1, int q2, int q3, const Vector3f& c0, const Vector3f& c1, const Vector3f& c2,
               const Vector3f& c3, const Vector3f& outward);

  // Appends a closed box: corners c[0..3] form one face, c[k+4] lies opposite
  // c[k]. Adds 8 vertices (m_orgPos = m_pos = corner) and 12 outward-facing
  // triangles, then recomputes the normals of the whole mesh.
  void AddBox(const std::array<Vector3f, 8>& c);

  // Laplacian smoothing of the working positions: `passes` times, every
  // vertex moves to the mean of the positions of its triangles' other
  // corners, each triangle counting once per corner (all sums of a pass are
  // taken from the positions before it). Vertices of no triangle stay.
  void SmoothWorkingPositions(int passes);

  // Scalar field, x fastest, then y, then z (the CT voxel layout); present
  // only while a generator runs.
  int m_nx = 0;
  int m_ny = 0;
  int m_nz = 0;
  Vector3f m_scale;
  std::vector<int16_t> m_pField;

  int m_nVertex = 0;   // always m_vertices.size()
  int m_nTriangle = 0; // always m_triangles.size()
  GrowableArray<MeshVertex> m_vertices;
  GrowableArray<MeshTriangle> m_triangles;

  // Weld buckets of PolygoniseCell: trunc(x*1000) -> trunc(y*1000) -> vertex
  // indices in creation order. MarchingCubes clears it and welds through
  // structures of its own.
  std::map<int, std::map<int, std::vector<int>>> m_weldMap;

  float m_resolution[3] = {0.0f, 0.0f, 0.0f}; // grid cells along x, y, z
  float m_isoLevel = 0.0f;

private:
  // Empties the vertex and triangle lists and the weld map; both counts 0.
  void ClearSurface();
  // Validates the extraction parameters; false when the mesh stays empty.
  bool ExtractionParametersValid() const;
  int WeldVertex(const Vector3f& q);
  void AppendVertex(const Vector3f& pos);
};
