// MeshVertex and MeshTriangle: the vertex and triangle records shared by the
// triangle surface mesh (marching cubes, guide) and the tetrahedral box
// model read from object.mvr.
//
// m_orgPos is the output position (written to STL) of a surface mesh and the
// rest position / texture coordinate of a tetrahedral model; m_pos is the
// working (drawn, smoothed) or current (moved) position.
#pragma once

#include <vector>

#include "core/Vector3f.h"

struct MeshVertex {
  bool m_bFlags[3] = {false, false, false};
  // Neighbour vertex indices from the model file; empty in a surface mesh.
  std::vector<int> m_neighbours;
  Vector3f m_orgPos;
  Vector3f m_pos;
  Vector3f m_normal;
  float m_area = 0.0f;

  int NeighbourCount() const { return static_cast<int>(m_neighbours.size()); }
};

struct MeshTriangle {
  int m_v[3] = {0, 0, 0};
  float m_area = 0.0f;
  Vector3f m_edge[3];
  Vector3f m_normal;
  float m_edgeLength[3] = {0.0f, 0.0f, 0.0f};
};
