/*
 * Tests IgnoreFileSizeSignal and the TerminationSignals catcher by raising real signals in the
 * test process. Each test first sets the signals it touches to a known disposition through
 * Disposition, which puts the earlier one back when destroyed. An installed TerminationSignals
 * turns a caught signal into data readable on ReadFd(), which TakeSignal() consumes; TakeSignal()
 * returns 0 when nothing is pending. Tests that need the process to end run inside death-test
 * children.
 */
#include "platform/ProcessSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "TempDir.h"

namespace {

using platform::TerminationSignals;

// A null new action makes sigaction only report the current disposition without changing it.
struct sigaction ActionOf(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action;
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  // A zero timeout makes poll return at once, so this tells whether data is pending now without
  // blocking.
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Sets a disposition for the life of the object and puts the old one back.
class Disposition {
public:
  Disposition(int signal, void (*handler)(int)) : m_signal(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &m_old);
  }
  ~Disposition() { sigaction(m_signal, &m_old, nullptr); }
  Disposition(const Disposition&) = delete;
  Disposition& operator=(const Disposition&) = delete;

private:
  int m_signal;
  struct sigaction m_old {};
};

// Writes 4 KB into a new file under a 1 KB file-size limit; exits 0 when the
// write failed with EFBIG ("File too large"), 1 otherwise.
[[noreturn]] void WritePastFileSizeLimit(const std::string& path) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit is lowered; the hard limit keeps its value, so setrlimit can succeed
  // without privileges.
  limit.rlim_cur = 1024;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::_Exit(3);
  static char block[4096];
  ssize_t n = 0;
  while (n >= 0) n = write(fd, block, sizeof block);
  std::_Exit(errno == EFBIG ? 0 : 1);
}

TEST(ProcessSignalsTest, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  const std::string file = dir.Path() + "/big.bin";
  // Without the start-up call the limit ends the writer: the check below is real.
  EXPECT_EXIT(
      {
        Disposition byDefault(SIGXFSZ, SIG_DFL);
        WritePastFileSizeLimit(file);
      },
      testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EXIT(
      {
        Disposition byDefault(SIGXFSZ, SIG_DFL);
        if (!platform::IgnoreFileSizeSignal()) std::_Exit(4);
        if (ActionOf(SIGXFSZ).sa_handler != SIG_IGN) std::_Exit(5);
        WritePastFileSizeLimit(file);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ProcessSignalsTest, EachTerminationSignalIsWrittenIntoThePipeAndEndsNothing) {
  for (int signal : TerminationSignals::kSignals) {
    SCOPED_TRACE(TerminationSignals::SignalName(signal));
    Disposition byDefault(signal, SIG_DFL);
    TerminationSignals signals;
    ASSERT_TRUE(signals.IsInstalled()) << signals.Error();
    const struct sigaction installed = ActionOf(signal);
    EXPECT_NE(installed.sa_handler, SIG_DFL);
    EXPECT_NE(installed.sa_handler, SIG_IGN);
    // The handler must carry SA_RESTART, so that system calls interrupted by these signals resume
    // instead of failing with EINTR.
    EXPECT_TRUE(installed.sa_flags & SA_RESTART);
    EXPECT_FALSE(Readable(signals.ReadFd()));
    EXPECT_EQ(signals.TakeSignal(), 0);

    ASSERT_EQ(raise(signal), 0);
    EXPECT_TRUE(Readable(signals.ReadFd()));
    EXPECT_EQ(signals.TakeSignal(), signal);
    EXPECT_FALSE(Readable(signals.ReadFd()));
    EXPECT_EQ(signals.TakeSignal(), 0);
  }
}

TEST(ProcessSignalsTest, SignalsThatArriveTogetherAreTakenAsTheFirst) {
  Disposition t(SIGTERM, SIG_DFL), h(SIGHUP, SIG_DFL);
  TerminationSignals signals;
  ASSERT_TRUE(signals.IsInstalled()) << signals.Error();
  raise(SIGHUP);
  raise(SIGTERM);
  raise(SIGTERM);
  // Several signals raised before a take yield only the first, and taking it leaves the pipe
  // empty: the later ones are dropped, not queued.
  EXPECT_EQ(signals.TakeSignal(), SIGHUP);
  EXPECT_FALSE(Readable(signals.ReadFd()));
}

TEST(ProcessSignalsTest, ASignalDeliveredToAnotherThreadReachesThePipe) {
  Disposition byDefault(SIGTERM, SIG_DFL);
  TerminationSignals signals;
  ASSERT_TRUE(signals.IsInstalled()) << signals.Error();
  // pthread_self here is the worker, so the handler runs on that thread, yet its signal is still
  // read from the test thread.
  std::thread worker([] { pthread_kill(pthread_self(), SIGTERM); });
  worker.join();
  EXPECT_EQ(signals.TakeSignal(), SIGTERM);
}

TEST(ProcessSignalsTest, ASignalIgnoredAtStartStaysIgnored) {
  Disposition ignored(SIGHUP, SIG_IGN), byDefault(SIGTERM, SIG_DFL);
  TerminationSignals signals;
  ASSERT_TRUE(signals.IsInstalled()) << signals.Error();
  // A signal ignored before installation is left ignored, so raising it puts nothing in the pipe.
  EXPECT_EQ(ActionOf(SIGHUP).sa_handler, SIG_IGN);
  raise(SIGHUP);
  EXPECT_EQ(signals.TakeSignal(), 0);
  raise(SIGTERM);
  EXPECT_EQ(signals.TakeSignal(), SIGTERM);
}

void SomeoneElsesHandler(int) {}

TEST(ProcessSignalsTest, DestructionPutsBackWhatWasThere) {
  Disposition other(SIGINT, &SomeoneElsesHandler), byDefault(SIGTERM, SIG_DFL), ignored(SIGHUP, SIG_IGN);
  {
    TerminationSignals signals;
    ASSERT_TRUE(signals.IsInstalled()) << signals.Error();
    // Inside this scope the catcher has replaced the other handler; the checks after the scope
    // find all three dispositions as they were.
    EXPECT_NE(ActionOf(SIGINT).sa_handler, &SomeoneElsesHandler);
  }
  EXPECT_EQ(ActionOf(SIGINT).sa_handler, &SomeoneElsesHandler);
  EXPECT_EQ(ActionOf(SIGTERM).sa_handler, SIG_DFL);
  EXPECT_EQ(ActionOf(SIGHUP).sa_handler, SIG_IGN);
}

TEST(ProcessSignalsTest, AfterRestoreDefaultsASignalEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Disposition byDefault(SIGTERM, SIG_DFL);
        TerminationSignals signals;
        if (!signals.IsInstalled()) std::_Exit(2);
        raise(SIGTERM);
        if (signals.TakeSignal() != SIGTERM) std::_Exit(3);
        signals.RestoreDefaults();
        raise(SIGTERM);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST(ProcessSignalsTest, OnlyOneCatcherAtATime) {
  Disposition byDefault(SIGTERM, SIG_DFL);
  TerminationSignals first;
  ASSERT_TRUE(first.IsInstalled()) << first.Error();
  {
    TerminationSignals second;
    // A second catcher made while the first is alive does not install, reports why and has no read
    // end; the first keeps working.
    EXPECT_FALSE(second.IsInstalled());
    EXPECT_FALSE(second.Error().empty());
    EXPECT_EQ(second.ReadFd(), -1);
  }
  raise(SIGTERM);
  EXPECT_EQ(first.TakeSignal(), SIGTERM);
}

} // namespace
