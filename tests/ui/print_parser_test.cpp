// The report parser of drawn printing, checked against a recording of the
// drawing calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "ui/print/page_printer.h"
#include "ui/print/windows_print.h"
#include "ui_fixture.h"
#include "print_recording.h"

namespace serwis::ui {
namespace {

using testing::DrawnText;
using testing::RecordingSurface;

// Each test writes its report into the fixture's folder and draws it on a RecordingSurface, so the
// checks read the drawing calls the page printer made and never touch a printer.
class PrintParserTest : public testing::UiFolderTest {
 protected:
  // Draws the bytes as a report file and returns the recording.
  RecordingSurface Draw(std::string_view bytes, int first = 0, int last = 999999,
                        int margin = 0) {
    WriteFile("report.prn", bytes);
    RecordingSurface surface;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function; the recording
    // is still returned for the caller's own checks, and the error text is shown only on failure.
    EXPECT_TRUE(DrawTextFile("report.prn", surface, "doc", margin, first, last, &error)) << error;
    // Every drawing, even one whose line range selects nothing, must close the document.
    EXPECT_TRUE(surface.ended_);
    return surface;
  }
  // The drawn text is in cp852, so expectations are written as UTF-8 literals and compared after
  // this conversion.
  static std::string Utf8(std::string_view cp852) { return platform::cp852_to_utf8(cp852); }
};

std::string ManyLines(int count, std::string_view prefix = "line ") {
  std::string s;
  for (int i = 1; i <= count; ++i) s += std::string(prefix) + std::to_string(i) + "\r\n";
  return s;
}

TEST_F(PrintParserTest, BoldWeightIsKeptAcrossPageBreakUntilTheNextWeightEscape) {
  // The weight escape comes before 150 plain lines, so it must still be in force on page 2; after
  // "(s0B" the expected weight is 0, not the 400 of a report that starts without a weight escape.
  std::string report = "\x1B(s3Bbold\r\n" + ManyLines(150) + "\x1B(s0Bthin\r\n";
  RecordingSurface s = Draw(report);
  ASSERT_GE(s.pages_, 2);
  const DrawnText* bold = s.Find("bold");
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->font.weight, 600);
  const DrawnText* first_on_page2 = nullptr;
  for (const DrawnText& t : s.texts_)
    if (t.page == 2) {
      first_on_page2 = &t;
      break;
    }
  ASSERT_NE(first_on_page2, nullptr);
  EXPECT_EQ(first_on_page2->font.weight, 600) << first_on_page2->text;
  const DrawnText* thin = s.Find("thin");
  ASSERT_NE(thin, nullptr);
  EXPECT_EQ(thin->font.weight, 0);
  // The first line of page 2 is back at the top margin.
  EXPECT_EQ(first_on_page2->y, s.texts_.front().y);
}

TEST_F(PrintParserTest, LinesGoDownOneCharacterHeightAndBreakBeforeTheBottomMargin) {
  RecordingSurface s = Draw(ManyLines(150));
  std::vector<int> ys;
  for (const DrawnText& t : s.texts_)
    if (t.page == 1) ys.push_back(t.y);
  ASSERT_GT(ys.size(), 10u);
  PrintFont font;
  int lh = PagePrinter::CharHeightOf(font);
  EXPECT_EQ(ys[0], lh);  // the top margin: one character height
  for (size_t i = 1; i < ys.size(); ++i) EXPECT_EQ(ys[i] - ys[i - 1], lh);
  // The printable height is the paper height less a border at the top and at the bottom.
  int page_height = PagePrinter::kPaperHeight - 2 * PagePrinter::kBorder;
  // With b the bottom of the last line on page 1, these two checks give page_height - 4*lh < b <=
  // page_height - 2*lh: a bottom margin of two character heights is kept, and the page is not
  // broken much earlier than that.
  EXPECT_LE(ys.back() + lh, page_height - 2 * lh);
  EXPECT_GT(ys.back() + 2 * lh, page_height - 2 * lh - lh);
  // All 150 lines are drawn, so no line is lost or repeated at the page break.
  EXPECT_EQ(s.Lines().size(), 150u);
}

TEST_F(PrintParserTest, OverstrikesBecomePolishLetters) {
  struct Case {
    std::string three;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"a\b,", "ą"}, {"A\b,", "Ą"}, {"c\b'", "ć"}, {"C\b'", "Ć"}, {"e\b,", "ę"}, {"E\b,", "Ę"},
      {"l\b/", "ł"}, {"L\b/", "Ł"}, {"n\b'", "ń"}, {"N\b'", "Ń"}, {"o\b'", "ó"}, {"O\b'", "Ó"},
      {"s\b'", "ś"}, {"S\b'", "Ś"}, {"z\b.", "ż"}, {"z\b'", "ź"}, {"Z\b.", "Ż"}, {"Z\b-", "Ź"},
      {"x\b.", "x."}, {"1\b'", "1'"},
  };
  // POLSKIE joins letter, backspace and mark into one cp852 letter; the capital Ź takes '-' while
  // the small ź takes '\''; pairs not in the table, such as "x\b.", keep both visible characters
  // and lose only the backspace.
  for (const Case& c : cases) EXPECT_EQ(Utf8(POLSKIE(c.three)), c.utf8) << c.three;

  // Drawing applies the same mapping to whole words.
  RecordingSurface s = Draw("Z\b.o\b'l\b/w z\b'le\r\n");
  ASSERT_EQ(s.Lines().size(), 1u);
  EXPECT_EQ(Utf8(s.Lines()[0]), "Żółw źle");
}

TEST_F(PrintParserTest, FirstAndLastLineChooseWhatIsPrinted) {
  // Line numbers are 1-based and inclusive, 0 counts as 1, and a range that starts past the end
  // prints nothing; the last line prints even without a closing CRLF.
  const std::string report = "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6";
  struct Case {
    int first, last;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {1, 999999, {"L1", "L2", "L3", "L4", "L5", "L6"}},
      {0, 999999, {"L1", "L2", "L3", "L4", "L5", "L6"}},
      {3, 4, {"L3", "L4"}},
      {2, 2, {"L2"}},
      {6, 10, {"L6"}},
      {7, 999999, {}},
  };
  for (const Case& c : cases) {
    RecordingSurface s = Draw(report, c.first, c.last);
    EXPECT_EQ(s.Lines(), c.lines) << c.first << ".." << c.last;
  }
}

TEST_F(PrintParserTest, PrintingFromALaterLineStartsIn20PitchNormalWeight) {
  // The escapes of skipped lines are not read.
  RecordingSurface s = Draw("\x1B(s3B\x1B(s12HL1\r\nL2\r\n", 2, 999999);
  const DrawnText* l2 = s.Find("L2");
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l2->font.weight, 400);
  EXPECT_EQ(l2->font.width, 20);
  EXPECT_EQ(s.Find("L1"), nullptr);
}

TEST_F(PrintParserTest, FormFeedStartsAPageOnlyWhenMoreThanSevenBytesFollow) {
  // "1234567" is seven bytes after the form feed, so no page is started; with eight bytes it is.
  RecordingSurface near_end = Draw("A\f1234567");
  EXPECT_EQ(near_end.pages_, 1);
  EXPECT_EQ(near_end.Find("1234567")->page, 1);

  RecordingSurface eight = Draw("A\f12345678");
  EXPECT_EQ(eight.pages_, 2);
  EXPECT_EQ(eight.Find("12345678")->page, 2);

  // Only the two bytes of a CRLF follow this form feed, so it gives no second page.
  RecordingSurface crlf_after = Draw("A\r\n\f\r\n");
  EXPECT_EQ(crlf_after.pages_, 1);
}

TEST_F(PrintParserTest, FormFeedsWithTextAfterThemGivePagesEvenWhenEmpty) {
  // Each form feed here has more than seven bytes after it, so page 2 is counted even though
  // nothing is drawn on it.
  RecordingSurface s = Draw("page one\f\fpage three text\r\n");
  EXPECT_EQ(s.pages_, 3);
  EXPECT_EQ(s.Find("page three")->page, 3);
}

TEST_F(PrintParserTest, EscapesChangeTheFontAndOrientation) {
  RecordingSurface s = Draw(
      "\x1B&l1O"             // landscape
      "\x1B(10U\x1B(s0P"     // symbol set, spacing: no effect
      "\x1B(s16H\x1B(s12V"   // 16 pitch, 12 point
      "\x1B(s1S\x1B&d1D"     // italic, underline
      "one"
      "\x1B&d@\x1B(s0S"      // underline and italic off
      "two\r\n");
  ASSERT_FALSE(s.orientations_.empty());
  EXPECT_EQ(s.orientations_.front(), Orientation::kLandscape);
  const DrawnText* one = s.Find("one");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->font.width, 16);
  EXPECT_EQ(one->font.point_size, 12);
  EXPECT_TRUE(one->font.italic);
  EXPECT_TRUE(one->font.underline);
  const DrawnText* two = s.Find("two");
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(two->font.italic);
  EXPECT_FALSE(two->font.underline);
  EXPECT_EQ(two->font.width, 16);
  // "two" follows "one" on the same line, three 16-pitch characters on.
  EXPECT_EQ(two->y, one->y);
  EXPECT_EQ(two->x - one->x, 3 * PagePrinter::kDpi / 16);
  // Text drawn in pieces at the same y still joins into one line.
  EXPECT_EQ(s.Lines(), std::vector<std::string>{"onetwo"});
}

TEST_F(PrintParserTest, UnderlineNeedsValueOneAndOrientationChangeWaitsForTheNextPage) {
  // "&dD" has no value, so underline stays off; the landscape escape on page 1 takes effect at the
  // form feed, and the ten x's make sure more than seven bytes follow it.
  RecordingSurface s = Draw("\x1B&dDa\x1B&l1Ob\fc\r\n" + std::string(10, 'x'));
  EXPECT_FALSE(s.Find("a")->font.underline);
  ASSERT_EQ(s.orientations_.size(), 2u);
  EXPECT_EQ(s.orientations_[0], Orientation::kPortrait);
  EXPECT_EQ(s.orientations_[1], Orientation::kLandscape);
}

TEST_F(PrintParserTest, UnrecognisedEscapePrintsAsTextWithItsEscAsABlank) {
  // "&z5X" and "(s9Z" are not known escapes, so the ESC becomes a blank and the rest prints as
  // written.
  RecordingSurface s = Draw("ab\x1B&z5Xcd\x1B(s9Zef\r\n");
  EXPECT_EQ(s.Lines(), std::vector<std::string>{"ab &z5Xcd (s9Zef"});
}

TEST_F(PrintParserTest, ControlBytesPrintAsBlanksAndLfAfterCrIsSkipped) {
  // A tab and a lone LF draw as blanks, and a CR ends the line; Lines() only holds lines that drew
  // text, so an empty line between "d" and "e" would not show here.
  RecordingSurface s = Draw("a\tb\nc\r\nd\r\re");
  EXPECT_EQ(s.Lines(), (std::vector<std::string>{"a b c", "d", "e"}));
}

TEST_F(PrintParserTest, LeftMarginIsTwelveUnitsPerCharacter) {
  RecordingSurface s = Draw("x\r\n", 0, 999999, 5);
  // A margin of 5 characters gives x = 5 * 12 = 60.
  EXPECT_EQ(s.texts_.at(0).x, 60);
}

TEST_F(PrintParserTest, PictureEscapeDrawsAnExistingFileInItsRectangle) {
  WriteFile("logo.bmp", "BM not really a bitmap");
  // The escape is ESC I;file;left;top;right;bottom; a file that does not exist, or an escape with
  // only three numbers, draws no picture.
  RecordingSurface s = Draw(
      "\x1BI;logo.bmp;10;20;110;70\r\n"
      "next\r\n"
      "\x1BI;missing.bmp;1;2;3;4\r\n"
      "\x1BI;logo.bmp;1;2;3\r\n"
      "last\r\n");
  ASSERT_EQ(s.pictures_.size(), 1u);
  EXPECT_NE(s.pictures_[0].path.find("logo.bmp"), std::string::npos);
  EXPECT_EQ(s.pictures_[0].rect.left, 10);
  EXPECT_EQ(s.pictures_[0].rect.top, 20);
  EXPECT_EQ(s.pictures_[0].rect.right, 110);
  EXPECT_EQ(s.pictures_[0].rect.bottom, 70);
  // A picture line moves neither the pen nor the line count: "next" is on
  // the first line, and the two picture lines after it take no line.
  EXPECT_EQ(s.Lines(), (std::vector<std::string>{"next", "last"}));
  EXPECT_EQ(s.Find("next")->y, PagePrinter::CharHeightOf(PrintFont()));
  EXPECT_EQ(s.Find("last")->y, 2 * PagePrinter::CharHeightOf(PrintFont()));
}

TEST_F(PrintParserTest, FileBeyondOneChunkLosesAndRepeatsNothingAtTheBoundaries) {
  // Lines with overstrikes and escapes, shifted by a few bytes each run, so
  // that every kind of sequence meets a chunk boundary somewhere.
  for (int shift = 0; shift < 14; ++shift) {
    // A prefix of shift bytes moves every later byte by that many, so across 14 runs each
    // overstrike and escape falls on a chunk boundary in some run.
    std::string report(static_cast<size_t>(shift), 'p');
    report += "\r\n";
    std::vector<std::string> expected;
    if (shift > 0) expected.push_back(std::string(static_cast<size_t>(shift), 'p'));
    int n = 0;
    // 45000 bytes makes the report span more than one read chunk.
    while (report.size() < 45000) {
      ++n;
      std::string number = std::to_string(n);
      report += "w" + number + " a\b, \x1B(s3Bbold\x1B(s0B Z\b. \x1B&d1Du\x1B&d@ end" + number + "\r\n";
      // Each overstrike comes out as the single cp852 byte from the table above (ą and Ż), and the
      // escapes leave no text behind.
      expected.push_back("w" + number + " \xA5 bold \xBD u end" + number);
    }
    RecordingSurface s = Draw(report);
    std::vector<std::string> lines = s.Lines();
    ASSERT_EQ(lines.size(), expected.size()) << "shift " << shift;
    for (size_t i = 0; i < lines.size(); ++i)
      ASSERT_EQ(lines[i], expected[i]) << "shift " << shift << " line " << i;
    for (const DrawnText& t : s.texts_) {
      if (t.text == "bold") {
        // A bold escape split by a chunk boundary must still set the weight.
        ASSERT_EQ(t.font.weight, 600) << "shift " << shift;
      }
    }
  }
}

TEST_F(PrintParserTest, LongEscapeAtTheChunkEndIsReadWhole) {
  // A picture escape runs past the last bytes of the first chunk.
  WriteFile("pic.bmp", "BM");
  // 19995 bytes of text put the picture escape across the end of the first chunk.
  std::string report(19995, 'x');
  report += "\x1BI;pic.bmp;1;2;30;40\r\ntail\r\n";
  RecordingSurface s = Draw(report);
  ASSERT_EQ(s.pictures_.size(), 1u);
  EXPECT_EQ(s.pictures_[0].rect.bottom, 40);
  std::vector<std::string> lines = s.Lines();
  // The picture line takes no line, so "tail" joins the x's on the first line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(19995, 'x') + "tail");
}

TEST_F(PrintParserTest, ADVDSplitsAtEverySeparator) {
  struct Case {
    std::string text, sep;
    std::vector<std::string> parts;
  };
  // A trailing separator gives an empty last part, an empty text gives one empty part, and an
  // empty separator leaves the text whole.
  const std::vector<Case> cases = {
      {"a;b;c", ";", {"a", "b", "c"}},
      {"a;b;", ";", {"a", "b", ""}},
      {"", ";", {""}},
      {"a--b", "--", {"a", "b"}},
      {"x", "", {"x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ADVD(c.text, c.sep), c.parts) << c.text;
}

TEST_F(PrintParserTest, DocumentThatCannotStartDrawsNothing) {
  WriteFile("report.prn", "text\r\n");
  RecordingSurface s;
  // BeginDocument then fails, and DrawTextFile must return false with this message and draw no
  // text.
  s.accept_document_ = false;
  std::string error;
  EXPECT_FALSE(DrawTextFile("report.prn", s, "doc", 0, 0, 999999, &error));
  EXPECT_EQ(error, "StartDoc() failed");
  EXPECT_TRUE(s.texts_.empty());
}

TEST_F(PrintParserTest, FindPrintFileTriesTheDefaultFolderThenThePath) {
  WriteFile("one/a.txt", "1");
  WriteFile("two/b.txt", "2");
  // The default folder is tried first, then each folder of the list, which is split at commas and
  // semicolons; "none" does not exist and is passed over.
  SetPrintSearchFolders("one", "none,two;");
  EXPECT_EQ(FindPrintFile("a.txt"), "one\\a.txt");
  EXPECT_EQ(FindPrintFile("b.txt"), "two\\b.txt");
  // A name found nowhere, and a name that already has a folder, come back unchanged.
  EXPECT_EQ(FindPrintFile("c.txt"), "c.txt");
  EXPECT_EQ(FindPrintFile("two\\a.txt"), "two\\a.txt");
  // The search folders stay set between tests, so they are cleared here.
  SetPrintSearchFolders("", "");
}

}  // namespace
}  // namespace serwis::ui
