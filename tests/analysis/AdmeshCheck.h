// admesh's verdict on an STL file, for the export tests: how many facets
// have an edge that no other facet shares (0 for a closed mesh). Fails the
// calling test loudly when admesh cannot run or reports nothing.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

inline int AdmeshOpenEdgeFacets(const std::string& stl) {
  const std::string cmd = "admesh '" + stl + "' 2>&1";
  std::FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) {
    ADD_FAILURE() << "admesh could not be started";
    return -1;
  }
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
  EXPECT_EQ(::pclose(f), 0) << "admesh did not run (is the admesh package installed?):\n" << out;
  std::smatch m;
  static const std::regex total(R"(Total disconnected facets\s*:\s*(\d+))");
  if (!std::regex_search(out, m, total)) {
    ADD_FAILURE() << "no facet status in admesh's report:\n" << out;
    return -1;
  }
  return std::stoi(m[1]);
}
