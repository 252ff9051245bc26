/*
 * Replaces the wxWidgets assertion handler with one that writes each failure as a single line to
 * stderr and appends it to a file. The file's path is kept in a function-local static, and the
 * file is reopened for every assertion.
 */
#include "app/AssertRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <wx/string.h>

namespace {

std::string& RecordPath() {
  static std::string path;
  return path;
}

void RecordAssertion(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  const std::string record = "wxWidgets assertion failed: " + file.utf8_string() + ":" + std::to_string(line) + ": " +
                             func.utf8_string() + ": " + cond.utf8_string() + ": " + msg.utf8_string();
  std::fprintf(stderr, "%s\n", record.c_str());
  // Flushed so that the line is already out if the program ends right after the assertion.
  std::fflush(stderr);
  std::ofstream out(RecordPath(), std::ios::app);
  out << record << '\n';
}

} // namespace

wxAssertHandler_t RecordToolkitAssertions(const std::string& path) {
  RecordPath() = path;
  return wxSetAssertHandler(&RecordAssertion);
}

bool RecordToolkitAssertionsIfAsked() {
  const char* path = std::getenv(ASSERT_LOG_VARIABLE);
  if (!path || !*path) return false;
  RecordToolkitAssertions(path);
  return true;
}
