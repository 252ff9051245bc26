// SurfaceExportResult: what an export of a generated surface to STL tells its
// caller (the control panel), so that a failure can be reported with the file
// and the reason. Returned by value; owns its strings.
#pragma once

#include <string>

struct SurfaceExportResult {
  bool written = false;
  std::string path;   // the STL file that was (or would have been) written
  std::string reason; // why it was not written; empty when written
  int vertexCount = 0;
  int triangleCount = 0;
};
