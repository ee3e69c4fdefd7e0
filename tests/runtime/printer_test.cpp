/*
 * Checks the printer channel writing to ordinary files. It covers how line and positioned output
 * are laid out, append versus overwrite, the printer switch, console echo, SayAt and a failed
 * open. Close empties the target to finish the file, then reads it from the temporary working
 * folder.
 */
#include "runtime/printer.h"

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/screen_output.h"
#include "runtime_test_helpers.h"

namespace serwis::runtime {
namespace {

using testing::TempWorkingFolder;

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::reset_headless_screen();
    p.SetConsole(false);
    p.SetPrinterOn(true);
  }
  // The file's content is read only after the target is closed.
  std::string Close(const char* file) {
    EXPECT_TRUE(p.SetPrinterTo("").ok());
    return TempWorkingFolder::Read(dir.path() / file);
  }
  TempWorkingFolder dir;
  PrinterChannel p;
};

TEST_F(PrinterTest, LineOutputBeginsWithCrLfAndHasNoneAtTheEnd) {
  ASSERT_TRUE(p.SetPrinterTo("wydruk01.prn").ok());
  p.Line("Naglowek");
  // Values are joined by one space. 12.5 takes ten characters with two decimals, the date shows as
  // dd.mm.yyyy and true as .T. Continue adds to the same line, and the empty Line ends the output
  // with CR LF.
  p.Line({Value("Suma:"), Value(12.5), Value(MakeDate(2024, 11, 30)), Value(true)});
  p.Continue({Value("a"), Value("b")});
  p.Line(std::vector<Value>{});
  EXPECT_EQ(Close("wydruk01.prn"),
            "\r\nNaglowek\r\nSuma:      12.50 30.11.2024 .T.a b\r\n");
}

TEST_F(PrinterTest, OverwriteTruncatesAndAppendKeeps) {
  ASSERT_TRUE(p.SetPrinterTo("out.txt").ok());
  p.Line("pierwszy");
  // With overwrite false the second session appends to the first. Overwrite true later replaces
  // everything.
  ASSERT_TRUE(p.SetPrinterTo("out.txt", /*overwrite=*/false).ok());
  p.Line("drugi");
  EXPECT_EQ(Close("out.txt"), "\r\npierwszy\r\ndrugi");
  ASSERT_TRUE(p.SetPrinterTo("out.txt", /*overwrite=*/true).ok());
  p.Line("trzeci");
  EXPECT_EQ(Close("out.txt"), "\r\ntrzeci");
}

TEST_F(PrinterTest, PrinterOffWritesNothingToTheFile) {
  ASSERT_TRUE(p.SetPrinterTo("out.txt").ok());
  // While the printer is off, Line writes nothing to the file.
  p.SetPrinterOn(false);
  p.Line("ekran");
  p.SetPrinterOn(true);
  p.Line("druk");
  EXPECT_EQ(Close("out.txt"), "\r\ndruk");
}

TEST_F(PrinterTest, PositionedOutput) {
  ASSERT_TRUE(p.SetPrinterTo("pos.txt").ok());
  p.PrintAt(0, 2, "AB");    // right on the first row: spaces
  p.PrintAt(2, 1, "C");     // two rows down: two CR LF pairs
  p.PrintAt(2, 5, "D");     // further right on the same row
  p.PrintAt(2, 0, "E");     // left of the print column: CR, overprint
  p.PrintAt(1, 0, "F");     // earlier row: new page
  EXPECT_EQ(Close("pos.txt"), "  AB\r\n\r\n C   D\rE\f\r\nF");
}

TEST_F(PrinterTest, ConsoleEchoGoesToTheScreen) {
  ASSERT_TRUE(p.SetPrinterTo("echo.txt").ok());
  p.SetConsole(true);
  // The cursor sits on row 3, and Line moves down first, so the echoed text appears on row 4.
  platform::screen().set_cursor(3, 0);
  p.Line("widac");
  EXPECT_EQ(platform::screen().row_text(4), "widac");
  p.SetConsole(false);
  p.Line("niewidac");
  // With console off, nothing appears on the next row.
  EXPECT_EQ(platform::screen().row_text(5), "");
  EXPECT_EQ(Close("echo.txt"), "\r\nwidac\r\nniewidac");
}

TEST_F(PrinterTest, SayAtWritesTheScreen) {
  SayAt(2, 10, "Tekst");
  SayAt(3, 0, Value(5));
  // Column 10 gives ten leading spaces. The number 5 is shown right-aligned in ten characters.
  EXPECT_EQ(platform::screen().row_text(2), "          Tekst");
  EXPECT_EQ(platform::screen().row_text(3), "         5");
}

TEST_F(PrinterTest, OpeningInMissingFolderFails) {
  // The failed open leaves no target open.
  EXPECT_FALSE(p.SetPrinterTo("brak\\folder\\x.prn").ok());
  EXPECT_FALSE(p.IsOpen());
}

}  // namespace
}  // namespace serwis::runtime
