#include "render/FeatureView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/FeatureViewInput.h"
#include "render/ArrowDrawing.h"
#include "render/GLViewWindow.h"
#include "render/OpenGLView.h"
#include "render/PixelOnlyPass.h"
#include "render/QuadricDrawing.h"
#include "render/ShaderContract.h"
#include "render/ShaderUniforms.h"
#include "render/SurfaceMeshDrawing.h"
#include "render/VolumeSlicer.h"

namespace {

constexpr double kPi = 3.1415;
constexpr double kHalfExtent = 1.2;        // orthographic half-extent at zoom 1
constexpr float kCutFrameHalfSize = 0.15f; // model units
constexpr double kFrameEdgeRadius = 3.0 / 512.0;
constexpr float kPickThreshold = 0.001f;

Vector3f Normalized(Vector3f v) {
  v.Normalize(); // a zero vector stays zero
  return v;
}

// Degrees of the angle whose cosine is c (clamped against rounding).
double AcosDegrees(double c) { return std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / kPi; }

} // namespace

FeatureView::FeatureView(CRZBasicFrameworkDoc& document, GLViewWindow& window)
    : m_pDoc(&document), m_pWindow(&window) {}

void FeatureView::InitOpenGL() {
  if (!m_pWindow->MakeCurrent()) return;
  m_bGLReady = true;
  int w = 0;
  int h = 0;
  m_pWindow->GetClientSize(w, h);
  ResizeViewport(w, h);

  glEnable(GL_AUTO_NORMAL);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  OpenGLView::SetLightingState(0.4f);
}

void FeatureView::OnSize(int cx, int cy) {
  if (!m_bGLReady) return;
  if (!m_pWindow->MakeCurrent()) return;
  ResizeViewport(cx, cy);
}

void FeatureView::ResizeViewport(int w, int h) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glViewport((w - h) / 2, 0, h, h);
  Trackball& tb = m_pDoc->m_featureTrackball;
  tb.m_invWidth = 1.0 / w;
  tb.m_invHeight = 1.0 / h;
  if (!tb.m_bSizeInitialised) {
    tb.Reset();
    tb.m_bSizeInitialised = true;
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void FeatureView::DrawFrame() {
  m_pWindow->MakeCurrent();
  RenderScene();
  m_pWindow->SwapBuffers();
}

void FeatureView::RenderScene() { Render(false); }

void FeatureView::TakePick() {
  if (!m_pWindow->MakeCurrent()) return;
  Render(true);
}

void FeatureView::Render(bool pickOnly) {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  // Read before drawing: a change made meanwhile makes this pick stale.
  const uint64_t changeCount = d.ViewChangeCount();

  // 1. Viewport, and the program in case an earlier set-up left another one
  // current in this context.
  int w = 0;
  int h = 0;
  m_pWindow->GetClientSize(w, h);
  ResizeViewport(w, h);
  UseShaderProgram();

  // The pick pass: only the pixel under the pointer, only its depth; what
  // is drawn before the volume counts there as in a frame.
  PixelOnlyPass pixelOnly(pickOnly, d.m_pSlicer.get(), static_cast<int>(d.m_featureMousePos.x),
                          static_cast<int>(d.m_featureMousePos.y));

  // 2. Camera, all on the projection matrix: the shader sees model-space
  // positions through the identity modelview.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const double z = d.m_featureZoom;
  const double panX = d.m_featurePan.x;
  const double panZ = d.m_featurePan.z;
  glOrtho(-kHalfExtent / z - panX, kHalfExtent / z - panX, -kHalfExtent / z - panZ, kHalfExtent / z - panZ, -1024.0,
          1024.0);
  gluLookAt(0.0, -2.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  glMultMatrixd(d.m_featureTrackball.m_matrix);

  // 3. Surface state: a directional light from the viewer's side.
  const Vector3f eye = d.m_featureEyeDir;
  SetUniform3f("eye_vec", eye);
  const GLfloat light[4] = {-2.0f * eye.x, -2.0f * eye.y, -2.0f * eye.z, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  SetUniform1i("flag", FLAG_SURFACE);
  glEnable(GL_DEPTH_TEST);

  // 4. Pick marker.
  if (d.m_bFeaturePickValid && d.m_pFibulaVolume) {
    DrawQuadricSphere(d.m_featurePickPoint, d.m_pFibulaVolume->m_normExtent.z / 512.0f, 0.0f, 1.0f, 0.0f);
  }

  // 5. Vessel path.
  const std::vector<Vector3f>& path = d.m_vesselPath.m_pathPoints;
  if (path.size() >= 2) {
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glLineWidth(5.0f);
    glBegin(GL_LINE_STRIP);
    for (const Vector3f& p : path) glVertex3f(p.x, p.y, p.z);
    glEnd();
  }

  // 6. Cutting guide, in the colour current here.
  DrawSurface(d.m_guideMesh);

  // 7. The end planes live on the mandible: each segment's matrix carries
  // them onto the fibula.
  const size_t segments = std::min(d.m_segments.size(), static_cast<size_t>(SEGMENT_SLOTS));
  for (size_t k = 0; k < segments; ++k) {
    const Matrix4x4& m = d.m_segmentMatrices[k];
    for (const SegmentPlane& plane : d.m_segments[k].m_endPlanes)
      DrawArrow(m.TransformPoint(plane.m_point), m.TransformDirection(plane.m_normal), Vector3f(0.0f, 1.0f, 1.0f));
  }

  // 8. Cut frames.
  DrawCutFrames();

  // 9. Generated fibula surface.
  if (d.m_bShowNodes) DrawVertices(d.m_fibulaSurface);
  if (d.m_bShowLines) DrawWireframe(d.m_fibulaSurface);
  if (d.m_bShowSurface) DrawSurface(d.m_fibulaSurface);

  // 10. Fibula volume.
  DrawVolume();

  // 11.-12. Pick on this frame's depth buffer; a queued vessel click.
  PickAndAddVesselPoint(changeCount);
  if (!pickOnly) glFlush();
}

void FeatureView::DrawCutFrames() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  const TetraModel* fibula = d.m_pModels[1].get();
  if (!fibula || d.m_cutPointCount < 2 * d.m_segmentCount - 2) return;
  Vector3f axes[3];
  for (int r = 0; r < 3; ++r)
    axes[r] = Normalized(Vector3f(fibula->m_boxAxes.m_val[3 * r], fibula->m_boxAxes.m_val[3 * r + 1],
                                  fibula->m_boxAxes.m_val[3 * r + 2]));
  const int count = std::min(d.m_cutPointCount, MAX_CUT_POINTS);
  for (int i = 0; i < count; ++i) {
    if (!d.m_bMouseInFeatureView)
      glColor3f(0.5f, 0.5f, 0.5f);
    else if (d.m_selectedPlaneHandle - 7 == i / 2)
      glColor3f(0.0f, 1.0f, 1.0f);
    else
      glColor3f(0.0f, 0.0f, 0.5f);
    // Turn the box frame so that its third row lies along the cut normal.
    const Vector3f& n = d.m_cutNormals[i];
    Matrix3x3 frame;
    for (int r = 0; r < 3; ++r) {
      frame.m_val[3 * r] = axes[r].x;
      frame.m_val[3 * r + 1] = axes[r].y;
      frame.m_val[3 * r + 2] = axes[r].z;
    }
    frame.RotateRows(static_cast<float>(AcosDegrees(axes[2].Dot(n))), n.Cross(axes[2]));
    const Vector3f a(frame.m_val[0], frame.m_val[1], frame.m_val[2]);
    const Vector3f b(frame.m_val[3], frame.m_val[4], frame.m_val[5]);
    DrawFrameSquare(d.m_cutPoints[i], a, b, kCutFrameHalfSize);
  }
}

void FeatureView::DrawVolume() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  SetUniform1i("flag", FLAG_VOLUME);
  SetUniform1i("gray", UNIT_FIBULA_GRAY);
  SetUniform1i("lut", UNIT_FIBULA_LUT);
  SetUniform1i("grad_all", UNIT_FIBULA_GRAD);
  // The segments' colours span the cuts 0..2K-1 of the K arranged segments.
  const int planes =
      d.m_bSegmentsArranged && (d.m_segmentCount == 2 || d.m_segmentCount == 3) ? 2 * d.m_segmentCount : 0;
  if (planes == 0) {
    SetUniform1i("state", SUB_NORMAL);
  } else {
    SetUniform1i("state", planes == 4 ? SUB_PLAN_SEG2 : SUB_PLAN_SEG3);
    static const char* const kNormals[6] = {"norm_r0", "norm_r1", "norm_r2", "norm_r3", "norm_r4", "norm_r5"};
    static const char* const kPoints[6] = {"pos_r0", "pos_r1", "pos_r2", "pos_r3", "pos_r4", "pos_r5"};
    for (int i = 0; i < planes; ++i) {
      SetUniform3f(kNormals[i], d.m_cutNormals[i]);
      SetUniform3f(kPoints[i], d.m_cutPoints[i]);
    }
  }
  VolumeSlicer* slicer = d.m_pSlicer.get();
  if (!slicer || !d.m_pModels[1]) return;
  slicer->Slice(*d.m_pModels[1], d.m_featureEyeDir);
  slicer->Draw();
}

void FeatureView::PickAndAddVesselPoint(uint64_t changeCount) {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  const bool wasValid = d.m_bFeaturePickValid;
  const Vector3f previous = d.m_featurePickPoint;
  d.m_bFeaturePickValid = false;
  if (d.m_pSlicer)
    d.m_pSlicer->RestoreDepthAt(static_cast<int>(d.m_featureMousePos.x), static_cast<int>(d.m_featureMousePos.y));
  if (d.m_pFibulaVolume && d.m_pMandibleVolume && d.m_pMandibleVolume->m_maxExtent > 0.0f) {
    // Fibula positions are in mandible model units.
    const float s = d.m_pFibulaVolume->m_maxExtent / d.m_pMandibleVolume->m_maxExtent;
    d.m_bFeaturePickValid =
        d.m_pFibulaVolume->PickSurface(static_cast<int>(d.m_featureMousePos.x), static_cast<int>(d.m_featureMousePos.y),
                                       kPickThreshold, d.m_featureEyeDir, d.m_featurePickPoint, Vector3f(s, s, s));
  }
  // The marker follows the pick, and the path its new point, on the next
  // frame.
  const bool moved = d.m_bFeaturePickValid != wasValid || (d.m_bFeaturePickValid && d.m_featurePickPoint != previous);
  const bool added = AddQueuedVesselPoint(d);
  uint64_t stampCount = changeCount;
  if (moved || added) {
    // That change alone leaves the pick under the pointer as it is; any
    // other change since the drawing began makes it stale.
    const uint64_t after = d.MarkViewChanged();
    if (after == changeCount + 1) stampCount = after;
  }
  d.m_featurePickStamp = PickStamp{true, d.m_featureMousePos, stampCount};
}

void DrawFrameEdge(const Vector3f& p, const Vector3f& q) { DrawEdgeCylinder(p, q, kFrameEdgeRadius); }

void DrawFrameSquare(const Vector3f& m, const Vector3f& a, const Vector3f& b, float h) {
  const Vector3f c1 = m + (a + b) * h;
  const Vector3f c2 = m + (a - b) * h;
  const Vector3f c3 = m - (a + b) * h;
  const Vector3f c4 = m - (a - b) * h;
  DrawFrameEdge(c1, c2);
  DrawFrameEdge(c2, c3);
  DrawFrameEdge(c3, c4);
  DrawFrameEdge(c4, c1);
  DrawFrameEdge(m, m + a * h);
  DrawFrameEdge(m, m - b * h);
}
