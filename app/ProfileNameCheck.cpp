/*
 * Refuses a name that is empty or all blanks, contains "..", or contains a control character or a
 * listed punctuation mark; an empty string means accepted.
 */
#include "app/ProfileNameCheck.h"

#include <cstring>

namespace {

const char* const kBlankName = "Please input the profile name.";
const char* const kBadName =
    "The profile name cannot contain \"..\", a control character or any of \\ / : * ? \" < > |.";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::string ProfileNameRefusal(const std::string& typed) {
  bool blank = true;
  for (char c : typed) blank = blank && IsBlank(c);
  if (blank) return kBlankName;
  if (typed.find("..") != std::string::npos) return kBadName;
  for (char c : typed) {
    // Unsigned, so non-ASCII bytes such as UTF-8 pass.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || std::strchr("\\/:*?\"<>|", c)) return kBadName;
  }
  return "";
}
