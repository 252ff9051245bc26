/*
 * Runs the C library's number formatting and parsing under a single "C" locale handle, created on
 * first use and kept for the whole process. ScopedCLocale switches only the calling thread to that
 * handle and restores the thread's previous locale when it goes. The printf and scanf wrappers are
 * used inside such a scope, while the strto* calls take the handle directly and leave the thread's
 * locale alone.
 */
#include "platform/CLocale.h"

#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

locale_t CLocaleHandle() {
  // Created once and never freed: it lives for the whole process.
  static const locale_t handle = [] {
    locale_t l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) throw std::runtime_error("cannot create the C locale");
    return l;
  }();
  return handle;
}

} // namespace

// uselocale returns the thread's current locale, so nested scopes restore each other in reverse
// order.
ScopedCLocale::ScopedCLocale() : m_previous(uselocale(CLocaleHandle())) {}

ScopedCLocale::~ScopedCLocale() { uselocale(static_cast<locale_t>(m_previous)); }

std::string VFormatC(const char* format, va_list args) {
  ScopedCLocale c;
  char small[256];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  // For example, a 300-character result gives n = 300, which does not fit in 256 bytes, so the
  // second pass writes into 301 bytes.
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, args);
  return std::string(big.data(), static_cast<size_t>(n));
}

std::string FormatC(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = VFormatC(format, args);
  va_end(args);
  return s;
}

int ScanFloatsC(const char* text, char separator, float* values, int count) {
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (*p != separator) return i;
      ++p;
    }
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    char* end = nullptr;
    const float v = strtof_l(p, &end, CLocaleHandle());
    if (end == p) return i;
    // sscanf takes an unfinished exponent ("1e", "1e+") as part of the
    // number and converts the digits before it; strtof stops at the 'e'.
    if (*end == 'e' || *end == 'E') {
      // In a hex number 'e' is a digit rather than an exponent mark, so only decimal text has the
      // 'e' and its sign stepped over.
      const char* q = p;
      if (*q == '-' || *q == '+') ++q;
      const bool hex = q[0] == '0' && (q[1] | 0x20) == 'x';
      if (!hex) {
        ++end;
        if (*end == '-' || *end == '+') ++end;
      }
    }
    values[i] = v;
    p = end;
  }
  return count;
}

int VScanC(const char* text, const char* format, va_list args) {
  ScopedCLocale c;
  return std::vsscanf(text, format, args);
}

int ScanC(const char* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = VScanC(text, format, args);
  va_end(args);
  return n;
}

double StrToDoubleC(const char* text, char** end) { return strtod_l(text, end, CLocaleHandle()); }

} // namespace platform
