/*
 * Checks conversion between UTF-8, UTF-16 in both byte orders and three single-byte Polish code
 * pages, with code page 852 on one side of most conversions. Each Polish letter must land on its
 * listed byte in every page and come back unchanged, and whole text must round-trip through every
 * page. Characters a page lacks become '?'. cp852_to_unicode and unicode_to_cp852 map single bytes
 * to and from the glyphs drawn on screen.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace serwis::platform {
namespace {

// The eighteen Polish letters and their bytes in each single-byte code page.
struct Letter {
  const char* utf8;
  // The same letter sits at different bytes in each page, so converting between pages cannot keep
  // the byte as it is.
  unsigned char cp852, cp1250, mazovia;
};
const Letter kLetters[] = {
    {"ą", 0xA5, 0xB9, 0x86}, {"Ą", 0xA4, 0xA5, 0x8F}, {"ć", 0x86, 0xE6, 0x8D},
    {"Ć", 0x8F, 0xC6, 0x95}, {"ę", 0xA9, 0xEA, 0x91}, {"Ę", 0xA8, 0xCA, 0x90},
    {"ł", 0x88, 0xB3, 0x92}, {"Ł", 0x9D, 0xA3, 0x9C}, {"ń", 0xE4, 0xF1, 0xA4},
    {"Ń", 0xE3, 0xD1, 0xA5}, {"ó", 0xA2, 0xF3, 0xA2}, {"Ó", 0xE0, 0xD3, 0xA3},
    {"ś", 0x98, 0x9C, 0x9E}, {"Ś", 0x97, 0x8C, 0x98}, {"ź", 0xAB, 0x9F, 0xA6},
    {"Ź", 0x8D, 0x8F, 0xA0}, {"ż", 0xBE, 0xBF, 0xA7}, {"Ż", 0xBD, 0xAF, 0xA1},
};

TEST(CodePages, PolishLettersHaveTheirBytesInEveryPage) {
  for (const auto& l : kLetters) {
    std::string b852(1, static_cast<char>(l.cp852));
    std::string b1250(1, static_cast<char>(l.cp1250));
    std::string bmaz(1, static_cast<char>(l.mazovia));
    EXPECT_EQ(utf8_to_cp852(l.utf8), b852) << l.utf8;
    EXPECT_EQ(cp852_to_utf8(b852), l.utf8);
    // Conversions out of 852 and back into it are both checked, so each page is tested in both
    // directions.
    EXPECT_EQ(convert(b852, CodePage::Cp852, CodePage::Cp1250), b1250) << l.utf8;
    EXPECT_EQ(convert(b852, CodePage::Cp852, CodePage::Mazovia), bmaz) << l.utf8;
    EXPECT_EQ(convert(b1250, CodePage::Cp1250, CodePage::Cp852), b852) << l.utf8;
    EXPECT_EQ(convert(bmaz, CodePage::Mazovia, CodePage::Cp852), b852) << l.utf8;
  }
}

TEST(CodePages, TextRoundTripsThroughEveryPage) {
  const std::string utf8 = "Zażółć gęślą jaźń; ZAŻÓŁĆ GĘŚLĄ JAŹŃ\r\n12,50 zł";
  const std::string cp852 = utf8_to_cp852(utf8);
  // The text has 46 characters, and each Polish letter takes two UTF-8 bytes. A 46-byte result
  // therefore shows every character became exactly one 852 byte.
  ASSERT_EQ(cp852.size(), 46u) << "one byte per letter";
  // Only the way back to 852 is compared, so each page must carry every character of this text, CR
  // LF and digits included.
  for (CodePage page : {CodePage::Cp1250, CodePage::Mazovia, CodePage::Utf8,
                        CodePage::Utf16LE, CodePage::Utf16BE}) {
    std::string there = convert(cp852, CodePage::Cp852, page);
    EXPECT_EQ(convert(there, page, CodePage::Cp852), cp852) << static_cast<int>(page);
  }
}

TEST(CodePages, Utf16ByteOrder) {
  std::string a = utf8_to_cp852("Aż\r\n");
  // LE puts the low byte of each code unit first and BE the high byte, so every byte pair is
  // swapped between the two expected strings.
  EXPECT_EQ(convert(a, CodePage::Cp852, CodePage::Utf16LE),
            std::string("A\0\x7C\x01\r\0\n\0", 8));
  EXPECT_EQ(convert(a, CodePage::Cp852, CodePage::Utf16BE),
            std::string("\0A\x01\x7C\0\r\0\n", 8));
  // A character outside the basic plane travels as a surrogate pair.
  std::string emoji = "\xF0\x9F\x98\x80";
  std::string le = convert(emoji, CodePage::Utf8, CodePage::Utf16LE);
  EXPECT_EQ(le, std::string("\x3D\xD8\x00\xDE", 4));
  EXPECT_EQ(convert(le, CodePage::Utf16LE, CodePage::Utf8), emoji);
}

TEST(CodePages, UnrepresentableCharactersBecomeQuestionMarks) {
  // '€' has no 852 byte and becomes a single '?', while the following x passes through.
  EXPECT_EQ(convert("€x", CodePage::Utf8, CodePage::Cp852), "?x");
  // Box drawing exists in 852 and Mazovia but not in 1250.
  std::string box = utf8_to_cp852("╔═╗");
  EXPECT_EQ(box, "\xC9\xCD\xBB");
  EXPECT_EQ(convert(box, CodePage::Cp852, CodePage::Mazovia), "\xC9\xCD\xBB");
  EXPECT_EQ(convert(box, CodePage::Cp852, CodePage::Cp1250), "???");
  // Each invalid UTF-8 byte gives its own '?', so two bad bytes give two marks.
  EXPECT_EQ(convert("\xFF\xFE", CodePage::Utf8, CodePage::Cp852), "??") << "invalid UTF-8";
}

TEST(CodePages, ScreenGlyphsOfSingleBytes) {
  EXPECT_EQ(cp852_to_unicode(0xC9), U'╔');
  EXPECT_EQ(cp852_to_unicode(0xB3), U'│');
  // Control bytes map to drawable glyphs rather than control characters: 0x00 to a space and 0x10
  // to an arrow.
  EXPECT_EQ(cp852_to_unicode(0x00), U' ');
  EXPECT_EQ(cp852_to_unicode(0x10), U'►');
  EXPECT_EQ(cp852_to_unicode('A'), U'A');
  EXPECT_EQ(unicode_to_cp852(U'ż'), 0xBE);
  // A character with no 852 byte gives 0 here, not the '?' that convert produces.
  EXPECT_EQ(unicode_to_cp852(U'€'), 0);
}

}  // namespace
}  // namespace serwis::platform
