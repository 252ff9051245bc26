// AssertRecorder: a wxWidgets assertion handler for the window tests. In
// this build a failed toolkit assertion opens a dialog that a user must
// dismiss; the tests instead want each one written down, so that a run that
// met any fails. The program keeps the toolkit's own handling unless the
// environment names a record file.
#pragma once

#include <string>

#include <wx/debug.h>

// Name of the environment variable that names the record file.
inline constexpr const char* ASSERT_LOG_VARIABLE = "TRELVAN_ASSERT_LOG";

// Records every later toolkit assertion, one line each ("file:line: function:
// condition: message"), appended to the file at path and written to stderr;
// the program goes on without a dialog. Returns the handler it replaces.
wxAssertHandler_t RecordToolkitAssertions(const std::string& path);

// As RecordToolkitAssertions with the file the environment names; does
// nothing when it names none. True when installed.
bool RecordToolkitAssertionsIfAsked();
