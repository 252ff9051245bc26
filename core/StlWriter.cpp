#include "core/StlWriter.h"

#include "core/CTVolume.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/Parallel.h"
#include "core/SurfaceMesh.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

namespace {

const char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                           "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                           "8081828384858687888990919293949596979899";

// Decimal digits of v at out, returns the length. U is uint64_t or, for
// values beyond it, unsigned __int128 (whose division is much slower).
template <typename U> size_t WriteUnsigned(U v, char* out) {
  char tmp[48];
  size_t n = 0;
  while (v >= 100) {
    const unsigned r = static_cast<unsigned>(v % 100);
    v /= 100;
    tmp[n++] = kDigitPairs[2 * r + 1];
    tmp[n++] = kDigitPairs[2 * r];
  }
  if (v >= 10) {
    const unsigned r = static_cast<unsigned>(v);
    tmp[n++] = kDigitPairs[2 * r + 1];
    tmp[n++] = kDigitPairs[2 * r];
  } else {
    tmp[n++] = static_cast<char>('0' + static_cast<unsigned>(v));
  }
  for (size_t k = 0; k < n; ++k) out[k] = tmp[n - 1 - k];
  return n;
}

// The integer part, '.', and the six decimals of r / 10^6.
template <typename U> size_t WriteScaled(U r, char* out) {
  const U whole = r / 1000000u;
  unsigned frac = static_cast<unsigned>(r % 1000000u);
  size_t n = WriteUnsigned(whole, out);
  out[n++] = '.';
  for (int k = 5; k >= 0; k -= 2) {
    const unsigned pair = frac % 100;
    frac /= 100;
    out[n + static_cast<size_t>(k)] = kDigitPairs[2 * pair + 1];
    out[n + static_cast<size_t>(k) - 1] = kDigitPairs[2 * pair];
  }
  return n + 6;
}

} // namespace

size_t FormatFixed6(float value, char* out) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const int exponentField = static_cast<int>((bits >> 23) & 0xFF);
  const uint32_t fraction = bits & 0x7FFFFF;
  size_t n = 0;
  if (negative) out[n++] = '-';
  if (exponentField == 0xFF) {
    std::memcpy(out + n, fraction ? "nan" : "inf", 3);
    return n + 3;
  }
  // value = m * 2^e exactly; m < 2^24, so m * 10^6 < 2^44.
  const uint64_t m = exponentField == 0 ? fraction : (fraction | 0x800000u);
  const int e = exponentField == 0 ? -149 : exponentField - 150;
  const uint64_t scaled = m * 1000000u;
  if (e >= 0) {
    if (e <= 19) return n + WriteScaled<uint64_t>(scaled << e, out + n);
    if (e <= 83) return n + WriteScaled<unsigned __int128>(static_cast<unsigned __int128>(scaled) << e, out + n);
    // Beyond 2^107: the standard library's exact fixed formatting.
    const auto res = std::to_chars(out + n, out + kFixed6MaxLength, static_cast<double>(value < 0 ? -value : value),
                                   std::chars_format::fixed, 6);
    return static_cast<size_t>(res.ptr - out);
  }
  const int s = -e;
  uint64_t r = 0;
  if (s < 45) {
    // Round half to even on the exact quotient, as printf does.
    r = scaled >> s;
    const uint64_t rest = scaled & ((uint64_t{1} << s) - 1);
    const uint64_t half = uint64_t{1} << (s - 1);
    if (rest > half || (rest == half && (r & 1))) ++r;
  }
  return n + WriteScaled<uint64_t>(r, out + n);
}

namespace {

char* PutLiteral(char* p, const char* text, size_t n) {
  std::memcpy(p, text, n);
  return p + n;
}

char* PutTriple(char* p, float a, float b, float c) {
  p += FormatFixed6(a, p);
  *p++ = ' ';
  p += FormatFixed6(b, p);
  *p++ = ' ';
  p += FormatFixed6(c, p);
  *p++ = '\n';
  return p;
}

constexpr size_t kFacetMax = 13 + 11 + 3 * 7 + 12 * (kFixed6MaxLength + 1) + 17;

// The seven lines of one facet at p; returns the end.
char* PutFacet(char* p, const SurfaceMesh& mesh, const MeshTriangle& t, float e) {
  const Vector3f& a = mesh.m_vertices[static_cast<size_t>(t.m_v[0])].m_orgPos;
  const Vector3f& b = mesh.m_vertices[static_cast<size_t>(t.m_v[1])].m_orgPos;
  const Vector3f& c = mesh.m_vertices[static_cast<size_t>(t.m_v[2])].m_orgPos;
  Vector3f n = (b - a).Cross(c - a);
  n.Normalize();
  p = PutLiteral(p, "facet normal ", 13);
  p = PutTriple(p, n.x, n.y, n.z);
  p = PutLiteral(p, "outer loop\n", 11);
  for (const Vector3f* v : {&a, &b, &c}) {
    p = PutLiteral(p, "vertex ", 7);
    p = PutTriple(p, v->x * e, v->y * e, v->z * e);
  }
  return PutLiteral(p, "endloop\nendfacet\n", 17);
}

// Text of a run of facets, formatted by one thread.
struct Block {
  std::unique_ptr<char[]> text;
  size_t length = 0;
};

} // namespace

namespace {

bool RefersToMissingVertex(const SurfaceMesh& mesh) {
  const size_t nv = mesh.m_vertices.size();
  for (const MeshTriangle& t : mesh.m_triangles)
    for (int k = 0; k < 3; ++k)
      if (t.m_v[k] < 0 || static_cast<size_t>(t.m_v[k]) >= nv) return true;
  return false;
}

const char* const kMissingVertex = "a triangle refers to a vertex the mesh does not hold";

// Every file is one solid: this header, the facets, this closing line. Readers
// such as VTK's and numpy-stl's take a file without the closing line for a
// truncated or a binary one.
constexpr char kHeader[] = "solid rzmesh\n";
constexpr size_t kHeaderLength = sizeof kHeader - 1;
constexpr char kClosing[] = "endsolid rzmesh\n";
constexpr size_t kClosingLength = sizeof kClosing - 1;

// Reads a file line by line and says whether it is, byte for byte, a solid
// of this writer: kHeader, facets of PutFacet's layout with numbers as
// FormatFixed6 writes them, kClosing, and nothing after. Only such a file is
// continued: another reader would take a solid of another name, CRLF lines,
// a closing line without its newline or with lines after it, a binary file
// whose header starts with "solid", or a facet cut short for something else
// than one solid, and read the appended facets in part or not at all.
class OwnSolidCheck {
public:
  // Feeds the next bytes of the file; false once the file cannot be one.
  bool Feed(const char* data, size_t n) {
    while (m_sound && n > 0) {
      const char* eol = static_cast<const char*>(std::memchr(data, '\n', n));
      const size_t take = eol ? static_cast<size_t>(eol - data) : n;
      if (m_line.size() + take > kLongestLine) return m_sound = false;
      m_line.append(data, take);
      if (!eol) break;
      m_sound = TakeLine(m_line);
      m_line.clear();
      data += take + 1;
      n -= take + 1;
    }
    return m_sound;
  }
  // After the last byte: whether the whole file was such a solid.
  bool Sound() const { return m_sound && m_line.empty() && m_next == Line::End; }

private:
  enum class Line { Header, FacetOrClosing, OuterLoop, Vertex, EndLoop, EndFacet, End };
  static constexpr size_t kLongestLine = 13 + 3 * (kFixed6MaxLength + 1);

  bool TakeLine(std::string_view line) {
    switch (m_next) {
    case Line::Header:
      m_next = Line::FacetOrClosing;
      return line == std::string_view(kHeader, kHeaderLength - 1);
    case Line::FacetOrClosing:
      if (line == std::string_view(kClosing, kClosingLength - 1)) {
        m_next = Line::End;
        return true;
      }
      m_next = Line::OuterLoop;
      return IsTriple(line, "facet normal ");
    case Line::OuterLoop:
      m_next = Line::Vertex;
      m_vertices = 0;
      return line == "outer loop";
    case Line::Vertex:
      if (++m_vertices == 3) m_next = Line::EndLoop;
      return IsTriple(line, "vertex ");
    case Line::EndLoop:
      m_next = Line::EndFacet;
      return line == "endloop";
    case Line::EndFacet:
      m_next = Line::FacetOrClosing;
      return line == "endfacet";
    case Line::End:
      return false; // nothing may follow the closing line
    }
    return false;
  }

  // `prefix`, then three numbers as FormatFixed6 writes them, one space apart.
  static bool IsTriple(std::string_view line, std::string_view prefix) {
    if (line.substr(0, prefix.size()) != prefix) return false;
    line.remove_prefix(prefix.size());
    for (int k = 0; k < 3; ++k) {
      if (k > 0) {
        if (line.empty() || line.front() != ' ') return false;
        line.remove_prefix(1);
      }
      const size_t end = std::min(line.find(' '), line.size());
      if (!IsFixed6(line.substr(0, end))) return false;
      line.remove_prefix(end);
    }
    return line.empty();
  }

  static bool IsFixed6(std::string_view number) {
    if (!number.empty() && number.front() == '-') number.remove_prefix(1);
    if (number == "nan" || number == "inf") return true;
    const size_t point = number.find('.');
    if (point == 0 || point == std::string_view::npos || number.size() - point - 1 != 6) return false;
    for (size_t k = 0; k < number.size(); ++k)
      if (k != point && (number[k] < '0' || number[k] > '9')) return false;
    return true;
  }

  std::string m_line; // the line being read, without its '\n'
  Line m_next = Line::Header;
  int m_vertices = 0;
  bool m_sound = true;
};

const char* const kNotOwnSolid = "the file is not an ASCII STL solid as this program writes it (\"solid rzmesh\" to "
                                 "\"endsolid rzmesh\"), so nothing can be appended to it";

// Puts the solid already at `path` into `out` up to its closing line, so that
// the facets written next continue it; begins a new solid when there is no
// file or an empty one. Something that is not a regular file is not read
// (`out` refuses it). False with the system's error in `error` when the file
// cannot be read, and with `notOwn` set when it is not a solid this writer
// wrote (OwnSolidCheck).
bool CopyOpenSolid(const std::string& path, platform::AtomicFile& out, int& error, bool& notOwn) {
  // Non-blocking: a pipe under the name must not wait for a writer.
  const platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  const int fd = file.Get();
  if (fd < 0) {
    if (errno != ENOENT) {
      error = errno;
      return false;
    }
    return out.Write(kHeader, kHeaderLength);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) return true;
  if (st.st_size == 0) return out.Write(kHeader, kHeaderLength);
  const size_t size = static_cast<size_t>(st.st_size);
  if (size < kHeaderLength + kClosingLength) {
    notOwn = true;
    return false;
  }
  // Everything but the closing line is copied; all of it is checked.
  size_t keep = size - kClosingLength;
  size_t left = size;
  OwnSolidCheck check;
  std::vector<char> buffer(size_t{1} << 20);
  while (left > 0) {
    const ssize_t n = ::read(fd, buffer.data(), std::min(left, buffer.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return false;
    }
    const size_t got = static_cast<size_t>(n);
    if (!check.Feed(buffer.data(), got)) {
      notOwn = true;
      return false;
    }
    const size_t copy = std::min(keep, got);
    if (copy > 0 && !out.Write(buffer.data(), copy)) return false;
    keep -= copy;
    left -= got;
  }
  if (!check.Sound()) {
    notOwn = true;
    return false;
  }
  return true;
}

// Writes the facets of `mesh` through file.Write(const char*, size_t).
// Rounds of blocks are formatted on all cores; a round is written (in order)
// while the next one is formatted into the other set of blocks.
template <class File> bool WriteFacets(File& file, const SurfaceMesh& mesh, float mmPerUnit) {
  constexpr size_t kBlockFacets = 4096;
  const size_t facets = mesh.m_triangles.size();
  const size_t blockCount = (facets + kBlockFacets - 1) / kBlockFacets;
  const size_t perRound = static_cast<size_t>(std::max(1, ParallelThreadCount()));
  std::vector<Block> sets[2];
  for (auto& set : sets) set.resize(std::min(perRound, blockCount));
  std::future<bool> writing;
  bool ok = true;
  for (size_t first = 0, round = 0; ok && first < blockCount; first += perRound, ++round) {
    std::vector<Block>& set = sets[round & 1];
    const size_t count = std::min(perRound, blockCount - first);
    ParallelFor(0, static_cast<int64_t>(count), [&](int64_t lo, int64_t hi) {
      for (int64_t b = lo; b < hi; ++b) {
        Block& block = set[static_cast<size_t>(b)];
        if (!block.text) block.text = std::make_unique_for_overwrite<char[]>(kBlockFacets * kFacetMax);
        const size_t begin = (first + static_cast<size_t>(b)) * kBlockFacets;
        const size_t end = std::min(facets, begin + kBlockFacets);
        char* p = block.text.get();
        for (size_t t = begin; t < end; ++t) p = PutFacet(p, mesh, mesh.m_triangles[t], mmPerUnit);
        block.length = static_cast<size_t>(p - block.text.get());
      }
    });
    if (writing.valid()) ok = writing.get();
    if (!ok) break;
    writing = std::async(std::launch::async, [&file, &set, count] {
      for (size_t b = 0; b < count; ++b)
        if (!file.Write(set[b].text.get(), set[b].length)) return false;
      return true;
    });
  }
  if (writing.valid()) ok = writing.get() && ok;
  return ok;
}

} // namespace

bool WriteMeshesSTL(const std::string& path, std::initializer_list<const SurfaceMesh*> meshes, float mmPerUnit,
                    std::string* reason) {
  for (const SurfaceMesh* mesh : meshes)
    if (RefersToMissingVertex(*mesh)) {
      if (reason) *reason = kMissingVertex;
      return false;
    }
  platform::AtomicFile file(path);
  bool ok = file.Write(kHeader, kHeaderLength);
  for (const SurfaceMesh* mesh : meshes) ok = ok && WriteFacets(file, *mesh, mmPerUnit);
  ok = ok && file.Write(kClosing, kClosingLength);
  // Commit reports the first failure, of the writes or its own.
  if (file.Commit()) return true;
  if (reason) *reason = file.Reason();
  return false;
}

bool WriteMeshSTL(std::string path, const SurfaceMesh& mesh, float mmPerUnit, bool append, std::string* reason) {
  if (!append) return WriteMeshesSTL(path, {&mesh}, mmPerUnit, reason);
  if (RefersToMissingVertex(mesh)) {
    if (reason) *reason = kMissingVertex;
    return false;
  }
  platform::AtomicFile file(path);
  int readError = 0;
  bool notOwn = false;
  const bool ok = CopyOpenSolid(path, file, readError, notOwn) && WriteFacets(file, mesh, mmPerUnit) &&
                  file.Write(kClosing, kClosingLength);
  // The temporary file goes with `file`: the earlier file stays as it was.
  if (readError != 0 || notOwn) {
    if (reason) *reason = notOwn ? kNotOwnSolid : std::strerror(readError);
    return false;
  }
  if (ok && file.Commit()) return true;
  if (reason) *reason = file.Reason();
  return false;
}

bool WriteMeshSTL(std::string path, const SurfaceMesh& mesh, const CTVolume& volume, bool append, std::string* reason) {
  return WriteMeshSTL(std::move(path), mesh, volume.m_maxExtent, append, reason);
}
