// Files replaced whole: written to a temporary file in the target's folder,
// flushed to the device, renamed over the target, then the folder flushed so
// that the rename itself survives a power loss. A crash, a full disk or a
// file-size limit leaves the old file or the new one, never a mix, and never
// the old one after a save reported success; a failed write removes its
// temporary file and leaves an earlier file as it was.
//
// A writer that is killed part-way cannot remove its temporary file (an
// export's may hold tens of megabytes). The file is hidden, named
// ".trelvan-tmp-" and six letters or digits, and its writer holds an
// open-file-description lock on it until the rename is done, so that
// RemoveAbandonedTemporaryFiles can tell the leftovers of a writer that is
// gone from the files another running instance is still writing. The file
// is made without a name and named only once locked, so that no cleaner can
// take it in between; where the file system makes no unnamed files, a
// writer whose new file a cleaner took makes another.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class AtomicFile {
public:
  // Creates and locks the temporary file beside `path` (same file system, so that the
  // rename is atomic). When `path` is a link, the file it leads to is
  // replaced and the link kept. A path that names something other than a
  // regular file (a folder, a device, a pipe) is refused. A failure is kept
  // and reported by Commit.
  explicit AtomicFile(std::string path);
  // Removes the temporary file unless Commit put it in place.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends bytes; false once anything failed (later writes do nothing).
  // Not to be called from two threads at once.
  bool Write(const char* data, size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Flushes the file, renames it over the target and flushes the folder.
  // False when that or anything before failed; the target is then the
  // earlier file, except when only the folder flush failed.
  bool Commit();

  // The system's text of the first failure (strerror, e.g. "No space left on
  // device"); empty while nothing failed.
  std::string Reason() const;
  const std::string& Path() const { return m_path; }

private:
  bool Fail(int error);

  std::string m_path;
  std::string m_tempPath;
  int m_fd = -1;
  // A second descriptor of the same open file: it keeps the lock held from
  // the close of m_fd (which reports late write errors) until the rename.
  int m_lockFd = -1;
  int m_error = 0; // errno of the first failure; 0 for a refused target
  bool m_failed = false;
  bool m_committed = false;
  // Bytes written, and how far the device writeback was started.
  size_t m_written = 0;
  size_t m_writebackFrom = 0;
};

// The whole file at once. A file that already holds exactly these bytes is
// left as it is (not rewritten, its time not changed), so saving what was
// read succeeds even where nothing can be written. On failure the reason goes
// to *reason when given.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* reason = nullptr);

// Whether a file name (without folder) has the form of the temporary files
// above.
bool IsAtomicFileTemporaryName(std::string_view name);

// Removes, from `folder` (not its subfolders), the temporary files of
// writers that are gone: regular files of the name above, owned by the
// running user (effective user id), whose lock can be taken. Files another
// writer still holds, files of other users, files of any other name, links
// and other kinds of file are kept; a file that cannot be opened is kept.
// Returns how many were removed.
int RemoveAbandonedTemporaryFiles(const std::string& folder);

} // namespace platform
