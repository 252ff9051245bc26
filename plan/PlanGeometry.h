// Geometric helpers shared by the planning objects: normalising, the turn
// that carries one direction onto another, and the line-plane and
// plane-plane intersections. All inputs and outputs are mandible model units
// (directions unitless).
//
// Turns follow the rotation builders' convention (Matrix3x3::SetRotation
// applied row by row turns by minus its angle about its axis, angles in
// degrees with pi taken as 3.1415). The angle between two directions is
// acos of their dot product clamped to [-1, 1], and two opposite directions
// turn half a turn about an axis perpendicular to the first, so neither
// rounding nor opposite directions can produce a NaN.
#pragma once

#include "core/Matrix4x4.h"
#include "core/Vector3f.h"
#include "plan/PointNormalPlane.h"

// v normalised; the zero vector stays zero.
Vector3f Normalized(Vector3f v);

// Angle between unit vectors a and b in degrees (pi as 3.1415): acos of the
// dot product clamped to [-1, 1], times 180 / 3.1415.
float TurnAngleDeg(const Vector3f& a, const Vector3f& b);

// Axis of the turn between a and b: a x b. When a and b point in opposite
// directions (the cross product vanishes against their lengths while the dot
// product is negative) it is a unit vector perpendicular to a instead; zero
// when a or b is zero.
Vector3f TurnAxis(const Vector3f& a, const Vector3f& b);

// Rot(a -> b) applied to v: v turned about TurnAxis(a, b) by the angle
// between the unit vectors a and b, the turn that carries a onto b.
// Computed as Matrix3x3::SetRotation(TurnAngleDeg(a, b), b x a) applied row
// by row.
Vector3f RotateFromTo(const Vector3f& a, const Vector3f& b, const Vector3f& v);

// True when every component is finite.
bool IsFinite(const Vector3f& v);
bool IsFinite(const Matrix4x4& m);

// A case spans about one model unit: coordinates and offsets this large or
// larger lie far outside any case. Read from a file they are damage, and a
// plane that only meets the volume's box this far away is no plane of it.
// (Below 1024 one float step is also still within the stored six decimals.)
inline constexpr float FAR_OUTSIDE_CASE = 1000.0f;

// True when every component is finite and of size below FAR_OUTSIDE_CASE.
bool IsNearCase(const Vector3f& v);
bool IsNearCase(const Matrix4x4& m);

// True when the upper 3x3 block of m (elements 0-2, 4-6, 8-10) is finite and
// a rotation (or a reflection): its rows unit and at right angles to within
// 1e-2, so that its inverse keeps a unit normal unit. Edits only ever build
// rotations; a stored one is a rotation to its six decimals.
bool HasRotationBlock(const Matrix4x4& m);

// Crossing of the line through a and b with the plane (normal, planePoint):
// m = normal . (b - a); false, out unchanged, when m is exactly 0; otherwise
// t = normal . (planePoint - a) / m, out = (1 - t) a + t b (t not limited to
// [0, 1]) and true.
bool IntersectLinePlane(const Vector3f& normal, const Vector3f& planePoint, const Vector3f& a, const Vector3f& b,
                        Vector3f& out);

// Line of intersection of two planes. Normalises both records' normals in
// place; direction = na x nb (not normalised); point = a point of the line in
// the coordinate plane z = 0, else y = 0, else x = 0 (the first whose
// component of direction is not 0). False, point unchanged, for parallel or
// zero normals.
bool IntersectPlanes(PointNormalPlane& a, PointNormalPlane& b, Vector3f& direction, Vector3f& point);
