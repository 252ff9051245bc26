// The profile-name dialog's check of a typed name.
#include <gtest/gtest.h>

#include "app/ProfileNameCheck.h"

TEST(ProfileName, BlankAndUnsafeNamesAreRefused) {
  // The text refused for an empty or whitespace-only name; each other refused name in the table
  // must get a different text, so the check tells blanks apart from unsafe characters.
  const std::string blank = "Please input the profile name.";
  struct Case {
    const char* typed;
    bool blank, accepted;
  };
  const Case cases[] = {
      {"", true, false},       {"   ", true, false},     {"\t", true, false},    {"../plan", false, false},
      {"..", false, false},    {"a/b", false, false},    {"a\\b", false, false}, {"plan:2", false, false},
      {"plan?", false, false}, {"p\x01", false, false},  {"plan3", false, true}, {" plan 3", false, true},
      {"プラン", false, true}, {"plan.v2", false, true},
  };
  for (const Case& c : cases) {
    const std::string refusal = ProfileNameRefusal(c.typed);
    // An empty refusal means the name is accepted: "plan3" gets "" and passes, while "../plan"
    // gets a non-empty text.
    EXPECT_EQ(refusal.empty(), c.accepted) << c.typed;
    EXPECT_EQ(refusal == blank, c.blank) << c.typed;
  }
}
