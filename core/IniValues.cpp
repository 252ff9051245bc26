#include "core/IniValues.h"

#include "platform/CLocale.h"
#include "platform/Paths.h"

#include <charconv>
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
  return ini.Get(section, key, text) && !text.empty();
}

} // namespace

namespace {

// Appends f as "%.6f" would print it. to_chars is locale-free and far
// cheaper than printf, which matters for profiles of many thousand points.
void AppendFixed6(std::string& text, float f) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(f), std::chars_format::fixed, 6);
  if (r.ec == std::errc())
    text.append(buffer, r.ptr);
  else
    text += platform::FormatC("%.6f", static_cast<double>(f));
}

} // namespace

std::string FormatIniVector(const Vector3f& v) {
  std::string text;
  text.reserve(40);
  AppendFixed6(text, v.x);
  text += '\\';
  AppendFixed6(text, v.y);
  text += '\\';
  AppendFixed6(text, v.z);
  return text;
}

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
  ini.Set(section, key, FormatIniVector(value));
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
  std::string text;
  if (!ReadText(ini, section, key, text)) return false;
  value = static_cast<float>(platform::AtofC(text.c_str()));
  return true;
}

bool ReadIniVector(const platform::IniFile& ini, const std::string& section, const std::string& key, Vector3f& value) {
  std::string text;
  if (!ReadText(ini, section, key, text)) return false;
  float v[3] = {value.x, value.y, value.z};
  platform::ScanFloatsC(text.c_str(), '\\', v, 3);
  value = Vector3f(v[0], v[1], v[2]);
  return true;
}

bool ReadIniMatrix(const platform::IniFile& ini, const std::string& section, const std::string& key, Matrix4x4& value) {
  std::string text;
  if (!ReadText(ini, section, key, text)) return false;
  platform::ScanFloatsC(text.c_str(), '\\', value.m_val, 16);
  return true;
}

bool ReadIniFloat(const std::string& file, const std::string& section, const std::string& key, float& value) {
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
  value = platform::ToSlashes(value);
  folder = platform::PathIsRelative(value) ? platform::FolderPart(settingsFile) + value : value;
  return true;
}
