// Whole-file text helpers for tests: fixtures written and results read back
// byte for byte (binary mode, so "\r\n" stays as written).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// Replaces the file at path with text.
inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
