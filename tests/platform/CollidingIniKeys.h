// Key names chosen against the unkeyed hash the INI index once had, as a
// hostile profile would choose them: anyone could compute that hash, so keys
// could be picked whose slots all fall in a small window of the table, and
// linear probing then walked the whole cluster for every key read or set.
//
// That hash took the key's trailing number (up to nine digits) apart: its low
// three bits chose the slot within a run of eight, the rest were mixed with
// the lower-case stem and the section's index. So each number n with
// (n >> 3) a hit gives eight keys in eight neighbouring slots, and a hit
// costs about 2^(tableBits - windowBits) tries of the hash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace colliding_ini_keys {

// The lower-case stem's part of the unkeyed hash.
inline uint64_t StemHash(std::string_view stem) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : stem) {
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    h = (h ^ static_cast<unsigned char>(lower)) * 1099511628211ull;
  }
  return h;
}

inline uint64_t UnkeyedHash(uint64_t stemHash, size_t section, uint64_t number) {
  uint64_t h = stemHash;
  h ^= static_cast<uint64_t>(section) * 0x9E3779B97F4A7C15ull;
  h ^= (number >> 3) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return (h & ~uint64_t{7}) | (number & 7);
}

// The index's hash before it was keyed.
inline uint64_t UnkeyedHash(size_t section, std::string_view key) {
  size_t stem = key.size();
  uint64_t number = 0, scale = 1;
  for (int digits = 0; digits < 9 && stem > 0 && key[stem - 1] >= '0' && key[stem - 1] <= '9'; ++digits) {
    number += static_cast<uint64_t>(key[stem - 1] - '0') * scale;
    scale *= 10;
    --stem;
  }
  return UnkeyedHash(StemHash(key.substr(0, stem)), section, number);
}

// `count` (a multiple of 8) distinct keys "<stem><nine digits>" of the
// section with that index in the file (0 for the lines before the first
// header) whose unkeyed hashes put them all in the first 2^windowBits slots
// (windowBits of 3 or more) of every table of up to 2^tableBits slots.
inline std::vector<std::string> InFewSlots(size_t count, size_t section, int windowBits, int tableBits) {
  if (count % 8 != 0 || windowBits < 3) throw std::invalid_argument("no such key set");
  const uint64_t aimed = ((uint64_t{1} << tableBits) - 1) & ~((uint64_t{1} << windowBits) - 1);
  std::vector<std::string> keys;
  keys.reserve(count);
  char name[32];
  for (int stem = 0; keys.size() < count; ++stem) {
    // The '_' ends the stem: the nine digits after it are all the number.
    const std::string prefix = "k" + std::to_string(stem) + "_";
    const uint64_t stemHash = StemHash(prefix);
    for (uint64_t number = 0; number < 1000000000 && keys.size() < count; number += 8) {
      if ((UnkeyedHash(stemHash, section, number) & aimed) != 0) continue;
      for (uint64_t k = 0; k < 8; ++k) {
        std::snprintf(name, sizeof name, "%s%09llu", prefix.c_str(), static_cast<unsigned long long>(number + k));
        keys.emplace_back(name);
      }
    }
  }
  return keys;
}

// Numbers 0..7 written with one to nine digits ("n0", "n00", ...): 72
// distinct keys with a single unkeyed hash per number, so eight slots for all.
inline std::vector<std::string> SameNumberSpelledLonger() {
  std::vector<std::string> keys;
  for (int width = 1; width <= 9; ++width)
    for (int n = 0; n < 8; ++n)
      keys.push_back("n" + std::string(static_cast<size_t>(width - 1), '0') + std::to_string(n));
  return keys;
}

} // namespace colliding_ini_keys
