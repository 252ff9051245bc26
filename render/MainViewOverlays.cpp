#include "render/MainViewOverlays.h"

#include "render/OpenGLView.h"

// Not drawn yet; each routine keeps its place in the frame so that the
// frame's order does not change when it is filled in.

void OpenGLView::DrawSegmentEndMarkers() {}

void OpenGLView::DrawCutPlanes() { SetCutPlaneUniforms(); }

void OpenGLView::SetCutPlaneUniforms() {}

void OpenGLView::DrawLowerBorderPlane() {}

void OpenGLView::DrawAnalysisOverlays() {}

void OpenGLView::DrawShapeErrorTable() {}

void DrawMeasureLines(MeasureTool& /*tool*/, const Vector3f& /*normal*/) {}

void ProjectMeasureLabels(MeasureTool& /*tool*/, const double* /*modelview*/, const double* /*projection*/,
                          const int* /*viewport*/) {}
