// Typed values in INI files (settings file, per-user INI, case profiles),
// with the text forms the stored files use, always in the C locale:
//   int      "%d"
//   float    read as the leading decimal number of the text (0 when none);
//            callers write floats in their own format
//   Vector3f "%.6f\%.6f\%.6f" (x, y, z)
//   Matrix4x4 its sixteen elements in storage order (row by row), each
//            "%.6f", joined by '\'
// Every helper takes file (or an IniFile in memory), section and key in this
// order. A read returns false and leaves the value as it was when the text is
// empty (missing file, section or key, or nothing after '='); otherwise it
// returns true, and components the text does not supply keep their previous
// values. Values are read up to platform::INI_MAX_VALUE (260) bytes.
//
// The IniFile forms let a writer set many keys and save once; the path forms
// load, change and atomically replace the file for one key.
#pragma once

#include <string>

#include "core/Matrix4x4.h"
#include "core/Vector3f.h"
#include "platform/Ini.h"

// Text forms, exposed for writers that compose lines themselves.
std::string FormatIniVector(const Vector3f& value);
std::string FormatIniMatrix(const Matrix4x4& value);

// Writes: true when the file was written (path forms).
bool WriteIniInt(const std::string& file, const std::string& section, const std::string& key, int value);
bool WriteIniVector(const std::string& file, const std::string& section, const std::string& key, const Vector3f& value);
bool WriteIniMatrix(const std::string& file, const std::string& section, const std::string& key,
                    const Matrix4x4& value);
void WriteIniInt(platform::IniFile& ini, const std::string& section, const std::string& key, int value);
void WriteIniVector(platform::IniFile& ini, const std::string& section, const std::string& key, const Vector3f& value);
void WriteIniMatrix(platform::IniFile& ini, const std::string& section, const std::string& key, const Matrix4x4& value);

// Reads.
bool ReadIniFloat(const std::string& file, const std::string& section, const std::string& key, float& value);
bool ReadIniVector(const std::string& file, const std::string& section, const std::string& key, Vector3f& value);
bool ReadIniMatrix(const std::string& file, const std::string& section, const std::string& key, Matrix4x4& value);
bool ReadIniFloat(const platform::IniFile& ini, const std::string& section, const std::string& key, float& value);
bool ReadIniVector(const platform::IniFile& ini, const std::string& section, const std::string& key, Vector3f& value);
bool ReadIniMatrix(const platform::IniFile& ini, const std::string& section, const std::string& key, Matrix4x4& value);

// The language folder: [AppData] LangDir of the settings file. A relative
// value (not beginning with '/') is taken relative to the settings file's
// folder, joined as strings; '\' in the value counts as '/'. The value keeps
// its own trailing separator, since language files are named by appending
// code + ".ini" to the folder. False, with folder unchanged, when LangDir is
// missing or empty.
bool ReadLangDir(const std::string& settingsFile, std::string& folder);
