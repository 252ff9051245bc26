/*
 * Builds the message lines for a multi-file export that stopped part-way, checking on disk whether
 * each kept file exists.
 */
#include "plan/SurfaceExportResult.h"

#include <sys/stat.h>

std::string ExportFilesNote(const std::vector<std::string>& writtenFiles, const std::vector<std::string>& keptFiles) {
  std::string note;
  for (const std::string& path : writtenFiles) note += (note.empty() ? "" : "\n") + path + " was written.";
  for (const std::string& path : keptFiles) {
    struct stat st {};
    // Any stat failure, not only a missing file, gives the "was not written" wording.
    const bool exists = ::stat(path.c_str(), &st) == 0;
    note += (note.empty() ? "" : "\n") + path + (exists ? " keeps its earlier content." : " was not written.");
  }
  return note;
}
