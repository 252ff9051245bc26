// SurfaceExportResult: what an export of a generated surface to STL tells its
// caller (the control panel), so that a failure can be reported with the file
// and the reason. Returned by value; owns its strings.
#pragma once

#include <string>
#include <vector>

struct SurfaceExportResult {
  bool written = false;
  std::string path;   // the STL file that was (or would have been) written
  std::string reason; // why it was not written; empty when written
  int vertexCount = 0;
  int triangleCount = 0;
  // Of an export of several files (the cutting guide): those it replaced,
  // and those it left as they were because it stopped before them.
  std::vector<std::string> writtenFiles;
  std::vector<std::string> keptFiles;
};

// For the message of an export of several files that stopped part-way: one
// line for each file, "<path> was written.", or "<path> keeps its earlier
// content." for a kept file that exists ("<path> was not written." for one
// that does not), so that the user knows which files belong together.
std::string ExportFilesNote(const std::vector<std::string>& writtenFiles, const std::vector<std::string>& keptFiles);
