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
// file of n lines costs O(n), however many keys a writer sets and whatever
// their names (its hash is keyed by a secret drawn once per process, so no
// file can pick names that share slots). Its lines live in one buffer rather
// than one allocation each: a profile holds tens of thousands of keys and is
// saved on every committed edit.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/HugePageAllocator.h"

namespace platform {

constexpr size_t INI_MAX_VALUE = 260;

class IniFile {
public:
  IniFile() = default;

  // Loads the file; a missing file gives an empty document and true. False
  // when the file exists but cannot be read, is not a regular file (a FIFO
  // or a device is refused without being opened) or is 4 GiB or larger; the
  // document is then empty.
  bool Load(const std::string& path);

  // Value of section/key, or nullopt-like: found=false when missing.
  // The value is trimmed, unquoted and cut at INI_MAX_VALUE bytes.
  bool Get(std::string_view section, std::string_view key, std::string& value) const;
  // The same value without a copy; it stays valid until the document next
  // changes (Load or Set).
  bool GetView(std::string_view section, std::string_view key, std::string_view& value) const;
  std::string GetString(std::string_view section, std::string_view key,
                        const std::string& defaultValue = std::string()) const;
  // Leading signed decimal integer of the value; defaultValue when the key is
  // missing, 0 when the value does not start with a number.
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
  bool HasSection(std::string_view section) const;

  // Replaces the value in place, or appends the key to its section, or
  // appends the section. Only changes the document in memory.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Writes the document to path by atomic replace (a file that already holds
  // exactly this text is left as it is). False when the temporary file cannot
  // be created, written or renamed, or the folder not flushed; the reason
  // (the system's error text) then goes to *reason when given.
  bool Save(const std::string& path, std::string* reason = nullptr) const;

  // The text Save would write.
  std::string Text() const;

  // How far the indexed keys stand from their hashed slots, which is what a
  // file of chosen names could drive up: probes counts the slots a lookup of
  // each key looks at (1 for a key in its own slot).
  struct KeyIndexStats {
    size_t keys = 0;
    size_t slots = 0;
    size_t totalProbes = 0;
    size_t longestProbe = 0;
  };
  KeyIndexStats KeyIndexStatistics() const;

private:
  // A line's bytes in m_text, without its line break.
  struct Line {
    size_t offset = 0;
    size_t length = 0;
  };
  // The lines of one section, its header first (none for the lines before
  // the first header), then the blank lines after its last other line: a key
  // added to the section goes before those, and keeping them apart spares
  // moving them all for each key.
  struct Section {
    std::vector<Line, HugePageAllocator<Line>> lines;
    std::vector<Line, HugePageAllocator<Line>> blankTail;
  };
  // Where the first "key=value" line of a key stands; the key itself is read
  // back from the line. Sections and lines are counted in 32 bits: Load
  // refuses files of 4 GiB and more.
  struct KeyRef {
    uint64_t hash = 0;
    uint32_t section = 0;
    uint32_t line = 0;
  };
  // Open addressing over m_keyRefs: id is 1 + the index there, 0 marks a free
  // slot; tag is the top half of the hash, so that most mismatches never
  // touch the line.
  struct KeySlot {
    uint32_t tag = 0;
    uint32_t id = 0;
  };
  static constexpr size_t kNone = static_cast<size_t>(-1);

  std::string_view View(const Line& line) const { return std::string_view(m_text).substr(line.offset, line.length); }
  // Appends the parts to m_text as one line's bytes, then a line break, so
  // that lines added in order are already the text Save writes.
  Line Append(std::initializer_list<std::string_view> parts);
  // Adds a line to the end of the last section, indexing it.
  void AddLine(Line line);
  // Index of the first section of that name, or kNone.
  size_t FindSection(std::string_view section) const;
  // Slot of the key in that section: the one holding it, or the free slot
  // where it would go.
  size_t FindKey(size_t section, std::string_view key, uint64_t hash) const;
  // Indexes a key not yet indexed at the free slot FindKey gave.
  void AddKey(size_t slot, uint64_t hash, size_t section, size_t line);
  // Sizes the slots for at least `keys` keys, at most half full (a miss, as
  // for every new key, then looks at a few slots only).
  void ReserveKeys(size_t keys);
  // Whether m_text holds exactly the lines in order, each with its '\n'.
  bool TextIsInOrder() const;
  // Rewrites m_text with only the lines in use, once replaced values make up
  // most of it.
  void Compact();

  // A profile's buffers run to megabytes and are filled once per save or
  // read: they come from huge pages.
  using Bytes = std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>>;
  // Every line's bytes (replaced values stay until Compact).
  Bytes m_text;
  size_t m_unusedBytes = 0;
  std::vector<Section> m_sections; // [0] holds the lines before any header
  // The index's keyed hash, for the section names as well.
  struct NameHash {
    size_t operator()(const std::string& name) const;
  };
  // Lower-case name -> index in m_sections of the first section so named.
  std::unordered_map<std::string, size_t, NameHash> m_sectionIndex;
  std::vector<KeyRef, HugePageAllocator<KeyRef>> m_keyRefs;
  std::vector<KeySlot, HugePageAllocator<KeySlot>> m_keys; // size a power of two
};

// One-key helpers in the form of the Windows private-profile calls. Each read
// loads the file; each write loads, changes and atomically replaces it.
std::string IniReadString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& defaultValue = std::string());
int IniReadInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue);
bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);

} // namespace platform
