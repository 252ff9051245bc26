// The main view's overlays over the volume: the segment end markers, the
// cutting planes with their shader uniforms, the lower-border plane, the
// analysis overlays and the shape-error table (members of OpenGLView,
// defined in MainViewOverlays.cpp), and the length measurements' lines and
// label positions. Every routine runs inside the main view's frame with its
// context current; they draw nothing yet: the planes, the analysis and the
// measurements fill them in.
#pragma once

#include "core/Vector3f.h"

class MeasureTool;

// The measurement lines, each vertex with the given normal.
void DrawMeasureLines(MeasureTool& tool, const Vector3f& normal);
// Projects the length labels into the window with the frame's matrices and
// viewport (OpenGL element order).
void ProjectMeasureLabels(MeasureTool& tool, const double modelview[16], const double projection[16],
                          const int viewport[4]);
