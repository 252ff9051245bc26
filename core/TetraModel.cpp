#include "core/TetraModel.h"

#include "platform/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one read of a model file yields: the arrays its header allocated
// (absent when the header stopped before them) with the records filled so
// far, and whether the last section was read whole.
struct ParsedMvr {
  bool ok = false;
  std::optional<std::vector<MeshVertex>> vertices;
  std::optional<std::vector<MeshLine>> lines;
  std::optional<std::vector<MeshTriangle>> triangles;
  std::optional<std::vector<MeshTetra>> tetras;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A whole word as an int ("+" allowed, no trailing characters).
bool ParseInt(std::string_view w, int& out) {
  if (!w.empty() && w[0] == '+') {
    w.remove_prefix(1);
    if (!w.empty() && (w[0] == '-' || w[0] == '+')) return false;
  }
  const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
  return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// A whole word as a finite float (C number syntax whatever the locale).
bool ParseFloat(std::string_view w, float& out) {
  if (!w.empty() && w[0] == '+') {
    w.remove_prefix(1);
    if (!w.empty() && (w[0] == '-' || w[0] == '+')) return false;
  }
  const auto r = std::from_chars(w.data(), w.data() + w.size(), out, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == w.data() + w.size() && std::isfinite(out);
}

class MvrParser {
public:
  explicit MvrParser(std::string_view text) : m_text(text) {}

  ParsedMvr Parse() {
    ParsedMvr r;
    if (!ReadHeader(r)) return r;
    // Skip lines up to and including the first with "# Data " (blank included).
    std::string_view line;
    do {
      if (!NextLine(line)) return r;
    } while (!Contains(line, "# Data "));
    m_marker = line;
    r.ok = ReadSections(r);
    return r;
  }

private:
  static constexpr size_t kMaxHeaderLine = 255;
  static constexpr size_t kMaxWord = 255;

  bool NextLine(std::string_view& line) {
    if (m_pos >= m_text.size()) return false;
    const size_t end = m_text.find('\n', m_pos);
    const size_t stop = end == std::string_view::npos ? m_text.size() : end;
    line = m_text.substr(m_pos, stop - m_pos);
    m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
    return true;
  }

  // Next blank-separated word; false at the end of the file or for a word
  // longer than the reader accepts.
  bool NextWord(std::string_view& word) {
    while (m_pos < m_text.size() && IsBlank(m_text[m_pos])) ++m_pos;
    if (m_pos >= m_text.size()) return false;
    const size_t start = m_pos;
    while (m_pos < m_text.size() && !IsBlank(m_text[m_pos])) ++m_pos;
    word = m_text.substr(start, m_pos - start);
    return word.size() <= kMaxWord;
  }

  bool ReadInt(int& v) {
    std::string_view w;
    return NextWord(w) && ParseInt(w, v);
  }
  bool ReadFloat(float& v) {
    std::string_view w;
    return NextWord(w) && ParseFloat(w, v);
  }
  bool ReadIndex(int& v) { return ReadInt(v) && v >= 0 && v < m_vertexCount; }

  // "%s %d": a first word, then a number right after the blanks that follow it.
  static bool ScanCount(std::string_view line, int& n) {
    size_t p = 0;
    while (p < line.size() && IsBlank(line[p])) ++p;
    const size_t wordStart = p;
    while (p < line.size() && !IsBlank(line[p])) ++p;
    if (p == wordStart) return false;
    while (p < line.size() && IsBlank(line[p])) ++p;
    size_t q = p;
    if (q < line.size() && (line[q] == '+' || line[q] == '-')) ++q;
    const size_t digits = q;
    while (q < line.size() && line[q] >= '0' && line[q] <= '9') ++q;
    if (q == digits) return false;
    const char* first = line.data() + p + (line[p] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, line.data() + q, n);
    return r.ec == std::errc() && r.ptr == line.data() + q;
  }

  // Largest record count the file can hold: every record has at least
  // `items` words, each of at least one character and a separator.
  int64_t MaxRecords(int items) const { return static_cast<int64_t>(m_text.size() + 1) / (2 * items); }

  bool ReadHeader(ParsedMvr& r) {
    std::string_view line;
    for (;;) {
      if (!NextLine(line)) return false;
      std::string_view body = line;
      if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
      if (body.size() > kMaxHeaderLine) return false;
      int which;
      if (Contains(line, "nVertex "))
        which = 0;
      else if (Contains(line, "nLine "))
        which = 1;
      else if (Contains(line, "nTriangle "))
        which = 2;
      else if (Contains(line, "nTetrahedron "))
        which = 3;
      else
        continue;
      int n;
      static constexpr int kItems[4] = {8, 2, 3, 6};
      if (!ScanCount(line, n) || n < 0 || n > MaxRecords(kItems[which])) return false;
      const size_t count = static_cast<size_t>(n);
      switch (which) {
      case 0:
        r.vertices.emplace(count);
        break;
      case 1:
        r.lines.emplace(count);
        break;
      case 2:
        r.triangles.emplace(count);
        break;
      default:
        r.tetras.emplace(count);
        break;
      }
      if (which == 3) break;
    }
    // A count the header does not give means no records of that kind.
    if (!r.vertices) r.vertices.emplace();
    if (!r.lines) r.lines.emplace();
    if (!r.triangles) r.triangles.emplace();
    m_vertexCount = static_cast<int>(r.vertices->size());
    return true;
  }

  // Positions the reader after the word (or the "# Data " line) holding the
  // marker, skipping the words in between.
  bool SeekMarker(std::string_view marker) {
    if (Contains(m_marker, marker)) return true;
    std::string_view w;
    for (;;) {
      if (!NextWord(w)) return false;
      if (Contains(w, marker)) {
        m_marker = w;
        return true;
      }
    }
  }

  // Each record is stored only when it was read whole and all its vertex
  // indices lie inside the vertex array.
  bool ReadSections(ParsedMvr& r) {
    std::vector<MeshVertex>& vertices = *r.vertices;
    if (!SeekMarker("@1")) return false;
    for (MeshVertex& v : vertices) {
      float x, y, z;
      int f[3];
      if (!ReadFloat(x) || !ReadFloat(y) || !ReadFloat(z) || !ReadInt(f[0]) || !ReadInt(f[1]) || !ReadInt(f[2]))
        return false;
      v.m_orgPos = v.m_pos = Vector3f(x, y, z);
      for (int k = 0; k < 3; ++k) v.m_bFlags[k] = f[k] != 0;
    }
    if (!SeekMarker("@2")) return false;
    for (MeshLine& l : *r.lines) {
      int a, b;
      if (!ReadIndex(a) || !ReadIndex(b)) return false;
      l.m_v[0] = a;
      l.m_v[1] = b;
    }
    if (!SeekMarker("@3")) return false;
    for (MeshTriangle& t : *r.triangles) {
      int v[3];
      if (!ReadIndex(v[0]) || !ReadIndex(v[1]) || !ReadIndex(v[2])) return false;
      const Vector3f& p0 = vertices[static_cast<size_t>(v[0])].m_orgPos;
      const Vector3f& p1 = vertices[static_cast<size_t>(v[1])].m_orgPos;
      const Vector3f& p2 = vertices[static_cast<size_t>(v[2])].m_orgPos;
      t.m_area = 0.5f * (p1 - p0).Cross(p2 - p0).Length();
      for (int k = 0; k < 3; ++k) {
        t.m_v[k] = v[k];
        MeshVertex& mv = vertices[static_cast<size_t>(v[k])];
        mv.m_bFlags[0] = true;
        mv.m_area += t.m_area / 3.0f;
      }
    }
    if (!SeekMarker("@4")) return false;
    for (MeshTetra& t : *r.tetras) {
      int v[4];
      float m0, m1;
      if (!ReadIndex(v[0]) || !ReadIndex(v[1]) || !ReadIndex(v[2]) || !ReadIndex(v[3]) || !ReadFloat(m0) ||
          !ReadFloat(m1))
        return false;
      for (int k = 0; k < 4; ++k) t.m_v[k] = v[k];
      t.m_material[0] = m0;
      t.m_material[1] = m1;
    }
    if (!SeekMarker("@5")) return false;
    for (MeshVertex& v : vertices) {
      int count;
      std::string_view ignored;
      if (!ReadInt(count) || count < 0 || !NextWord(ignored)) return false;
      std::vector<int> neighbours;
      for (int k = 0; k < count; ++k) {
        int n;
        if (!ReadIndex(n)) return false;
        neighbours.push_back(n);
      }
      v.m_neighbours = std::move(neighbours);
    }
    return true;
  }

  std::string_view m_text;
  size_t m_pos = 0;
  std::string_view m_marker;
  int m_vertexCount = 0;
};

// Parsed model files by path. Segment placement re-reads the model file on
// every drag; while the file is unchanged (same device, inode, size,
// modification and change time) the parsed result is reused without reading.
// A file modified within the last seconds before it was read is not trusted
// (a second write in the same clock tick would keep its times), as git does
// with its index.
struct FileKey {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  bool operator==(const FileKey& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

FileKey KeyOf(const struct stat& st) {
  FileKey k;
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  k.size = st.st_size;
  k.mtime = st.st_mtim;
  k.ctime = st.st_ctim;
  return k;
}

struct CacheEntry {
  FileKey key;
  std::shared_ptr<const ParsedMvr> parsed;
};

std::mutex g_cacheMutex;
std::map<std::string, CacheEntry>& Cache() {
  static std::map<std::string, CacheEntry> cache;
  return cache;
}
std::atomic<uint64_t> g_fileReads{0};

constexpr time_t kRacySeconds = 2;

// The parsed file, or null when it cannot be opened or read.
std::shared_ptr<const ParsedMvr> LoadParsed(const std::string& path) {
  if (!platform::PathIsRegularFile(path)) return nullptr; // a FIFO or a device would block the open
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = Cache().find(path);
    if (it != Cache().end() && it->second.key == KeyOf(st)) return it->second.parsed;
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::string text;
  bool ok = ::fstat(fd, &st) == 0;
  while (ok) {
    char buf[65536];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) return nullptr;
  g_fileReads.fetch_add(1);
  auto parsed = std::make_shared<const ParsedMvr>(MvrParser(text).Parse());
  const bool trusted = st.st_mtim.tv_sec < now.tv_sec - kRacySeconds;
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  if (trusted)
    Cache()[path] = CacheEntry{KeyOf(st), parsed};
  else
    Cache().erase(path);
  return parsed;
}

} // namespace

uint64_t TetraModel::ModelFileReadCount() { return g_fileReads.load(); }

bool TetraModel::ReadMvr(const std::string& path) {
  const std::shared_ptr<const ParsedMvr> parsed = LoadParsed(path);
  if (!parsed) return false;
  if (parsed->vertices) {
    m_pVertices = *parsed->vertices;
    m_nVertex = static_cast<int>(m_pVertices.size());
  }
  if (parsed->lines) {
    m_pLines = *parsed->lines;
    m_nLine = static_cast<int>(m_pLines.size());
  }
  if (parsed->triangles) {
    m_pTriangles = *parsed->triangles;
    m_nTriangle = static_cast<int>(m_pTriangles.size());
  }
  if (parsed->tetras) {
    m_pTetras = *parsed->tetras;
    m_nTetra = static_cast<int>(m_pTetras.size());
  }
  return parsed->ok;
}

void TetraModel::AllocVertices(int n) {
  m_pVertices.assign(static_cast<size_t>(n > 0 ? n : 0), MeshVertex());
  m_nVertex = static_cast<int>(m_pVertices.size());
}

void TetraModel::AllocLines(int n) {
  m_pLines.assign(static_cast<size_t>(n > 0 ? n : 0), MeshLine());
  m_nLine = static_cast<int>(m_pLines.size());
}

void TetraModel::AllocTriangles(int n) {
  m_pTriangles.assign(static_cast<size_t>(n > 0 ? n : 0), MeshTriangle());
  m_nTriangle = static_cast<int>(m_pTriangles.size());
}

void TetraModel::AllocTetras(int n) {
  m_pTetras.assign(static_cast<size_t>(n > 0 ? n : 0), MeshTetra());
  m_nTetra = static_cast<int>(m_pTetras.size());
}

void TetraModel::UpdateBox() {
  if (m_pVertices.empty()) return;
  Vector3f lo = m_pVertices[0].m_pos, hi = lo;
  for (const MeshVertex& v : m_pVertices) {
    lo = Vector3f(std::min(lo.x, v.m_pos.x), std::min(lo.y, v.m_pos.y), std::min(lo.z, v.m_pos.z));
    hi = Vector3f(std::max(hi.x, v.m_pos.x), std::max(hi.y, v.m_pos.y), std::max(hi.z, v.m_pos.z));
  }
  m_boxCenter = (lo + hi) / 2.0f;
  const Vector3f d = hi - lo;
  m_boxAxes = ZeroMatrix();
  m_boxAxes.m_val[0] = d.x;
  m_boxAxes.m_val[4] = d.y;
  m_boxAxes.m_val[8] = d.z;
}

void TetraModel::Rotate(float angleDeg, Vector3f axis) {
  Matrix3x3 r;
  r.SetRotation(angleDeg, axis);
  for (MeshVertex& v : m_pVertices) v.m_pos = m_boxCenter + r.Apply(v.m_pos - m_boxCenter);
  m_boxAxes.RotateRows(angleDeg, axis);
}
