// Number text in the C locale, whatever locale the process runs in.
//
// GTK may switch LC_NUMERIC to the user's locale, and the stored files
// (settings, profiles, headers, STL) must always use '.' as the decimal point.
// These wrappers run the C library's printf/scanf/strtod family under a
// private "C" locale for the calling thread only.
#pragma once

#include <cstdarg>
#include <string>

namespace platform {

// printf-style formatting in the C locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatC(const char* format, va_list args);

// sscanf in the C locale; returns what sscanf returns (EOF, or the number of
// conversions made).
int ScanC(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int VScanC(const char* text, const char* format, va_list args);

// What ScanC(text, "%f<sep>%f<sep>...") does for `count` floats, without
// the cost of sscanf (profiles hold tens of thousands of vectors): leading
// blanks before each number are skipped, a number is followed by exactly the
// separator, a number with an unfinished exponent ("1e") does not convert.
// Returns the number of values converted; the others are left as they were.
int ScanFloatsC(const char* text, char separator, float* values, int count);

// strtod in the C locale. *end (when given) receives the first unparsed
// character, as with strtod.
double StrToDoubleC(const char* text, char** end = nullptr);

// atof in the C locale: leading number of the text, 0 when there is none.
inline double AtofC(const char* text) { return StrToDoubleC(text, nullptr); }

// RAII switch of the calling thread to the C locale, for code that calls the
// C library's formatted I/O directly (fscanf on a FILE, for example).
class ScopedCLocale {
public:
  ScopedCLocale();
  ~ScopedCLocale();
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
  void* m_previous;
};

} // namespace platform
