// CaseFiles: writes the synthetic case (CaseGeometry) and the shared data
// files as the planner reads them: volume headers and raw voxels, lookup
// tables, the settings file, the contour points, and whole program trees.
// All numbers are written in the C locale.
#pragma once

#include <string>
#include <vector>

#include "tools/casegen/CaseGeometry.h"

namespace casegen {

enum class LutKind { Mandible, Fibula };

// Header text: "Size X: nx Y: ny Z: nz voxels" and
// "Pitch X: sx mm Y: sy mm Z: sz mm".
std::string HeaderText(const VolumeLayout& volume);
// Lookup-table text: "-1024 5119" and one "r g b a" line per value.
std::string LutText(LutKind kind);
// The shipped settings file.
std::string SettingsText();
// contour.txt: one "x,y,z" line per point of ContourPoints().
std::string ContourText();

bool WriteTextFile(const std::string& path, const std::string& text);
// Little-endian int16 voxels.
bool WriteRawFile(const std::string& path, const std::vector<short>& voxels);

// Writes man.raw, man.raw.txt, fib.raw, fib.raw.txt and contour.txt into the
// folder (created when missing). False with a message in error on failure.
bool WriteCase(const std::string& folder, CaseSize size, std::string& error);

// Writes object.lut, fib.lut and Mendora.ini into the folder.
bool WriteDataFiles(const std::string& folder, std::string& error);

// Writes the program files of a tree, everything but the case: root/bin/
// (the program folder), root/Mendora.ini, root/object.lut, root/fib.lut,
// root/object.mvr and root/lang/*.ini, as WriteTree describes.
bool WriteProgramFiles(const std::string& root, const std::string& dataFolder, std::vector<std::string>& notes,
                       std::string& error);

// Writes a whole tree: root/bin/ (the program folder), root/Mendora.ini,
// root/object.lut, root/fib.lut, root/object.mvr, root/lang/*.ini and the
// case in root/case/. The settings file and lookup tables are copied from
// dataFolder when it has them, else written; object.mvr and the language
// files are copied when dataFolder has them (a note says what was missing).
// notes receives one line per thing worth telling the user.
bool WriteTree(const std::string& root, CaseSize size, const std::string& dataFolder, std::vector<std::string>& notes,
               std::string& error);

} // namespace casegen
