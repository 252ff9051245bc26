// The plan as its profile holds it: the profile stores vectors and matrices
// with six decimals and the segment roll with three, and a profile opened
// again gives back exactly these values (normals made unit only where the
// stored text is not unit to that precision). The analysis turns differences
// far below a micrometre into visible changes of its figures (a ray that
// grazes the bone, a cell at the 20 mm limit), so the document keeps the
// values it edits at the stored precision: the figures of the plan on
// screen are then those of the profile opened again.
//
// Also the agreement rule by which the profile reader keeps a stored value
// in place of the one it recomputes from stored inputs.
#pragma once

#include "core/Matrix4x4.h"
#include "core/Vector3f.h"

// The value the profile gives back for v (six decimals per component).
Vector3f AsStoredVector(const Vector3f& v);
// The same for each of the sixteen elements of m.
Matrix4x4 AsStoredMatrix(const Matrix4x4& m);
// The value the profile gives back for a float it stores with three
// decimals (the segment roll, the scan range).
float AsStoredFloat3(float f);

// value becomes stored when each component agrees with it to well within the
// stored precision (a value recomputed from stored inputs).
void KeepStored(Vector3f& value, const Vector3f& stored);
// n made unit, kept as it is when already unit to the stored precision.
// False, n unchanged, when it is too short or not finite to be made unit.
bool MakeStoredUnit(Vector3f& n);
// A normal as the profile gives it back: six decimals, then made unit as
// above; unchanged when that fails.
Vector3f AsStoredNormal(const Vector3f& n);
