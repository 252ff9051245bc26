#include "core/ContourFile.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>

#include "platform/CLocale.h"
#include "platform/Paths.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool ReadContourFile(const std::string& path, Vector3f* points, int capacity, int& count) {
  if (!platform::PathIsRegularFile(path)) return false; // a FIFO or a device would block the open
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
  if (!file) return false;
  // fopen opens a folder for reading here; treat it as the missing file it
  // is for this purpose instead of reading zero points from it.
  struct stat st {};
  if (::fstat(::fileno(file.get()), &st) != 0 || S_ISDIR(st.st_mode)) return false;

  platform::ScopedCLocale cLocale;
  count = 0;
  while (count < capacity) {
    Vector3f& p = points[count];
    const int converted = std::fscanf(file.get(), "%f,%f,%f", &p.x, &p.y, &p.z);
    if (converted == EOF || converted == 0) break;
    ++count;
  }
  return true;
}
