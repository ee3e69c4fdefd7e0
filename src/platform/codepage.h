#pragma once
// Conversions of byte strings between the code pages the data and the
// exchange files use. Text inside the program is code page 852.
// Characters that the target cannot represent become '?'.
#include <cstdint>
#include <string>
#include <string_view>

namespace serwis::platform {

enum class CodePage {
  Cp852,     // DOS Latin 2, the program's own text
  Cp1250,    // Windows Central European
  Mazovia,   // Polish DOS code page: code page 437 with the Polish letters
  Utf8,
  Utf16LE,   // no byte order mark is written or expected
  Utf16BE,
};

std::string convert(std::string_view bytes, CodePage from, CodePage to);

// Shorthands for the screen and keyboard.
std::string cp852_to_utf8(std::string_view bytes);
std::string utf8_to_cp852(std::string_view utf8);

// Unicode code point of one code page 852 byte (bytes 0x01-0x1F give the
// usual DOS glyphs, 0x00 a space) and the reverse (0 when unmapped).
char32_t cp852_to_unicode(unsigned char byte);
unsigned char unicode_to_cp852(char32_t code_point);

}  // namespace serwis::platform
