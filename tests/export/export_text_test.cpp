/*
 * Checks the text helpers the exports use: the letter conversion modes of USUN_PL_CCC between the
 * code pages, the UTF-16 output built from Windows 1250, the digit and character filters, and the
 * amount, date and receipt-kind formats. The three letter tables list the same eighteen letters in
 * the same order, so any one mode can be checked by pairing one table with another.
 */
#include "export/export_text.h"

#include <gtest/gtest.h>

#include "runtime/conversions.h"

namespace serwis::export_ {
namespace {

// The eighteen letters A a C c E e L l N n O o S s Z. z. Z' z' per code page.
const std::string kMazovia = "\x8F\x86\x95\x8D\x90\x91\x9C\x92\xA5\xA4\xA3\xA2\x98\x9E\xA1\xA7\xA0\xA6";
const std::string kLatin2 = "\xA4\xA5\x8F\x86\xA8\xA9\x9D\x88\xE3\xE4\xE0\xA2\x97\x98\xBD\xBE\x8D\xAB";
const std::string kWin1250 = "\xA5\xB9\xC6\xE6\xCA\xEA\xA3\xB3\xD1\xF1\xD3\xF3\x8C\x9C\xAF\xBF\x8F\x9F";

// Keeps every letter at an even index and writes it twice, so each capital-then-small pair becomes
// two capitals, e.g. "AaCc" gives "AACC".
std::string Capitals(const std::string& letters) {
  std::string out;
  for (size_t i = 0; i < letters.size(); i += 2) out += std::string(2, letters[i]);
  return out;
}

// Modes 0, 7 and 9 leave the text unchanged, 1 and 2 give plain letters, 3 and 4 give capitals of
// the other DOS page, and 5 and 6 give Windows 1250.
TEST(LetterConversion, EveryModeOnTheEighteenLetters) {
  struct Case {
    const char* mode;
    std::string input, expected;
  };
  const std::string plain = "AACCEELLNNOOSSZZZZ";
  const Case cases[] = {
      {"0", kLatin2, kLatin2},
      {"1", kMazovia, plain},
      {"2", kLatin2, plain},
      {"3", kMazovia, Capitals(kLatin2)},
      {"4", kLatin2, Capitals(kMazovia)},
      {"5", kLatin2, kWin1250},
      {"6", kLatin2, kWin1250},
      {"7", kLatin2, kLatin2},
      {"9", kLatin2, kLatin2},
  };
  for (const Case& c : cases) {
    // The "x" prefix and the " 1,\"" suffix check that plain characters around the letters,
    // including space, digit, comma and quote, pass unchanged in every mode.
    EXPECT_EQ(USUN_PL_CCC("x" + c.input + " 1,\"", c.mode), "x" + c.expected + " 1,\"")
        << "mode " << c.mode;
  }
}

TEST(LetterConversion, OnlyTheSourcePageLettersChange) {
  // 0x86 is a small a in Mazovia but a small c in 852: mode 2 reads 852.
  EXPECT_EQ(USUN_PL_CCC("\x86", "2"), "C");
  EXPECT_EQ(USUN_PL_CCC("\x86", "1"), "A");
  // A Windows byte that is no 852 letter passes mode 5 unchanged.
  EXPECT_EQ(USUN_PL_CCC("\xB9\xE6", "5"), "\xB9\xE6");
}

TEST(Utf16, ByteOrderMarkLettersAndLineEnds) {
  // Six input bytes give the two-byte FE FF mark plus six two-byte big-endian characters, 14 bytes
  // in all; plain characters and CR LF get a zero high byte, and D3 stays 00D3.
  std::string out = Utf16FromWindows1250(std::string("A\xA5\xB9\r\n\xD3", 6));
  const std::string expected("\xFE\xFF\x00" "A\x01\x04\x01\x05\x00\r\x00\n\x00\xD3", 14);
  EXPECT_EQ(out, expected);
  std::string all = Utf16FromWindows1250(kWin1250);
  ASSERT_EQ(all.size(), 2u + 36u);
  // Each letter takes two bytes after the mark, so letter k starts at 2 + 2*k.
  EXPECT_EQ(all.substr(2 + 2 * 16, 4), std::string("\x01\x79\x01\x7A", 4));  // Z' z'
  EXPECT_EQ(all.substr(2 + 2 * 12, 4), std::string("\x01\x5A\x01\x5B", 4));  // S' s'
}

TEST(DigitFilters, TaxNumbers) {
  EXPECT_EQ(TYLKO_CYFRY("PL 123-456-78-90"), "PL1234567890");
  // A lower-case prefix is not kept as a country code, only an upper-case "PL".
  EXPECT_EQ(TYLKO_CYFRY("pl 123-456-78-90"), "1234567890");
  EXPECT_EQ(CYFRY("PL 123-456-78-90"), "1234567890");
  // The second argument stops after that many digits.
  EXPECT_EQ(CYFRY("a1b2c3d4", 3), "123");
  EXPECT_EQ(CYFRY("brak"), "");
  EXPECT_EQ(USUN_ZN("a,b\"c", ",\""), "abc");
  EXPECT_EQ(ZMIEN_ZN("a,b,c", ',', ';'), "a;b;c");
}

TEST(Formats, AmountsDatesAndDayNumbers) {
  EXPECT_EQ(Amount(0), "0.00");
  // A value that rounds to zero loses its minus sign.
  EXPECT_EQ(Amount(-0.004), "0.00");
  EXPECT_EQ(Amount(-5), "-5.00");
  EXPECT_EQ(Amount(1234.005), "1234.01");
  EXPECT_EQ(Amount(123456789.5), "123456789.50");
  EXPECT_EQ(YyMmDd(runtime::MakeDate(2020, 8, 5)), "20/08/05");
  EXPECT_EQ(YyMmDd(runtime::Date{}), "  /  /  ");
  EXPECT_EQ(DayNumber(runtime::MakeDate(2020, 1, 1)), 79992);
  EXPECT_TRUE(PLUSMINUS(22.01, 22.00, 0.01));
  EXPECT_FALSE(PLUSMINUS(22.02, 22.00, 0.01));
}

TEST(Formats, ListedReceiptKinds) {
  EXPECT_TRUE(IsListedReceiptKind("SF ", "FD, SF ,SX"));
  // The list entries are matched with their surrounding spaces ignored, but the kind itself must
  // start with S.
  EXPECT_FALSE(IsListedReceiptKind("FD ", "FD, SF ,SX"));  // must begin with S
  EXPECT_FALSE(IsListedReceiptKind("S  ", "SF,SX"));
  EXPECT_FALSE(IsListedReceiptKind("SD ", std::string(25, ' ')));
}

}  // namespace
}  // namespace serwis::export_

namespace serwis::export_ {
namespace {

TEST(Formats, FixedMatchesStr) {
  // The values include negative zero, halves at the last decimal and numbers too wide for the
  // narrow formats, so Fixed must match Str in rounding, sign and width handling.
  const double values[] = {0,     -0.0,   0.004,    -0.004,  0.005,     1.005,    2.675,
                           -2.675, 123.456, -123.455, 1e6 / 3, 99999.995, 123456789.125,
                           -0.5,  1234567.891234};
  const std::pair<int, int> formats[] = {{16, 6}, {12, 2}, {12, 6}, {16, 2}, {5, 2}, {3, 0}};
  for (double v : values)
    for (auto [w, d] : formats) EXPECT_EQ(Fixed(v, w, d), runtime::Str(v, w, d)) << v << " " << w << "." << d;
}

}  // namespace
}  // namespace serwis::export_
