// Byte-exact ASCII case folding. Index keys, routine and field names, drive
// letters and answers are folded with these: only a-z change, every other
// byte (code page 852 letters included) stays as it is whatever the C
// library's locale, so a key folded here matches one folded by any other
// station.
#pragma once

#include <string>
#include <string_view>

namespace serwis::platform {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace serwis::platform
