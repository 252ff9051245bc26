// The automatic search of a segment end: its scoring step, which every
// shape-error pass ends with. The search itself is not built yet: no search
// is ever started, so scoring has nothing to do.
#pragma once

class CRZBasicFrameworkDoc;

// Scores the result of the pass for a running search; nothing otherwise.
// Runs with the analysis lock held.
void ScoreAutoSearch(CRZBasicFrameworkDoc& doc);
