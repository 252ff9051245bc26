#include "platform/AtomicFile.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Device writeback of a large file is started every this many bytes, so that
// it overlaps the rest of the writing instead of all waiting for the final
// flush.
constexpr size_t kWritebackStep = size_t{2} << 20;

const char* const kNotARegularFile = "the name is taken by something that is not a file";

} // namespace

AtomicFile::AtomicFile(std::string path) : m_path(std::move(path)) {
  // A link is kept: the file it leads to is replaced, beside itself.
  struct stat link {};
  if (::lstat(m_path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> target(::realpath(m_path.c_str(), nullptr), &std::free);
    if (target) m_path = target.get();
  }
  // Only a regular file is replaced: a rename would put a file in place of a
  // device or a pipe (a path such as /dev/null), and cannot replace a folder.
  struct stat existing {};
  if (::stat(m_path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    Fail(S_ISDIR(existing.st_mode) ? EISDIR : 0);
    return;
  }
  // FolderPart keeps the trailing '/'; a bare file name gives "" (the current folder).
  const std::string tmpl = FolderPart(m_path) + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  m_fd = ::mkstemp(name.data());
  if (m_fd < 0) {
    Fail(errno);
    return;
  }
  m_tempPath = name.data();
  // Keep the permissions of the file being replaced; new files get the usual
  // umask-filtered 0666 rather than mkstemp's 0600.
  struct stat st {};
  mode_t mode;
  if (::stat(m_path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(m_fd, mode) != 0) Fail(errno);
}

AtomicFile::~AtomicFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_committed && !m_tempPath.empty()) ::unlink(m_tempPath.c_str());
}

bool AtomicFile::Fail(int error) {
  if (!m_failed) m_error = error;
  m_failed = true;
  return false;
}

bool AtomicFile::Write(const char* data, size_t size) {
  if (m_failed || m_fd < 0) return false;
  while (size > 0) {
    const ssize_t n = ::write(m_fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
    m_written += static_cast<size_t>(n);
  }
  if (m_written - m_writebackFrom >= kWritebackStep) {
    // Only a start: errors surface in the flush at Commit.
    (void)::sync_file_range(m_fd, static_cast<off_t>(m_writebackFrom), static_cast<off_t>(m_written - m_writebackFrom),
                            SYNC_FILE_RANGE_WRITE);
    m_writebackFrom = m_written;
  }
  return true;
}

bool AtomicFile::Commit() {
  if (m_committed) return !m_failed;
  if (m_fd < 0) return false;
  bool ok = !m_failed;
  if (ok && ::fdatasync(m_fd) != 0) ok = Fail(errno);
  const int fd = std::exchange(m_fd, -1);
  if (::close(fd) != 0 && ok) ok = Fail(errno);
  if (ok && ::rename(m_tempPath.c_str(), m_path.c_str()) != 0) ok = Fail(errno);
  if (!ok) return false; // the destructor removes the temporary file
  m_committed = true;
  // The rename lives in the folder: flush it too. File systems that cannot
  // flush a folder say EINVAL; their renames are not cached.
  const std::string folder = FolderPart(m_path);
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail(errno);
  if (::fsync(dir) != 0 && errno != EINVAL) ok = Fail(errno);
  ::close(dir);
  return ok;
}

std::string AtomicFile::Reason() const {
  if (!m_failed) return std::string();
  if (m_error == 0) return kNotARegularFile;
  return std::strerror(m_error);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* reason) {
  AtomicFile file(path);
  file.Write(bytes);
  if (file.Commit()) return true;
  if (reason) *reason = file.Reason();
  return false;
}

} // namespace platform
