/*
 * Forwards each FrameDocument call to the planning document's members. Flags are read through
 * their atomic loads, and the turn, the rate and the frequency are written straight into fields.
 * The worker calls, the close save and the commands go to the document's own methods. Only the
 * search step and the open add behaviour: the step holds the analysis lock, and the open refuses a
 * second case and shows the document's load-failure message.
 */
#include "app/FrameDocumentAdapter.h"

#include <mutex>

#include "analysis/AutoSearch.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/PerfCounter.h"
#include "platform/UserInterface.h"

// The shell's turn value is stored unchanged in m_renderTurn, so both sets of constants must
// agree; a mismatch stops the build.
static_assert(FrameDocument::RENDER_TURN_MAIN == RENDER_TURN_MAIN &&
              FrameDocument::RENDER_TURN_FEATURE == RENDER_TURN_FEATURE);

bool FrameDocumentAdapter::IsCaseReady() const { return m_doc.m_bCaseReady.load(); }

void FrameDocumentAdapter::SetCaseReady(bool ready) { m_doc.m_bCaseReady = ready; }

bool FrameDocumentAdapter::IsCaseLoaded() const { return m_doc.IsCaseLoaded(); }

int FrameDocumentAdapter::RenderTurn() const { return m_doc.m_renderTurn; }

void FrameDocumentAdapter::SetRenderTurn(int turn) { m_doc.m_renderTurn = turn; }

void FrameDocumentAdapter::SetFrameRate(float framesPerSecond) { m_doc.m_frameRate = framesPerSecond; }

uint64_t FrameDocumentAdapter::ViewChangeCount() const { return m_doc.ViewChangeCount(); }

bool FrameDocumentAdapter::IsRefreshPending() const { return m_doc.m_bErrorRefreshPending.load(); }

bool FrameDocumentAdapter::IsShapeErrorEnabled() const { return m_doc.m_bShapeErrorEnabled.load(); }

bool FrameDocumentAdapter::IsAutoSearchRunning() const { return m_doc.m_analyzer.m_bAutoSearchRunning; }

void FrameDocumentAdapter::StepAutoSearch(bool& redraw) {
  // The step runs under the document's analysis lock, held until it returns.
  std::lock_guard<AnalysisMutex> lock(m_doc.m_analysisLock);
  ::StepAutoSearch(m_doc, redraw);
}

void FrameDocumentAdapter::RefreshPerfFrequency() { m_doc.m_perfFrequency = platform::PerfFrequency(); }

bool FrameDocumentAdapter::HasWorker() const { return m_doc.IsAnalysisWorkerRunning(); }

void FrameDocumentAdapter::StartWorker() { m_doc.StartAnalysisWorker(); }

void FrameDocumentAdapter::StopWorker() { m_doc.StopAnalysisWorker(); }

bool FrameDocumentAdapter::OpenDocument(const std::string& path) {
  // One document holds one case for its whole life.
  if (m_doc.IsCaseLoaded()) {
    m_doc.ShowMessage("A case is open already. Start the program again to open another case.");
    return false;
  }
  // Only a failed load reaches the message below; a successful one returns at once without a
  // message.
  if (m_doc.OnOpenDocument(path)) return true;
  m_doc.ShowMessage(m_doc.LoadFailedMessage());
  return false;
}

bool FrameDocumentAdapter::SaveBeforeClose(std::string& failureText) { return m_doc.SaveBeforeClose(&failureText); }

bool FrameDocumentAdapter::OnCommand(int commandId) { return m_doc.OnCommand(commandId); }
