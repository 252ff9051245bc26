// A POSIX file descriptor that is closed when its holder goes, unless it was
// handed over: for files whose close has nothing to report (opened to be
// read or inspected, or given up on a failure). Get() is negative (errno set by the open) when the open failed.
#pragma once

#include <unistd.h>
#include <utility>

namespace platform {

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }
  // Hands the descriptor over: the caller closes it.
  int Release() { return std::exchange(m_fd, -1); }

private:
  int m_fd;
};

} // namespace platform
