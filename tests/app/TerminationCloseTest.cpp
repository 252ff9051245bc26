// The order of the close on SIGTERM, SIGHUP and SIGINT, with real signals
// caught into the pipe and a host that records what the toolkit is asked.
#include "app/TerminationClose.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

using Cancel = TerminationClose::Cancel;

class RecordingHost : public TerminationClose::Host {
public:
  Cancel CancelDialog(void* dialog) override {
    cancelAsked.push_back(dialog);
    if (cancelReplies.empty()) return Cancel::Done;
    const Cancel reply = cancelReplies.front();
    cancelReplies.pop_front();
    return reply;
  }
  void ContinueLater() override { ++continuesAsked; }
  void CloseMainWindow(int signal) override { closes.push_back(signal); }

  std::deque<Cancel> cancelReplies; // Done once they run out
  std::vector<void*> cancelAsked;
  int continuesAsked = 0;
  std::vector<int> closes;
};

// Sets a signal to its default action for the life of the object.
class DefaultAction {
public:
  explicit DefaultAction(int signal) : m_signal(signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &m_old);
  }
  ~DefaultAction() { sigaction(m_signal, &m_old, nullptr); }
  DefaultAction(const DefaultAction&) = delete;
  DefaultAction& operator=(const DefaultAction&) = delete;

private:
  int m_signal;
  struct sigaction m_old {};
};

} // namespace

// Start-up opens the case named on the command line once the main loop
// turns; a signal caught before that, whether or not the loop has read it
// yet, has begun the close, and the open must not start.
TEST(TerminationClose, ASignalNotYetReadHasBegunTheCloseWhenAsked) {
  DefaultAction term(SIGTERM), hup(SIGHUP);
  RecordingHost host;
  TerminationClose close(host);
  ASSERT_TRUE(close.IsCatching()) << close.Error();
  EXPECT_FALSE(close.CloseHasBegun());
  EXPECT_TRUE(host.closes.empty());

  ASSERT_EQ(raise(SIGHUP), 0); // caught into the pipe; the loop has not turned
  EXPECT_TRUE(close.CloseHasBegun());
  EXPECT_EQ(host.closes, std::vector<int>{SIGHUP});
  // Once: neither asking again nor the loop's own read closes twice.
  EXPECT_TRUE(close.CloseHasBegun());
  close.TakeSignals();
  EXPECT_EQ(host.closes, std::vector<int>{SIGHUP});
}

// Open dialogs are cancelled innermost first, each once the one above it has
// returned; the window closes when none is left, and no dialog opens after.
TEST(TerminationClose, DialogsAreCancelledInnermostFirstThenTheWindowCloses) {
  DefaultAction term(SIGTERM);
  RecordingHost host;
  TerminationClose close(host);
  ASSERT_TRUE(close.IsCatching()) << close.Error();
  int outer = 0, inner = 0, later = 0;
  ASSERT_TRUE(close.EnterDialog(&outer));
  ASSERT_TRUE(close.EnterDialog(&inner));
  host.cancelReplies = {Cancel::NotYet};

  ASSERT_EQ(raise(SIGTERM), 0);
  close.TakeSignals();
  EXPECT_EQ(host.cancelAsked, std::vector<void*>{&inner});
  EXPECT_EQ(host.continuesAsked, 1); // not yet: again on the next turn
  close.Continue();
  EXPECT_EQ(host.cancelAsked, (std::vector<void*>{&inner, &inner}));
  close.Continue(); // cancelled: waits for its exit
  EXPECT_EQ(host.cancelAsked.size(), 2u);
  EXPECT_FALSE(close.EnterDialog(&later));

  close.ExitDialog(&inner);
  EXPECT_EQ(host.continuesAsked, 2);
  close.Continue();
  EXPECT_EQ(host.cancelAsked.back(), &outer);
  EXPECT_TRUE(host.closes.empty());
  close.ExitDialog(&outer);
  close.Continue();
  EXPECT_EQ(host.closes, std::vector<int>{SIGTERM});
}

// A dialog that cannot be cancelled keeps the close waiting for its user.
// Swallowing every later signal would leave only SIGKILL to end the program:
// the next signal takes its default action and ends it.
TEST(TerminationClose, ASecondSignalEndsTheProgramWhenADialogCannotBeCancelled) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        DefaultAction term(SIGTERM);
        DefaultAction interrupt(SIGINT);
        RecordingHost host;
        TerminationClose close(host);
        if (!close.IsCatching()) std::_Exit(2);
        int box = 0;
        close.EnterDialog(&box);
        host.cancelReplies = {Cancel::Never};
        raise(SIGINT);
        close.TakeSignals();
        if (host.cancelAsked.size() != 1 || !host.closes.empty()) std::_Exit(3);
        raise(SIGTERM);
        close.TakeSignals();
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "a second signal ends the program at once");

  // Answered by its user, the box lets the close go on: the plan is saved.
  DefaultAction interrupt(SIGINT);
  RecordingHost host;
  TerminationClose close(host);
  ASSERT_TRUE(close.IsCatching()) << close.Error();
  int box = 0;
  ASSERT_TRUE(close.EnterDialog(&box));
  host.cancelReplies = {Cancel::Never};
  ASSERT_EQ(raise(SIGINT), 0);
  close.TakeSignals();
  close.Continue(); // asked once only
  EXPECT_EQ(host.cancelAsked.size(), 1u);
  EXPECT_TRUE(host.closes.empty());
  close.ExitDialog(&box);
  close.Continue();
  EXPECT_EQ(host.closes, std::vector<int>{SIGINT});
}
