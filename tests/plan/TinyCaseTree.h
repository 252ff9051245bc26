// A whole program tree with the generated tiny case, in a temporary folder:
// <root>/bin/ (made the program folder), Mendora.ini, object.lut, fib.lut,
// object.mvr, and the case in <root>/case/. Needs TRELVAN_DATA_DIR.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "core/AppPaths.h"
#include "tools/casegen/CaseFiles.h"

class TinyCaseTree {
public:
  TinyCaseTree() {
    const char* data = std::getenv("TRELVAN_DATA_DIR");
    if (!data || !*data) throw std::runtime_error("TRELVAN_DATA_DIR is not set");
    m_root = m_dir.Path() + "/t/";
    std::vector<std::string> notes;
    std::string error;
    if (!casegen::WriteTree(m_root, casegen::CaseSize::Tiny, data, notes, error))
      throw std::runtime_error("case tree: " + error);
    if (!std::filesystem::is_regular_file(m_root + "object.mvr"))
      throw std::runtime_error("the data folder has no object.mvr");
    SetGlobalPaths(m_root + "bin/", m_root + "Mendora.ini");
  }
  TinyCaseTree(const TinyCaseTree&) = delete;
  TinyCaseTree& operator=(const TinyCaseTree&) = delete;

  const std::string& Root() const { return m_root; }
  std::string CaseFolder() const { return m_root + "case/"; }
  std::string RawPath() const { return CaseFolder() + "man.raw"; }

  // Names of the files in the case folder, sorted.
  std::vector<std::string> CaseFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(CaseFolder())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  TempDir m_dir;
  std::string m_root;
};
