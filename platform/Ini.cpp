#include "platform/Ini.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const char* const kBlanks = " \t\r\n\v\f";

std::string_view TrimView(std::string_view s) {
  const size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return std::string_view();
  const size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// Section name of a header line "[name]", or false when the line is not one.
bool SectionName(std::string_view line, std::string_view& name) {
  const std::string_view t = TrimView(line);
  if (t.empty() || t[0] != '[') return false;
  const size_t close = t.find(']');
  name = TrimView(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  return true;
}

// Key and raw value of a "key=value" line; false for lines without '='.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimView(line.substr(0, eq));
  value = line.substr(eq + 1);
  return true;
}

std::string_view CleanValue(std::string_view raw) {
  std::string_view v = TrimView(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (v.size() > INI_MAX_VALUE) v = v.substr(0, INI_MAX_VALUE);
  return v;
}

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerChar(c);
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

// SipHash-1-3 under a key drawn once per process. The index must cost the
// same whatever keys a file holds: with a hash anyone can compute, a profile
// of keys chosen to share slots makes every read and every save quadratic.
class SipHash {
public:
  explicit SipHash(const uint64_t key[2])
      : m_v0(key[0] ^ 0x736f6d6570736575ull), m_v1(key[1] ^ 0x646f72616e646f6dull),
        m_v2(key[0] ^ 0x6c7967656e657261ull), m_v3(key[1] ^ 0x7465646279746573ull) {}

  void Word(uint64_t m) {
    m_v3 ^= m;
    Round();
    m_v0 ^= m;
    m_bytes += 8;
  }
  // The bytes, ASCII upper case read as lower case, then the end of the
  // message: nothing may be added after them.
  uint64_t LowerBytesAndFinish(std::string_view s) {
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t m;
      std::memcpy(&m, s.data() + i, 8);
      Word(LowerWord(m));
    }
    uint64_t last = static_cast<uint64_t>(m_bytes + s.size() - i) << 56;
    for (size_t k = 0; i + k < s.size(); ++k)
      last |= static_cast<uint64_t>(static_cast<unsigned char>(LowerChar(s[i + k]))) << (8 * k);
    m_v3 ^= last;
    Round();
    m_v0 ^= last;
    m_v2 ^= 0xff;
    Round();
    Round();
    Round();
    return m_v0 ^ m_v1 ^ m_v2 ^ m_v3;
  }

private:
  static uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
  // Eight bytes at once, in the byte order memcpy gave them: 'A'..'Z' gain 0x20.
  static uint64_t LowerWord(uint64_t m) {
    constexpr uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const uint64_t seven = m & ~high; // each byte's low seven bits, no carry between bytes
    const uint64_t atLeastA = seven + (0x80 - 'A') * ones;
    const uint64_t aboveZ = seven + (0x7f - 'Z') * ones;
    const uint64_t upper = atLeastA & ~aboveZ & ~m & high;
    return m | (upper >> 2);
  }
  void Round() {
    m_v0 += m_v1;
    m_v1 = Rotl(m_v1, 13);
    m_v1 ^= m_v0;
    m_v0 = Rotl(m_v0, 32);
    m_v2 += m_v3;
    m_v3 = Rotl(m_v3, 16);
    m_v3 ^= m_v2;
    m_v0 += m_v3;
    m_v3 = Rotl(m_v3, 21);
    m_v3 ^= m_v0;
    m_v2 += m_v1;
    m_v1 = Rotl(m_v1, 17);
    m_v1 ^= m_v2;
    m_v2 = Rotl(m_v2, 32);
  }

  uint64_t m_v0, m_v1, m_v2, m_v3;
  size_t m_bytes = 0;
};

const uint64_t* HashKey() {
  static const std::array<uint64_t, 2> key = [] {
    std::array<uint64_t, 2> k{};
    if (::getrandom(k.data(), sizeof k, 0) != static_cast<ssize_t>(sizeof k)) {
      std::random_device device;
      for (uint64_t& w : k) w = (static_cast<uint64_t>(device()) << 32) ^ device();
    }
    return k;
  }();
  return key.data();
}

// Hash of a key name, ignoring ASCII case, mixed with its section. Keys
// numbered in sequence ("vessel_pt_0000", "vessel_pt_0001", ...) are written
// and read in that order: eight neighbours get neighbouring slots, so that
// they cost one cache miss rather than eight. The count of digits is hashed
// too, so that "k1" and "k01" (the same number) are told apart by the hash.
uint64_t KeyHash(size_t section, std::string_view key) {
  size_t stem = key.size();
  uint64_t number = 0, scale = 1, digits = 0;
  for (; digits < 9 && stem > 0 && key[stem - 1] >= '0' && key[stem - 1] <= '9'; ++digits) {
    number += static_cast<uint64_t>(key[stem - 1] - '0') * scale;
    scale *= 10;
    --stem;
  }
  // Sections are counted in 32 bits, and nine digits leave 27 bits after the shift.
  SipHash h(HashKey());
  h.Word(static_cast<uint64_t>(section) << 32 | digits << 28 | number >> 3);
  return (h.LowerBytesAndFinish(key.substr(0, stem)) & ~uint64_t{7}) | (number & 7);
}

uint64_t SectionHash(std::string_view lowerName) { return SipHash(HashKey()).LowerBytesAndFinish(lowerName); }

// Room for `more` elements in a container of the huge-page allocator; a
// string's block holds one element more than its capacity.
template <class C> void MakeRoom(C& c, size_t more, size_t terminator = 0) {
  using Allocator = typename C::allocator_type;
  const size_t n = c.size() + more;
  if (n > c.capacity()) c.reserve(Allocator::Growth(n + terminator, c.capacity() + terminator) - terminator);
}

} // namespace

IniFile::Line IniFile::Append(std::initializer_list<std::string_view> parts) {
  size_t length = 0;
  bool inside = false;
  const char* begin = m_text.data();
  for (const std::string_view p : parts) {
    length += p.size();
    inside = inside || (p.data() >= begin && p.data() < begin + m_text.size());
  }
  const Line line{m_text.size(), length};
  if (inside) { // a part of our own buffer, which growing it would move
    std::string copy;
    copy.reserve(length);
    for (const std::string_view p : parts) copy += p;
    MakeRoom(m_text, length + 1, 1);
    m_text += copy;
  } else {
    MakeRoom(m_text, length + 1, 1);
    for (const std::string_view p : parts) m_text += p;
  }
  m_text += '\n';
  return line;
}

size_t IniFile::FindKey(size_t section, std::string_view key, uint64_t hash) const {
  const size_t mask = m_keys.size() - 1;
  const uint32_t tag = static_cast<uint32_t>(hash >> 32);
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const KeySlot& slot = m_keys[i];
    if (slot.id == 0) return i;
    if (slot.tag != tag) continue;
    const KeyRef& ref = m_keyRefs[slot.id - 1];
    if (ref.hash != hash || ref.section != section) continue;
    std::string_view name, raw;
    KeyValue(View(m_sections[section].lines[ref.line]), name, raw);
    if (SameName(name, key)) return i;
  }
}

size_t IniFile::NameHash::operator()(const std::string& name) const { return SectionHash(name); }

IniFile::KeyIndexStats IniFile::KeyIndexStatistics() const {
  KeyIndexStats stats;
  stats.slots = m_keys.size();
  const size_t mask = m_keys.size() - 1;
  for (size_t i = 0; i < m_keys.size(); ++i) {
    if (m_keys[i].id == 0) continue;
    const size_t probes = ((i - m_keyRefs[m_keys[i].id - 1].hash) & mask) + 1;
    ++stats.keys;
    stats.totalProbes += probes;
    stats.longestProbe = std::max(stats.longestProbe, probes);
  }
  return stats;
}

void IniFile::ReserveKeys(size_t keys) {
  size_t size = std::max<size_t>(m_keys.size(), 64);
  while (2 * keys > size) size *= 2;
  if (size == m_keys.size()) return;
  // A power of two, so Growth's whole pages only when they are one already.
  const size_t whole = HugePageAllocator<KeySlot>::Growth(size, 0);
  if ((whole & (whole - 1)) == 0) size = whole;
  m_keys.assign(size, KeySlot{});
  const size_t mask = size - 1;
  for (size_t k = 0; k < m_keyRefs.size(); ++k) {
    size_t i = m_keyRefs[k].hash & mask;
    while (m_keys[i].id != 0) i = (i + 1) & mask;
    m_keys[i] = KeySlot{static_cast<uint32_t>(m_keyRefs[k].hash >> 32), static_cast<uint32_t>(k + 1)};
  }
}

void IniFile::AddKey(size_t slot, uint64_t hash, size_t section, size_t line) {
  MakeRoom(m_keyRefs, 1);
  m_keyRefs.push_back(KeyRef{hash, static_cast<uint32_t>(section), static_cast<uint32_t>(line)});
  m_keys[slot] = KeySlot{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(m_keyRefs.size())};
}

void IniFile::AddLine(Line line) {
  if (m_sections.empty()) m_sections.emplace_back();
  std::string_view name, key, raw;
  const std::string_view text = View(line);
  if (TrimView(text).empty()) {
    Section& last = m_sections.back();
    MakeRoom(last.blankTail, 1);
    last.blankTail.push_back(line);
    return;
  }
  const bool header = SectionName(text, name);
  if (header) {
    m_sectionIndex.emplace(Lower(name), m_sections.size());
    m_sections.emplace_back();
  }
  // Blank lines followed by another line are no longer the section's tail.
  Section& last = m_sections.back();
  MakeRoom(last.lines, last.blankTail.size() + 1);
  last.lines.insert(last.lines.end(), last.blankTail.begin(), last.blankTail.end());
  last.blankTail.clear();
  if (!header && KeyValue(text, key, raw)) {
    ReserveKeys(m_keyRefs.size() + 1);
    const size_t section = m_sections.size() - 1;
    const uint64_t hash = KeyHash(section, key);
    const size_t slot = FindKey(section, key, hash);
    if (m_keys[slot].id == 0) AddKey(slot, hash, section, last.lines.size()); // the first line wins
  }
  last.lines.push_back(line);
}

bool IniFile::Load(const std::string& path) {
  m_text.clear();
  m_unusedBytes = 0;
  m_sections.clear();
  m_sectionIndex.clear();
  m_keyRefs.clear();
  m_keys.clear();
  m_sections.emplace_back();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Ids of keys are 32 bits: a file this large is not a settings file.
  if (static_cast<uint64_t>(st.st_size) >= (uint64_t{1} << 32)) return false;
  // One read of the whole file, which then holds the lines.
  Bytes text(static_cast<size_t>(st.st_size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) return false;
  // A file that grew since stat is read to its end.
  if (in.good()) text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  m_text = std::move(text);
  // About one key a line: size the index once.
  const size_t lines = static_cast<size_t>(std::count(m_text.begin(), m_text.end(), '\n')) + 1;
  m_keyRefs.reserve(lines);
  ReserveKeys(lines);
  size_t begin = 0;
  while (begin < m_text.size()) {
    size_t end = m_text.find('\n', begin);
    if (end == std::string::npos) end = m_text.size();
    size_t stop = end;
    // Every CR before the line break goes: keeping all but one would drop
    // one more on each load, so that no two saves were the same.
    while (stop > begin && m_text[stop - 1] == '\r') --stop;
    AddLine(Line{begin, stop - begin});
    begin = end + 1;
  }
  return true;
}

size_t IniFile::FindSection(std::string_view section) const {
  const std::string_view name = TrimView(section);
  // A file has a handful of sections: comparing them costs less than hashing.
  if (m_sectionIndex.size() <= 16) {
    for (const auto& [lower, index] : m_sectionIndex)
      if (SameName(lower, name)) return index;
    return kNone;
  }
  const auto it = m_sectionIndex.find(Lower(name));
  return it == m_sectionIndex.end() ? kNone : it->second;
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) != kNone; }

bool IniFile::GetView(std::string_view section, std::string_view key, std::string_view& value) const {
  const size_t s = FindSection(section);
  if (s == kNone || m_keys.empty()) return false;
  const std::string_view name = TrimView(key);
  const KeySlot& slot = m_keys[FindKey(s, name, KeyHash(s, name))];
  if (slot.id == 0) return false;
  std::string_view stored, raw;
  KeyValue(View(m_sections[s].lines[m_keyRefs[slot.id - 1].line]), stored, raw);
  value = CleanValue(raw);
  return true;
}

bool IniFile::Get(std::string_view section, std::string_view key, std::string& value) const {
  std::string_view v;
  if (!GetView(section, key, v)) return false;
  value.assign(v);
  return true;
}

std::string IniFile::GetString(std::string_view section, std::string_view key, const std::string& defaultValue) const {
  std::string v;
  if (!Get(section, key, v)) {
    v = defaultValue;
    if (v.size() > INI_MAX_VALUE) v.resize(INI_MAX_VALUE);
  }
  return v;
}

int IniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  std::string_view v;
  if (!GetView(section, key, v)) return defaultValue;
  // Leading optional sign and decimal digits, as the Windows integer read.
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    if (n > 0xFFFFFFFFLL) n = 0xFFFFFFFFLL;
  }
  // The value wraps to 32 bits like the platform's unsigned result cast to int.
  const unsigned int u = static_cast<unsigned int>(negative ? -n : n);
  return static_cast<int>(u);
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (m_sections.empty()) m_sections.emplace_back();
  const std::string_view name = TrimView(key);
  const size_t s = FindSection(section);
  if (s == kNone) {
    AddLine(Append({"[", TrimView(section), "]"}));
    AddLine(Append({name, "=", value}));
    return;
  }
  ReserveKeys(m_keyRefs.size() + 1);
  const uint64_t hash = KeyHash(s, name);
  const size_t slot = FindKey(s, name, hash);
  auto& lines = m_sections[s].lines;
  if (m_keys[slot].id != 0) {
    Line& line = lines[m_keyRefs[m_keys[slot].id - 1].line];
    m_unusedBytes += line.length + 1;
    line = Append({name, "=", value});
    if (m_unusedBytes > 65536 && 2 * m_unusedBytes > m_text.size()) Compact();
    return;
  }
  // After the last non-blank line of the section: only blank lines, never
  // keys, move down.
  const Line line = Append({name, "=", value});
  MakeRoom(lines, 1);
  lines.push_back(line);
  AddKey(slot, hash, s, lines.size() - 1);
}

void IniFile::Compact() {
  Bytes text;
  text.reserve(m_text.size() - m_unusedBytes);
  for (Section& s : m_sections)
    for (auto* part : {&s.lines, &s.blankTail})
      for (Line& l : *part) {
        const size_t offset = text.size();
        text.append(m_text.data() + l.offset, l.length);
        text += '\n';
        l.offset = offset;
      }
  m_text = std::move(text);
  m_unusedBytes = 0;
}

std::string IniFile::Text() const {
  size_t total = 0;
  for (const auto& s : m_sections)
    for (const auto* part : {&s.lines, &s.blankTail})
      for (const auto& l : *part) total += l.length + 1;
  std::string out;
  out.reserve(total);
  // Lines that follow each other in m_text, each with its '\n' after it, are
  // copied as one run.
  size_t runBegin = 0, runEnd = 0;
  for (const auto& s : m_sections)
    for (const auto* part : {&s.lines, &s.blankTail})
      for (const auto& l : *part) {
        if (l.offset == runEnd && runEnd > runBegin && l.offset + l.length < m_text.size() &&
            m_text[l.offset + l.length] == '\n') {
          runEnd = l.offset + l.length + 1;
          continue;
        }
        out.append(m_text.data() + runBegin, runEnd - runBegin);
        if (l.offset + l.length < m_text.size() && m_text[l.offset + l.length] == '\n') {
          runBegin = l.offset;
          runEnd = l.offset + l.length + 1;
        } else {
          out.append(m_text.data() + l.offset, l.length);
          out += '\n';
          runBegin = runEnd = 0;
        }
      }
  out.append(m_text.data() + runBegin, runEnd - runBegin);
  return out;
}

bool IniFile::TextIsInOrder() const {
  size_t at = 0;
  for (const auto& s : m_sections)
    for (const auto* part : {&s.lines, &s.blankTail})
      for (const auto& l : *part) {
        if (l.offset != at || at + l.length >= m_text.size() || m_text[at + l.length] != '\n') return false;
        at += l.length + 1;
      }
  return at == m_text.size();
}

bool IniFile::Save(const std::string& path, std::string* reason) const {
  // A file read or written line after line needs no second copy.
  if (TextIsInOrder()) return WriteFileAtomically(path, m_text, reason);
  return WriteFileAtomically(path, Text(), reason);
}

std::string IniReadString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& defaultValue) {
  IniFile ini;
  ini.Load(file);
  return ini.GetString(section, key, defaultValue);
}

int IniReadInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue) {
  IniFile ini;
  ini.Load(file);
  return ini.GetInt(section, key, defaultValue);
}

bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
  IniFile ini;
  if (!ini.Load(file)) return false; // never replace a file we could not read
  ini.Set(section, key, value);
  return ini.Save(file);
}

} // namespace platform
