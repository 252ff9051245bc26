#include "platform/ProcessSignals.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace platform {
namespace {

// The handler may run on any thread (the analysis worker, a toolkit thread)
// at any moment: it touches only these lock-free atomics and write().
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_writeFd{-1};
// Handlers between their look at g_writeFd and the end of their write: the
// pipe is closed only once none is.
std::atomic<int> g_handlersRunning{0};

extern "C" void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  g_handlersRunning.fetch_add(1);
  const int fd = g_writeFd.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the main loop has not taken yet.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  g_handlersRunning.fetch_sub(1);
  errno = savedErrno;
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

} // namespace

bool IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}

TerminationSignals::TerminationSignals() {
  if (g_writeFd.load() >= 0) {
    m_error = "the termination signals are caught already";
    return;
  }
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    m_error = ErrnoText("pipe2");
    return;
  }
  m_readFd = fds[0];
  m_writeFd = fds[1];
  g_writeFd.store(m_writeFd);

  struct sigaction catcher {};
  catcher.sa_handler = &OnTerminationSignal;
  catcher.sa_flags = SA_RESTART;
  // While one handler writes, the others wait: one byte per arrival.
  sigemptyset(&catcher.sa_mask);
  for (int s : kSignals) sigaddset(&catcher.sa_mask, s);

  for (int i = 0; i < 3; ++i) {
    if (::sigaction(kSignals[i], nullptr, &m_previous[i]) != 0) {
      m_error = ErrnoText("sigaction");
      break;
    }
    // Whoever started the program asked for this signal to be ignored.
    if (m_previous[i].sa_handler == SIG_IGN) continue;
    if (::sigaction(kSignals[i], &catcher, nullptr) != 0) {
      m_error = ErrnoText("sigaction");
      break;
    }
    m_caught[i] = true;
  }
  if (!m_error.empty()) {
    RestorePrevious();
    g_writeFd.store(-1);
    ::close(m_readFd);
    ::close(m_writeFd);
    m_readFd = m_writeFd = -1;
  }
}

TerminationSignals::~TerminationSignals() {
  if (m_readFd < 0) return;
  RestorePrevious();
  g_writeFd.store(-1);
  while (g_handlersRunning.load() > 0) sched_yield();
  ::close(m_readFd);
  ::close(m_writeFd);
}

int TerminationSignals::TakeSignal() {
  if (m_readFd < 0) return 0;
  int first = 0;
  unsigned char bytes[64];
  for (;;) {
    const ssize_t n = ::read(m_readFd, bytes, sizeof bytes);
    if (n > 0) {
      if (first == 0) first = bytes[0];
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return first; // empty (EAGAIN)
  }
}

void TerminationSignals::RestoreDefaults() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int i = 0; i < 3; ++i) {
    if (!m_caught[i]) continue;
    ::sigaction(kSignals[i], &byDefault, nullptr);
    m_caught[i] = false;
  }
}

void TerminationSignals::RestorePrevious() {
  for (int i = 0; i < 3; ++i) {
    if (!m_caught[i]) continue;
    ::sigaction(kSignals[i], &m_previous[i], nullptr);
    m_caught[i] = false;
  }
}

std::string TerminationSignals::SignalName(int signal) {
  switch (signal) {
  case SIGTERM:
    return "SIGTERM";
  case SIGHUP:
    return "SIGHUP";
  case SIGINT:
    return "SIGINT";
  default:
    return "signal " + std::to_string(signal);
  }
}

} // namespace platform
