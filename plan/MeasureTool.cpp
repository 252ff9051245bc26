/*
 * Appends the main view's pick to the point list and, on every second pick while a case is loaded,
 * turns the last two points into a length label. The pair counter carries across calls, and Clear
 * resets it together with both lists.
 */
#include "plan/MeasureTool.h"

#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/CLocale.h"
#include "platform/PerfCounter.h"

void MeasureTool::AddPickedPoint() {
  if (!m_pDoc || !m_pDoc->m_bMainPickValid) return;
  m_points.push_back(m_pDoc->m_mainPickPoint);
  ++m_pairCount;
  // Example: picks 0 and 1 give a label between points 0 and 1, and the counter restarts at 0 for
  // points 2 and 3.
  if (m_pDoc->m_bCaseReady && m_points.size() >= 2 && m_pairCount == 2) {
    AddLengthLabel(m_points.size() - 2, m_points.size() - 1);
    m_pairCount = 0;
  }
  m_pDoc->m_lastEditTime = platform::PerfCounter();
  m_pDoc->m_bErrorRefreshPending = true;
}

void MeasureTool::AddLengthLabel(size_t i, size_t j) {
  if (i >= m_points.size() || j >= m_points.size()) return;
  if (m_lengthLabels.size() >= static_cast<size_t>(MAX_LENGTH_LABELS)) return;
  const float mmPerUnit = m_pDoc && m_pDoc->m_pMandibleVolume ? m_pDoc->m_pMandibleVolume->m_maxExtent : 0.0f;
  LengthLabel label;
  label.m_p0 = m_points[i];
  label.m_p1 = m_points[j];
  label.m_mid = (label.m_p0 + label.m_p1) / 2.0f;
  label.m_lineColour = m_lineColour;
  label.m_textColour = m_textColour;
  // Example: points 0.1 units apart with an extent of 120 give 0.1 * 120, shown as "12.00mm".
  label.m_text = platform::FormatC("%.2fmm", static_cast<double>((label.m_p1 - label.m_p0).Length() * mmPerUnit));
  m_lengthLabels.push_back(label);
}

void MeasureTool::Clear() {
  m_points.clear();
  m_lengthLabels.clear();
  m_pairCount = 0;
}
