// Names derived from the profile path the document keeps (its ".txt" form):
// the file that is actually read and written, and the name the window title
// shows.
#pragma once

#include <string>

// The profile path with every ".txt" (case-sensitive) in its file name
// replaced by ".ini" (the folders stay as they are): the file every profile
// read and write uses.
std::string ProfileIniPath(const std::string& profilePath);

// The file name without folder and without its last extension
// ("/case/profile.txt" -> "profile").
std::string ProfileDisplayName(const std::string& profilePath);
