/*
 * Draws the main view's overlays from the document's state: segment end markers coloured by the
 * selection, cutting planes and their shader uniforms, the lower-border plane with its handles,
 * one analysis overlay, the shape-error table and the length measurements. The analysis records
 * and the table are read under the analysis lock, which is released before the function returns.
 * ProjectMeasureLabels fills each label's m_projected, which DrawMeasureLabelTexts reads. In
 * Render it runs in PickAndSaveMatrices, before DrawLengthLabels.
 */
#include "render/MainViewOverlays.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/Matrix3x3.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "render/ArrowDrawing.h"
#include "render/CuttingPlaneDrawing.h"
#include "render/GLEntryPoints.h"
#include "render/GLViewWindow.h"
#include "render/GLTextRenderer.h"
#include "render/OpenGLView.h"
#include "render/ShaderContract.h"
#include "render/ShaderUniforms.h"
#include "render/ShapeErrorTableText.h"

namespace {

constexpr float kMarkerHalfSize = 0.15f;
constexpr float kPickSphereRadius = 0.01f;
constexpr float kHitSphereRadius = 0.002f;
constexpr int kBorderArrowStep = 20;

// The record's kept cells (rows and columns within its grid) as points.
template <class Visit> void ForEachKeptHit(const SegmentScanData& s, Visit visit) {
  if (!s.m_pHits || !s.m_pKeptMask) return;
  const int w = std::max(s.m_gridWidth, 0), h = std::max(s.m_gridHeight, 0);
  // The grids hold SCAN_GRID_CELLS cells whatever the record claims.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // The index is row-major in long. With w = 4, row 2 and column 1 give cell 9.
      const long cell = c + static_cast<long>(r) * w;
      // Cells are visited in increasing order, so the first index past the grid ends the walk.
      if (cell >= SCAN_GRID_CELLS) return;
      if (s.m_pKeptMask[cell]) {
        const cuVector3f& p = s.m_pHits[cell];
        visit(Vector3f(p.x, p.y, p.z));
      }
    }
}

// Link flag of segment i: a neighbour end selected and linked to it.
bool LinkedToSelection(const CRZBasicFrameworkDoc& d, int i) {
  // Returns -1 for a segment or end out of range. Since i is never negative, -1 never matches it.
  auto linkedOf = [&d](int segment, int end) {
    if (segment < 0 || static_cast<size_t>(segment) >= d.m_segments.size()) return -1;
    const auto& ends = d.m_segments[static_cast<size_t>(segment)].m_endPlanes;
    if (static_cast<size_t>(end) >= ends.size()) return -1;
    return ends[static_cast<size_t>(end)].m_linkedSegment;
  };
  // For example, with i = 2, segment 3 end 0 selected and linked to 2 gives true. Segment 1 end 1
  // selected and linked to 2 also gives true.
  if (i + 1 < d.m_segmentCount && d.m_selectedSegment == i + 1 && d.m_selectedSegmentEnd == 0)
    return linkedOf(i + 1, 0) == i;
  if (i - 1 >= 0 && d.m_selectedSegment == i - 1 && d.m_selectedSegmentEnd == 1) return linkedOf(i - 1, 1) == i;
  return false;
}

} // namespace

void OpenGLView::DrawSegmentEndMarkers() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  if (!d.m_bSegmentsArranged) return;
  const int count = std::min(d.m_segmentCount, SEGMENT_SLOTS);
  for (int i = 0; i < count; ++i) {
    const float* m = d.m_segmentMatrices[i].m_val;
    Matrix3x3 r;
    // These are the upper-left 3x3 entries of the 16-float matrix, taken in row-by-row order.
    const int block[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int k = 0; k < 9; ++k) r.m_val[k] = m[block[k]];
    r.Invert(); // a singular rotation is used as it is
    // The camera sits at (0,-2,0) looking at the origin, so (0,-1,0) points toward the viewer. The
    // inverse carries it into the segment's frame.
    const Vector3f toViewer = r.Apply(Vector3f(0.0f, -1.0f, 0.0f));
    PointNormalPlane ends[2];
    FindSegmentEndPlanes(d.m_segments, i, ends[0], ends[1]);
    const bool linked = LinkedToSelection(d, i);
    for (int k = 0; k < 2; ++k) {
      // c is perpendicular to the end normal, and so is a, which is also perpendicular to c. Both
      // therefore lie in the end plane, and the square drawn on them lies flat in that plane.
      const Vector3f c = ends[k].m_normal.Cross(toViewer);
      const Vector3f a = c.Cross(ends[k].m_normal);
      Vector3f colour(0.5f, 0.5f, 0.5f);
      // Grey while the pointer is outside the view. Inside it, the selected or linked segment is
      // cyan and the others dark blue. Red then overrides for the selected end itself.
      if (d.m_bMouseInMainView)
        colour = (i == d.m_selectedSegment || linked) ? Vector3f(0.0f, 1.0f, 1.0f) : Vector3f(0.0f, 0.0f, 0.5f);
      if (i == d.m_selectedSegment && k == d.m_selectedSegmentEnd) colour = Vector3f(1.0f, 0.0f, 0.0f);
      glColor3f(colour.x, colour.y, colour.z);
      // The colour is still set when the square is hidden during a middle drag or while end planes
      // are off.
      if (!d.m_bMiddleDrag && d.m_bShowSegmentEndPlanes) DrawMarkerSquare(ends[k].m_point, c, a, kMarkerHalfSize);
    }
  }
}

void OpenGLView::DrawCutPlanes() {
  for (CuttingPlane& plane : m_pDoc->m_cuttingPlanes) {
    // A zero normal means the plane is not made yet, so only its line is drawn.
    if (plane.m_normal.Length() > 0.0f)
      CuttingPlaneDrawing::Draw(plane);
    else
      CuttingPlaneDrawing::DrawDragLine(plane);
  }
  SetCutPlaneUniforms();
}

void OpenGLView::SetCutPlaneUniforms() {
  Vector3f points[MAX_CUT_PLANE_NUM];
  Vector3f normals[MAX_CUT_PLANE_NUM];
  int packed = 0;
  for (const CuttingPlane& plane : m_pDoc->m_cuttingPlanes) {
    // Only defined planes are packed. With planes defined, undefined, defined, the count is 2 and
    // they fill slots 0 and 1.
    if (!plane.m_bDefined) continue;
    // The shader has a fixed number of slots: later planes are not passed.
    if (packed == MAX_CUT_PLANE_NUM) break;
    points[packed] = plane.m_point;
    normals[packed] = plane.m_normal;
    ++packed;
  }
  SetUniform1i("cut_plane_num", packed);
  // The full arrays are passed. Slots at or past the count stay default-constructed and are left
  // to cut_plane_num to limit.
  SetUniform3fv("cut_plane_pt", MAX_CUT_PLANE_NUM, points);
  SetUniform3fv("cut_plane_norm", MAX_CUT_PLANE_NUM, normals);
}

void OpenGLView::DrawLowerBorderPlane() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  MandiblePlane& plane = d.m_mandiblePlane;
  SetUniform3f("man_plane_norm", plane.m_normal);
  SetUniform3f("man_plane_pt", plane.m_centre);
  const float extentMm = d.m_pMandibleVolume ? d.m_pMandibleVolume->m_maxExtent : 0.0f;
  // The scan range is given relative to the volume's extent: 10 over 200 gives 0.05. It is 0
  // without a volume or extent.
  SetUniform1f("near_surf_range", extentMm > 0.0f ? plane.m_scanRange / extentMm : 0.0f);
  SetUniform1i("is_ajust_man_surf", plane.m_bAdjusting ? 1 : 0);

  // While points are being picked, only those points show, with no outline or handles.
  if (plane.m_bPicking) {
    for (const Vector3f& p : plane.m_points) DrawSphere(p, kPickSphereRadius, 20, Vector3f(0.0f, 1.0f, 0.0f));
    return;
  }
  if (!(plane.m_normal.Length() > 0.0f)) return;
  glColor4f(0.0f, 1.0f, 0.0f, 0.5f);
  glBegin(GL_LINE_LOOP);
  for (const Vector3f& c : plane.m_corners) {
    glNormal3f(plane.m_normal.x, plane.m_normal.y, plane.m_normal.z);
    glVertex3f(c.x, c.y, c.z);
  }
  glEnd();
  if (d.m_interactionMode != INTERACTION_ADJUST_MANDIBLE_PLANE || !plane.m_bAdjusting) return;
  for (int j = 0; j < 8; ++j) {
    // Handles 0 to 3 are the corners and 4 to 7 the edge midpoints. Their screen positions are
    // projected in PickAndSaveMatrices.
    const Vector3f& h = j < 4 ? plane.m_corners[j] : plane.m_midpoints[j - 4];
    DrawSphere(h, kPickSphereRadius, 20,
               j == plane.m_selectedHandle ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 1.0f, 0.5f));
  }
}

void OpenGLView::DrawAnalysisOverlays() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  if (!d.m_bShowSpanHits && !d.m_bShowBorderCurve && !d.m_bShowPreopGrid) return;
  // The records are written by the analysis passes.
  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  const ShapeAnalyzer& a = d.m_analyzer;
  const Vector3f eye = d.m_mainEyeDir;
  // Only one overlay is drawn, with span hits first, then the border curve, then the pre-operative
  // grid. Returning early here releases the lock through the guard.
  if (d.m_bShowSpanHits) {
    if (!a.m_bCurveReady) return;
    for (int k = 0; k < 3; ++k)
      ForEachKeptHit(d.m_spanScans[k],
                     [](const Vector3f& p) { DrawSphere(p, kHitSphereRadius, 4, Vector3f(0.0f, 0.0f, 1.0f)); });
  } else if (d.m_bShowBorderCurve) {
    if (!a.m_borderCurve.empty()) {
      glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
      glBegin(GL_LINE_STRIP);
      for (const Vector3f& p : a.m_borderCurve) {
        glNormal3f(eye.x, eye.y, eye.z);
        glVertex3f(p.x, p.y, p.z);
      }
      glEnd();
    }
    // Arrows mark every 20th sample (0, 20, 40, ...), with none past the last sample.
    for (size_t k = 0; k < a.m_curveSamples.size(); k += kBorderArrowStep)
      DrawArrow(a.m_curveSamples[k].m_pos, a.m_curveSamples[k].m_normal, Vector3f(1.0f, 0.0f, 0.0f));
  } else if (d.m_bShowPreopGrid) {
    glPointSize(1.0f);
    glNormal3f(eye.x, eye.y, eye.z);
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_POINTS);
    ForEachKeptHit(a.m_scan, [](const Vector3f& p) { glVertex3f(p.x, p.y, p.z); });
    glEnd();
  }
}

void OpenGLView::DrawShapeErrorTable() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  GLTextRenderer* text = d.m_textRenderer.get();
  if (!d.m_bShapeErrorEnabled || !text) return;
  // Depth testing is off so the table is drawn over the volume. It is turned back on after the
  // lock scope ends.
  glDisable(GL_DEPTH_TEST);
  int x = text->m_boxOrigin.x + 10;
  int y = text->m_boxOrigin.y + 10;
  TextRect rect;
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    for (const ShapeErrorTableLine& line : ShapeErrorTableLines(d)) {
      Vector3f colour(0.0f, 0.0f, 0.5f);
      if (line.kind == ShapeErrorTableLine::Kind::Header) colour = Vector3f(0.3f, 0.3f, 0.3f);
      // A segment's row turns red when the selected plane handle is numbered either segment or
      // segment + 1.
      if (line.kind == ShapeErrorTableLine::Kind::Segment &&
          (d.m_selectedPlaneHandle == line.segment || d.m_selectedPlaneHandle == line.segment + 1))
        colour = Vector3f(1.0f, 0.0f, 0.0f);
      text->DrawString(line.text, x, y, colour, rect);
      // Each line starts at the bottom of the rectangle the previous one filled.
      y = rect.bottom;
    }
  }
  glEnable(GL_DEPTH_TEST);
}

void OpenGLView::DrawLengthLabels() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  GLTextRenderer* text = d.m_textRenderer.get();
  if (!text) return;
  // While the table is hidden the labels must not become the grab area of
  // a text box the user cannot see (a left drag there would move it instead
  // of turning the view).
  const bool table = d.m_bShapeErrorEnabled;
  const TextRect grabArea = text->m_textRect;
  glDisable(GL_DEPTH_TEST);
  int w = 0, h = 0;
  m_pWindow->GetClientSize(w, h);
  // viewport[2] is the side of the centred square viewport saved from the last frame.
  DrawMeasureLabelTexts(d.m_measureTool, *text, w, h, d.m_viewport[2]);
  glEnable(GL_DEPTH_TEST);
  if (!table) text->m_textRect = grabArea;
}

void DrawMeasureLines(MeasureTool& tool, const Vector3f& normal) {
  CRZBasicFrameworkDoc* d = tool.m_pDoc;
  Vector3f n = normal;
  // Flipping the normal whenever it points along the eye direction keeps its dot product with that
  // direction at or below zero.
  if (d && n.Dot(d->m_mainEyeDir) > 0.0f) n = -n;
  glLineWidth(3.0f);
  glFlush();
  glp::glUseProgram(0);
  glDisable(GL_LIGHTING);
  glBegin(GL_LINES);
  for (const LengthLabel& label : tool.m_lengthLabels) {
    glColor3f(label.m_lineColour.x, label.m_lineColour.y, label.m_lineColour.z);
    glNormal3f(n.x, n.y, n.z);
    glVertex3f(label.m_p0.x, label.m_p0.y, label.m_p0.z);
    glNormal3f(n.x, n.y, n.z);
    glVertex3f(label.m_p1.x, label.m_p1.y, label.m_p1.z);
  }
  glEnd();
  glEnable(GL_LIGHTING);
  glFlush();
  UseShaderProgram();
  glLineWidth(1.0f);
}

void ProjectMeasureLabels(MeasureTool& tool, const double* modelview, const double* projection, const int* viewport) {
  for (LengthLabel& label : tool.m_lengthLabels) {
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    // The projected coordinates are window pixels with y counted up from the bottom, with depth in
    // the third element.
    gluProject(label.m_mid.x, label.m_mid.y, label.m_mid.z, modelview, projection, viewport, &x, &y, &z);
    label.m_projected[0] = static_cast<float>(x);
    label.m_projected[1] = static_cast<float>(y);
    label.m_projected[2] = static_cast<float>(z);
  }
}

void DrawMeasureLabelTexts(MeasureTool& tool, GLTextRenderer& text, int clientWidth, int clientHeight,
                           int viewportSide) {
  if (!tool.m_pDoc || !tool.m_pDoc->IsCaseLoaded() || tool.m_lengthLabels.empty()) return;
  const float half = static_cast<float>(viewportSide) / 2.0f;
  if (!(half > 0.0f)) return;
  // left and bottom are the square viewport's lower-left corner, for example 800x600 with side 600
  // gives left 100, bottom 0.
  const float left = static_cast<float>(clientWidth / 2 - static_cast<int>(half));
  const float bottom = static_cast<float>(clientHeight / 2 - static_cast<int>(half));
  glFlush();
  glp::glUseProgram(0);
  TextRect rect;
  for (const LengthLabel& label : tool.m_lengthLabels) {
    const float x = label.m_projected[0], y = label.m_projected[1];
    // This maps the square onto -1..1 on each axis; with half 300 and left 100, x = 700 gives 1
    // and is drawn, x = 50 gives -1.17 and is skipped.
    if (std::fabs((x - left) / half - 1.0f) > 1.0f || std::fabs((y - bottom) / half - 1.0f) > 1.0f) continue;
    // The y flip turns the bottom-up anchor into a top-down client coordinate. The first failed
    // DrawString ends the loop.
    if (!text.DrawString(label.m_text, static_cast<int>(x), clientHeight - static_cast<int>(y), label.m_textColour,
                         rect))
      break;
  }
  glFlush();
  UseShaderProgram();
}
