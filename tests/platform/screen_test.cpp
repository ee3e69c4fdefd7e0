/*
 * Checks colour parsing and the headless screen. DOS colour strings such as "W+/N" turn into
 * attributes, and text put on the 80 by 25 screen is stored in each cell as a code page 852 byte
 * with an attribute. Each HeadlessScreen test starts from reset_headless_screen, draws with put
 * and box, and reads back with row_text, cell and text, which give UTF-8. Saving and restoring
 * regions, clearing and the dump from shutdown_screen are all checked against the same cells.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/codepage.h"
#include "platform/temp_folder.h"

namespace serwis::platform {
namespace {

using serwis::testing::ScopedEnv;
using serwis::testing::TempFolder;

class HeadlessScreen : public ::testing::Test {
 protected:
  void SetUp() override { reset_headless_screen(); }
  Screen& scr() { return screen(); }
};

TEST(Colours, PairsGiveDosAttributes) {
  // Used for the parts of a string that are missing or not understood, as the cases "", "Q/Z" and
  // "/B" show.
  const Attr fallback = make_attr(7, 0);
  // Letters combine in any order ("GR" and "RG" both give 14 with "+"), a trailing "*" brightens
  // the background (N/W* gives 15), and surrounding quotes are ignored.
  struct Case {
    const char* text;
    int fore, back;
  } cases[] = {
      {"W+/N", 15, 0},  {"GR+/N", 14, 0}, {"RG+/N", 14, 0}, {"N/W", 0, 7},
      {"W+/R", 15, 4},  {"R+/N", 12, 0},  {"BG/B", 3, 1},   {"GB/RB", 3, 5},
      {"w+/r", 15, 4},  {"\"RG+/N\"", 14, 0}, {"N/W*", 0, 15}, {"W", 7, 0},
      {"U", 1, 0},      {"I", 0, 7},      {"", 7, 0},       {"Q/Z", 7, 0},
      {"/B", 7, 1},
  };
  for (const auto& c : cases) {
    Attr a = parse_colour_pair(c.text, fallback);
    EXPECT_EQ(attr_fore(a), c.fore) << c.text;
    EXPECT_EQ(attr_back(a), c.back) << c.text;
  }
}

TEST(Colours, FullStringSetsStandardAndEnhanced) {
  ColourSet s = parse_colour("W,W+");
  EXPECT_EQ(s.standard, make_attr(7, 0));
  EXPECT_EQ(s.enhanced, make_attr(15, 0));
  EXPECT_EQ(s.text, "W,W+");
  // Passing s as the base keeps its enhanced colour when the new string has only one pair.
  ColourSet t = parse_colour("N/W", s);
  EXPECT_EQ(t.standard, make_attr(0, 7));
  EXPECT_EQ(t.enhanced, make_attr(15, 0)) << "a missing pair is kept";
  EXPECT_EQ(parse_colour("").text, "W/N,N/W") << "empty resets to the default";
}

TEST_F(HeadlessScreen, TextIsStoredAsCp852AndReadBackAsUtf8) {
  scr().set_colour("GR+/N");
  scr().put(3, 5, utf8_to_cp852("Zażółć gęślą"));
  EXPECT_EQ(scr().row_text(3), "     Zażółć gęślą");
  // Column 7 holds the third character, because put began at column 5; 0xBE is how that character
  // is stored.
  EXPECT_EQ(scr().cell(3, 7).ch, 0xBE);
  EXPECT_EQ(scr().cell(3, 7).attr, make_attr(14, 0));
  EXPECT_EQ(scr().cursor_row(), 3);
  // The cursor ends just after the text: column 5 plus 12 characters gives 17.
  EXPECT_EQ(scr().cursor_col(), 17);
  // An explicit attribute overrides the current colour for this put only.
  scr().put(3, 6, "X", make_attr(15, 4));
  EXPECT_EQ(scr().cell(3, 6).attr, make_attr(15, 4));
  EXPECT_EQ(scr().row_text(3), "     ZXżółć gęślą");
}

TEST_F(HeadlessScreen, OutputPastTheRightEdgeIsCut) {
  // 75 + 8 runs past column 79, so only "abcde" fits; starting at -2 drops "xy"; row 25 lies past
  // the last row, 24, and is dropped whole.
  scr().put(0, 75, "abcdefgh");
  scr().put(1, -2, "xyz");
  scr().put(25, 0, "lost");
  EXPECT_EQ(scr().row_text(0), std::string(75, ' ') + "abcde");
  EXPECT_EQ(scr().row_text(1), "z");
  std::string text = scr().text();
  // text() joins the 25 rows with 24 newlines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
  EXPECT_EQ(text.find("lost"), std::string::npos);
}

TEST_F(HeadlessScreen, BoxesUseCodePageLineCharacters) {
  scr().box(2, 1, 4, 5, BoxStyle::Double, make_attr(0, 7));
  scr().box(6, 1, 8, 4, BoxStyle::Single, make_attr(7, 0), true);
  EXPECT_EQ(scr().row_text(2), " ╔═══╗");
  EXPECT_EQ(scr().row_text(3), " ║   ║");
  EXPECT_EQ(scr().row_text(4), " ╚═══╝");
  EXPECT_EQ(scr().row_text(6), " ┌──┐");
  EXPECT_EQ(scr().row_text(7), " │  │");
  EXPECT_EQ(scr().row_text(8), " └──┘");
  EXPECT_EQ(scr().cell(2, 1).ch, 0xC9);
  EXPECT_EQ(scr().cell(2, 1).attr, make_attr(0, 7));
}

TEST_F(HeadlessScreen, RegionRestoreBringsBackCharactersAndColours) {
  scr().put(10, 0, std::string(80, 'a'), make_attr(2, 1));
  scr().put(11, 0, std::string(80, 'b'), make_attr(3, 0));
  // Saves rows 10–11, columns 30–72 inclusive; the box drawn next lies one cell outside that
  // rectangle on every side.
  SavedRegion saved = scr().save(10, 30, 11, 72);
  scr().box(9, 29, 12, 73, BoxStyle::Double, make_attr(15, 4), true);
  scr().put(10, 40, "komunikat", make_attr(14, 0));
  ASSERT_NE(scr().row_text(10), std::string(80, 'a'));
  scr().restore(saved);
  // Only the saved rectangle comes back; the frame's sides outside it stay.
  auto row = [](char c) {
    // 29 + 1 + 43 + 1 + 6 = 80: columns 30–72 come back, while the frame's sides at 29 and 73
    // remain.
    return std::string(29, c) + "║" + std::string(43, c) + "║" + std::string(6, c);
  };
  EXPECT_EQ(scr().row_text(10), row('a'));
  EXPECT_EQ(scr().row_text(11), row('b'));
  EXPECT_EQ(scr().cell(10, 40).attr, make_attr(2, 1));
  EXPECT_EQ(scr().cell(11, 72).attr, make_attr(3, 0));
  EXPECT_EQ(scr().cell(9, 29).ch, 0xC9);
}

TEST_F(HeadlessScreen, ClearUsesTheStandardColourAndHomesTheCursor) {
  scr().put(5, 5, "x");
  scr().set_colour("W+/B");
  scr().clear();
  // Each row is blank, so only the 24 separators are left.
  EXPECT_EQ(scr().text(), std::string(24, '\n'));
  // clear fills the cells with the standard colour set just before it.
  EXPECT_EQ(scr().cell(24, 79).attr, make_attr(15, 1));
  EXPECT_EQ(scr().cursor_row(), 0);
  EXPECT_EQ(scr().cursor_col(), 0);
  EXPECT_EQ(scr().set_colour("N/W"), "W+/B") << "set_colour returns the old string";
}

TEST_F(HeadlessScreen, DumpFileGetsTheScreenTextAtShutdown) {
  TempFolder tmp;
  std::string dump = tmp.path() + "/ekran.txt";
  ScopedEnv env("SERWIS_SCREEN_DUMP", dump.c_str());
  scr().put(0, 0, utf8_to_cp852("Łódź"));
  scr().box(1, 0, 3, 2, BoxStyle::Single, make_attr(7, 0));
  // Writes the dump named by SERWIS_SCREEN_DUMP as UTF-8, with trailing spaces trimmed from each
  // row.
  shutdown_screen();
  std::ifstream in(dump, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  // Four drawn rows, then 21 newlines separating the 21 empty rows, then a final newline after the
  // last row.
  EXPECT_EQ(got, "Łódź\n┌─┐\n│ │\n└─┘" + std::string(21, '\n') + "\n");
}

}  // namespace
}  // namespace serwis::platform
