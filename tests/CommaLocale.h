// Switches the process to a German locale (decimal comma) for a test, so that
// number I/O that leaks the process locale shows up as a failure. The locale
// is compiled into a temporary folder with localedef, so no system locale
// needs to be installed. Restores the C locale on destruction.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include "TempDir.h"

class CommaLocale {
public:
  CommaLocale() {
    const std::string target = m_dir.Path() + "/de_DE.UTF-8";
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    // localedef exits 1 for warnings while still writing the locale.
    (void)rc;
    ::setenv("LOCPATH", m_dir.Path().c_str(), 1);
    m_ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  // True when the process now formats numbers with a decimal comma.
  bool Active() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    return m_ok && std::string(buf) == "1,5";
  }

private:
  TempDir m_dir;
  bool m_ok = false;
};
