/*
 * Reads and writes ints, floats, vectors and matrices as values of platform::IniFile sections.
 * Vectors are stored as three numbers and matrices as sixteen, each printed fixed with six
 * decimals and joined by backslashes. Numbers are parsed in the C locale. The overloads taking a
 * file name load the whole file, then read, or change the value and save the file. A writer whose
 * load fails saves nothing, while a reader treats an unreadable file as empty. Readers return
 * false and leave the caller's value unchanged when the key is absent or its value is empty.
 */
#include "core/IniValues.h"

#include "platform/CLocale.h"
#include "platform/Paths.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>

namespace {

// Loads file for reading; a file that cannot be read reads as empty.
platform::IniFile LoadForRead(const std::string& file) {
  platform::IniFile ini;
  ini.Load(file);
  return ini;
}

// Non-empty value text of section/key, or false.
bool ReadText(const platform::IniFile& ini, const std::string& section, const std::string& key, std::string& text) {
  // An empty value counts as absent, so a line "key=" returns false and leaves the caller's value
  // as it was.
  return ini.Get(section, key, text) && !text.empty();
}

// The same as a terminated string in text, without allocating: values are
// cut at INI_MAX_VALUE bytes.
using ValueText = char[platform::INI_MAX_VALUE + 1];
// Copies at most INI_MAX_VALUE bytes into the caller's buffer and terminates the text there, so a
// longer value is read only as its first INI_MAX_VALUE bytes.
bool ReadText(const platform::IniFile& ini, const std::string& section, const std::string& key, ValueText& text) {
  std::string_view v;
  if (!ini.GetView(section, key, v) || v.empty()) return false;
  v.copy(text, platform::INI_MAX_VALUE);
  text[std::min(v.size(), platform::INI_MAX_VALUE)] = '\0';
  return true;
}

} // namespace

namespace {

// Appends f as "%.6f" would print it. to_chars is locale-free and far
// cheaper than printf, which matters for profiles of many thousand points.
void AppendFixed6(std::string& text, float f) {
  char buffer[64];
  // For example, 1.5f gives "1.500000". If to_chars reports an error, the value is printed through
  // FormatC with the same format instead.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(f), std::chars_format::fixed, 6);
  if (r.ec == std::errc())
    text.append(buffer, r.ptr);
  else
    text += platform::FormatC("%.6f", static_cast<double>(f));
}

// A vector's text in a buffer of the caller's, so that writing many points
// allocates nothing per point. A float prints in "%.6f" in at most 47 bytes.
struct VectorText {
  // 144 bytes hold three numbers of at most 47 bytes each plus the two backslash separators, which
  // is 143 bytes.
  char bytes[3 * 48];
  size_t length = 0;
  explicit VectorText(const Vector3f& v) {
    const float c[3] = {v.x, v.y, v.z};
    char* p = bytes;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) *p++ = '\\';
      p = std::to_chars(p, bytes + sizeof bytes, static_cast<double>(c[i]), std::chars_format::fixed, 6).ptr;
    }
    length = static_cast<size_t>(p - bytes);
  }
  std::string_view View() const { return std::string_view(bytes, length); }
};

} // namespace

// For example, (1, 0.5, -2) becomes "1.000000\0.500000\-2.000000".
std::string FormatIniVector(const Vector3f& v) { return std::string(VectorText(v).View()); }

std::string FormatIniMatrix(const Matrix4x4& m) {
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i > 0) text += '\\';
    AppendFixed6(text, m.m_val[i]);
  }
  return text;
}

void WriteIniInt(platform::IniFile& ini, const std::string& section, const std::string& key, int value) {
  ini.Set(section, key, platform::FormatC("%d", value));
}

void WriteIniVector(platform::IniFile& ini, const std::string& section, const std::string& key, const Vector3f& value) {
  ini.Set(section, key, VectorText(value).View());
}

void WriteIniMatrix(platform::IniFile& ini, const std::string& section, const std::string& key,
                    const Matrix4x4& value) {
  ini.Set(section, key, FormatIniMatrix(value));
}

bool WriteIniInt(const std::string& file, const std::string& section, const std::string& key, int value) {
  platform::IniFile ini;
  if (!ini.Load(file)) return false; // never replace a file we could not read
  WriteIniInt(ini, section, key, value);
  return ini.Save(file);
}

bool WriteIniVector(const std::string& file, const std::string& section, const std::string& key,
                    const Vector3f& value) {
  platform::IniFile ini;
  if (!ini.Load(file)) return false;
  WriteIniVector(ini, section, key, value);
  return ini.Save(file);
}

bool WriteIniMatrix(const std::string& file, const std::string& section, const std::string& key,
                    const Matrix4x4& value) {
  platform::IniFile ini;
  if (!ini.Load(file)) return false;
  WriteIniMatrix(ini, section, key, value);
  return ini.Save(file);
}

bool ReadIniFloat(const platform::IniFile& ini, const std::string& section, const std::string& key, float& value) {
  ValueText text;
  if (!ReadText(ini, section, key, text)) return false;
  // AtofC parses in the C locale, so "0.5" reads as one half whatever the process locale is.
  value = static_cast<float>(platform::AtofC(text));
  return true;
}

bool ReadIniVector(const platform::IniFile& ini, const std::string& section, const std::string& key, Vector3f& value) {
  ValueText text;
  if (!ReadText(ini, section, key, text)) return false;
  // The scan starts from the current components and all three are written back into value.
  float v[3] = {value.x, value.y, value.z};
  platform::ScanFloatsC(text, '\\', v, 3);
  value = Vector3f(v[0], v[1], v[2]);
  return true;
}

bool ReadIniMatrix(const platform::IniFile& ini, const std::string& section, const std::string& key, Matrix4x4& value) {
  ValueText text;
  if (!ReadText(ini, section, key, text)) return false;
  // Scans directly into the sixteen values of the matrix, in the order FormatIniMatrix writes
  // them.
  platform::ScanFloatsC(text, '\\', value.m_val, 16);
  return true;
}

bool ReadIniFloat(const std::string& file, const std::string& section, const std::string& key, float& value) {
  // A file that cannot be read loads as empty, so this returns false just as it does for a missing
  // key.
  return ReadIniFloat(LoadForRead(file), section, key, value);
}

bool ReadIniVector(const std::string& file, const std::string& section, const std::string& key, Vector3f& value) {
  return ReadIniVector(LoadForRead(file), section, key, value);
}

bool ReadIniMatrix(const std::string& file, const std::string& section, const std::string& key, Matrix4x4& value) {
  return ReadIniMatrix(LoadForRead(file), section, key, value);
}

bool ReadLangDir(const std::string& settingsFile, std::string& folder) {
  std::string value;
  if (!ReadText(LoadForRead(settingsFile), "AppData", "LangDir", value)) return false;
  // The slashes are converted before the relative-path check, so a folder stored with backslashes
  // is tested and joined in slash form.
  value = platform::ToSlashes(value);
  // A relative folder is taken relative to the folder of the settings file, and an absolute one is
  // used as it stands.
  folder = platform::PathIsRelative(value) ? platform::FolderPart(settingsFile) + value : value;
  return true;
}
