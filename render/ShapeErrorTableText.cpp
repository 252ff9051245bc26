#include "render/ShapeErrorTableText.h"

#include <algorithm>
#include <cmath>

#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/CLocale.h"

namespace {

const char* const kTableHeader =
    "             E(mean),   E(max),    E(projection),     Recon,          Cut,              Recover";

// The signed extreme error of a record: its largest magnitude.
float ExtremeError(const SegmentScanData& s) {
  return std::fabs(s.m_maxAbsError) > std::fabs(s.m_minError) ? s.m_maxAbsError : s.m_minError;
}

} // namespace

std::vector<ShapeErrorTableLine> ShapeErrorTableLines(const CRZBasicFrameworkDoc& d) {
  std::vector<ShapeErrorTableLine> lines;
  // Rows belong to arranged segments: once they are reset, the cut area
  // of the pre-operative surface alone is no result to show.
  if (!d.m_bSegmentsArranged) return lines;
  const int count = std::clamp(d.m_segmentCount, 0, SEGMENT_SLOTS);
  for (int k = 0; k < count; ++k) {
    const SegmentScanData& s = d.m_segmentScans[k];
    if (s.m_meanError == 0.0f) continue;
    if (lines.empty()) lines.push_back({ShapeErrorTableLine::Kind::Header, -1, kTableHeader});
    lines.push_back(
        {ShapeErrorTableLine::Kind::Segment, k,
         platform::FormatC("[seg%i] %-5.2f mm,\t\t%-5.2f mm,\t\t%-5.2f mm", k, static_cast<double>(s.m_meanError),
                           static_cast<double>(ExtremeError(s)), static_cast<double>(s.m_maxError))});
  }
  const SegmentScanData& t = d.m_analyzer.m_scan;
  if (t.m_cutArea > 0.0f)
    lines.push_back(
        {ShapeErrorTableLine::Kind::Total, -1,
         platform::FormatC("total \t%-5.2f mm,\t\t%-5.2f mm,\t\t%-5.2f mm,\t\t%-5.2f cm2,\t\t%-5.2f cm2,\t\t%-5.2f %%",
                           static_cast<double>(t.m_meanError), static_cast<double>(ExtremeError(t)),
                           static_cast<double>(t.m_maxError), static_cast<double>(t.m_reconArea / 100.0f),
                           static_cast<double>(t.m_cutArea / 100.0f),
                           static_cast<double>(t.m_reconArea * 100.0f / t.m_cutArea))});
  return lines;
}
