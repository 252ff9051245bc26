// TetraModel: a box-shaped tetrahedral mesh read from object.mvr. The volume
// renderer slices it with view-aligned planes; the rest positions (m_orgPos)
// are the 3-D texture coordinates, the current positions (m_pos) are scaled
// to the volume's box and moved when a fibula segment is placed.
// Owned by the document (five models per case).
//
// Reading is cached per file: while object.mvr is unchanged, reading it again
// (every segment placement does) copies the parsed records without touching
// the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Matrix3x3.h"
#include "core/MeshVertex.h"
#include "core/Vector3f.h"

struct MeshTetra {
  int m_v[4] = {0, 0, 0, 0};
  float m_material[2] = {1.0f, 0.4f};
};

struct MeshLine {
  int m_v[2] = {0, 0};
};

class TetraModel {
public:
  TetraModel() = default;

  // Reads the model file; true only when its last section was read whole.
  // A file that cannot be opened leaves the model unchanged. A file that
  // ends early, or holds a count, number or vertex index the reader refuses
  // (negative or impossible counts, indices outside the vertex array,
  // non-finite coordinates, header lines over 255 characters), gives false;
  // the arrays its header allocated replace the model's, with the records
  // read whole before the fault.
  bool ReadMvr(const std::string& path);

  // How many times a model file was actually read from disk (the rest came
  // from the cache); for tests.
  static uint64_t ModelFileReadCount();

  void AllocVertices(int n);
  void AllocLines(int n);
  void AllocTriangles(int n);
  void AllocTetras(int n);

  // Box centre and axes from the current positions.
  void UpdateBox();
  // Turns the current positions and the box frame about m_boxCenter (the
  // sense of the turn follows Matrix3x3::SetRotation).
  void Rotate(float angleDeg, Vector3f axis);

  int m_nVertex = 0;
  int m_nLine = 0;
  int m_nTriangle = 0;
  int m_nTetra = 0;
  std::vector<MeshVertex> m_pVertices;
  std::vector<MeshLine> m_pLines;
  std::vector<MeshTriangle> m_pTriangles;
  std::vector<MeshTetra> m_pTetras;
  Matrix3x3 m_boxAxes = ZeroMatrix();
  Vector3f m_boxCenter;

private:
  static Matrix3x3 ZeroMatrix() {
    Matrix3x3 m;
    for (float& v : m.m_val) v = 0.0f;
    return m;
  }
};
