// Spheres and cylinders drawn with GLU quadrics into the current context on
// the current matrix (the projection matrix during the views' frames), for
// the views' markers, cursors and frames. Model units; colours RGB in
// [0, 1]. Each call makes and deletes its own quadric.
#pragma once

#include "core/Vector3f.h"

// A filled, smoothly shaded sphere of the given radius at c in colour
// (red, green, blue), 20 slices and 20 stacks; the matrix is as before.
void DrawQuadricSphere(const Vector3f& c, float radius, float red, float green, float blue);
// The same with slices slices and stacks and the colour as (r, g, b).
void DrawQuadricSphere(const Vector3f& c, float radius, int slices, const Vector3f& colour);

// A cylinder of the given radius from a to b (5 slices, 5 stacks), in the
// caller's colour; nothing visible when a = b. The matrix is as before.
void DrawEdgeCylinder(const Vector3f& a, const Vector3f& b, double radius);
