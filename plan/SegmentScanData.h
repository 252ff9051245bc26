// SegmentScanData: one ray-cast result grid with its masks, areas and error
// statistics. The analysis engine holds the whole-mandible record; the
// document holds one record per fibula segment (m_segmentScans) and one per
// lower-border span (m_spanScans). The record owns its grids and frees them
// when destroyed; it is moved, never copied.
//
// Grid layout: cell (row r, column c) is element c + r * m_gridWidth of each
// per-cell array; every per-cell array holds SCAN_GRID_CELLS cells (the span
// records' m_pRayOut is the exception, sized to the span's grid).
// Positions are mandible model units, areas mm^2, errors mm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "core/LargeBlocks.h"
#include "core/Vector3f.h"
#include "plan/cuVector3f.h"

// Cells of every per-cell grid array.
constexpr int SCAN_GRID_CELLS = 0x100000;

// Owned array of trivially copyable records whose pages come zeroed from the
// large-block allocator, so that a large grid costs nothing until it is
// written.
template <class T> using ScanArray = LargeArray<T>;

// n zeroed records, or null when memory cannot be had (never throws).
template <class T> ScanArray<T> AllocScanArray(size_t n) {
  static_assert(std::is_trivially_copyable_v<T>, "zeroed records must be plain data");
  if (n == 0 || n > SIZE_MAX / sizeof(T)) return ScanArray<T>();
  const size_t bytes = n * sizeof(T);
  return ScanArray<T>(static_cast<T*>(AllocateLargeBlock(bytes)), LargeBlockDeleter{bytes});
}

class SegmentScanData {
public:
  SegmentScanData() = default;
  SegmentScanData(const SegmentScanData&) = delete;
  SegmentScanData& operator=(const SegmentScanData&) = delete;
  SegmentScanData(SegmentScanData&&) noexcept = default;
  SegmentScanData& operator=(SegmentScanData&&) noexcept = default;

  float m_cutArea = 0.0f;          // mm^2, kept pre-operative surface
  float m_reconArea = 0.0f;        // mm^2, pre-operative cells with a valid error
  float m_reconSurfaceArea = 0.0f; // mm^2, reconstructed surface over those cells
  int m_nSamples = 0;              // span samples
  float m_spanLength = 0.0f;       // mm
  float m_sampleSpacing = 0.0f;    // mm
  std::vector<Vector3f> m_spanSamples;
  Vector3f m_rayDir[4];
  ScanArray<cuVector3f> m_pRayOut;
  ScanArray<cuVector3f> m_pHits;
  ScanArray<cuVector3f> m_pReconHits;
  float m_meanError = 0.0f;   // mm
  float m_maxAbsError = 0.0f; // mm
  float m_minError = 0.0f;    // mm, most negative, 0 if none
  float m_maxError = 0.0f;    // mm, largest positive, 0 if none
  Vector3f m_corner[4];
  int m_gridWidth = 0;
  int m_gridHeight = 0;
  ScanArray<uint8_t> m_pValidMask;
  ScanArray<uint8_t> m_pKeptMask;
  ScanArray<uint8_t> m_pHitMask;
  ScanArray<int> m_pSegmentIndex;
  ScanArray<float> m_pError; // mm, signed
  Vector3f m_planeNormal;
  Vector3f m_outward;
  int m_maxRow = -1;
  int m_firstColumn = -1;
  int m_lastColumn = -1;
};
