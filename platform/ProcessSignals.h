// ProcessSignals: what the program does with the signals that would end it
// while it still holds unsaved work.
//
// A file-size limit (`ulimit -f`) raises SIGXFSZ on a write past it, and its
// default action ends the process in the middle of a save or an export;
// ignored, the write fails with EFBIG ("File too large") and is reported like
// a full disk. The program ignores it from its first line on.
//
// SIGTERM, SIGHUP and SIGINT (shutdown, logout, Ctrl+C in the terminal) end
// the process by default without a destructor running, and with it go the
// edits that reach the profile only at close. TerminationSignals catches them
// with a handler that only writes the signal's number into a pipe (the
// self-pipe: a write is async-signal-safe, nothing else in the program is);
// the user-interface thread watches the pipe's read end in its main loop and
// closes the program there. One object exists at a time; its owner (the
// application) keeps it for the life of the main window.
#pragma once

#include <csignal>
#include <string>

namespace platform {

// SIGXFSZ to SIG_IGN. False (errno set) only when sigaction refuses.
bool IgnoreFileSizeSignal();

class TerminationSignals {
public:
  // The signals caught: SIGTERM, SIGHUP, SIGINT.
  static constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};

  // Makes the pipe (both ends non-blocking and closed on exec) and installs
  // the handler for each signal, with SA_RESTART so that a system call the
  // signal interrupts goes on instead of failing with EINTR. A signal that
  // is ignored when this runs (nohup, a background job of a script) stays
  // ignored. On failure nothing is installed and Error() says why.
  TerminationSignals();
  // Puts back the dispositions found at construction (unless RestoreDefaults
  // ran) and closes the pipe.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  bool IsInstalled() const { return m_readFd >= 0; }
  const std::string& Error() const { return m_error; }
  // The end to watch for reading; -1 when not installed.
  int ReadFd() const { return m_readFd; }

  // Empties the pipe: the number of the first signal that arrived since the
  // last call, or 0 when none did.
  int TakeSignal();
  // From now on the caught signals take their default action again (end the
  // process); the pipe stays open until destruction.
  void RestoreDefaults();

  // Name of a caught signal ("SIGTERM"); "signal <n>" for another.
  static std::string SignalName(int signal);

private:
  void RestorePrevious();

  int m_readFd = -1;
  int m_writeFd = -1;
  struct sigaction m_previous[3]{};
  bool m_caught[3] = {false, false, false};
  std::string m_error;
};

} // namespace platform
