/*
 * Keeps the frame's pane registrations, the timer state and the activation state. From them it
 * decides when the three pane timers start and stop, when the worker starts or stops, and how lost
 * pictures are drawn again while the timers are stopped. The layout helpers are pure functions of
 * the client size and the panel's needs. The close path asks the document to save and turns a
 * failure into a message or a keep-open question.
 */
#include "app/FrameController.h"

#include <algorithm>
#include <string>

#include "app/AppIds.h"
#include "app/FrameDocument.h"
#include "app/TimedPane.h"
#include "platform/UserInterface.h"

void FrameController::ForgetPanes() {
  StopViewTimers();
  // Clears the running flag even when StopViewTimers returned early, so panes registered later
  // start the timers afresh.
  m_pOpenGLView = m_pFeatureView = m_pControlView = nullptr;
  m_bTimersRunning = false;
}

void FrameController::StartViewTimers() {
  if (!AllPanesRegistered() || m_bTimersRunning) return;
  m_pOpenGLView->StartTimer(TIMER_OPENGL_VIEW, TIMER_PERIOD_MS);
  m_pFeatureView->StartTimer(TIMER_FEATURE_VIEW, TIMER_PERIOD_MS);
  m_pControlView->StartTimer(TIMER_CONTROL_PANEL, TIMER_PERIOD_MS);
  m_bTimersRunning = true;
}

void FrameController::StopViewTimers() {
  if (!AllPanesRegistered() || !m_bTimersRunning) return;
  m_pOpenGLView->StopTimer(TIMER_OPENGL_VIEW);
  m_pFeatureView->StopTimer(TIMER_FEATURE_VIEW);
  m_pControlView->StopTimer(TIMER_CONTROL_PANEL);
  m_bTimersRunning = false;
}

void FrameController::RepairViews() {
  if (!AllPanesRegistered() || m_bTimersRunning) return;
  // Each view draws only on its own render turn, so the first pass may meet the other view's turn
  // and the second pass draws the view that was skipped. The loop ends early once neither view
  // needs a picture.
  for (int pass = 0; pass < 2; ++pass) {
    m_pOpenGLView->RepairTurn();
    m_pFeatureView->RepairTurn();
    if (!m_pOpenGLView->NeedsPicture() && !m_pFeatureView->NeedsPicture()) return;
  }
}

void FrameController::OnActivate(bool active) {
  if (active) {
    m_bActive = true;
    if (m_pDoc) {
      // The counter frequency is refreshed before the worker starts and the ticks resume.
      m_pDoc->RefreshPerfFrequency();
      if (!m_pDoc->HasWorker()) m_pDoc->StartWorker();
    }
    StartViewTimers();
    return;
  }
  m_bActive = false;
  // A running search steps on the main view's ticks: it needs the timers and
  // the worker even while another window is in front.
  if (m_pDoc && m_pDoc->IsAutoSearchRunning()) return;
  StopViewTimers();
  if (m_pDoc) m_pDoc->StopWorker();
}

bool FrameController::KeepOpenAfterClosingSave(bool canKeepOpen) {
  if (!m_pDoc) return false;
  std::string failure;
  if (m_pDoc->SaveBeforeClose(failure)) return false;
  // An empty failure text gets a general message, so the box is never blank.
  if (failure.empty()) failure = "The profile could not be saved.";
  if (!canKeepOpen) {
    platform::UI().ShowMessage(failure + "\n\nThe changes since the last save are lost.");
    return false;
  }
  if (!platform::UI().AskYesNo(failure + "\n\nIf the window closes now, the changes since the last save are lost. "
                                         "Keep the window open? (Then free some disk space or make the profile's "
                                         "folder writable, and close the window again or use File > Save the "
                                         "profile as to save the plan.)",
                               "The profile could not be saved"))
    return false;
  // SaveBeforeClose stopped the worker; keeping the window open starts it again, but only while
  // the frame is active, since an inactive frame runs none.
  if (m_bActive && !m_pDoc->HasWorker()) m_pDoc->StartWorker();
  return true;
}

void FrameController::OpenUsageWebPage() {
  if (!platform::UI().OpenWebPage(USAGE_WEB_URL))
    platform::UI().ShowMessage(std::string("No web browser could open the usage page:\n") + USAGE_WEB_URL);
}

bool FrameController::IsOpenCommandEnabled() const { return m_pDoc && !m_pDoc->IsCaseReady(); }

bool FrameController::IsSaveProfileAsEnabled() const { return m_pDoc && m_pDoc->IsCaseReady(); }

FrameController::WindowRect FrameController::InitialWindowRect(int screenWidth, int screenHeight) {
  // Example: a 1920 x 1080 screen gives width min(1920, 1240) = 1240 and height min(1045, 900) =
  // 900.
  return WindowRect{0, 0, std::min(screenWidth, 1240), std::min(screenHeight - 35, 900)};
}

FrameController::PaneWidths FrameController::IdealPaneWidths(int clientWidth) {
  const double cx = clientWidth;
  return PaneWidths{static_cast<int>(cx * 0.28), static_cast<int>(cx * 0.52), static_cast<int>(cx * 0.20)};
}

FrameController::PaneWidths FrameController::FittedPaneWidths(int clientWidth, int panelNeeded) {
  const PaneWidths ideal = IdealPaneWidths(clientWidth);
  const int panel = std::min(panelNeeded, clientWidth / 3);
  if (panel <= ideal.panel) return ideal;
  const int rest = clientWidth - panel;
  // Example: clientWidth 1000 and panelNeeded 300 give an ideal panel of 280 and a panel of
  // min(300, 333) = 300. The rest is 700, so the main view gets 700*52/72 = 505 by integer
  // division and the fibula view 195.
  const int main = rest * 52 / 72;
  return PaneWidths{panel, main, rest - main};
}

FrameController::AreaSize FrameController::PaneArea(int clientWidth, int clientHeight, int panelLeastWidth,
                                                    int panelLeastHeight) {
  // Example: panelLeastWidth 281 starts at 28100/28 = 1003, whose ideal panel of 280 falls short
  // after truncation; the loop then steps to 1004, whose panel is 281.
  int width = std::max(clientWidth, panelLeastWidth * 100 / 28);
  while (IdealPaneWidths(width).panel < panelLeastWidth) ++width;
  return AreaSize{width, std::max(clientHeight, panelLeastHeight)};
}
