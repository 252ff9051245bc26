// VolumeSlicer: cuts tetrahedral box models (TetraModel) with planes
// perpendicular to the viewing direction and draws the cross-sections from
// the farthest plane to the nearest, textured from the volume textures and
// shaded by the slice program; blending composites them. One model is cut
// alone, or three or four models (the mandible and its placed segments) over
// one common set of planes, interleaved plane by plane.
//
// Positions are model units. The document owns one slicer for both views;
// the lists hold the last slicing until the next one. Polygon storage grows
// with the models actually sliced and is kept for the next frames.
#pragma once

#include <vector>

#include "core/Vector3f.h"

class TetraModel;
struct ClipPoint;

// Number of slice lists (planes) at most.
constexpr int MAX_SLICES = 4096;
// Polygons one plane holds at most; further ones are dropped.
constexpr int MAX_SLICE_POLYGONS = 1024;

// Process-wide slice limit, set by the main view every frame. Values above
// MAX_SLICES are taken as MAX_SLICES; 0 or less slices nothing.
extern int g_maxSlices;

// With false, every slice is drawn whole instead of only where its volume
// can show anything (to compare the two); true by default.
void EnableEmptySpaceSkipping(bool enable);

// One cross-section polygon: 3 or 4 points once committed.
struct SlicePolygon {
  int m_nPoints = 0;
  Vector3f m_pos[4]; // model-space positions (from the current vertex positions)
  Vector3f m_tex[4]; // texture positions from the rest positions, -0.5 .. 0.5
};

// The polygons of one plane: the first m_nPolygons records are committed.
struct SliceList {
  int m_nPolygons = 0;
  std::vector<SlicePolygon> m_pPolygons;
};

class VolumeSlicer {
public:
  VolumeSlicer();

  // Slices one model along the unit direction d (from the eye into the
  // scene). Returns true.
  bool Slice(const TetraModel& model, const Vector3f& d);
  // Draws the last slicing with the state the caller has set.
  void Draw();

  // Slices three models, or four when model3 is given, over one set of
  // planes: model m takes the planes whose index is m modulo K. Returns K.
  int SliceMulti(const TetraModel& model0, const TetraModel& model1, const TetraModel& model2, const TetraModel* model3,
                 const Vector3f& d);
  // Draws the last interleaved slicing, setting `state` and the samplers
  // row by row (the mandible's rows, then the segments').
  void DrawMulti(int K);
  // Brings the depth at window pixel (x, y) to what drawing every slice
  // whole would leave there: the slices skip their empty parts, and the pick
  // reads the depth under the mouse.
  void RestoreDepthAt(int x, int y);

  // While limited, Draw and DrawMulti draw no colour and only the depth at
  // window pixel (x, y), as drawing every slice whole would leave it there
  // (RestoreDepthAt then has nothing left to do): a pick without a picture.
  void LimitToPixel(int x, int y);
  void EndPixelLimit() { m_bPixelLimit = false; }

  int m_nSlices = 0;   // planes of the last slicing
  int m_nPolygons = 0; // committed polygons of the last slicing
  std::vector<SliceList> m_pSliceLists;
  float m_maxDist = 0.0f; // largest depth key over the sliced vertices
  float m_minDist = 0.0f; // smallest depth key (the farthest vertex)
  float m_pitch = 0.0f;   // distance between consecutive planes

private:
  int SliceLimit() const;
  void Clear();
  // Depth range, plane count, pitch and plane points over the given models;
  // false when nothing is to be sliced.
  bool PreparePlanes(const TetraModel* const* models, int count, const Vector3f& d);
  // The tetrahedra of model, against the planes first, first + step, ...
  // within each tetrahedron's depth span; step 1 slices every plane, step K
  // with offset m the rows of model m of K.
  void SliceInterleaved(const TetraModel& model, int K, int m, const Vector3f& d);
  // Edge (a, b) of the tetrahedron against plane k: adds the crossing point
  // to poly unless there is none or it repeats an earlier point.
  void IntersectTetraEdge(const TetraModel& model, int a, int b, int k, const Vector3f& d, SlicePolygon& poly) const;
  void Commit(int k, const SlicePolygon& poly);

  // Fills m_vertices with the triangles of planes 0 .. m_nSlices - 1 in
  // order; m_planeStart[j] is the first vertex of plane j.
  void BuildVertexArray();
  void DrawVertexRange(int first, int count) const;
  // State and samplers of plane j's row in an interleaved drawing of K
  // models; the row's state.
  static int BeginRow(int j, int K);
  // Draws plane j kept to the window rectangles where it can show anything.
  void DrawPlane(int j, int state);
  // Keeps the window points of poly as one more polygon of the plane and
  // widens rect (x0, y0, x1, y1) to them; false when a point lies behind
  // the eye.
  bool AddToWindow(const ClipPoint* poly, int n, double* rect);
  // Draws plane j (first, count: its vertices) through scissor rectangles
  // that cover the kept polygons band of rows by band, within the
  // rectangle (ix0, iy0) .. (ix1, iy1) around all of them.
  void DrawInBands(int first, int count, int ix0, int iy0, int ix1, int iy1);
  void BeginSkipping();
  void EndSkipping();
  // Every slice of the last drawing at window pixel (x, y), depth only.
  void DrawDepthAt(int x, int y);

  std::vector<Vector3f> m_planePoints; // a point of each plane
  std::vector<float> m_depthKeys;      // per vertex of the model being sliced
  std::vector<float> m_vertices;       // texture (3) and position (3) per vertex
  std::vector<int> m_planeStart;       // m_nSlices + 1 entries
  std::vector<double> m_window;        // x, y of the kept polygons' window points
  std::vector<int> m_windowStart;      // first point of each kept polygon, and the end
  // Window columns x0 .. x1 - 1 in band of rows `band`.
  struct Span {
    int band;
    int x0;
    int x1;
  };
  std::vector<Span> m_spans;     // per kept polygon and band
  std::vector<Span> m_intervals; // disjoint, band by band
  std::vector<int> m_bandFirst;  // first interval of each band, and the end
  std::vector<Span> m_group;     // the rectangles of the bands being joined
  int m_drawnK = 0;              // K of the last drawing; 0 after Draw
  bool m_skipped = false;        // whether it left out empty parts
  double m_mvp[16] = {};         // projection x modelview while drawing
  int m_viewport[4] = {};
  bool m_modelviewIdentity = true;
  bool m_bPixelLimit = false; // LimitToPixel is in force
  int m_limitPixel[2] = {};
};
