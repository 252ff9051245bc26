// The analysis worker's thread procedure. The document starts it on its own
// thread (CRZBasicFrameworkDoc::StartAnalysisWorker) and joins it when it
// stops the worker; the body of each turn is the installed AnalysisHooks'.
#pragma once

class CRZBasicFrameworkDoc;

// Takes the time stamp, then runs AnalysisHooks::WorkerTurn while the
// document's m_bWorkerRun is set. Returns 0, having set m_bWorkerEnded.
int AnalysisThreadProc(CRZBasicFrameworkDoc* doc);
