// Why a file of a case did not load, in plain words, for the second line of
// the load-failure message: "man.raw.txt: the voxel size line is missing".
// Each function looks at the file again after its reader refused it, and
// names the file as the caller shows it (shownName). Free functions of case
// loading; they read, never change, the files.
#pragma once

#include <cstdint>
#include <string>

namespace casefile {

// A volume header that CTVolume::ReadHeader refused.
std::string HeaderProblem(const std::string& path, const std::string& shownName);
// A raw voxel file that CTVolume::ReadRaw refused, after its header gave
// nx x ny x nz voxels of two bytes.
std::string RawProblem(const std::string& path, const std::string& shownName, int nx, int ny, int nz);
// A lookup table that is missing or that CTVolume::ReadLut refused.
std::string LutProblem(const std::string& path, const std::string& shownName);

// A byte count with thousands separators: 62914560 -> "62,914,560".
std::string GroupedNumber(int64_t n);

} // namespace casefile
