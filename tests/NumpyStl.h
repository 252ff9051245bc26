// numpy-stl's reading of an STL file, for the export tests: a reader that is
// not ours and, unlike admesh, refuses an ASCII solid without its closing
// line. It is Debian's python3-stl, run by the system's python3 (the one its
// module folder belongs to, whatever python3 comes first on PATH). Fails the
// calling test loudly when python3 or numpy-stl is missing or the file is
// refused.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

// The number of triangles numpy-stl reads from `stl`; -1 after a failure.
inline long NumpyStlTriangles(const std::string& stl) {
  static const char* const kPython = "/usr/bin/python3";
  static const char* const kScript = "import sys\n"
                                     "try:\n"
                                     "    from stl import mesh\n"
                                     "except ImportError as e:\n"
                                     "    sys.exit('numpy-stl is missing (install python3-stl): %s' % e)\n"
                                     "print('triangles', len(mesh.Mesh.from_file(sys.argv[1]).vectors))\n";
  // Single-quoted for the shell, quotes inside closed and reopened.
  auto quoted = [](const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
  };
  const std::string cmd = std::string(kPython) + " -W ignore -c " + quoted(kScript) + " " + quoted(stl) + " 2>&1";
  std::FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) {
    ADD_FAILURE() << kPython << " could not be started";
    return -1;
  }
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
  const int status = ::pclose(f);
  std::smatch m;
  static const std::regex count(R"((?:^|\n)triangles (\d+)\n)");
  if (status != 0 || !std::regex_search(out, m, count)) {
    ADD_FAILURE() << "numpy-stl did not read " << stl << " (exit status " << status << "; " << kPython
                  << " with python3-stl needed):\n"
                  << out;
    return -1;
  }
  return std::stol(m[1]);
}
