#include "platform/Ini.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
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

std::string Trim(const std::string& s) { return std::string(TrimView(s)); }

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

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string SystemReason(int error) { return std::strerror(error); }

} // namespace

void IniFile::AddLine(std::string line) {
  if (m_sections.empty()) m_sections.emplace_back();
  std::string_view name, key, raw;
  if (SectionName(line, name)) {
    m_sectionIndex.emplace(Lower(name), m_sections.size());
    m_sections.emplace_back();
  } else if (KeyValue(line, key, raw)) {
    m_sections.back().keys.emplace(Lower(key), m_sections.back().lines.size());
  }
  m_sections.back().lines.push_back(std::move(line));
}

bool IniFile::Load(const std::string& path) {
  m_sections.clear();
  m_sectionIndex.clear();
  m_sections.emplace_back();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One read of the whole file, then the lines.
  std::string text(static_cast<size_t>(st.st_size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) return false;
  // A file that grew since stat is read to its end.
  if (in.good()) text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > begin && text[stop - 1] == '\r') --stop;
    AddLine(text.substr(begin, stop - begin));
    begin = end + 1;
  }
  return true;
}

const IniFile::Section* IniFile::FindSection(const std::string& section) const {
  const auto it = m_sectionIndex.find(Lower(TrimView(section)));
  return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

bool IniFile::HasSection(const std::string& section) const { return FindSection(section) != nullptr; }

bool IniFile::Get(const std::string& section, const std::string& key, std::string& value) const {
  const Section* s = FindSection(section);
  if (!s) return false;
  const auto k = s->keys.find(Lower(TrimView(key)));
  if (k == s->keys.end()) return false;
  std::string_view name, raw;
  KeyValue(s->lines[k->second], name, raw);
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
  if (m_sections.empty()) m_sections.emplace_back();
  const std::string name = Trim(key);
  std::string line = name + "=" + value;
  const auto found = m_sectionIndex.find(Lower(TrimView(section)));
  if (found == m_sectionIndex.end()) {
    AddLine("[" + Trim(section) + "]");
    AddLine(std::move(line));
    return;
  }
  Section& s = m_sections[found->second];
  const std::string lowerKey = Lower(name);
  const auto k = s.keys.find(lowerKey);
  if (k != s.keys.end()) {
    s.lines[k->second] = std::move(line);
    return;
  }
  // Append after the last non-blank line of the section; only blank lines,
  // never keys, move down.
  size_t at = s.lines.size();
  while (at > 1 && TrimView(s.lines[at - 1]).empty()) --at;
  s.lines.insert(s.lines.begin() + static_cast<long>(at), std::move(line));
  s.keys.emplace(lowerKey, at);
}

std::string IniFile::Text() const {
  std::string out;
  size_t total = 0;
  for (const auto& s : m_sections)
    for (const auto& l : s.lines) total += l.size() + 1;
  out.reserve(total);
  for (const auto& s : m_sections)
    for (const auto& l : s.lines) {
      out += l;
      out += '\n';
    }
  return out;
}

bool IniFile::Save(const std::string& path, std::string* reason) const {
  return WriteFileAtomically(path, Text(), reason);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* reason) {
  int error = 0;
  auto fail = [&](int e) {
    if (error == 0) error = e;
    return false;
  };
  // FolderPart keeps the trailing '/'; a bare file name gives "" (the current folder).
  const std::string folder = FolderPart(path);
  std::string tmpl = folder + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    if (reason) *reason = SystemReason(errno);
    return false;
  }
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
  bool ok = ::fchmod(fd, mode) == 0 || fail(errno);
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = fail(errno);
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fdatasync(fd) != 0) ok = fail(errno);
  if (::close(fd) != 0 && ok) ok = fail(errno);
  if (ok && ::rename(name.data(), path.c_str()) != 0) ok = fail(errno);
  if (!ok) {
    ::unlink(name.data());
  } else {
    // The rename lives in the folder: flush it too. File systems that cannot
    // flush a folder say EINVAL; their renames are not cached.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
      ok = fail(errno);
    } else {
      if (::fsync(dir) != 0 && errno != EINVAL) ok = fail(errno);
      ::close(dir);
    }
  }
  if (!ok && reason) *reason = SystemReason(error);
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
