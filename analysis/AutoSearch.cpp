#include "analysis/AutoSearch.h"

#include "plan/CRZBasicFrameworkDoc.h"

void ScoreAutoSearch(CRZBasicFrameworkDoc& doc) {
  if (!doc.m_analyzer.m_bAutoSearchRunning) return;
}
