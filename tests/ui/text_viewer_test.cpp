#include "ui/text_viewer.h"

#include <cstdio>
#include <functional>

#include "platform/paths.h"
#include "ui/ui_fixture.h"

namespace serwis::ui {
namespace {

namespace k = platform::keys;

// "Line NNN" followed by `extra` characters that show where a line is cut.
std::string NumberedLine(int n, int extra) {
  char head[16];
  std::snprintf(head, sizeof head, "Line %03d", n);
  std::string line = head;
  for (int i = 0; i < extra; ++i) line.push_back(static_cast<char>('a' + (i + n) % 26));
  return line;
}

// A report as line output writes it: every line preceded by CR LF.
std::string Report(int lines, int extra = 0) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "\r\n" + NumberedLine(n, extra);
  return text;
}

class TextViewerTest : public testing::UiFolderTest {
 protected:
  // Opens a viewer on `name`, fills the first window and shows it.
  static void Start(TextViewer& v) {
    ASSERT_TRUE(v.Open());
    v.PROCESS_KEY(k::kCtrlPgUp);
    v.DISP_ARRAY();
  }
  static void Press(TextViewer& v, int key, int times = 1) {
    for (int i = 0; i < times; ++i) v.PROCESS_KEY(key);
    v.DISP_ARRAY();
  }
  // Runs READTEXT with the script; when the viewer waits with the script
  // used up, `look` sees the screen and Esc is given. Returns how many times
  // the viewer waited.
  static int View(const std::string& file, std::string_view script,
                  const std::function<void()>& look) {
    Keys(script);
    int waits = 0;
    platform::set_read_observer([&](const char* kind, double) {
      if (std::string(kind) != "wait") return;
      ++waits;
      if (platform::script_keys_left() == 0) {
        look();
        platform::keyboard_push_code(k::kEsc);
      }
    });
    READTEXT(file);
    platform::set_read_observer({});
    return waits;
  }
};

TEST_F(TextViewerTest, ReaderFindsLinesInEveryLineEnding) {
  // Offsets: "" ends at 2, "abc" at 7, "de" (LF only) at 10, "f" at 11.
  WriteFile("r.txt", "\r\nabc\r\nde\nf");
  TextFileReader r;
  ASSERT_TRUE(r.Open("r.txt"));
  std::string text;
  struct Step {
    int64_t at;
    const char* text;
    int64_t next;
  } steps[] = {{0, "", 2}, {2, "abc", 7}, {7, "de", 10}, {10, "f", 11}};
  for (const Step& s : steps) {
    EXPECT_EQ(r.ReadLine(s.at, &text), s.next) << s.at;
    EXPECT_EQ(text, s.text) << s.at;
  }
  struct Back {
    int64_t from;
    int n;
    int64_t to;
  } backs[] = {{11, 1, 10}, {10, 1, 7}, {10, 2, 2}, {10, 9, 0}, {0, 1, 0}, {7, 1, 2}};
  for (const Back& b : backs) EXPECT_EQ(r.Rewind(b.from, b.n), b.to) << b.from << " " << b.n;
}

TEST_F(TextViewerTest, ReaderKeepsTheStartOfAVeryLongLine) {
  std::string longline(200000, 'x');
  longline.replace(0, 3, "abc");
  WriteFile("long.txt", longline + "\r\nnext\r\n");
  TextFileReader r;
  ASSERT_TRUE(r.Open("long.txt"));
  std::string text;
  int64_t next = r.ReadLine(0, &text);
  EXPECT_EQ(next, 200002);
  EXPECT_EQ(text.size(), TextFileReader::kMaxLineText);
  EXPECT_EQ(text.substr(0, 3), "abc");
  EXPECT_EQ(r.ReadLine(next, &text), 200008);
  EXPECT_EQ(text, "next");
  EXPECT_EQ(r.Rewind(200008, 1), 200002);
  EXPECT_EQ(r.Rewind(200008, 2), 0);
}

TEST_F(TextViewerTest, FiveLineReportFillsFiveRowsAndPgDnDoesNothing) {
  WriteFile("five.prn", "L1\r\nL2\r\nL3\r\nL4\r\nL5");
  TextViewer v("five.prn");
  Start(v);
  EXPECT_EQ(v.height(), 24);
  EXPECT_TRUE(v.end_read());
  for (int row = 0; row < 5; ++row) EXPECT_EQ(Row(row), "L" + std::to_string(row + 1));
  Press(v, k::kPgDn);
  Press(v, k::kDown);
  EXPECT_EQ(v.first_offset(), 0);
  EXPECT_EQ(Row(0), "L1");
  EXPECT_EQ(Row(4), "L5");
  for (int row = 5; row < 24; ++row) {
    EXPECT_EQ(Row(row), "") << row;
    EXPECT_EQ(v.line_offset(row), v.size()) << row;
  }
  // The window is black on white.
  EXPECT_EQ(platform::screen().cell(10, 40).attr, platform::make_attr(0, 7));
}

TEST_F(TextViewerTest, UpAtTheTopAndDownAtTheEndDoNothing) {
  WriteFile("r.prn", Report(30));
  TextViewer v("r.prn");
  Start(v);
  Press(v, k::kUp);
  Press(v, k::kPgUp);
  EXPECT_EQ(v.first_offset(), 0);
  EXPECT_EQ(Row(1), "Line 001");  // row 0 is the empty first line

  Press(v, k::kCtrlPgDn);
  EXPECT_EQ(Row(23), "Line 030");
  int64_t last_first = v.first_offset();
  Press(v, k::kDown);
  Press(v, k::kPgDn);
  EXPECT_EQ(v.first_offset(), last_first);
  EXPECT_EQ(Row(0), "Line 007");
}

TEST_F(TextViewerTest, HorizontalOffsetSteps) {
  WriteFile("r.prn", Report(3, 900));
  TextViewer v("r.prn");
  Start(v);
  EXPECT_EQ(v.horizontal(), 1);
  Press(v, k::kRight, 100);
  EXPECT_EQ(v.horizontal(), 801);
  Press(v, k::kRight);
  EXPECT_EQ(v.horizontal(), 800);
  Press(v, k::kHome);
  EXPECT_EQ(v.horizontal(), 760);

  struct Case {
    int start_rights;  // Right presses from 1
    int key;
    int expected;
  } cases[] = {
      {0, k::kLeft, 1},   {1, k::kLeft, 1},    {2, k::kLeft, 9},
      {0, k::kEnd, 41},   {49, k::kEnd, 433},  {50, k::kEnd, 800},
      {0, k::kHome, 1},   {6, k::kHome, 9},    {5, k::kHome, 1},
      {30, k::kEnter, 1},
  };
  for (const Case& c : cases) {
    v.PROCESS_KEY(k::kEnter);
    for (int i = 0; i < c.start_rights; ++i) v.PROCESS_KEY(k::kRight);
    v.PROCESS_KEY(c.key);
    EXPECT_EQ(v.horizontal(), c.expected) << c.start_rights << " rights, key " << c.key;
  }
  // The text is shown from the offset: Right once shows column 9 on.
  v.PROCESS_KEY(k::kEnter);
  Press(v, k::kRight);
  EXPECT_EQ(Row(1), NumberedLine(1, 900).substr(8, 80));
}

TEST_F(TextViewerTest, MovesThroughAReportOfSeveralWindows) {
  // 60 lines of 120 characters with CR LF ends, no empty first line.
  std::string text;
  for (int n = 1; n <= 60; ++n) text += NumberedLine(n, 112) + "\r\n";
  WriteFile("big.prn", text);
  TextViewer v("big.prn");
  Start(v);
  auto first = [] { return Row(0).substr(0, 8); };
  EXPECT_EQ(first(), "Line 001");
  EXPECT_EQ(Row(0).size(), 80u);  // cut at the screen width
  EXPECT_FALSE(v.end_read());

  Press(v, k::kPgDn);
  EXPECT_EQ(first(), "Line 025");
  Press(v, k::kDown);
  EXPECT_EQ(first(), "Line 026");
  Press(v, k::kUp);
  EXPECT_EQ(first(), "Line 025");
  Press(v, k::kCtrlPgDn);
  EXPECT_EQ(first(), "Line 037");
  EXPECT_EQ(Row(23).substr(0, 8), "Line 060");
  EXPECT_TRUE(v.end_read());
  Press(v, k::kPgUp);
  EXPECT_EQ(first(), "Line 013");
  Press(v, k::kPgUp);
  EXPECT_EQ(first(), "Line 001");
  Press(v, k::kPgDn);
  Press(v, k::kPgDn);
  EXPECT_EQ(first(), "Line 049");
  EXPECT_EQ(Row(11).substr(0, 8), "Line 060");
  EXPECT_EQ(Row(12), "");
  Press(v, k::kCtrlPgUp);
  EXPECT_EQ(first(), "Line 001");
  // Right shows the text from column 9; the end of a 120-character line
  // leaves the rest of the row blank.
  Press(v, k::kRight, 6);
  EXPECT_EQ(Row(0), NumberedLine(1, 112).substr(48));
}

TEST_F(TextViewerTest, ReadtextShowsLegendAndRestoresTheScreen) {
  WriteFile("rob/wydruk01.prn", Report(40));
  platform::screen().put(5, 5, "before");
  std::string shown;
  // The PgDn is taken by the polling while the first window is drawn.
  View("rob\\wydruk01.prn", "{PGDN}", [&] { shown = platform::screen().text(); });
  EXPECT_NE(shown.find("Line 024"), std::string::npos);
  EXPECT_EQ(shown.find("Line 023"), std::string::npos);
  std::string legend = shown.substr(shown.rfind('\n') + 1);
  EXPECT_EQ(legend.substr(0, 23), "rob\\wydruk01.prn       ");
  EXPECT_EQ(legend.substr(23, 6), "Keys: ");
  EXPECT_NE(legend.find("F5-Druk (Alt_F5)     Esc-Wyjscie"), std::string::npos);
  EXPECT_EQ(Row(5), "     before");
  EXPECT_EQ(Row(24), "");
}

TEST_F(TextViewerTest, LegendColours) {
  WriteFile("a.prn", Report(2));
  std::vector<platform::Cell> cells;
  View("a.prn", "", [&] {
    for (int col : {0, 29, 32, 48, 69}) cells.push_back(platform::screen().cell(24, col));
  });
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0].attr, platform::make_attr(6, 0));  // name brown on black
  EXPECT_EQ(cells[1].ch, 0x18);                         // the arrows
  EXPECT_EQ(cells[2].ch, 0x1A);
  EXPECT_EQ(cells[1].attr, platform::make_attr(15, 0));
  EXPECT_EQ(cells[3].ch, 'F');
  EXPECT_EQ(cells[4].ch, 'E');
  EXPECT_EQ(cells[4].attr, platform::make_attr(15, 0));
}

TEST_F(TextViewerTest, HelpFileHasTwentyThreeRowsAndHiddenMarkers) {
  WriteFile("POMOC.TXT", "\xFFTytul\r\nzwykla linia\r\n");
  TextViewer v("pomoc.txt");
  EXPECT_EQ(v.height(), 23);
  std::vector<platform::Cell> cells;
  View("pomoc.txt", "", [&] {
    cells.push_back(platform::screen().cell(0, 0));
    cells.push_back(platform::screen().cell(1, 0));
    cells.push_back(platform::screen().cell(23, 10));
  });
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].ch, 'T');
  EXPECT_EQ(cells[0].attr, platform::make_attr(15, 0));
  EXPECT_EQ(cells[1].ch, 'z');
  EXPECT_EQ(cells[1].attr, platform::make_attr(0, 7));
  EXPECT_EQ(cells[2].attr, platform::make_attr(7, 4));  // row 23 white on red
}

TEST_F(TextViewerTest, MissingFileShowsNothing) {
  std::vector<std::string>& screens = CaptureScreens("wait");
  EXPECT_EQ(READTEXT("nothing.prn"), 0);
  EXPECT_TRUE(screens.empty());
}

TEST_F(TextViewerTest, UnknownKeysAreIgnored) {
  WriteFile("r.prn", Report(30));
  std::string shown;
  View("r.prn", "x{F9}{DOWN}{DOWN}", [&] { shown = platform::screen().text(); });
  EXPECT_EQ(shown.substr(0, 8), "Line 002");
}

}  // namespace
}  // namespace serwis::ui
