// The record of toolkit assertions that the window tests fail on: each
// assertion becomes one line of the file, and the program goes on; only an
// environment that names the file asks for it.
#include "app/AssertRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "TempDir.h"
#include "TestFiles.h"

TEST(AssertRecorder, RecordsEachToolkitAssertionInTheFileAndGoesOn) {
  TempDir dir;
  const std::string path = dir.Path() + "/assertions.txt";
  const wxAssertHandler_t previous = RecordToolkitAssertions(path);
  wxFAIL_MSG("invalid itemid value");
  wxASSERT_MSG(1 + 1 == 3, "second");
  wxSetAssertHandler(previous);
  const std::string text = ReadText(path);
  EXPECT_NE(text.find("invalid itemid value"), std::string::npos) << text;
  EXPECT_NE(text.find("second"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

TEST(AssertRecorder, OnlyAnEnvironmentThatNamesAFileAsksForTheRecord) {
  const wxAssertHandler_t previous = wxTheAssertHandler;
  const char* before = std::getenv(ASSERT_LOG_VARIABLE);
  const std::string saved = before ? before : "";
  unsetenv(ASSERT_LOG_VARIABLE);
  EXPECT_FALSE(RecordToolkitAssertionsIfAsked());
  setenv(ASSERT_LOG_VARIABLE, "", 1);
  EXPECT_FALSE(RecordToolkitAssertionsIfAsked());
  EXPECT_EQ(wxTheAssertHandler, previous);
  TempDir dir;
  setenv(ASSERT_LOG_VARIABLE, (dir.Path() + "/assertions.txt").c_str(), 1);
  EXPECT_TRUE(RecordToolkitAssertionsIfAsked());
  EXPECT_NE(wxTheAssertHandler, previous);
  wxSetAssertHandler(previous);
  if (before)
    setenv(ASSERT_LOG_VARIABLE, saved.c_str(), 1);
  else
    unsetenv(ASSERT_LOG_VARIABLE);
}
