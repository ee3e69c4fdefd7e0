/*
 * Tests the message-window helpers on a headless screen: timed notices and alerts, progress
 * notices, yes/no confirmations, the month heading, centring, report colours and folder creation.
 * The fixture fills every row with a known pattern and installs a read observer that records each
 * key read together with a snapshot of the screen as it stood when the read began. A test
 * therefore checks the window as it looked while it waited and then compares the final screen with
 * the snapshot taken in SetUp. FolderCreation reuses this fixture inside a fresh temporary
 * directory, with drive Q mapped through an environment variable.
 */
#include "ui/message_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace serwis::ui {
namespace {

namespace pf = serwis::platform;
using pf::make_attr;

// The whole screen at one moment.
struct Snapshot {
  // Row-major, kRows * kCols cells, in the same order as snapshot() pushes them, so at() can index
  // r * kCols + c.
  std::vector<pf::Cell> cells;
  int row = 0, col = 0;
  std::string colour;
  pf::Cell at(int r, int c) const { return cells[r * pf::Screen::kCols + c]; }
  // Reads len cells along one row and narrows each cell's ch to a char, so a whole message can be
  // compared as a string.
  std::string text(int r, int c, int len) const {
    std::string s;
    for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(at(r, c + i).ch));
    return s;
  }
};

// Copies every cell, the cursor and the colour text, the three things expect_screen_restored
// compares.
Snapshot snapshot() {
  pf::Screen& s = pf::screen();
  Snapshot snap;
  for (int r = 0; r < pf::Screen::kRows; ++r)
    for (int c = 0; c < pf::Screen::kCols; ++c) snap.cells.push_back(s.cell(r, c));
  snap.row = s.cursor_row();
  snap.col = s.cursor_col();
  snap.colour = s.colour().text;
  return snap;
}

// One entry per key read reported by the observer; kind is "pause" for timed windows and "wait"
// for questions in these tests.
struct Read {
  std::string kind;
  double seconds;
  Snapshot screen;
};

// A headless screen filled with a pattern, and a record of every key read
// with the screen as it was when the read began.
class MessageWindows : public ::testing::Test {
 protected:
  // The screen, type-ahead and key script are reset first so that nothing from an earlier test
  // leaks in. Row r is filled with 'a' + r % 26 in attribute r % 8, so each row is recognisable:
  // row 14 is 'o', row 17 'r' and row 20 'u', which expect_frame and the overrun test rely on.
  void SetUp() override {
    pf::reset_headless_screen();
    pf::clear_typeahead();
    ASSERT_TRUE(pf::set_key_script("").ok());
    pf::Screen& s = pf::screen();
    for (int r = 0; r < pf::Screen::kRows; ++r)
      s.put(r, 0, std::string(80, static_cast<char>('a' + r % 26)), make_attr(r % 8, 1));
    // A non-default colour and cursor let the restoration check notice a window that leaves either
    // one changed.
    s.set_colour("BG/B,W+/BG");
    s.set_cursor(3, 7);
    pf::set_read_observer([this](const char* kind, double seconds) {
      reads.push_back(Read{kind, seconds, snapshot()});
    });
    // Taken after the observer is installed; snapshot() reads no key, so reads stays empty.
    before = snapshot();
  }
  void TearDown() override {
    // The observer captures this, so it must be removed before the fixture is destroyed.
    pf::set_read_observer(nullptr);
    pf::clear_typeahead();
    ASSERT_TRUE(pf::set_key_script("").ok());
  }
  void expect_screen_restored() {
    Snapshot now = snapshot();
    EXPECT_TRUE(now.cells == before.cells) << "screen not restored";
    EXPECT_EQ(now.row, before.row);
    EXPECT_EQ(now.col, before.col);
    EXPECT_EQ(now.colour, before.colour);
  }
  // Double frame at rows 15-19, columns 30-72 with the given attribute.
  static void expect_frame(const Snapshot& s, pf::Attr attr) {
    EXPECT_EQ(s.at(15, 30), (pf::Cell{0xC9, attr}));
    EXPECT_EQ(s.at(15, 72), (pf::Cell{0xBB, attr}));
    EXPECT_EQ(s.at(19, 30), (pf::Cell{0xC8, attr}));
    EXPECT_EQ(s.at(19, 72), (pf::Cell{0xBC, attr}));
    EXPECT_EQ(s.at(15, 50), (pf::Cell{0xCD, attr}));
    EXPECT_EQ(s.at(17, 30), (pf::Cell{0xBA, attr}));
    EXPECT_EQ(s.at(17, 72), (pf::Cell{0xBA, attr}));
    EXPECT_EQ(s.at(16, 31), (pf::Cell{' ', attr}));
    // Nothing outside the frame is touched.
    EXPECT_EQ(s.at(14, 30).ch, 'o');
    EXPECT_EQ(s.at(20, 30).ch, 'u');
    EXPECT_EQ(s.at(17, 29).ch, 'r');
    EXPECT_EQ(s.at(17, 73).ch, 'r');
  }
  std::vector<Read> reads;
  Snapshot before;
};

// One scripted Enter and one type-ahead x are queued; the notice must pause without consuming
// either of them.
TEST_F(MessageWindows, NoticeDrawsCentredTextPausesOneSecondAndRestores) {
  ASSERT_TRUE(pf::set_key_script("{ENTER}").ok());
  pf::keyboard_push("x");
  EXPECT_TRUE(OKNO_("Trwa liczenie"));
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].kind, "pause");
  EXPECT_EQ(reads[0].seconds, 1);
  const Snapshot& s = reads[0].screen;
  expect_frame(s, make_attr(0, 7));
  // 13 characters start at column INT((41 - 13) / 2) + 31 = 45.
  EXPECT_EQ(s.text(17, 45, 13), "Trwa liczenie");
  EXPECT_EQ(s.at(17, 45).attr, make_attr(15, 0));
  EXPECT_EQ(s.at(17, 44), (pf::Cell{' ', make_attr(0, 7)}));
  expect_screen_restored();
  EXPECT_EQ(pf::script_keys_left(), 1u) << "a notice takes no scripted key";
  EXPECT_EQ(pf::poll_key(0), 'x') << "nor a type-ahead key headless";
}

// The 0 and 2 second cases share one frame attribute but differ in the text attribute; the 1
// second case matches the notice.
TEST_F(MessageWindows, AlertColoursAndWaitFollowTheSeconds) {
  struct Case {
    double seconds;
    pf::Attr frame, text;
  } cases[] = {
      {0, make_attr(15, 4), make_attr(14, 0)},
      {2, make_attr(15, 4), make_attr(12, 0)},
      {1, make_attr(0, 7), make_attr(15, 0)},
  };
  for (const auto& c : cases) {
    reads.clear();
    EXPECT_TRUE(OKNO_("Plik as niedostepny", c.seconds));
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].kind, "pause");
    EXPECT_EQ(reads[0].seconds, c.seconds);
    const Snapshot& s = reads[0].screen;
    expect_frame(s, c.frame);
    // Worked value: INT((41 - 19) / 2) + 31 = 11 + 31 = 42.
    int col = MessageWindowGeometry::text_column(19);
    EXPECT_EQ(col, 42);
    EXPECT_EQ(s.text(17, col, 19), "Plik as niedostepny");
    EXPECT_EQ(s.at(17, col).attr, c.text) << "seconds " << c.seconds;
    expect_screen_restored();
  }
}

TEST_F(MessageWindows, LongMessagesRunOverTheRightBorder) {
  std::string text(50, 'X');
  OKNO_(text, 0.0);
  ASSERT_EQ(reads.size(), 1u);
  // INT((41 - 50) / 2) is -4, so the text starts at column 27.
  EXPECT_EQ(MessageWindowGeometry::text_column(50), 27);
  EXPECT_EQ(reads[0].screen.text(17, 27, 50), text);
  // Columns 26 and 77 lie just outside the text's run of columns 27..76, so they still show the
  // pattern.
  EXPECT_EQ(reads[0].screen.at(17, 26).ch, 'r');
  EXPECT_EQ(reads[0].screen.at(17, 77).ch, 'r');
  // Only columns 30-72 are saved, so the overrun stays after the window closes.
  Snapshot after = snapshot();
  EXPECT_EQ(after.text(17, 27, 3), "XXX");
  EXPECT_EQ(after.text(17, 73, 4), "XXXX");
  EXPECT_EQ(after.text(17, 30, 43), std::string(43, 'r'));
  EXPECT_EQ(after.text(17, 77, 3), "rrr");
}

// Passing "..." as the second argument leaves the window drawn and returns without any read, but
// the cursor and the colour are still put back.
TEST_F(MessageWindows, ProgressNoticeStaysOnScreenWithoutWaiting) {
  EXPECT_TRUE(OKNO_("Czekac...", "..."));
  EXPECT_TRUE(reads.empty()) << "no wait";
  Snapshot s = snapshot();
  expect_frame(s, make_attr(0, 7));
  // text_column(9) = INT((41 - 9) / 2) + 31 = 47, which is the cell whose attribute is checked
  // next.
  EXPECT_EQ(s.text(17, MessageWindowGeometry::text_column(9), 9), "Czekac...");
  EXPECT_EQ(s.at(17, 47).attr, make_attr(15, 0));
  EXPECT_EQ(s.row, before.row);
  EXPECT_EQ(s.col, before.col);
  EXPECT_EQ(s.colour, before.colour);
}

// An empty default makes Enter and Esc answer nothing, so the loop waits for T or n. With default
// N the script "xt{ENTER}" ignores x, t answers yes, and Enter stays unread.
TEST_F(MessageWindows, ConfirmationAnswers) {
  struct Case {
    const char* default_answer;
    const char* script;
    bool yes;
    size_t keys_left;
  } cases[] = {
      {"T", "{ENTER}", true, 0},
      {"N", "{ENTER}", false, 0},
      {"N", "xt{ENTER}", true, 1},
      {"T", "n", false, 0},
      {"T", "N", false, 0},
      {"", "{ENTER}{ESC}{ENTER}T", true, 0},
      {"", "{ENTER}n", false, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(pf::set_key_script(c.script).ok());
    EXPECT_EQ(OKNO("Czy zapisac zmiany ?", c.default_answer), c.yes)
        << c.default_answer << " " << c.script;
    EXPECT_EQ(pf::script_keys_left(), c.keys_left) << c.script;
    expect_screen_restored();
  }
}

TEST_F(MessageWindows, ConfirmationWindowLayout) {
  ASSERT_TRUE(pf::set_key_script("t").ok());
  EXPECT_TRUE(OKNO("Czy zapisac ?", "N"));
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].kind, "wait");
  const Snapshot& s = reads[0].screen;
  const pf::Attr frame = make_attr(0, 7);
  EXPECT_EQ(s.at(15, 30), (pf::Cell{0xC9, frame}));
  // text_column(13) = INT(28 / 2) + 31 = 45.
  EXPECT_EQ(s.text(17, MessageWindowGeometry::text_column(13), 13), "Czy zapisac ?");
  EXPECT_EQ(s.at(17, 45).attr, make_attr(15, 0));
  // Answer box: single line, rows 18-20, columns 37-65, over the frame.
  EXPECT_EQ(s.at(18, 37).ch, 0xDA);
  EXPECT_EQ(s.at(18, 65).ch, 0xBF);
  EXPECT_EQ(s.at(20, 37).ch, 0xC0);
  EXPECT_EQ(s.at(20, 65).ch, 0xD9);
  EXPECT_EQ(s.at(19, 30).ch, 0xC8) << "frame corner outside the box stays";
  EXPECT_EQ(s.at(20, 36).ch, 'u') << "row 20 outside the box is untouched";
  // The 16 characters start at column 38, so the default answer falls at column 53, where the
  // cursor also stands.
  EXPECT_EQ(s.text(19, 38, 16), "      [T/N]  ? N");
  EXPECT_EQ(s.at(19, 53), (pf::Cell{'N', make_attr(15, 4)}));
  EXPECT_EQ(s.row, 19);
  EXPECT_EQ(s.col, 53) << "cursor on the default answer";
  expect_screen_restored();
}

// Each of these three spellings, whatever its case, gives the question text the same attribute.
TEST_F(MessageWindows, QuestionsAboutAddingAreYellow) {
  for (const char* q : {"Czy dodac pozycje ?", "CZY DODAC ?", "czy dodac"}) {
    reads.clear();
    ASSERT_TRUE(pf::set_key_script("n").ok());
    OKNO(q, "T");
    ASSERT_EQ(reads.size(), 1u);
    int col = MessageWindowGeometry::text_column(static_cast<int>(std::string(q).size()));
    EXPECT_EQ(reads[0].screen.at(17, col).attr, make_attr(14, 0)) << q;
  }
}

// With the colour display off, the default answer takes the frame's attribute instead of its
// highlighted one.
TEST_F(MessageWindows, MonochromeDefaultAnswerIsBlackOnWhite) {
  pf::screen().set_colour_display(false);
  ASSERT_TRUE(pf::set_key_script("{ENTER}").ok());
  EXPECT_TRUE(OKNO("Drukowac ?", "T"));
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].screen.at(19, 53), (pf::Cell{'T', make_attr(0, 7)}));
}

// A third argument of "T" or "TAK" answers yes without drawing or reading anything; "N" shows the
// question and waits for a key.
TEST_F(MessageWindows, AutomaticYesShowsNothing) {
  EXPECT_TRUE(OKNO("Czy zamknac miesiac ?", "N", "T"));
  EXPECT_TRUE(OKNO("Czy zamknac miesiac ?", "N", "TAK"));
  EXPECT_TRUE(reads.empty());
  expect_screen_restored();
  ASSERT_TRUE(pf::set_key_script("{ENTER}").ok());
  EXPECT_FALSE(OKNO("Czy zamknac miesiac ?", "N", "N"));
  EXPECT_EQ(reads.size(), 1u);
}

// After the one scripted Enter, which an empty default cannot accept, the script is exhausted, and
// the exception's waiting_for carries the question text as converted to the screen's code page.
TEST_F(MessageWindows, UnansweredQuestionInAnUnattendedRunNamesTheQuestion) {
  ASSERT_TRUE(pf::set_key_script("{ENTER}").ok());
  try {
    OKNO(pf::utf8_to_cp852("Czy usunąć ?"), "");
    FAIL() << "expected KeyScriptExhausted";
  } catch (const pf::KeyScriptExhausted& e) {
    EXPECT_NE(e.waiting_for().find("Czy usunąć ?"), std::string::npos) << e.waiting_for();
  }
}

// Names are right-aligned to 11 characters before " 'yy". Here "13" has a name of its own, while
// "00", "1", "" and "14" get the fixed fallback.
TEST(MonthHeading, NamesAndYear) {
  struct Case {
    const char* mm;
    const char* expected;
  } cases[] = {
      {"01", "    Styczen '24"}, {"02", "       Luty '24"}, {"05", "        Maj '24"},
      {"10", "Pazdziernik '24"}, {"12", "   Grudzien '24"}, {"13", "  Trzynasty '24"},
      {"00", "nieznany    '24"}, {"1", "nieznany    '24"},  {"", "nieznany    '24"},
      {"14", "nieznany    '24"},
  };
  for (const auto& c : cases) EXPECT_EQ(MIESIAC(c.mm, "24"), c.expected) << c.mm;
  EXPECT_EQ(MIESIAC("09", "99"), "   Wrzesien '99");
}

// The padding is (80 - length) / 2 spaces, so "ABCD" and "ABC" both get 38 and "" gets 40. A text
// of 80 characters or more is returned unpadded.
TEST(Centring, PadsToTheMiddleOfAnEightyColumnLine) {
  EXPECT_EQ(CENTRUJ("ABCD"), std::string(38, ' ') + "ABCD");
  EXPECT_EQ(CENTRUJ("ABC"), std::string(38, ' ') + "ABC");
  EXPECT_EQ(CENTRUJ(""), std::string(40, ' '));
  EXPECT_EQ(CENTRUJ(std::string(80, 'x')), std::string(80, 'x'));
  EXPECT_EQ(CENTRUJ(std::string(85, 'x')), std::string(85, 'x'));
}

// The colour strings differ with the argument and with whether the display is in colour.
TEST(Monitor, SetsReportColours) {
  pf::reset_headless_screen();
  pf::Screen& s = pf::screen();
  EXPECT_TRUE(MONITOR());
  EXPECT_EQ(s.colour().text, "W,W+");
  EXPECT_EQ(s.colour().enhanced, make_attr(15, 0));
  EXPECT_TRUE(MONITOR(true));
  EXPECT_EQ(s.colour().text, "N/W");
  EXPECT_EQ(s.colour().standard, make_attr(0, 7));
  s.set_colour_display(false);
  MONITOR();
  EXPECT_EQ(s.colour().text, "U,U+");
  MONITOR(true);
  EXPECT_EQ(s.colour().text, "U+");
}

// Each test runs with a fresh temporary directory as its current directory, so relative paths are
// created inside it.
class FolderCreation : public MessageWindows {
 protected:
  void SetUp() override {
    MessageWindows::SetUp();
    // mkdtemp replaces the XXXXXX in place, which is why it is handed tmpl's writable buffer.
    std::string tmpl = (std::filesystem::temp_directory_path() / "serwis_ff_XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(root);
  }
  void TearDown() override {
    // The old directory is restored before root is removed, so later tests do not run inside a
    // deleted directory.
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(root);
    ::unsetenv("SERWIS_DRIVE_Q");
    MessageWindows::TearDown();
  }
  bool is_dir(const std::string& rel) { return std::filesystem::is_directory(root / rel); }
  std::filesystem::path root, old_cwd;
};

// SERWIS_DRIVE_Q maps Q: to root/q. The leading backslash before the drive is accepted, and the
// space inside a component is dropped.
TEST_F(FolderCreation, CreatesEachFolderBelowTheDrive) {
  std::filesystem::create_directories(root / "q");
  ::setenv("SERWIS_DRIVE_Q", (root / "q").c_str(), 1);
  EXPECT_TRUE(FUN_FOLDER("\\Q:\\KSG\\Eks port\\2024\\"));
  EXPECT_TRUE(is_dir("q/KSG/Eksport/2024")) << "spaces are skipped";
  EXPECT_FALSE(is_dir("q/KSG/Eks port"));
  EXPECT_TRUE(reads.empty());
}

TEST_F(FolderCreation, RelativePathsAndExistingFolders) {
  std::filesystem::create_directories(root / "ROB");
  std::ofstream(root / "ROB" / "keep.txt") << "x";
  // "rob" resolves to the existing ROB, and the file already inside it survives.
  EXPECT_TRUE(FUN_FOLDER("\\rob\\pdf\\"));
  EXPECT_TRUE(is_dir("ROB/pdf")) << "existing folder found regardless of case";
  EXPECT_TRUE(std::filesystem::exists(root / "ROB" / "keep.txt"));
  EXPECT_TRUE(FUN_FOLDER("a\\b\\c"));
  EXPECT_TRUE(is_dir("a/b/c"));
  // An empty path succeeds without any alert.
  EXPECT_TRUE(FUN_FOLDER(""));
}

// Q: is mapped to a directory that does not exist, so the call shows a two-second alert and
// creates nothing.
TEST_F(FolderCreation, DriveNotReadyShowsAnAlertAndFails) {
  ::setenv("SERWIS_DRIVE_Q", (root / "brak").c_str(), 1);
  EXPECT_FALSE(FUN_FOLDER("Q:\\KSG"));
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].kind, "pause");
  EXPECT_EQ(reads[0].seconds, 2);
  int col = MessageWindowGeometry::text_column(17);
  EXPECT_EQ(reads[0].screen.text(17, col, 17), "Dysk Q nie gotowy");
  EXPECT_EQ(reads[0].screen.at(15, 30).attr, make_attr(15, 4));
  EXPECT_EQ(reads[0].screen.at(17, col).attr, make_attr(12, 0));
  EXPECT_FALSE(is_dir("brak"));
  expect_screen_restored();
}

}  // namespace
}  // namespace serwis::ui
