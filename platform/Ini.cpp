#include "platform/Ini.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const char* const kBlanks = " \t\r\n\v\f";

// The scans below look at every line for every key a writer sets; they work
// on views, so that they allocate nothing.
std::string_view TrimView(std::string_view s) {
  const size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return std::string_view();
  const size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

std::string Trim(const std::string& s) { return std::string(TrimView(s)); }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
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

std::string CleanValue(std::string_view raw) {
  std::string v(TrimView(raw));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (v.size() > INI_MAX_VALUE) v.resize(INI_MAX_VALUE);
  return v;
}

} // namespace

bool IniFile::Load(const std::string& path) {
  m_lines.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m_lines.push_back(line);
  }
  return !in.bad();
}

long IniFile::FindSection(const std::string& section) const {
  std::string_view name;
  const std::string_view wanted = TrimView(section);
  for (size_t i = 0; i < m_lines.size(); ++i)
    if (SectionName(m_lines[i], name) && EqualNoCase(name, wanted)) return static_cast<long>(i);
  return -1;
}

long IniFile::FindKey(long sectionLine, const std::string& key) const {
  std::string_view name, k, v;
  const std::string_view wanted = TrimView(key);
  for (size_t i = static_cast<size_t>(sectionLine + 1); i < m_lines.size(); ++i) {
    if (SectionName(m_lines[i], name)) break;
    if (KeyValue(m_lines[i], k, v) && EqualNoCase(k, wanted)) return static_cast<long>(i);
  }
  return -1;
}

bool IniFile::HasSection(const std::string& section) const { return FindSection(section) >= 0; }

bool IniFile::Get(const std::string& section, const std::string& key, std::string& value) const {
  const long s = FindSection(section);
  if (s < 0) return false;
  const long k = FindKey(s, key);
  if (k < 0) return false;
  std::string_view name, raw;
  KeyValue(m_lines[static_cast<size_t>(k)], name, raw);
  value = CleanValue(raw);
  return true;
}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& defaultValue) const {
  std::string v;
  if (!Get(section, key, v)) {
    v = defaultValue;
    if (v.size() > INI_MAX_VALUE) v.resize(INI_MAX_VALUE);
  }
  return v;
}

int IniFile::GetInt(const std::string& section, const std::string& key, int defaultValue) const {
  std::string v;
  if (!Get(section, key, v)) return defaultValue;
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

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  const std::string line = Trim(key) + "=" + value;
  long s = FindSection(section);
  if (s < 0) {
    m_lines.push_back("[" + Trim(section) + "]");
    m_lines.push_back(line);
    return;
  }
  const long k = FindKey(s, key);
  if (k >= 0) {
    m_lines[static_cast<size_t>(k)] = line;
    return;
  }
  // Append after the last non-blank line of the section.
  size_t end = static_cast<size_t>(s) + 1;
  size_t lastContent = static_cast<size_t>(s);
  std::string_view name;
  for (; end < m_lines.size(); ++end) {
    if (SectionName(m_lines[end], name)) break;
    if (!TrimView(m_lines[end]).empty()) lastContent = end;
  }
  m_lines.insert(m_lines.begin() + static_cast<long>(lastContent) + 1, line);
}

std::string IniFile::Text() const {
  std::string out;
  size_t total = 0;
  for (const auto& l : m_lines) total += l.size() + 1;
  out.reserve(total);
  for (const auto& l : m_lines) {
    out += l;
    out += '\n';
  }
  return out;
}

bool IniFile::Save(const std::string& path) const { return WriteFileAtomically(path, Text()); }

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  // FolderPart keeps the trailing '/'; a bare file name gives "" (the current folder).
  std::string tmpl = FolderPart(path) + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  // Keep the permissions of the file being replaced; new files get the usual
  // umask-filtered 0666 rather than mkstemp's 0600.
  struct stat st {};
  mode_t mode;
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fdatasync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(name.data());
  return ok;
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
