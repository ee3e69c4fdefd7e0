// Little-endian byte coding of the 16- and 32-bit numbers in table and index
// file headers, pages and records. The files are shared with programs on
// other machines, so numbers are coded byte by byte, never copied from
// memory.
#pragma once

#include <cstdint>

namespace serwis::platform {

inline std::uint16_t Get16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Get32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
inline std::uint16_t Get16(const char* p) { return Get16(reinterpret_cast<const unsigned char*>(p)); }
inline std::uint32_t Get32(const char* p) { return Get32(reinterpret_cast<const unsigned char*>(p)); }

// Writes the low 16 bits of `v`.
inline void Put16(char* p, std::uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace serwis::platform
