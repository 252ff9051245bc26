// Areas of the analysis grids: a 2 x 2 block of cells contributes the
// triangle or quadrilateral of those of its cells that pass the block's
// mask. Model units in, model units squared out (times M^2 gives mm^2).
#pragma once

#include <cstdint>

#include "core/Vector3f.h"
#include "plan/cuVector3f.h"

// |(p0 - p1) x (p2 - p1)| / 2 + |(p0 - p3) x (p2 - p3)| / 2 for the points of
// cells (i, j), (i, j+1), (i+1, j), (i+1, j+1) in this order.
float QuadArea(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3);

// Area of the block with top-left cell (row i, column j) of a grid W wide:
// the points of the cells whose mask byte is 1, collected in the order of
// QuadArea; three give a triangle, four QuadArea, fewer nothing.
float MaskedBlockArea(const cuVector3f* points, const uint8_t* mask, int W, int i, int j);
