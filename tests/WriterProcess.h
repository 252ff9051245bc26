// A child process that starts an atomic write of a file and stops part-way:
// it either stays alive, holding its temporary file, until the object is
// destroyed, or is killed as soon as it has written (what a crash or a kill
// during a save leaves behind). Written only from a test's main thread.
#pragma once

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

class WriterProcess {
public:
  enum class End { StaysAlive, Killed };

  WriterProcess(const std::string& target, size_t bytes, End end) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
      ::close(ready[0]);
      platform::AtomicFile file(target);
      const bool wrote = file.Write(std::string(bytes, 'x'));
      const char said = wrote ? '1' : '0';
      if (::write(ready[1], &said, 1) != 1) ::_exit(1);
      if (end == End::Killed) ::raise(SIGKILL);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    const bool heard = ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    if (end == End::Killed) Reap();
    if (!heard || said != '1') throw std::runtime_error("the writer process could not write");
  }
  ~WriterProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      Reap();
    }
  }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

private:
  void Reap() {
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
  }
  pid_t m_pid = -1;
};
