// A POSIX file descriptor that is closed when its holder goes: for files
// opened only to be read or inspected, where a failed close has nothing to
// report. Get() is negative (errno set by the open) when the open failed.
#pragma once

#include <unistd.h>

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

private:
  int m_fd;
};

} // namespace platform
