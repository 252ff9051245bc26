// The automatic search of a segment end: a greedy local search that tries
// four small moves of the selected end plane from its base (outward and
// inward along the lower-border plane, down and up along its normal),
// scores the shape error each move produces and moves the base to the best
// one when it beats the base, for a set number of steps. Each trial needs a
// shape-error pass on the worker, so the search is handed over between the
// main view (start on the middle-button release, one step on every render
// turn) and the end of every shape-error pass (scoring). Its state is the
// analyzer's search members.
//
// Every function runs with the document's analysis lock held by its caller.
// Moves are model units; the move length is AutoSearch_sampling_mm.
#pragma once

#include "plan/SearchCandidate.h"

class CRZBasicFrameworkDoc;

// Starts a search of the selected segment end from its current point and
// normal, with the [AppData] search settings read anew; the search stays
// idle when AutoSearch is 0. A new search has no trial applied yet, and it
// asks for a shape-error pass so that its base gets scored. The caller
// checks that a segment end is selected; nothing happens otherwise.
void StartAutoSearch(CRZBasicFrameworkDoc& doc);

// Scores the result of the pass for a running search; nothing otherwise.
// A search whose end is no longer the selected one stops here.
void ScoreAutoSearch(CRZBasicFrameworkDoc& doc);

// One step on the main view's render turn: applies the pending trial and
// then a waiting decision. redraw is false when the view should not draw
// this turn (no detail drawing, and no decision applied). A trial that
// cannot move the end (its direction or length is zero) and a change of the
// selected end stop the search; the former leaves the end at the base.
// After every applied trial and decision a linked neighbour end stands
// exactly on the searched end.
void StepAutoSearch(CRZBasicFrameworkDoc& doc, bool& redraw);

// The score of the current shape-error result for segment index segment:
// B x (recon area / cut area) + A / mean error - C x (total protrusion +
// the segment's protrusion), protrusions below AutoSearch_ExsertLimit
// counting 0. A cut area of 0 gives a ratio of 0; a result without any
// valid cell scores the lowest float (it never wins); a mean error of 0
// counts as 1e-6 mm, so the score stays finite.
SearchCandidate ScoreShapeErrorResult(const CRZBasicFrameworkDoc& doc, int segment);

// Records a scored result in the search (the base, or the trial just
// applied, with the decision after the fourth trial) and names the next
// trial to apply. ScoreAutoSearch calls it with the pass's score.
void RecordSearchResult(CRZBasicFrameworkDoc& doc, const SearchCandidate& result);
