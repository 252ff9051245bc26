// FeatureView: the OpenGL side of the fibula view, the right pane: its
// context's own light and material state, its viewport (a square as tall as
// the window, centred horizontally), and one frame of drawing: the fibula
// volume as view-aligned slices coloured by the planned segments, a square
// frame at every cut point, the segments' end planes carried onto the
// fibula as arrows, the vessel path, the cutting guide and the generated
// fibula surface, then the pick under the mouse, which also turns a queued
// vessel click into a path point.
//
// The window around it (a toolkit canvas, or an off-screen context in
// tests) comes through GLViewWindow; the view's state lives in the document.
// Owned by the fibula view's window; holds the document and the window
// without owning them. User-interface thread only.
#pragma once

#include <cstdint>

#include "core/Vector3f.h"

class CRZBasicFrameworkDoc;
class GLViewWindow;

class FeatureView {
public:
  FeatureView(CRZBasicFrameworkDoc& document, GLViewWindow& window);
  FeatureView(const FeatureView&) = delete;
  FeatureView& operator=(const FeatureView&) = delete;

  // Once the window can take its context: fits the viewport to the window
  // and sets the light (a directional light from the viewer's side during
  // frames, its specular half the main view's), material and depth state.
  void InitOpenGL();
  bool IsGLReady() const { return m_bGLReady; }

  // A new client size (pixels); ignored until InitOpenGL has run.
  void OnSize(int cx, int cy);

  // Viewport of side h at x = (w - h) / 2: a square as tall as the window,
  // centred horizontally (cropped left and right in a narrow window). The
  // fibula trackball's scale follows the whole client area; only the first
  // call resets its rotation. Leaves the modelview matrix selected and
  // loaded with the identity.
  void ResizeViewport(int w, int h);

  // One frame into the back buffer with the view's context current. Needs a
  // loaded case.
  void RenderScene();
  // The pick of the frame RenderScene would draw now, without drawing it:
  // context current, then what lies under the pointer (m_featureMousePos)
  // drawn into the depth of that one pixel only, with no colour and no swap,
  // and picked as the frame picks (the pick and its stamp; a queued vessel
  // click becomes a point). The back buffer's colour stays as it was; the
  // next frame draws the whole picture. For a press that arrives before the
  // frame that would pick under it. Needs a loaded case.
  void TakePick();
  // The drawing turn of the frame protocol: context current, RenderScene,
  // buffers swapped.
  void DrawFrame();

private:
  // A frame, or with pickOnly the pick pass of TakePick.
  void Render(bool pickOnly);
  void DrawCutFrames();
  void DrawVolume();
  // changeCount: the document's view-change count read before the picture
  // picked on was drawn.
  void PickAndAddVesselPoint(uint64_t changeCount);

  CRZBasicFrameworkDoc* m_pDoc;
  GLViewWindow* m_pWindow;
  bool m_bGLReady = false;
};

// A square frame of thin cylinders centred at m with the in-plane
// directions a and b and half-size h: its four sides, then two spokes from
// the centre, along a and against b. The caller's colour; model units.
void DrawFrameSquare(const Vector3f& m, const Vector3f& a, const Vector3f& b, float h);
// One cylinder of radius 3/512 from p to q (nothing visible when p = q).
void DrawFrameEdge(const Vector3f& p, const Vector3f& q);
