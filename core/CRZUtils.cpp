#include "core/CRZUtils.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/AppPaths.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// UTF-8 encoding of the full-width space U+3000.
const char kFullWidthSpace[] = "\xE3\x80\x80";

std::string WithoutOneTrailingSlash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Copies the entries of folder src into the existing folder dst. Every
// failure is skipped so that the rest still gets copied. Symbolic links are
// copied as links, never followed: a link to an ancestor folder would
// otherwise make the copy endless.
void CopyFolderContents(const fs::path& src, const fs::path& dst) {
  std::error_code ec;
  fs::directory_iterator it(src, ec);
  const fs::directory_iterator end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path from = it->path();
    const fs::path to = dst / from.filename();
    std::error_code e;
    const fs::file_status st = it->symlink_status(e);
    if (e) continue;
    if (fs::is_symlink(st)) {
      fs::remove(to, e);
      fs::copy_symlink(from, to, e);
    } else if (fs::is_directory(st)) {
      if (fs::create_directory(to, e) || fs::is_directory(to, e)) CopyFolderContents(from, to);
    } else if (fs::is_regular_file(st)) {
      fs::copy_file(from, to, fs::copy_options::overwrite_existing, e);
    }
  }
}

// True when inner is outer itself or a path below it.
bool IsSameOrInside(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue; // the empty last element of a path ending in '/'
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// Hues beyond this size are first reduced with fmod: the subtraction loop
// would take too long for them, and never end for huge values.
constexpr float kHueLoopLimit = 360.0f * 4096.0f;

} // namespace

bool CRZUtils::isBlankString(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
    } else if (text.compare(i, 3, kFullWidthSpace) == 0) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

std::string CRZUtils::GetRZRootDir() { return platform::FolderPart(g_strSettingsIni); }

int CRZUtils::CopyDir(const std::string& source, const std::string& destination) {
  if (source.empty() || destination.empty()) throw std::invalid_argument("CopyDir: empty path");
  const std::string src = WithoutOneTrailingSlash(source);
  const std::string dst = WithoutOneTrailingSlash(destination);
  if (!platform::PathIsDirectory(src)) return -1;

  std::error_code ec;
  const fs::path srcCanon = fs::weakly_canonical(src, ec);
  if (ec) return -1;
  const fs::path dstCanon = fs::weakly_canonical(dst, ec);
  if (ec) return -1;
  // Copying a folder into itself would keep finding the copy it is making.
  if (IsSameOrInside(dstCanon, srcCanon)) return -1;

  fs::create_directories(dst, ec);
  if (!platform::PathIsDirectory(dst)) return -1;
  CopyFolderContents(src, dst);
  return 0;
}

bool CRZUtils::CheckDir(const std::string& path) {
  if (platform::PathIsDirectory(path)) return true;
  return platform::CreateFolder(path);
}

bool CRZUtils::VectorConvert(const Matrix4x4& m, const Vector3f& in, Vector3f& out, bool /*unused*/) {
  const float* v = m.m_val;
  const float x = in.x, y = in.y, z = in.z;
  out.x = v[0] * x + v[1] * y + v[2] * z + v[3];
  out.y = v[4] * x + v[5] * y + v[6] * z + v[7];
  out.z = v[8] * x + v[9] * y + v[10] * z + v[11];
  return true;
}

Matrix3x3 CRZUtils::YawRollPitchMatrix(float a, float b, float c) {
  const float ra = a * 3.1415927f / 180.0f;
  const float rb = b * 3.1415927f / 180.0f;
  const float rc = c * 3.1415927f / 180.0f;
  Matrix3x3 rz, ry, rx;
  rz.m_val[0] = std::cos(ra);
  rz.m_val[1] = -std::sin(ra);
  rz.m_val[3] = std::sin(ra);
  rz.m_val[4] = std::cos(ra);
  ry.m_val[0] = std::cos(rb);
  ry.m_val[2] = std::sin(rb);
  ry.m_val[6] = -std::sin(rb);
  ry.m_val[8] = std::cos(rb);
  rx.m_val[4] = std::cos(rc);
  rx.m_val[5] = -std::sin(rc);
  rx.m_val[7] = std::sin(rc);
  rx.m_val[8] = std::cos(rc);
  return rz.Multiply(ry).Multiply(rx);
}

Vector3f CRZUtils::GetColorValue(float hue0, float hue1, int n, int i) {
  return ChangeHSVToColor((hue1 - hue0) / static_cast<float>(n) * static_cast<float>(i) + hue0, 1.0f, 1.0f);
}

Vector3f CRZUtils::ChangeHSVToColor(float h, float s, float v) {
  if (!std::isfinite(h))
    h = 0.0f;
  else if (std::fabs(h) > kHueLoopLimit)
    h = std::fmod(h, 360.0f);
  while (h > 360.0f) h -= 360.0f;
  while (h < 0.0f) h += 360.0f;
  if (h == 360.0f) h = 0.0f;

  // Written so that NaN clamps to 0 (NaN fails every comparison).
  s = s > 1.0f ? 1.0f : (s >= 0.0f ? s : 0.0f);
  v = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
  const int V = static_cast<int>(v * 255.0f);

  int r = V, g = V, b = V;
  if (s != 0.0f) {
    const int k = static_cast<int>(h / 60.0f);
    const float f = h / 60.0f - static_cast<float>(k);
    const float fv = static_cast<float>(V);
    const int p = static_cast<int>((1.0f - s) * fv);
    const int d = static_cast<int>(fv * f * s);
    switch (k) {
    case 0:
      r = V;
      g = p + d;
      b = p;
      break;
    case 1:
      r = V - d;
      g = V;
      b = p;
      break;
    case 2:
      r = p;
      g = V;
      b = p + d;
      break;
    case 3:
      r = p;
      g = V - d;
      b = V;
      break;
    case 4:
      r = p + d;
      g = p;
      b = V;
      break;
    default:
      r = V;
      g = p;
      b = V - d;
      break; // k = 5
    }
  }
  return Vector3f(static_cast<float>(r) / 256.0f, static_cast<float>(g) / 256.0f, static_cast<float>(b) / 256.0f);
}
