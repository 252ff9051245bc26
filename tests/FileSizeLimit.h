// A lowered file-size limit for the life of the object: every write past it
// fails with EFBIG, as a full disk fails with ENOSPC, and unlike a read-only
// folder it stops root too. SIGXFSZ is ignored meanwhile so that the write
// fails instead of the signal ending the test.
#pragma once

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGXFSZ, &ignore, &m_previousAction) != 0) throw std::runtime_error("sigaction failed");
    if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0) throw std::runtime_error("getrlimit failed");
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    ::sigaction(SIGXFSZ, &m_previousAction, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  struct sigaction m_previousAction {};
  rlimit m_saved{};
};
