/*
 * Writes a synthetic case and the program tree around it. Text files come from formatting
 * functions built on platform::FormatC, and voxel arrays go out as raw little-endian shorts;
 * WriteCase puts both volumes' headers and raw files and the contour into one folder.
 * WriteProgramFiles fills a program root by copying shared settings, lookup tables, model file and
 * language files from a data folder where they exist, generating the text ones otherwise and
 * recording each gap as a note, not an error. WriteTree runs both, placing the case under
 * root/case/; every step stops at the first failure with error set.
 */
#include "tools/casegen/CaseFiles.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/CLocale.h"

namespace casegen {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
  // Lets early returns close the file; success paths release the pointer and call fclose
  // themselves so its result can be checked.
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// Colour of the bone at a value: a pale ivory that brightens with density.
void BoneColour(LutKind kind, int value, int rgb[3]) {
  // t rises linearly from 0 at LUT_RAMP_START to 1 at 1500 above it and is clamped; e.g. t = 0.5
  // gives the mandible a red of 205 + 50 × 0.5 = 230, truncated to int.
  const double t = std::clamp((value - LUT_RAMP_START) / 1500.0, 0.0, 1.0);
  const int base[2][3] = {{205, 180, 150}, {215, 170, 135}};
  const int top[3] = {255, 250, 235};
  const int* b = base[kind == LutKind::Fibula ? 1 : 0];
  for (int c = 0; c < 3; ++c) rgb[c] = static_cast<int>(b[c] + (top[c] - b[c]) * t);
}

double AlphaAt(int value) {
  // Opacity is 0 below the ramp start, 1 from LUT_OPAQUE_FROM on and linear between, so the
  // midpoint of the two gives 0.5.
  if (value < LUT_RAMP_START) return 0.0;
  if (value >= LUT_OPAQUE_FROM) return 1.0;
  return static_cast<double>(value - LUT_RAMP_START) / (LUT_OPAQUE_FROM - LUT_RAMP_START);
}

// Adds a trailing slash so names can be appended; an empty path stays empty, which callers test
// before copying.
std::string Folder(const std::string& path) { return path.empty() || path.back() == '/' ? path : path + "/"; }

bool MakeFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The result is also checked with is_directory, so a path that exists but is not a folder fails
  // too.
  if (ec || !fs::is_directory(folder)) {
    error = "cannot create folder " + folder;
    return false;
  }
  return true;
}

bool CopyFile(const std::string& from, const std::string& to, std::string& error) {
  std::error_code ec;
  // Overwriting lets the generator run again over an existing tree.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "cannot copy " + from + " to " + to + ": " + ec.message();
    return false;
  }
  return true;
}

bool Write(const std::string& path, const std::string& text, std::string& error) {
  if (WriteTextFile(path, text)) return true;
  error = "cannot write " + path;
  return false;
}

} // namespace

std::string HeaderText(const VolumeLayout& s) {
  return platform::FormatC("Size X: %d Y: %d Z: %d voxels\nPitch X: %g mm Y: %g mm Z: %g mm\n", s.nx, s.ny, s.nz,
                           static_cast<double>(s.sx), static_cast<double>(s.sy), static_cast<double>(s.sz));
}

std::string LutText(LutKind kind) {
  // The first line holds LUT_LOW and LUT_HIGH; then one line per value from LUT_LOW up to but not
  // including LUT_HIGH, each a colour and an opacity with two decimals.
  std::string text = platform::FormatC("%d %d\n", LUT_LOW, LUT_HIGH);
  // About 24 bytes per line is reserved so appending does not regrow the string repeatedly.
  text.reserve(static_cast<size_t>(LUT_HIGH - LUT_LOW) * 24);
  for (int v = LUT_LOW; v < LUT_HIGH; ++v) {
    int rgb[3];
    BoneColour(kind, v, rgb);
    text += platform::FormatC("%d %d %d %.2f\n", rgb[0], rgb[1], rgb[2], AlphaAt(v));
  }
  return text;
}

std::string SettingsText() {
  return "[AppData]\n"
         "AppDir=Trelvan\n"
         "LogDir=\\log\n"
         "UserIni=\\user.ini\n"
         "LangDir=lang\\\n"
         "SamplingLength=1.0\n"
         "AutoSearch=1\n"
         "AutoSearch_TargetSearchStep=3\n"
         "AutoSearch_DrawDetail=1\n"
         "AutoSearch_ExsertLimit=2.0\n"
         "AutoSearch_sampling_mm=0.5\n"
         "AutoSearch_A=1.0\n"
         "AutoSearch_B=3.0\n"
         "AutoSearch_C=0.0\n"
         "\n"
         "[Performance]\n"
         "HQ=256\n"
         "HS=128\n";
}

std::string ContourText() {
  const std::vector<float> p = ContourPoints();
  std::string text;
  // Points are taken as x, y, z triples; one or two leftover floats at the end are dropped.
  for (size_t i = 0; i + 2 < p.size(); i += 3)
    text += platform::FormatC("%f,%f,%f\n", static_cast<double>(p[i]), static_cast<double>(p[i + 1]),
                              static_cast<double>(p[i + 2]));
  return text;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  // An empty text gives an empty file; a short write fails and FileCloser closes the file.
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) return false;
  // Buffered data is flushed at fclose, so its result decides success.
  return std::fclose(f.release()) == 0;
}

bool WriteRawFile(const std::string& path, const std::vector<short>& voxels) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  // The file is always little-endian: on a big-endian host a copy of the voxels is byte-swapped,
  // e.g. 0x0102 becomes 0x0201, leaving the caller's vector untouched.
  if constexpr (std::endian::native == std::endian::big) {
    std::vector<short> le(voxels);
    for (short& v : le) {
      const auto u = static_cast<unsigned short>(v);
      v = static_cast<short>(static_cast<unsigned short>((u >> 8) | (u << 8)));
    }
    if (std::fwrite(le.data(), sizeof(short), le.size(), f.get()) != le.size()) return false;
  } else {
    if (std::fwrite(voxels.data(), sizeof(short), voxels.size(), f.get()) != voxels.size()) return false;
  }
  return std::fclose(f.release()) == 0;
}

bool WriteCase(const std::string& folderIn, CaseSize size, std::string& error) {
  const std::string folder = Folder(folderIn);
  if (!MakeFolder(folder, error)) return false;
  const VolumeLayout man = MandibleLayout(size);
  const VolumeLayout fib = FibulaLayout(size);
  if (!Write(folder + "man.raw.txt", HeaderText(man), error)) return false;
  // WriteRawFile returns no message, so the error text is set here.
  if (!WriteRawFile(folder + "man.raw", MakeMandibleVoxels(man))) {
    error = "cannot write " + folder + "man.raw";
    return false;
  }
  if (!Write(folder + "fib.raw.txt", HeaderText(fib), error)) return false;
  if (!WriteRawFile(folder + "fib.raw", MakeFibulaVoxels(fib))) {
    error = "cannot write " + folder + "fib.raw";
    return false;
  }
  return Write(folder + "contour.txt", ContourText(), error);
}

bool WriteDataFiles(const std::string& folderIn, std::string& error) {
  const std::string folder = Folder(folderIn);
  return MakeFolder(folder, error) && Write(folder + "object.lut", LutText(LutKind::Mandible), error) &&
         Write(folder + "fib.lut", LutText(LutKind::Fibula), error) &&
         Write(folder + "Mendora.ini", SettingsText(), error);
}

bool WriteProgramFiles(const std::string& rootIn, const std::string& dataFolderIn, std::vector<std::string>& notes,
                       std::string& error) {
  const std::string root = Folder(rootIn);
  const std::string data = Folder(dataFolderIn);
  if (!MakeFolder(root + "bin/", error)) return false;

  struct Shared {
    const char* name;
    std::string (*text)();
  };
  // Captureless lambdas convert to the plain function pointer that Shared holds.
  const Shared shared[] = {
      {"Mendora.ini", SettingsText},
      {"object.lut", [] { return LutText(LutKind::Mandible); }},
      {"fib.lut", [] { return LutText(LutKind::Fibula); }},
  };
  for (const Shared& s : shared) {
    const std::string from = data + s.name;
    // A file in the data folder is copied; the generated text is only a fallback, and it is noted.
    if (!data.empty() && fs::is_regular_file(from)) {
      if (!CopyFile(from, root + s.name, error)) return false;
    } else {
      if (!Write(root + s.name, s.text(), error)) return false;
      notes.push_back(std::string(s.name) + " written (not found in " + data + ")");
    }
  }

  const std::string mvr = data + "object.mvr";
  if (!data.empty() && fs::is_regular_file(mvr)) {
    if (!CopyFile(mvr, root + "object.mvr", error)) return false;
  } else {
    notes.push_back("object.mvr not found in " + data + ": the tree has no model file");
  }

  const std::string lang = data + "lang/";
  int langCount = 0;
  std::error_code ec;
  if (!data.empty() && fs::is_directory(lang, ec)) {
    std::vector<std::string> files;
    // The error_code overloads keep an unreadable folder from throwing; only .ini files are taken.
    for (const auto& entry : fs::directory_iterator(lang, ec))
      if (entry.is_regular_file() && entry.path().extension() == ".ini") files.push_back(entry.path().filename());
    // Sorting makes the copy order independent of the directory listing order.
    std::sort(files.begin(), files.end());
    // The lang folder is made only when there is something to copy.
    if (!files.empty() && !MakeFolder(root + "lang/", error)) return false;
    for (const std::string& f : files) {
      if (!CopyFile(lang + f, root + "lang/" + f, error)) return false;
      ++langCount;
    }
  }
  // The note is added whenever nothing was copied, including when the data folder is empty or has
  // no lang folder.
  if (langCount == 0) notes.push_back("no language files in " + lang);
  return true;
}

bool WriteTree(const std::string& rootIn, CaseSize size, const std::string& dataFolder, std::vector<std::string>& notes,
               std::string& error) {
  // The case is written only after the program files succeed, into root/case/.
  return WriteProgramFiles(rootIn, dataFolder, notes, error) && WriteCase(Folder(rootIn) + "case/", size, error);
}

} // namespace casegen
