#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace serwis::platform {
namespace {

// Keys folded on one station must match keys folded on another whatever the
// C library's locale: only a-z change, every other byte keeps its value.
TEST(AsciiFolding, OnlyLatinLettersChangeAcrossAllBytes) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool lower = b >= 'a' && b <= 'z';
    const bool upper = b >= 'A' && b <= 'Z';
    EXPECT_EQ(AsciiUpper(c), lower ? static_cast<char>(b - 32) : c) << b;
    EXPECT_EQ(AsciiLower(c), upper ? static_cast<char>(b + 32) : c) << b;
  }
  // Code page 852 letters (a-ogonek A5, z-dot BE, o-acute A2) stay.
  EXPECT_EQ(AsciiUpper(std::string_view("kowalski \xA5\xBE\xA2 sp.z o.o.")),
            "KOWALSKI \xA5\xBE\xA2 SP.Z O.O.");
}

}  // namespace
}  // namespace serwis::platform
