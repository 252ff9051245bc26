/*
 * Runs one pane's timer and passes each tick to its role's frame protocol as a render turn with no
 * drawing context; StartTimer and StopTimer take any id, and only the pane's own id has an effect.
 */
#include "app/PlaceholderViewPane.h"

#include "app/AppIds.h"
#include "app/CMainFrame.h"
#include "app/FrameDocument.h"
#include "app/PerfClock.h"

// The main role gets the wider default size and TIMER_OPENGL_VIEW, the feature role
// TIMER_FEATURE_VIEW.
PlaceholderViewPane::PlaceholderViewPane(wxWindow* parent, CMainFrame& frame, FrameDocument& document, Role role)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, role == Role::Main ? wxSize(600, 800) : wxSize(200, 800)),
      m_frame(frame), m_role(role), m_timerId(role == Role::Main ? TIMER_OPENGL_VIEW : TIMER_FEATURE_VIEW),
      m_timer(this, m_timerId), m_mainProtocol(document, PerfClock::System()), m_featureProtocol(document) {
  SetBackgroundColour(*wxWHITE);
  Bind(wxEVT_TIMER, &PlaceholderViewPane::OnTimer, this, m_timerId);
}

void PlaceholderViewPane::OnInitialUpdate() {
  if (m_role == Role::Main)
    m_frame.Controller().SetOpenGLView(this);
  else
    m_frame.Controller().SetFeatureView(this);
  m_frame.StartViewTimers();
}

void PlaceholderViewPane::StartTimer(int id, int periodMs) {
  if (id == m_timerId) m_timer.Start(periodMs);
}

void PlaceholderViewPane::StopTimer(int id) {
  if (id == m_timerId) m_timer.Stop();
}

void PlaceholderViewPane::OnTimer(wxTimerEvent& event) {
  // Ticks of another timer id are ignored.
  if (event.GetId() != m_timerId) return;
  if (m_role == Role::Main)
    m_mainProtocol.OnDraw(nullptr);
  else
    m_featureProtocol.OnDraw(nullptr);
}
