#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/random.h>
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

constexpr std::string_view kTemporaryPrefix = ".trelvan-tmp-";
constexpr size_t kTemporaryLetters = 6; // what mkstemp puts for its XXXXXX

// An open-file-description lock on the whole file (owned by the open file,
// not the process: closing another descriptor of the file does not drop it,
// and it conflicts with the locks of other open files in this process too).
// 0, or the errno of the failure.
int LockWholeFile(int fd, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0; // to the end, however far the file grows
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Whether `path` is a regular file that holds exactly `bytes`, flushed to
// the device (equal bytes still only in memory would not survive a power
// loss after the save reported success).
bool AlreadyHolds(const std::string& path, std::string_view bytes) {
  // Non-blocking: a pipe under the name must not wait for a writer.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st {};
  if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<size_t>(st.st_size) != bytes.size())
    return false;
  char buffer[size_t{64} << 10];
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::read(file.Get(), buffer, std::min(sizeof buffer, bytes.size() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || std::memcmp(buffer, bytes.data() + at, static_cast<size_t>(n)) != 0) return false;
    at += static_cast<size_t>(n);
  }
  // File systems that cannot flush say EINVAL; a read-only one has nothing
  // to flush.
  return ::fdatasync(file.Get()) == 0 || errno == EINVAL || errno == EROFS;
}

// An unnamed file could not be made or given its name here: named
// creation is tried instead.
constexpr int kNoUnnamedFiles = -1;

// Six random letters or digits for a temporary file's name; empty when the
// system gives no random bytes.
std::string RandomLetters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kTemporaryLetters];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string();
    got += static_cast<size_t>(n);
  }
  std::string letters;
  for (const unsigned char b : bytes) letters += kLetters[b % (sizeof kLetters - 1)];
  return letters;
}

// The temporary file is made without a name, locked, and only then given
// its name: no cleaner can ever open it before its writer holds it. 0,
// EEXIST when no free name was found, or kNoUnnamedFiles.
int CreateLockedUnnamed(const std::string& folder, int& fd, std::string& name) {
  FileDescriptor file(::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  // Refused, for whatever reason (a kernel or file system that makes no
  // unnamed files among them): named creation meets and reports the same.
  if (file.Get() < 0) return kNoUnnamedFiles;
  // Nobody else can reach the file yet, so the lock is granted at once.
  // Where the file system has no locks none is held, and a cleaner cannot
  // take one there either, so it keeps the file.
  (void)LockWholeFile(file.Get(), F_WRLCK, false);
  // Linking a descriptor by itself needs a privilege; its entry in /proc
  // does not.
  const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string letters = RandomLetters();
    if (letters.empty()) return kNoUnnamedFiles;
    std::string candidate = folder + std::string(kTemporaryPrefix) + letters;
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      fd = file.Release();
      name = std::move(candidate);
      return 0;
    }
    if (errno == EEXIST) continue;
    // No /proc, or a file system that cannot link: named creation works
    // without either, and reports what it meets.
    return kNoUnnamedFiles;
  }
  return EEXIST;
}

// Where files cannot be made without a name: made under their name, then
// locked. A cleaner may take such a file in the moment between the two; its
// writer then makes another, as often as it must (each loss needs a cleaner
// to win a race of a few microseconds, so a long run of them does not
// happen), and fails rather than go on with a file that has no name.
int CreateLockedNamed(const std::string& folder, int& fd, std::string& name) {
  constexpr int kCreateAttempts = 64;
  const std::string tmpl = folder + std::string(kTemporaryPrefix) + "XXXXXX";
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::vector<char> path(tmpl.begin(), tmpl.end());
    path.push_back('\0');
    FileDescriptor file(::mkostemp(path.data(), O_CLOEXEC));
    if (file.Get() < 0) return errno;
    // It waits only while a cleaner looks at the new file.
    const bool locked = LockWholeFile(file.Get(), F_WRLCK, true) == 0;
    // A cleaner that took the file before this lock has removed it.
    struct stat st {};
    if (locked && ::fstat(file.Get(), &st) == 0 && st.st_nlink == 0) continue;
    fd = file.Release();
    name = path.data();
    return 0;
  }
  return ENOENT;
}

} // namespace

bool IsAtomicFileTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryLetters ||
      name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix)
    return false;
  for (const char c : name.substr(kTemporaryPrefix.size()))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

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
  const std::string folder = FolderPart(m_path);
  int error = CreateLockedUnnamed(folder, m_fd, m_tempPath);
  if (error == kNoUnnamedFiles) error = CreateLockedNamed(folder, m_fd, m_tempPath);
  if (error != 0) {
    Fail(error);
    return;
  }
  m_lockFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
  if (m_lockFd < 0) {
    Fail(errno);
    return;
  }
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
  // Removed before the lock goes, so that no cleaner takes it meanwhile.
  if (!m_committed && !m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  if (m_lockFd >= 0) ::close(m_lockFd);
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
  ::close(std::exchange(m_lockFd, -1));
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
  if (AlreadyHolds(path, bytes)) return true;
  AtomicFile file(path);
  file.Write(bytes);
  if (file.Commit()) return true;
  if (reason) *reason = file.Reason();
  return false;
}

int RemoveAbandonedTemporaryFiles(const std::string& folder) {
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return 0;
  const int dirFd = ::dirfd(dir.get());
  int removed = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (!IsAtomicFileTemporaryName(name)) continue;
    // Never through a link, and never a pipe's open that waits for a writer.
    const FileDescriptor file(
        ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    // In a shared case folder another user's writer may be alive where its
    // lock cannot be seen (another machine over a network share), and the
    // file is not ours to take: only the running user's own go.
    if (opened.st_uid != ::geteuid()) continue;
    // Refused while its writer holds it. Taken, it keeps a writer that has
    // just created the file from locking it until this one is decided (that
    // writer then finds its file gone and makes another).
    if (LockWholeFile(file.Get(), F_RDLCK, false) != 0) continue;
    // The name must still be this file: after a rename it names nothing,
    // and the file opened is then someone's finished save.
    struct stat named {};
    if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
      continue;
    if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
  }
  return removed;
}

} // namespace platform
