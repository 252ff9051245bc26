#include "render/ShapeErrorTableText.h"

#include <algorithm>

#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/CLocale.h"

namespace {

const char* const kTableHeader =
    "             E(mean),   E(max),    E(projection),     Recon,          Cut,              Recover";

} // namespace

std::vector<ShapeErrorTableLine> ShapeErrorTableLines(const CRZBasicFrameworkDoc& d) {
  std::vector<ShapeErrorTableLine> lines;
  // Rows belong to arranged segments: once they are reset, the cut area
  // of the pre-operative surface alone is no result to show.
  if (!d.m_bSegmentsArranged) return lines;
  // The figures of the last completed pass, as the report shows them: the
  // live cut area follows Step1's plane before the next pass compares
  // anything with it.
  const PassFigures& pass = d.m_passFigures;
  const int count = std::clamp(d.m_segmentCount, 0, SEGMENT_SLOTS);
  for (int k = 0; k < count; ++k) {
    const ErrorFigures& s = pass.m_segments[k];
    if (s.m_meanError == 0.0f) continue;
    if (lines.empty()) lines.push_back({ShapeErrorTableLine::Kind::Header, -1, kTableHeader});
    lines.push_back(
        {ShapeErrorTableLine::Kind::Segment, k,
         platform::FormatC("[seg%i] %-5.2f mm,\t\t%-5.2f mm,\t\t%-5.2f mm", k, static_cast<double>(s.m_meanError),
                           static_cast<double>(s.SignedMax()), static_cast<double>(s.m_maxError))});
  }
  const ErrorFigures& t = pass.m_whole;
  if (pass.m_cutArea > 0.0f)
    lines.push_back(
        {ShapeErrorTableLine::Kind::Total, -1,
         platform::FormatC("total \t%-5.2f mm,\t\t%-5.2f mm,\t\t%-5.2f mm,\t\t%-5.2f cm2,\t\t%-5.2f cm2,\t\t%-5.2f %%",
                           static_cast<double>(t.m_meanError), static_cast<double>(t.SignedMax()),
                           static_cast<double>(t.m_maxError), static_cast<double>(pass.m_reconArea / 100.0f),
                           static_cast<double>(pass.m_cutArea / 100.0f),
                           static_cast<double>(pass.m_reconArea * 100.0f / pass.m_cutArea))});
  return lines;
}
