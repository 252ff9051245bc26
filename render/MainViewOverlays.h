// The main view's overlays over the volume: the segment end markers, the
// cutting planes with their shader uniforms, the lower-border plane, the
// analysis overlays and the shape-error table (members of OpenGLView,
// defined in MainViewOverlays.cpp), and the length measurements' lines,
// label positions and label texts. Every routine runs inside the main
// view's frame with its context current.
#pragma once

#include "core/Vector3f.h"

class GLTextRenderer;
class MeasureTool;

// The measurement lines (width 3, each in its label's line colour), each
// vertex with the given normal turned to face the viewer, drawn with the
// program and lighting off; the program is current again afterwards.
void DrawMeasureLines(MeasureTool& tool, const Vector3f& normal);
// Projects the length labels into the window with the frame's matrices and
// viewport (OpenGL element order).
void ProjectMeasureLabels(MeasureTool& tool, const double modelview[16], const double projection[16],
                          const int viewport[4]);
// The length texts at their projected anchors, in the client area of
// clientWidth x clientHeight pixels whose centred square viewport has the
// side viewportSide; anchors outside that square draw nothing. Nothing
// without a loaded case.
void DrawMeasureLabelTexts(MeasureTool& tool, GLTextRenderer& text, int clientWidth, int clientHeight,
                           int viewportSide);
