// The check of a profile name typed into the profile-name dialog: the name
// becomes a file name in the case folder (name + ".ini"), so it must not be
// blank, reach into another folder, or hold characters that cannot stand in
// a file name on either platform the profiles travel between.
#pragma once

#include <string>

// The message refusing typed (as typed, blanks included), or an empty string
// when the name can be used.
std::string ProfileNameRefusal(const std::string& typed);
