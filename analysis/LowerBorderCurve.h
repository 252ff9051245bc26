// The lower-border curve of Step1: three spans of the picked border, each
// covered by a ray grid 20 mm high that looks at the jaw from outside along
// the lower-border plane; the mean of a column's first opaque points,
// projected onto the plane, is one curve point. The curve is smoothed and
// resampled every SamplingLength mm into the analyzer's m_curveSamples,
// the columns of every later analysis grid.
//
// All functions run with the document's analysis lock held by the caller.
// Positions are mandible model units.
#pragma once

#include "core/Vector3f.h"
#include "plan/cuVector3f.h"

class CRZBasicFrameworkDoc;

// Rows of a span grid: 0.5 mm apart from 20 mm above the plane down to it.
constexpr int SPAN_GRID_ROWS = 41;

// Needs a defined plane with at least four picked points and a castable
// mandible volume; otherwise nothing changes. Fewer than two curve points
// leave the samples empty and the curve not ready.
void ComputeLowerBorderCurve(CRZBasicFrameworkDoc& doc);

// Scans span 0, 1 or 2 into m_spanScans[span] and appends its curve points to
// the analyzer's m_borderCurve. False, nothing scanned, unless the plane holds
// exactly four picked points, or when the span's grid does not fit its
// buffers.
bool ScanBorderSpan(CRZBasicFrameworkDoc& doc, int span);

// Casts one span grid of W x H rays with the mandible volume into the span
// record's m_pRayOut and m_pHits. start, end: the span's anchors with their
// directions startDir, endDir; rayStart, rayEnd: the ray directions there.
bool CastSpanRays(CRZBasicFrameworkDoc& doc, const Vector3f& planeNormal, const Vector3f& start,
                  const Vector3f& startDir, const Vector3f& end, const Vector3f& endDir, const Vector3f& rayStart,
                  const Vector3f& rayEnd, int W, int H, int span);

// Kept mask of one span cell: 0 for a miss (position exactly (100, 100,
// 100)), else 1. True when the hit is rejected.
bool MarkSpanHit(CRZBasicFrameworkDoc& doc, int span, int cell, const cuVector3f& hit);
