// Arrows drawn into the current OpenGL context: a thin six-sided tube with a
// cone at its tip, shared by the cutting planes, the main view's overlays
// and the fibula view. Model units; colours RGB in [0, 1].
#pragma once

#include "core/Vector3f.h"

// The arrow shape along +y: a tube of radius r from y = 0 to y = L as one
// quad strip, then a cone of base radius 2r and height 4r at y = L. The
// translation to the tip and the turn of the cone are left on the modelview
// stack for the caller to pop.
void DrawArrowShape(float r, float length);

// An arrow of length 0.1 (radius 1/256) from p along d (normalised; a zero
// direction draws along +y) in colour c. The modelview matrix is as before
// afterwards. A direction straight down turns half a turn about z.
void DrawArrow(const Vector3f& p, Vector3f d, const Vector3f& c);
