/*
 * Explains in plain words why a case file was refused, by looking at the file again. Each public
 * function first runs AccessProblem (missing, not a regular file, cannot be opened), then a check
 * for its own format: word positions and ranges for a header, size against two bytes per voxel for
 * raw data. When no specific fault shows, each returns a general sentence, so the result is never
 * empty. GroupedNumber formats the byte counts that RawProblem reports.
 */
#include "plan/CaseFileProblems.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "core/CTVolume.h"

namespace casefile {

namespace {

// Missing, not a plain file, or unreadable: the problem, else empty.
std::string AccessProblem(const std::string& path, const std::string& shownName) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return shownName + ": the file is missing";
  if (!S_ISREG(st.st_mode)) return shownName + ": not a regular file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return shownName + ": the file cannot be read";
  return "";
}

// Succeeds only when the whole word is consumed, so "512," or "1.5mm" fail rather than parsing a
// prefix.
template <class T> bool Parse(const std::string& word, T& value) {
  const char* end = word.data() + word.size();
  const auto r = std::from_chars(word.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}

} // namespace

std::string HeaderProblem(const std::string& path, const std::string& shownName) {
  if (std::string p = AccessProblem(path, shownName); !p.empty()) return p;
  // "Size X: nx Y: ny Z: nz voxels" then "Pitch X: sx mm Y: sy mm Z: sz mm":
  // the counts are words 2, 4 and 6, the sizes words 10, 13 and 16.
  std::ifstream in(path);
  std::vector<std::string> words;
  std::string word;
  while (words.size() < 17 && in >> word) words.push_back(word);
  // With fewer than seven words, word 6 (the z count) does not exist, so no count can be checked.
  if (words.size() < 7) return shownName + ": the voxel count line is missing";
  const size_t countAt[3] = {2, 4, 6};
  int n[3] = {};
  for (int a = 0; a < 3; ++a)
    if (!Parse(words[countAt[a]], n[a])) return shownName + ": the voxel counts are not whole numbers";
  if (words.size() < 17) return shownName + ": the voxel size line is missing";
  const size_t sizeAt[3] = {10, 13, 16};
  float s[3] = {};
  for (int a = 0; a < 3; ++a)
    if (!Parse(words[sizeAt[a]], s[a])) return shownName + ": the voxel sizes are not numbers";
  const char* const axis[3] = {"x", "y", "z"};
  // Counts are checked before sizes; a size of zero or below is not called too small and falls
  // through to the general message.
  for (int a = 0; a < 3; ++a)
    if (n[a] > CTVolume::MAX_DIMENSION)
      return shownName + ": " + words[countAt[a]] + " voxels along " + axis[a] + "; at most " +
             std::to_string(CTVolume::MAX_DIMENSION) + " are supported";
  for (int a = 0; a < 3; ++a)
    if (s[a] > 0.0f && s[a] < CTVolume::MIN_SPACING_MM) {
      char least[32];
      const auto r = std::to_chars(least, least + sizeof least, CTVolume::MIN_SPACING_MM, std::chars_format::fixed);
      return shownName + ": a voxel size of " + words[sizeAt[a]] + " mm along " + axis[a] + " is too small (at least " +
             std::string(least, r.ptr) + " mm)";
    }
  return shownName + ": the voxel counts or sizes are out of range";
}

std::string RawProblem(const std::string& path, const std::string& shownName, int nx, int ny, int nz) {
  if (std::string p = AccessProblem(path, shownName); !p.empty()) return p;
  // AccessProblem has just stat'ed the same path successfully, so only the size is taken here.
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Widened before multiplying: 1024 x 1024 x 1024 voxels need 2,147,483,648 bytes, beyond int.
  const int64_t needed = int64_t{2} * nx * ny * nz;
  if (static_cast<int64_t>(st.st_size) != needed) {
    std::ostringstream out;
    out << shownName << " is " << GroupedNumber(st.st_size) << " bytes; its header (" << nx << " x " << ny << " x "
        << nz << " voxels) needs " << GroupedNumber(needed);
    return out.str();
  }
  // The size matches the header, so only the reading itself is left to blame.
  return shownName + ": the file cannot be read";
}

std::string LutProblem(const std::string& path, const std::string& shownName) {
  if (std::string p = AccessProblem(path, shownName); !p.empty()) return p;
  // No format check is made here; only access problems get a specific message.
  return shownName + ": not a lookup table (two whole numbers, then four numbers per entry)";
}

std::string GroupedNumber(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Inserts from the right every three digits: "62914560" gets a comma at 5, then at 2, giving
  // "62,914,560".
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return n < 0 ? "-" + digits : digits;
}

} // namespace casefile
