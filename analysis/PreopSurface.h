// The pre-operative partial surface: the outer surface of the mandible in
// the band above the lower-border curve and inside the resection region of
// the cutting planes, sampled on the whole-mandible grid of the analyzer's
// m_scan (one column per curve sample, one row every SamplingLength mm up
// the lower-border plane's normal). Its kept cells bound every shape-error
// pass (m_maxRow) and their area is the cut area (mm^2).
//
// All functions run with the document's analysis lock held by the caller.
#pragma once

#include "plan/cuVector3f.h"

class CRZBasicFrameworkDoc;

// Rows of the whole-mandible grid for a sampling length (mm): the grid
// reaches 60 mm above the curve.
int PreopGridRows(float samplingLength);

// Casts the grid, marks the kept cells, raises m_maxRow and sums the cut
// area; sets the analyzer's m_bSurfaceDone. A grid that cannot be cast (no
// curve, no castable mandible volume, more cells than the buffers hold,
// buffers that cannot be had) keeps no cell.
void ComputePreopSurface(CRZBasicFrameworkDoc& doc);

// Fills m_scan's m_pHits, allocating the whole-mandible buffers (all or
// none) on first use. False when the grid was not cast: its width and height
// are then 0.
bool CastPreopRays(CRZBasicFrameworkDoc& doc);

// Kept mask of cell (column x, row y) for hit: rejected (mask 0, true) for
// a miss, a hit more than 20 mm from its curve sample along the sample's
// normal, a hit below the plane or more than band (model units) above it,
// or a hit behind a defined cutting plane.
bool MarkPreopHit(CRZBasicFrameworkDoc& doc, int x, int y, float band, const cuVector3f& hit);
