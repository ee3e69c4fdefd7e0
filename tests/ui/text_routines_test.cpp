/*
 * Tests of the text, report and mail helper routines. Each test drives one helper directly, using
 * files in the fixture's folder, scripted keys or environment variables, and checks the bytes
 * written, the value returned or the screen left behind. The pop-up tests also check that the
 * screen region under a window is restored afterwards.
 */
#include <cmath>

#include "runtime/printer.h"
#include "ui/answer_checks.h"
#include "ui/calculator.h"
#include "ui/mail_command.h"
#include "ui/print/print_codes.h"
#include "ui/print/report_routines.h"
#include "ui/text_editor.h"
#include "ui/text_files.h"
#include "ui/ui_fixture.h"

namespace serwis::ui {
namespace {

using runtime::Value;

class TextRoutinesTest : public testing::UiFolderTest {};

TEST_F(TextRoutinesTest, KopTxtEndsEveryLineWithCrLf) {
  struct Case {
    const char* name;
    std::string source;
    std::string copy;
  } cases[] = {
      {"line output", "\r\nA\r\nB", "\r\nA\r\nB\r\n"},
      {"already ended", "A\r\nB\r\n", "A\r\nB\r\n"},
      {"LF ends", "A\nB\n\nC", "A\r\nB\r\n\r\nC\r\n"},
      {"empty", "", ""},
      {"CR inside a line stays", "A\rB\r\n", "A\rB\r\n"},
      {"long line", std::string(70000, 'x') + "\r\ny", std::string(70000, 'x') + "\r\ny\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("src.txt", c.source);
    // The destination is filled beforehand with longer text, so the checks prove that the copy
    // truncates. The DOS-style lower-case path "txt\copy.txt" reaches the file read back as
    // TXT/COPY.TXT.
    WriteFile("TXT/COPY.TXT", "old contents, longer than the copy");
    EXPECT_TRUE(CopyTextWithCrLf("src.txt", "txt\\copy.txt"));
    // Every line gets a CR LF end. A lone CR inside a line is kept, an empty source gives an empty
    // copy, and a 70000-character line is copied whole.
    EXPECT_EQ(ReadFile("TXT/COPY.TXT"), c.copy);
  }
  // A missing source returns false and creates no destination file.
  EXPECT_FALSE(CopyTextWithCrLf("missing.txt", "out.txt"));
  EXPECT_FALSE(Exists("out.txt"));
}

TEST_F(TextRoutinesTest, TworzTxtWritesOneLine) {
  // The text is written as one line ended with CR LF.
  EXPECT_TRUE(TWORZ_TXT("Pozdrawiam", "text.txt"));
  EXPECT_EQ(ReadFile("text.txt"), "Pozdrawiam\r\n");
}

TEST_F(TextRoutinesTest, OverstrikeLetters) {
  struct Case {
    const char* letter;
    std::string expected;
  } cases[] = {
      {"a", "a\b,"}, {"E", "E\b,"}, {"c", "c\b'"}, {"n", "n\b'"}, {"O", "O\b'"},
      {"S", "S\b'"}, {"z", "z\b'"}, {"l", "l\b/"}, {"L", "L\b/"}, {"Z", "Z\b-"},
      {"x", ""},     {"b", ""},     {"", ""},
  };
  // Each supported letter becomes the letter, a backspace and a mark to print over it. Any other
  // letter, and the empty string, gives "".
  for (const Case& c : cases) EXPECT_EQ(L(c.letter), c.expected) << c.letter;
}

TEST_F(TextRoutinesTest, DrukWritesSpacingAndModeAndReturnsTheMode) {
  runtime::PrinterChannel& p = runtime::PrinterChannel::Global();
  // The channel writes into druk.prn with the console off, so the file captures exactly what DRUK
  // sends to the printer.
  ASSERT_TRUE(p.SetPrinterTo("druk.prn").ok());
  p.SetConsole(false);
  p.SetPrinterOn(true);
  // With no arguments, DRUK writes ESC 3 with 0x1C and then ESC ! 1, and returns only the mode
  // sequence.
  EXPECT_EQ(DRUK(), std::string("\x1B!\x01"));
  EXPECT_EQ(DRUK(Value(30.0), Value(5.0)), std::string("\x1B!\x05"));
  p.SetPrinterOn(false);
  EXPECT_TRUE(p.SetPrinterTo("").ok());
  // The file holds both calls in order. The second call's spacing argument 30 appears as 0x1E
  // after ESC 3, and its mode argument 5 appears after ESC !.
  EXPECT_EQ(ReadFile("druk.prn"), std::string("\x1B" "3\x1C\x1B!\x01\x1B" "3\x1E\x1B!\x05"));
}

TEST_F(TextRoutinesTest, OneLetterChecks) {
  struct Case {
    const char* x;
    bool t_n, spr;
  } cases[] = {{"T", true, false}, {"N", true, false}, {"A", false, true}, {"D", false, true},
               {"E", false, false}, {"t", false, false}, {"", false, false}, {" ", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(T_N(c.x), c.t_n) << c.x;
    EXPECT_EQ(SPR(c.x), c.spr) << c.x;
  }
}

TEST_F(TextRoutinesTest, KoniecAsksWithYesByDefault) {
  struct Case {
    const char* keys;
    bool expected;
  } cases[] = {{"{ENTER}", true}, {"n", false}, {"N", false}, {"t", true}, {"x{ENTER}", true}};
  for (const Case& c : cases) {
    Keys(c.keys);
    EXPECT_EQ(KONIEC(), c.expected) << c.keys;
  }
}

TEST_F(TextRoutinesTest, CalculatorArithmetic) {
  struct Case {
    const char* expr;
    bool ok;
    double value;
  } cases[] = {
      {"2+3*4", true, 14},      {"(2+3)*4", true, 20},  {"10/4", true, 2.5},
      {"-3+5", true, 2},        {"1,5*2", true, 3},     {" 7 ", true, 7},
      {"2*-3", true, -6},       {"1/0", false, 0},      {"2+", false, 0},
      {"(1", false, 0},         {"abc", false, 0},      {"", false, 0},
      {"100-23.45", true, 76.55},
  };
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(Calculate(c.expr, &v), c.ok) << c.expr;
    if (c.ok) {
      EXPECT_NEAR(v, c.value, 1e-9) << c.expr;
    }
  }
  EXPECT_EQ(CalculatorText(76.55), "76.55");
  EXPECT_EQ(CalculatorText(14), "14");
  // CalculatorText drops trailing zeros and shows at most six decimals, so 1/3 becomes "0.333333".
  EXPECT_EQ(CalculatorText(1.0 / 3), "0.333333");
}

TEST_F(TextRoutinesTest, CalculatorPopUp) {
  std::string shown;
  platform::set_read_observer([&](const char*, double) {
    // When one script key is left, only Esc is still to come, so row 12 still shows the result of
    // 12*3.
    if (platform::script_keys_left() == 1) shown = platform::screen().row_text(12);
  });
  platform::screen().put(11, 30, "under");
  Keys("12*3{ENTER}{ESC}");
  RunCalculator();
  EXPECT_NE(shown.find("= 36"), std::string::npos) << shown;
  // After Esc, the calculator window is gone and the text under it on row 11 is back.
  EXPECT_EQ(Row(11), std::string(30, ' ') + "under");
}

TEST_F(TextRoutinesTest, PlainMailAddresses) {
  struct Case {
    const char* address;
    bool plain;
  } cases[] = {
      {"jan@firma.pl", true},
      {"jan.kowalski+fv@biuro.firma.com.pl", true},
      {"a_b%c@x-y.pl", true},
      {"jan@firma", false},          // no dot in the domain
      {"jan@@firma.pl", false},
      {"@firma.pl", false},
      {"jan@", false},
      {"-oProxy@firma.pl", false},   // would read as an option
      {"jan@firma.pl -attach x", false},
      {"a@b.pl;touch x", false},
      {"a@b.pl&&del", false},
      {"jan@firma.pl\"", false},
      {"jan@-firma.pl", false},
      {"jan@firma..pl", false},
      {".jan@firma.pl", false},
      {"", false},
  };
  // Addresses must be a single plain local part and a dotted domain. Leading dashes, leading or
  // doubled dots, blanks, quotes and shell separators are refused.
  for (const Case& c : cases) EXPECT_EQ(IsPlainMailAddress(c.address), c.plain) << c.address;
  EXPECT_TRUE(IsPlainServerName("smtp.firma.pl"));
  EXPECT_TRUE(IsPlainServerName("localhost:2525"));
  EXPECT_FALSE(IsPlainServerName("-smtp"));
  EXPECT_FALSE(IsPlainServerName("smtp.pl; rm"));
  // A server may carry a port after a colon, but not an empty one.
  EXPECT_FALSE(IsPlainServerName("smtp.pl:"));
}

TEST_F(TextRoutinesTest, BuiltInEditorEditsAndSaves) {
  WriteFile("TXT/kopia.TXT", "\r\nRAPORT\r\nkoniec");
  struct Case {
    const char* keys;
    std::string saved;
  } cases[] = {
      {"{DOWN}{DOWN}{END}!{F2}", "\r\nRAPORT\r\nkoniec!\r\n"},
      {"{DOWN}{RIGHT}{RIGHT}{ENTER}{F2}", "\r\nRA\r\nPORT\r\nkoniec\r\n"},
      {"{DOWN}{HOME}{BS}{F2}", "RAPORT\r\nkoniec\r\n"},
      {"{DOWN}xyz{ESC}", "\r\nRAPORT\r\nkoniec"},  // Esc leaves the file alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WriteFile("TXT/kopia.TXT", "\r\nRAPORT\r\nkoniec");
    Keys(c.keys);
    ::unsetenv("VISUAL");
    ::unsetenv("EDITOR");
    // With VISUAL and EDITOR unset, the built-in editor takes the scripted keys. The DOS path in
    // upper case reaches TXT/kopia.TXT.
    EXPECT_TRUE(EditTextFile("TXT\\KOPIA.TXT"));
    EXPECT_EQ(ReadFile("TXT/kopia.TXT"), c.saved);
  }
  // With no editor variable set, the command is empty.
  EXPECT_EQ(EditorCommand("/x/y.txt"), std::vector<std::string>{});
  ::setenv("EDITOR", "nano -w", 1);
  // EDITOR is split at blanks, and the file path is added as the last argument.
  EXPECT_EQ(EditorCommand("/x/y.txt"), (std::vector<std::string>{"nano", "-w", "/x/y.txt"}));
  ::setenv("VISUAL", "vi", 1);
  // VISUAL takes precedence over EDITOR when both are set.
  EXPECT_EQ(EditorCommand("/x/y.txt"), (std::vector<std::string>{"vi", "/x/y.txt"}));
  ::unsetenv("VISUAL");
  ::unsetenv("EDITOR");
}

TEST_F(TextRoutinesTest, RoutinesCanBeCalledByName) {
  RegisterReportRoutines();
  WriteFile("a.txt", "x\ny");
  EXPECT_TRUE(runtime::CallByName("kop_txt", {Value("a.txt"), Value("b.txt")}).logical());
  EXPECT_EQ(ReadFile("b.txt"), "x\r\ny\r\n");
  EXPECT_EQ(runtime::CallByName("L", {Value("Z")}).str(), "Z\b-");
  EXPECT_FALSE(runtime::CallByName("T_N", {Value("X")}).logical());
  // READTEXT on a missing file returns 0.
  EXPECT_EQ(runtime::CallByName("READTEXT", {Value("missing.prn"), Value(1.0)}).num(), 0);
}

TEST_F(TextRoutinesTest, MailCommandArguments) {
  // The address and the server are stripped of blanks and placed after -to and -server. The
  // subject and the attachment follow -subject and -attach.
  EXPECT_EQ(MailCommand("./BLAT.EXE", "text.txt", " jan@firma.pl ", "smtp.pl  ", "Dowod FV_1",
                        "PDF/FV_1.PDF"),
            (std::vector<std::string>{"./BLAT.EXE", "text.txt", "-to", "jan@firma.pl",
                                      "-server", "smtp.pl", "-subject", "Dowod FV_1",
                                      "-attach", "PDF/FV_1.PDF"}));
}

}  // namespace
}  // namespace serwis::ui
