// The shape error of Step4: for every kept cell of the pre-operative partial
// surface, the ray of that cell is cast through the fibula volume placed by
// the segment whose slab holds the cell; the distance between the
// reconstructed and the pre-operative point (mm, negative where the
// reconstruction lies inside) is the cell's error. The pass fills the
// per-cell errors, the total and per-segment statistics, the areas, and the
// 16-bit error volume with its mask on the fibula grid, which it publishes
// for the main view when it changed.
//
// Runs on the analysis worker with the document's analysis lock held.
#pragma once

#include <cstdint>

#include "core/Vector3f.h"

class CRZBasicFrameworkDoc;

// Distance (mm) from which a reconstructed point counts as no error at all.
constexpr float SHAPE_ERROR_LIMIT_MM = 20.0f;

// The whole pass. Refuses to run (changes nothing) without castable volumes,
// the whole-mandible buffers or error volumes of the fibula's size.
void ComputeShapeError(CRZBasicFrameworkDoc& doc);

// Casts segment s's part of the grid (the columns whose kept cells lie in
// its slab, rows 0 .. m_maxRow) into its record and merges its hits into the
// whole-mandible grid where no lower segment supplied one. False when the
// segment casts nothing; its record then keeps its range and grids.
bool CastSegmentRays(CRZBasicFrameworkDoc& doc, int s);

// True when p (mandible model units) lies on the inner side of both end
// planes of segment s, of every defined cutting plane and of its cap plane.
bool IsInsideSegment(const CRZBasicFrameworkDoc& doc, int s, const Vector3f& p);

// Valid mask, signed errors and statistics of m_scan and of every segment
// record; all 0 when no cell is valid. Always true.
bool ComputeErrorStatistics(CRZBasicFrameworkDoc& doc);

// m_reconArea (pre-operative points) and m_reconSurfaceArea (reconstructed
// points) over the valid cells, mm^2. Always true.
bool ComputeAreas(CRZBasicFrameworkDoc& doc);

// Error volume value of an error E (mm) for the colour scale's end
// threshold (mm): 32767 for 0, 1 at +threshold and beyond, 65534 at
// -threshold and beyond. A threshold that is not above 0 gives the end of
// the scale on the error's side (32767 for 0).
uint16_t EncodeShapeError(float error, float threshold);

// The pass's fixed memory work on the fibula grid: clearing
// the working error volume and mask, and publishing them (comparison, and
// the copies when they differ). True when it published. Both need the
// fibula volume and error volumes of its size (as ComputeShapeError checks).
void ClearErrorWork(CRZBasicFrameworkDoc& doc);
bool PublishErrorWork(CRZBasicFrameworkDoc& doc);
