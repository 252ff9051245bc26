// Reading of a case's contour points ("contour.txt": one point per line,
// "x,y,z" in mandible model units, no header, no count). The document owns
// the point array; this fills it.
#pragma once

#include <string>

#include "core/Vector3f.h"

// Size of the document's contour point array.
constexpr int MAX_CONTOUR_POINTS = 65536;

// Reads the points of the file at path into points[0 .. capacity - 1].
//
// When the file opens, count is set to 0 and "%f,%f,%f" is scanned
// repeatedly (C locale), each scan into the next entry: a scan that converts
// one to three numbers adds its point (components it did not convert keep
// what that entry held), a scan that converts nothing or meets the end of
// the file ends the reading. Reading also ends when capacity points have
// been read; nothing is written past points[capacity - 1].
//
// Returns false, with points and count unchanged, when the file cannot be
// opened.
bool ReadContourFile(const std::string& path, Vector3f* points, int capacity, int& count);
