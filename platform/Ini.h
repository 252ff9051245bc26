// Private-profile INI files, with the observable behaviour of the Windows
// functions the stored settings and profiles were written for.
//
// Reading: section and key names compare case-insensitively (ASCII), the
// first matching section and the first matching key in it win, the value is
// trimmed and one pair of surrounding quotes (" or ') is removed, and a read
// returns at most INI_MAX_VALUE (260) bytes. A missing file, section or key
// reads as the caller's default.
//
// Writing: a key's value is replaced where it stands, or the key is appended
// at the end of its section, or the section is appended at the end of the
// file; the file is created when needed. Nothing is ever removed. Every save
// is an atomic replace (a temporary file in the same folder, flushed, renamed,
// then the folder flushed), so a crash or a power loss leaves the old or the
// new file, never a mix, and never the old one after a save reported success.
// IniFile lets a writer that sets many keys do so with a single replace.
//
// IniFile keeps an index of its sections and keys, so reading or writing a
// file of n lines costs O(n), however many keys a writer sets.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

constexpr size_t INI_MAX_VALUE = 260;

class IniFile {
public:
  IniFile() = default;

  // Loads the file; a missing file gives an empty document and true. False
  // when the file exists but cannot be read or is not a regular file (a
  // FIFO or a device is refused without being opened); the document is then
  // empty.
  bool Load(const std::string& path);

  // Value of section/key, or nullopt-like: found=false when missing.
  // The value is trimmed, unquoted and cut at INI_MAX_VALUE bytes.
  bool Get(const std::string& section, const std::string& key, std::string& value) const;
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& defaultValue = std::string()) const;
  // Leading signed decimal integer of the value; defaultValue when the key is
  // missing, 0 when the value does not start with a number.
  int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
  bool HasSection(const std::string& section) const;

  // Replaces the value in place, or appends the key to its section, or
  // appends the section. Only changes the document in memory.
  void Set(const std::string& section, const std::string& key, const std::string& value);

  // Writes the document to path by atomic replace. False when the temporary
  // file cannot be created, written or renamed, or the folder not flushed;
  // the reason (the system's error text) then goes to *reason when given.
  bool Save(const std::string& path, std::string* reason = nullptr) const;

  // The text Save would write.
  std::string Text() const;

private:
  // The lines of one section, its header first (none for the lines before
  // the first header), and where its keys stand.
  struct Section {
    std::vector<std::string> lines;
    // Lower-case key -> index in lines of its first "key=value" line.
    std::unordered_map<std::string, size_t> keys;
  };

  // Adds a line to the end of the last section, indexing it.
  void AddLine(std::string line);
  // First section of that name, or nullptr.
  const Section* FindSection(const std::string& section) const;

  std::vector<Section> m_sections; // [0] holds the lines before any header
  // Lower-case name -> index in m_sections of the first section so named.
  std::unordered_map<std::string, size_t> m_sectionIndex;
};

// One-key helpers in the form of the Windows private-profile calls. Each read
// loads the file; each write loads, changes and atomically replaces it.
std::string IniReadString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& defaultValue = std::string());
int IniReadInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue);
bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);

// Atomic replace of a whole file with the given bytes (temporary file in the
// same folder, flushed, renamed over the target, then the folder flushed so
// the rename itself survives a power loss). On failure the reason goes to
// *reason when given.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* reason = nullptr);

} // namespace platform
