#include "render/OpenGLView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "analysis/AnalysisWorkerTurn.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/PerfCounter.h"
#include "render/ForeignObject.h"
#include "render/GLEntryPoints.h"
#include "render/GLTextRenderer.h"
#include "render/GLViewWindow.h"
#include "render/ShaderContract.h"
#include "render/ShaderProgram.h"
#include "render/QuadricDrawing.h"
#include "render/ShaderUniforms.h"
#include "render/SurfaceMeshDrawing.h"
#include "render/MainViewOverlays.h"
#include "render/PixelOnlyPass.h"
#include "render/VolumeSlicer.h"

namespace {

constexpr float kMarkerEdgeRadius = 0.0046875f;

Vector3f Normalized(Vector3f v) {
  v.Normalize(); // a zero vector stays zero
  return v;
}

} // namespace

void OpenGLView::DrawSphere(const Vector3f& c, float radius, int slices, const Vector3f& colour) {
  DrawQuadricSphere(c, radius, slices, colour);
}

OpenGLView::OpenGLView(CRZBasicFrameworkDoc& document, GLViewWindow& window)
    : m_pDoc(&document), m_pWindow(&window), m_counter(&platform::PerfCounter) {}

void OpenGLView::SetCounterSource(CounterSource counter) { m_counter = counter ? counter : &platform::PerfCounter; }

void OpenGLView::SetLightingState(float lightSpecular) {
  glShadeModel(GL_SMOOTH);
  const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
  const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  const GLfloat specular[4] = {lightSpecular, lightSpecular, lightSpecular, 1.0f};
  const GLfloat position[4] = {0.0f, 0.0f, -256.0f, 1.0f};
  // The light position is taken through the modelview matrix.
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(mode));
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat matDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  const GLfloat matAmbient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
  const GLfloat matSpecular[4] = {0.4f, 0.4f, 0.4f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, matDiffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, matAmbient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, matSpecular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20.0f);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
}

bool OpenGLView::InitOpenGL() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  if (!d.m_textRenderer) d.m_textRenderer = MakeForeign<GLTextRenderer>();
  d.m_textRenderer->Init(m_pWindow);

  if (!m_pWindow->MakeCurrent()) return false;
  glEnable(GL_AUTO_NORMAL);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  SetLightingState();
  m_bGLReady = true;

  int w = 0;
  int h = 0;
  m_pWindow->GetClientSize(w, h);
  m_pWindow->MakeCurrent();
  ResizeViewport(w, h, true);
  return false;
}

void OpenGLView::OnSize(int cx, int cy) {
  if (!m_bGLReady) return;
  if (!m_pWindow->MakeCurrent()) return;
  ResizeViewport(cx, cy, true);
}

void OpenGLView::ResizeViewport(int w, int h, bool reset) {
  // A window of no area has no viewport and no trackball scale.
  if (w <= 0 || h <= 0) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const int side = std::min(w, h);
  if (h < w)
    glViewport((w - h) / 2, 0, side, side);
  else
    glViewport(0, (h - w) / 2, side, side);

  Trackball& tb = m_pDoc->m_mainTrackball;
  tb.m_invWidth = 1.0 / w;
  tb.m_invHeight = 1.0 / h;
  if (reset) {
    tb.Reset();
    tb.m_lastX = 0;
    tb.m_lastY = 0;
    tb.m_bDragging = 1;
    tb.Drag(0, 0);
    std::copy(tb.m_curQuat, tb.m_curQuat + 4, tb.m_startQuat);
    tb.m_bDragging = 0;
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void OpenGLView::DrawFrame() {
  m_pWindow->MakeCurrent();
  RenderScene();
  m_pWindow->SwapBuffers();
}

bool OpenGLView::RenderScene() {
  Render(false);
  return false;
}

void OpenGLView::TakePick() { Render(true); }

void OpenGLView::Render(bool pickOnly) {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  // Read before drawing: a change made meanwhile makes this pick stale.
  const uint64_t changeCount = d.ViewChangeCount();
  // The cursor sphere shows the pick under this frame's pointer on this
  // frame's picture. The frame's own pick comes after the sphere is drawn:
  // with the last pick, the sphere stayed where the pointer was one move
  // before, for as long as nothing else drew. The pick pass costs a small
  // part of a frame, where asking for one more frame would cost a whole one.
  if (!pickOnly && !d.m_mainPickStamp.IsAt(d.m_mainMousePos, changeCount)) Render(true);

  // Fewer slices while any button drags in either view keep dragging
  // interactive.
  int w = 0;
  int h = 0;
  m_pWindow->GetClientSize(w, h);
  if (w <= 0 || h <= 0) return;
  m_pWindow->MakeCurrent();
  ResizeViewport(w, h, false);
  g_maxSlices = d.m_hqSliceCount;
  if (d.m_bLeftDrag || d.m_bRightDrag || d.m_bMiddleDrag) g_maxSlices = d.m_hsSliceCount;
  // The program made by an earlier load may still be current here.
  UseShaderProgram();

  // The pick pass: only the pixel under the pointer, only its depth. What
  // is drawn before the volume counts there as in a frame (its depth is
  // where the pick starts), so it is drawn all the same, kept to that pixel.
  const int pickX = static_cast<int>(d.m_mainMousePos.x);
  const int pickY = static_cast<int>(d.m_mainMousePos.y);
  PixelOnlyPass pixelOnly(pickOnly, d.m_pSlicer.get(), pickX, pickY);

  // The camera goes all on the projection matrix: every model-space position
  // reaches the shader unchanged through the identity modelview.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const double z = d.m_mainZoom;
  const double panX = d.m_mainPan.x;
  const double panZ = d.m_mainPan.z;
  glOrtho(-0.6 / z - panX, 0.6 / z - panX, -0.6 / z - panZ, 0.6 / z - panZ, -1024.0, 1024.0);
  gluLookAt(0.0, -2.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  Matrix4x4 trackball;
  for (int i = 0; i < 16; ++i) trackball.m_val[i] = static_cast<float>(d.m_mainTrackball.m_matrix[i]);
  const Matrix4x4 rotation = d.m_viewOrientation.Multiply(trackball);
  double r[16];
  rotation.GetDoubles(r);
  glMultMatrixd(r);

  // The light sits on the viewer's side.
  const Vector3f eye = d.m_mainEyeDir;
  SetUniform3f("eye_vec", eye);
  const GLfloat light[4] = {-2.0f * eye.x, -2.0f * eye.y, -2.0f * eye.z, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  SetUniform1i("flag", FLAG_SURFACE);

  // The worker's refresh request is withdrawn one second after the last
  // edit, once a shape-error pass has seen that edit (a pass that started
  // after it has finished), so that the last edit is never left unanalysed;
  // while the worker analyses nothing, no pass will come and the request
  // would keep the views drawing for ever.
  if (d.m_bMainPickValid) DrawCursorSphere(d.m_mainPickPoint);
  if (d.m_bErrorRefreshPending && !pickOnly) {
    const int64_t ticksPerMs = d.m_perfFrequency.load() / 1000;
    // Without a frequency there is no time to measure.
    if (ticksPerMs > 0) {
      const int64_t edit = d.m_lastEditTime.load();
      const int64_t elapsed = (m_counter() - edit) / ticksPerMs;
      if (elapsed >= 1000 && (d.m_lastPassStartTime.load() > edit || !WorkerAnalysesEdits(d))) {
        d.m_bErrorRefreshPending = false;
        d.MarkViewChanged();
      }
    }
  }

  // Surfaces, planes, overlays, the vessel path and the markers go before
  // the volume slices, which blend over what is already drawn.
  glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
  if (d.m_bShowSurface) DrawSurface(d.m_mandibleSurface);
  // Loaded, not ready: the readiness pauses the worker (a dialog over the
  // case), and the picture behind it still shows the case.
  if (d.IsCaseLoaded()) DrawMeasureLines(d.m_measureTool, -eye);
  if (d.m_bShowMandiblePlane) DrawLowerBorderPlane();
  if (d.m_bShowCuttingPlanes) DrawCutPlanes();
  DrawAnalysisOverlays();
  DrawVesselPathOnMandible();
  DrawMarkers();
  DrawVolume();

  // Pick on this frame's depth buffer, and keep the matrices the planning
  // objects project their handles with.
  PickAndSaveMatrices(h, changeCount);
  if (pickOnly) return;

  // The texts last, so that nothing covers them: the shape-error table
  // while the analysis is on, the length labels whenever there are any.
  DrawShapeErrorTable();
  DrawLengthLabels();
  glFlush();
}

std::vector<Vector3f> OpenGLView::ClipVesselPath(const std::vector<Vector3f>& path, const Matrix4x4& m,
                                                 const Vector3f& p0, const Vector3f& n0, const Vector3f& p1,
                                                 const Vector3f& n1) {
  std::vector<Vector3f> out;
  const Vector3f plane0Normal = Normalized(m.TransformDirection(n0));
  const Vector3f plane1Normal = Normalized(m.TransformDirection(n1));
  const Vector3f plane0Point = m.TransformPoint(p0);
  const Vector3f plane1Point = m.TransformPoint(p1);
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const Vector3f& a = path[i];
    const Vector3f& b = path[i + 1];
    const float d0 = plane0Normal.Dot(b - a);
    if (d0 == 0.0f) continue;
    const float t0 = plane0Normal.Dot(plane0Point - a) / d0;
    const float d1 = plane1Normal.Dot(b - a);
    if (d1 == 0.0f) continue;
    const float t1 = plane1Normal.Dot(plane1Point - a) / d1;
    auto at = [&](float t) { return a * (1.0f - t) + b * t; };
    if (t0 >= 0.0f && t0 <= 1.0f) {
      out.push_back(at(t0));
      if (t1 >= 0.0f && t1 <= 1.0f) out.push_back(at(t1));
    } else if (t0 < 0.0f && t1 > 1.0f) {
      out.push_back(a);
      out.push_back(b);
    } else if (t1 >= 0.0f && t1 <= 1.0f) {
      out.push_back(a);
      out.push_back(at(t1));
    }
  }
  return out;
}

void OpenGLView::DrawVesselPathOnMandible() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  const std::vector<Vector3f>& path = d.m_vesselPath.m_pathPoints;
  if (path.size() < 2) return;
  glp::glUseProgram(0);
  const size_t segments = std::min(d.m_segments.size(), static_cast<size_t>(SEGMENT_SLOTS));
  for (size_t t = 0; t < segments; ++t) {
    const FibulaSegment& seg = d.m_segments[t];
    if (seg.m_endPlanes.size() < 2) continue;
    const std::vector<Vector3f> strip =
        ClipVesselPath(path, d.m_segmentMatrices[t], seg.m_endPlanes[0].m_point, seg.m_endPlanes[0].m_normal,
                       seg.m_endPlanes[1].m_point, seg.m_endPlanes[1].m_normal);
    const Matrix4x4& inverse = d.m_segmentInverseMatrices[t];
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glLineWidth(5.0f);
    glBegin(GL_LINE_STRIP);
    for (const Vector3f& q : strip) {
      const Vector3f p = inverse.TransformPoint(q);
      glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
  }
  UseShaderProgram();
  glLineWidth(1.0f);
}

void OpenGLView::DrawMarkers() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  DrawSegmentEndMarkers();
  // Reference points picked so far, until all of them arrange the segments.
  const int refs = std::min(d.m_mandibleRefPointCount, MAX_JOINTS);
  if (refs > 0 && d.m_mandibleRefPointCount != d.m_segmentCount + 1)
    for (int i = 0; i < refs; ++i) DrawQuadricSphere(d.m_mandibleRefPoints[i], 0.01f, 1.0f, 1.0f, 0.0f);
  // Spheres of no size leave no pixel: they are not drawn at all, which
  // spares the tessellation of every contour point.
  if (d.m_bContourChanged && d.m_contourDrawScale > 0.0f) {
    const int n = std::clamp(d.m_contourPointCount, 0, MAX_CONTOUR_POINTS);
    for (int i = 0; i < n; ++i) DrawQuadricSphere(d.m_contourPoints[i], d.m_contourDrawScale, 0.0f, 0.0f, 1.0f);
  }
}

void OpenGLView::DrawVolume() {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  SetUniform1i("flag", FLAG_VOLUME);
  SetUniform1i("gray", UNIT_MANDIBLE_GRAY);
  SetUniform1i("lut", UNIT_MANDIBLE_LUT);
  SetUniform1i("grad_all", UNIT_MANDIBLE_GRAD);
  SetUniform1f("alpha", d.m_mandibleOpacity);
  SetUniform1f("alphaFib", d.m_fibulaOpacity);
  SetUniform1i("render_error", d.m_bShowError ? 1 : 0);
  if (d.m_bErrorVolumeChanged && d.m_pFibulaVolume) {
    // The published volume and mask are written by the worker under the lock.
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    const CTVolume& f = *d.m_pFibulaVolume;
    if (!d.m_fibulaErrorVolume.Empty() && !d.m_fibulaErrorMask.Empty()) {
      d.m_pFibulaVolume->UploadErrorTexture(f.m_nx, f.m_ny, f.m_nz, d.m_fibulaErrorVolume.As<uint16_t>());
      d.m_pFibulaVolume->UploadMaskTexture(f.m_nx, f.m_ny, f.m_nz, d.m_fibulaErrorMask.As<uint8_t>());
    }
    SetUniform1i("use_error_mask", d.m_useErrorMask);
  }

  VolumeSlicer* slicer = d.m_pSlicer.get();
  if (!slicer || !d.m_pModels[0]) return;
  const Vector3f eye = d.m_mainEyeDir;
  if (d.m_bSegmentsArranged) {
    SetUniform1i("seg_num", d.m_segmentCount);
    Vector3f normals[MAX_SEG_PLANE_NUM];
    Vector3f points[MAX_SEG_PLANE_NUM];
    const int count = std::min({d.m_segmentCount, static_cast<int>(d.m_segments.size()), MAX_SEG_PLANE_NUM / 2});
    for (int k = 0; k < count; ++k) {
      const FibulaSegment& seg = d.m_segments[static_cast<size_t>(k)];
      for (int e = 0; e < 2 && e < static_cast<int>(seg.m_endPlanes.size()); ++e) {
        normals[2 * k + e] = seg.m_endPlanes[static_cast<size_t>(e)].m_normal;
        points[2 * k + e] = seg.m_endPlanes[static_cast<size_t>(e)].m_point;
      }
    }
    SetUniform3fv("norm_c", MAX_SEG_PLANE_NUM, normals);
    SetUniform3fv("pos_c", MAX_SEG_PLANE_NUM, points);
    const TetraModel* m0 = d.m_pModels[0].get();
    const TetraModel* m2 = d.m_pModels[2].get();
    const TetraModel* m3 = d.m_pModels[3].get();
    const TetraModel* m4 = d.m_pModels[4].get();
    if (d.m_segmentCount == 2 && m2 && m3) {
      slicer->SliceMulti(*m0, *m2, *m3, nullptr, eye);
      slicer->DrawMulti(3);
    } else if (d.m_segmentCount == 3 && m2 && m3 && m4) {
      slicer->SliceMulti(*m0, *m2, *m3, m4, eye);
      slicer->DrawMulti(4);
    }
  } else {
    SetUniform1i("seg_num", 0);
    SetUniform1i("state", MAIN_NORMAL);
    slicer->Slice(*d.m_pModels[0], eye);
    slicer->Draw();
  }
}

void OpenGLView::PickAndSaveMatrices(int clientHeight, uint64_t changeCount) {
  CRZBasicFrameworkDoc& d = *m_pDoc;
  d.m_mainPickStamp = PickStamp{true, d.m_mainMousePos, changeCount};
  if (d.m_pSlicer)
    d.m_pSlicer->RestoreDepthAt(static_cast<int>(d.m_mainMousePos.x), static_cast<int>(d.m_mainMousePos.y));
  if (d.m_pMandibleVolume)
    d.m_bMainPickValid =
        d.m_pMandibleVolume->PickSurface(static_cast<int>(d.m_mainMousePos.x), static_cast<int>(d.m_mainMousePos.y),
                                         0.0f, d.m_mainEyeDir, d.m_mainPickPoint, Vector3f(1.0f, 1.0f, 1.0f));
  else
    d.m_bMainPickValid = false;

  glGetIntegerv(GL_VIEWPORT, d.m_viewport);
  glGetDoublev(GL_MODELVIEW_MATRIX, d.m_modelviewMatrix);
  glGetDoublev(GL_PROJECTION_MATRIX, d.m_projectionMatrix);
  ProjectMeasureLabels(d.m_measureTool, d.m_modelviewMatrix, d.m_projectionMatrix, d.m_viewport);

  MandiblePlane& plane = d.m_mandiblePlane;
  if (plane.m_normal.Length() > 0.0f) {
    for (int j = 0; j < 8; ++j) {
      const Vector3f& p = j < 4 ? plane.m_corners[j] : plane.m_midpoints[j - 4];
      GLdouble x = 0.0, y = 0.0, z = 0.0;
      gluProject(p.x, p.y, p.z, d.m_modelviewMatrix, d.m_projectionMatrix, d.m_viewport, &x, &y, &z);
      plane.m_handleScreen[j] = WindowPoint{static_cast<int>(x), clientHeight - static_cast<int>(y)};
    }
  }
}

void OpenGLView::DrawCursorSphere(const Vector3f& p) { DrawQuadricSphere(p, 0.01f, 1.0f, 1.0f, 0.0f); }

void OpenGLView::DrawMarkerEdge(const Vector3f& a, const Vector3f& b) { DrawEdgeCylinder(a, b, kMarkerEdgeRadius); }

void OpenGLView::DrawMarkerSquare(Vector3f p, Vector3f u, Vector3f v, float s) {
  u.Normalize();
  v.Normalize();
  const Vector3f c1 = p + (u + v) * s;
  const Vector3f c2 = p + (u - v) * s;
  const Vector3f c3 = p - (u + v) * s;
  const Vector3f c4 = p - (u - v) * s;
  DrawMarkerEdge(c1, c2);
  DrawMarkerEdge(c2, c3);
  DrawMarkerEdge(c3, c4);
  DrawMarkerEdge(c4, c1);
  DrawMarkerEdge(p, (c2 + c1) * 0.5f);
  DrawMarkerEdge(p, (c4 + c1) * 0.5f);
}
