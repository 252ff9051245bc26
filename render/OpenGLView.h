// OpenGLView: the OpenGL side of the main 3-D view, the mandible pane: its
// context's fixed-function state, its square viewport, and one frame of
// drawing (camera, surface overlays, the vessel path carried onto the
// mandible, markers, the volume slices with the placed fibula segments, the
// pick under the mouse and the matrices the planning objects project with).
// The window around it (a toolkit canvas, or an off-screen context in tests)
// comes through GLViewWindow; the view's state lives in the document.
//
// Owned by the main view's window; holds the document and the window without
// owning them. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Matrix4x4.h"
#include "core/Vector3f.h"

class CRZBasicFrameworkDoc;
class GLViewWindow;

class OpenGLView {
public:
  OpenGLView(CRZBasicFrameworkDoc& document, GLViewWindow& window);
  OpenGLView(const OpenGLView&) = delete;
  OpenGLView& operator=(const OpenGLView&) = delete;

  // Once the window can take its context: gives the document its text
  // renderer (bound to this window; kept when it has one), sets the light,
  // material and depth state of the context and fits the viewport to the
  // window with a reset trackball. Returns false (the result is not used).
  bool InitOpenGL();
  bool IsGLReady() const { return m_bGLReady; }

  // A new client size (pixels); ignored until InitOpenGL has run. Returns
  // the trackball rotation to the identity.
  void OnSize(int cx, int cy);

  // Square viewport of side min(w, h) centred in the w x h client area (a
  // size of no area changes nothing); the
  // main trackball's scale follows the whole client area. With reset the
  // trackball returns to the identity rotation. Leaves the modelview matrix
  // selected and loaded with the identity.
  void ResizeViewport(int w, int h, bool reset);

  // One frame into the back buffer (the view's context is made current
  // first), its cursor sphere at the pick under the pointer on this very
  // picture: when no pick was taken at this pointer position since the
  // picture last changed, the pick pass (TakePick) takes it first. Needs a
  // loaded case; never call with the analysis lock held. Returns false (the
  // result is not used).
  bool RenderScene();
  // The pick of the frame RenderScene would draw now, without drawing it:
  // context current, then what lies under the pointer (m_mainMousePos) is
  // drawn into the depth of that one pixel only, with no colour and no swap,
  // and picked as the frame picks (the pick, its stamp, the saved matrices
  // and projected handles). The back buffer's colour stays as it was; the
  // next frame draws the whole picture. For a press that arrives before the
  // frame that would pick under it. Needs a loaded case; never call with the
  // analysis lock held (the volume pass takes it).
  void TakePick();
  // The drawing turn of the frame protocol: context current, RenderScene,
  // buffers swapped.
  void DrawFrame();

  // A sphere of the given radius at c (model units) with `slices` slices
  // and stacks, in an RGB colour, on the current matrix, from a quadric
  // made and freed for it.
  static void DrawSphere(const Vector3f& c, float radius, int slices, const Vector3f& colour);
  // A yellow sphere of radius 0.01 at p (model units).
  void DrawCursorSphere(const Vector3f& p);
  // The square marker of a segment end: centre p, in-plane directions u and
  // v (normalised here), half-size s; the caller's colour.
  void DrawMarkerSquare(Vector3f p, Vector3f u, Vector3f v, float s);
  // A thin cylinder from a to b; the caller's colour.
  void DrawMarkerEdge(const Vector3f& a, const Vector3f& b);

  // The overlays of the frame (defined in MainViewOverlays.cpp). The
  // analysis overlays and the table read the analysis records under the
  // analysis lock.
  void DrawSegmentEndMarkers();
  void DrawCutPlanes();
  void SetCutPlaneUniforms();
  void DrawLowerBorderPlane();
  void DrawAnalysisOverlays();
  // The table of an arranged plan's results, while the shape-error analysis
  // is on.
  void DrawShapeErrorTable();
  // The length labels of the measurements, with the analysis on or off.
  // They join the text box's grab area only while the table shows.
  void DrawLengthLabels();

  // The part of a vessel path (points P, fibula segment space carried onto
  // the mandible, model units) that lies between the two end planes (p0, n0)
  // and (p1, n1) of a segment placed by matrix m (row-major, translation in
  // elements 3, 7, 11): the points of the line strip drawn for that segment,
  // before they are mapped back by the segment's inverse matrix.
  static std::vector<Vector3f> ClipVesselPath(const std::vector<Vector3f>& path, const Matrix4x4& m, const Vector3f& p0,
                                              const Vector3f& n0, const Vector3f& p1, const Vector3f& n1);

  // The light, material and colour-material state of the main view's
  // context, given with an identity modelview matrix. Case loading puts the
  // same state into the fibula view's context. The fibula view sets up its
  // own context with half the light's specular colour.
  static void SetLightingState(float lightSpecular = 0.8f);

  // The performance counter the frame reads to withdraw the refresh request
  // (platform::PerfCounter unless a test drives it).
  using CounterSource = int64_t (*)();
  void SetCounterSource(CounterSource counter);

private:
  // A frame, or with pickOnly the pick pass of TakePick.
  void Render(bool pickOnly);
  void DrawVesselPathOnMandible();
  void DrawMarkers();
  void DrawVolume();
  // changeCount: the document's view-change count read before the picture
  // picked on was drawn.
  void PickAndSaveMatrices(int clientHeight, uint64_t changeCount);

  CRZBasicFrameworkDoc* m_pDoc;
  GLViewWindow* m_pWindow;
  bool m_bGLReady = false;
  CounterSource m_counter;
};
