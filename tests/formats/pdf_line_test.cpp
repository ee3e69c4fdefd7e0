/*
 * Tests LineCoder::KODUJ, which turns one printer line into display text: it maps bytes and
 * backspace overstrikes through a character table, removes escape and print-size sequences,
 * records accent markers per output position for each Overlay kind, and works out the line's print
 * size and the size carried to the next line. A LineCoder keeps state between calls. Markers are
 * cleared on every line, while the carried size becomes the next line's size. So the carrying
 * tests reuse one coder, and the table tests build a fresh one for each case. BuyerBlockLines also
 * checks buyer_block under both constructor settings.
 */
#include "formats/pdf_line.h"

#include <gtest/gtest.h>

#include <string>


namespace serwis::formats {
namespace {

// The escape byte that starts the printer control sequences used in the cases below.
const std::string E = "\x1b";

// Marker row as a string of '0'/'1' for positions 1..n.
std::string Row(const LineCoder& coder, Overlay row, size_t n) {
  std::string s;
  for (size_t p = 1; p <= n; ++p) s += coder.marked(row, p) ? '1' : '0';
  return s;
}

// Each case runs on a fresh coder, so no carried size or markers leak between cases. The table
// shows parentheses becoming braces, a backslash doubled, form feeds and trailing blanks dropped,
// and sequences removed with nothing left in their place. A backspace overstrike either folds into
// one output byte, or, with an apostrophe or a comma, leaves only the base letter.
TEST(Koduj, CharacterTable) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"(100 %)", "{100 %}"},
      {"a\\b", "a\\\\b"},
      {"L\b/ODZ l\b/za", "\xE8ODZ \xF8za"},
      {"\x9D\x88", "\xE8\xF8"},
      {"\xC4\xC4\xC4", "\xD0\xD0\xD0"},
      {"\xAE" "cytat" "\xAF", "cytat"},
      {"a\xFF" "b", "a b"},
      {"x\fy", "xy"},
      {"s\b'wiat", "swiat"},
      {"e\b,x", "ex"},
      {"e\b,\fx", "ex"},
      {"tail   ", "tail"},
      {"   ", ""},
      {"\xA4\xA5\xA8\xA9", "AaEe"},
      {"\x8F\xE3\xE0\x97\x8D", "CNOSZ"},
      {"\x86\xE4\xA2\x98\xAB", "cnosz"},
      {"\xBD\xBE", "Zz"},
      {"mid" + E + "!\x05" + "end", "midend"},
      {"x" + kSmallPrint + "y", "xy"},
      {"x" + kLargePrint + "y", "xy"},
      {"L", "L"},  // no overstrike after it
  };
  for (const Case& c : cases) {
    LineCoder coder;
    // The input is streamed on failure so the failing case can be identified.
    EXPECT_EQ(coder.KODUJ(c.in), c.out) << c.in;
  }
}

// The six output bytes carry no accents themselves; the accents go to marker rows instead: an
// upper dot at position 3 and upper acutes at positions 4 and 6. Checking seven positions also
// shows that nothing is marked past the end of the text.
TEST(Koduj, PolishWordGetsItsAccentMarkers) {
  LineCoder coder;
  EXPECT_EQ(coder.KODUJ("ZA\xBD\xE0\x9D\x8F"), "ZAZO\xE8" "C");
  EXPECT_EQ(Row(coder, Overlay::kUpperDot, 7), "0010000");
  EXPECT_EQ(Row(coder, Overlay::kUpperAcute, 7), "0001010");
  EXPECT_FALSE(coder.any(Overlay::kLowerAcute));
  EXPECT_FALSE(coder.any(Overlay::kOgonek));
  EXPECT_FALSE(coder.any(Overlay::kLowerDot));

  // Markers are reset for every line.
  coder.KODUJ("plain");
  EXPECT_FALSE(coder.any(Overlay::kUpperDot));
  EXPECT_FALSE(coder.any(Overlay::kUpperAcute));
}

// Worked trace for the first line: the doubled backslash is one drawn glyph at position 1 and
// "s\b'" is position 2, so the three accented letters land at 3, 4 and 5.
TEST(Koduj, MarkersFollowTheGlyphsDrawn) {
  LineCoder coder;
  // Skipped sequences and an escaped backslash do not shift the markers.
  EXPECT_EQ(coder.KODUJ("\\" + kSmallPrint + "s\b'\xA5\xBE\xA2"), "\\\\sazo");
  EXPECT_EQ(Row(coder, Overlay::kOgonek, 5), "00100");
  EXPECT_EQ(Row(coder, Overlay::kLowerDot, 5), "00010");
  EXPECT_EQ(Row(coder, Overlay::kLowerAcute, 5), "00001");
  // Positions past 400 are not marked, and nothing breaks.
  coder.KODUJ(std::string(400, 'x') + "\xA2");
  EXPECT_FALSE(coder.any(Overlay::kLowerAcute));
  coder.KODUJ(std::string(399, 'x') + "\xA2");
  EXPECT_TRUE(coder.marked(Overlay::kLowerAcute, 400));
  // The part after an overprint CR starts again at position 1: the accent
  // of the second "\xA2" lands over its own letter, position 2.
  EXPECT_EQ(coder.KODUJ("zolw\rxo"), "zolw\rxo");
  EXPECT_FALSE(coder.any(Overlay::kLowerAcute));
  EXPECT_EQ(coder.KODUJ("abcd\rx\xA2"), "abcd\rxo");
  EXPECT_EQ(Row(coder, Overlay::kLowerAcute, 5), "01000");
}

TEST(Koduj, PrintSizeFromLeadingSequencesAndCarriedToNextLine) {
  LineCoder coder;
  // The leading large-print sequence sets this line's size, and the trailing sequence sets the
  // carried size to small; both sequences disappear from the text.
  EXPECT_EQ(coder.KODUJ(kLargePrint + "TYTUL" + E + "!\x05"), "TYTUL");
  EXPECT_EQ(coder.line_size(), PrintSize::kLarge);
  EXPECT_EQ(coder.carried_size(), PrintSize::kSmall);
  // With no sequence of its own, the next line takes the size carried from the line before.
  coder.KODUJ("next");
  EXPECT_EQ(coder.line_size(), PrintSize::kSmall);

  // A line ending in large print makes the next one large.
  coder.KODUJ(E + "!!" + "BIG");
  EXPECT_EQ(coder.line_size(), PrintSize::kLarge);
  EXPECT_EQ(coder.carried_size(), PrintSize::kLarge);
  EXPECT_EQ(coder.KODUJ("still"), "still");
  EXPECT_EQ(coder.line_size(), PrintSize::kLarge);
  // A laser sequence in mid-line switches to small print for what follows.
  coder.KODUJ("a" + kLargePrint + "b");
  // The line's own size still comes from the carried large size, because the sequence is not
  // leading; only the carried size changes.
  EXPECT_EQ(coder.line_size(), PrintSize::kLarge);
  EXPECT_EQ(coder.carried_size(), PrintSize::kSmall);

  struct Lead {
    std::string seq;
    PrintSize size;
  };
  // Each sequence is placed before "txt" on a fresh coder. Most escape variants give large print,
  // but E "!\x05" gives small. kLargePrint followed by kSmallPrint ends small, so the last of
  // several leading sequences decides the size.
  const Lead leads[] = {
      {E + "3 ", PrintSize::kLarge},      {E + "3\x1c", PrintSize::kLarge},
      {E + "!!", PrintSize::kLarge},      {E + "!\x11", PrintSize::kLarge},
      {E + "!\x01", PrintSize::kLarge},   {E + "!\x05", PrintSize::kSmall},
      {kLargePrint, PrintSize::kLarge},   {kSmallPrint, PrintSize::kSmall},
      {kLargePrint + kSmallPrint, PrintSize::kSmall},
  };
  for (const Lead& l : leads) {
    LineCoder fresh;
    EXPECT_EQ(fresh.KODUJ(l.seq + "txt"), "txt");
    EXPECT_EQ(fresh.line_size(), l.size);
  }
}

// With the constructor flag false, a line counts as a buyer line only when a twelve-character
// label ("Nabywca   : ", "Odbiorca  : " or twelve blanks) sits between large and small print. The
// shorter "Nabywca: " does not count, and neither does the label without sequences. With the flag
// true, "Klient " between the switches counts, while "FAKTURA " and a line that never switches
// back to small print do not.
TEST(Koduj, BuyerBlockLines) {
  struct Case {
    std::string line;
    bool by_sequences;
    bool buyer;
  };
  const Case cases[] = {
      {kLargePrint + "Nabywca   : " + kSmallPrint + "Firma", false, true},
      {kLargePrint + "Odbiorca  : " + kSmallPrint + "Firma", false, true},
      {kLargePrint + std::string(12, ' ') + kSmallPrint + "ul. Prosta", false, true},
      {kLargePrint + "Nabywca: " + kSmallPrint + "Firma", false, false},
      {"Nabywca   : Firma", false, false},
      {kLargePrint + "Klient " + kSmallPrint + "Firma", true, true},
      {kLargePrint + "FAKTURA " + kSmallPrint + "1/2024", true, false},
      {kLargePrint + "Klient only large", true, false},
  };
  for (const Case& c : cases) {
    LineCoder coder(c.by_sequences);
    coder.KODUJ(c.line);
    EXPECT_EQ(coder.buyer_block(), c.buyer) << c.line.substr(49);
  }
  LineCoder coder;
  // The sequences vanish from the output, and positions count from the label's first letter. The
  // first letter of the last word is therefore position 19 and its third letter is 21. The line is
  // large because its leading sequence is large print.
  EXPECT_EQ(coder.KODUJ(kLargePrint + "Nabywca   : " + kSmallPrint + "Firma \x97l\xA5sk"),
            "Nabywca   : Firma Slask");
  EXPECT_EQ(coder.line_size(), PrintSize::kLarge);
  EXPECT_TRUE(coder.marked(Overlay::kUpperAcute, 19));
  EXPECT_TRUE(coder.marked(Overlay::kOgonek, 21));
}

}  // namespace
}  // namespace serwis::formats
