/*
 * Tests of the report output routines. VIEW_DRUK runs a named routine, or a body, while the
 * printer channel writes into a report file, then shows that file in a viewer. VIEW_DRUK2 only
 * produces the file, and INITDRUK and CLOSEDRUK open and close the redirection by hand. The
 * fixture registers a routine Raport that writes two lines and then one line per argument. Watch
 * answers every viewer wait with Esc and records the message row at every pause, so each test sees
 * which files were shown and which notices came up. Marker files in the working folder (AAA.111,
 * kopia.txt, PDF.TXT, PDF01.TXT) switch on extra behaviour.
 */
#include "ui/print/report_output.h"

#include "platform/file_lock.h"
#include "platform/paths.h"
#include "runtime/printer.h"
#include "ui/ui_fixture.h"

namespace serwis::ui {
namespace {

using runtime::PrinterChannel;
using runtime::Value;
namespace k = platform::keys;

class ReportOutputTest : public testing::UiFolderTest {
 protected:
  void SetUp() override {
    UiFolderTest::SetUp();
    // STACJA is declared as 1. The PDF test's request file PDF01.TXT carries the same number.
    runtime::Variables::Global().DeclarePublic("STACJA", Value(1.0));
    // The reports in these tests are written under rob, so the folder has to exist before any
    // routine runs.
    std::filesystem::create_directory("rob");
    // A report routine: two lines of line output, then the arguments.
    runtime::RegisterRoutine("Raport", [this](const std::vector<Value>& args) {
      PrinterChannel& p = PrinterChannel::Global();
      p.Line("NAGLOWEK");
      p.Line("POZYCJA 1");
      // A non-character argument is written as "n", so every argument still gives exactly one line
      // that the file checks can count.
      for (const Value& a : args) p.Line(a.is_char() ? a.str() : "n");
      // This lets a test tell whether VIEW_DRUK called the routine at all, as in the case where
      // only an existing file is shown.
      ran_ = true;
      return Value(true);
    });
  }

  // Every "wait" of the viewer gives Esc; every notice is recorded.
  void Watch() {
    platform::set_read_observer([this](const char* kind, double) {
      std::string what = kind;
      if (what == "pause") {
        // Row 17 holds the message box text. Blanks and the box border character are trimmed from
        // both ends, so only the notice itself is compared.
        std::string row = platform::screen().row_text(17);
        size_t b = row.find_first_not_of(" ║"), e = row.find_last_not_of(" ║");
        // A row that is all blanks and borders leaves b at npos and is recorded as an empty
        // notice. Without this check, substr would run with a bogus length.
        notices_.push_back(b == std::string::npos ? "" : row.substr(b, e - b + 1));
      }
      if (what == "wait") {
        // These are the first 23 characters of the viewer's bottom line, where the file name
        // stands padded with blanks. "rob\wydruk01.prn" has 16 characters, followed by 7 blanks.
        viewed_.push_back(platform::screen().row_text(24).substr(0, 23));
        // Esc closes the viewer at once, so a test never blocks waiting for a key.
        platform::keyboard_push_code(k::kEsc);
      }
    });
  }

  bool ran_ = false;
  std::vector<std::string> notices_;
  std::vector<std::string> viewed_;  // the file name of each viewer shown
};

TEST_F(ReportOutputTest, ViewDrukWritesTheReportAndShowsIt) {
  // The stale contents must be replaced, not appended to, as the file check below shows.
  WriteFile("rob/wydruk01.prn", "old contents that must go");
  Watch();
  // Text under the message box region lets the test check that the region is restored after the
  // viewer.
  platform::screen().put(17, 40, "under");
  std::string used;
  EXPECT_TRUE(VIEW_DRUK("Raport", "rob\\wydruk01.prn", {Value("arg")}, &used));
  EXPECT_TRUE(ran_);
  EXPECT_EQ(used, "rob\\wydruk01.prn");
  // Line writes CR LF before its text, so the report starts with "\r\n" and has no line end after
  // the last argument.
  EXPECT_EQ(ReadFile("rob/wydruk01.prn"), "\r\nNAGLOWEK\r\nPOZYCJA 1\r\narg");
  EXPECT_EQ(viewed_, (std::vector<std::string>{"rob\\wydruk01.prn       "}));
  EXPECT_TRUE(notices_.empty());
  // Output is back on the screen and the message-box region as it was.
  EXPECT_FALSE(PrinterChannel::Global().PrinterOn());
  EXPECT_TRUE(PrinterChannel::Global().Console());
  EXPECT_FALSE(PrinterChannel::Global().IsOpen());
  // The 40 blanks and "under" that were put on row 17 before the call are back.
  EXPECT_EQ(Row(17), std::string(40, ' ') + "under");
}

TEST_F(ReportOutputTest, FileHeldOpenElsewhereGivesANumberedName) {
  WriteFile("rob/wydruk01.prn", "held");
  WriteFile("rob/wydruk51.prn", "held too");
  // Both files are kept open under a lock, so VIEW_DRUK cannot take either name.
  int fd1 = platform::OpenLocked("rob/wydruk01.prn", false, true);
  int fd51 = platform::OpenLocked("rob/wydruk51.prn", false, true);
  ASSERT_GE(fd1, 0);
  ASSERT_GE(fd51, 0);
  Watch();
  std::string used;
  VIEW_DRUK("Raport", "rob\\wydruk01.prn", {}, &used);
  // wydruk01 is held, so the numbered names from 51 upward are tried: 51 is held too, and 52 is
  // the first free one.
  EXPECT_EQ(used, "rob\\wydruk52.prn");
  // The held file keeps its contents, so the report went only to the numbered file.
  EXPECT_EQ(ReadFile("rob/wydruk01.prn"), "held");
  EXPECT_EQ(ReadFile("rob/wydruk52.prn"), "\r\nNAGLOWEK\r\nPOZYCJA 1");
  EXPECT_EQ(viewed_, (std::vector<std::string>{"rob\\wydruk52.prn       "}));
  ::close(fd1);
  ::close(fd51);
  // Free again: the name itself is used.
  EXPECT_EQ(FreeReportFile("rob\\wydruk01.prn"), "rob\\wydruk01.prn");
  // Once the name is free, FreeReportFile returns it and removes the old file.
  EXPECT_FALSE(Exists("rob/wydruk01.prn"));
}

TEST_F(ReportOutputTest, WhenNoNumberedNameIsFreeTheLastOneIsUsed) {
  // Folders cannot be removed as files: every name is taken.
  std::filesystem::create_directories("rob/wydruk01.prn");
  // Folders take up wydruk01 and every name from 51 to 99, so no candidate can be freed.
  for (int n = 51; n <= 99; ++n)
    std::filesystem::create_directories("rob/wydruk" + std::to_string(n) + ".prn");
  // When no name is free, the last numbered name, 99, is returned.
  EXPECT_EQ(FreeReportFile("rob\\wydruk01.prn"), "rob\\wydruk99.prn");
  std::filesystem::remove("rob/wydruk77.prn");
  // With 77 free again, it is the first free name in the range and is chosen over 99.
  EXPECT_EQ(FreeReportFile("rob\\wydruk01.prn"), "rob\\wydruk77.prn");
}

// The body is run in place of a registered routine. The file still begins with "Lista" because the
// AAA.111 marker makes the name the first text, before the body's "\r\nLISTA".
TEST_F(ReportOutputTest, BodyInPlaceOfANamedRoutine) {
  Watch();
  WriteFile("AAA.111", "");
  int counted = 0;
  VIEW_DRUK("Lista", [&] {
    PrinterChannel::Global().Line("LISTA");
    counted = 3;
  }, "rob\\lista.prn");
  EXPECT_EQ(counted, 3);
  EXPECT_EQ(ReadFile("rob/lista.prn"), "Lista\r\nLISTA");
  EXPECT_EQ(viewed_.size(), 1u);
}

// AAA.111 puts the routine name at the head of the report, and kopia.txt raises one "PRACUJESZ NA
// KOPII" notice, seen at a pause.
TEST_F(ReportOutputTest, MarkerFilesAddTheRoutineNameAndTheCopyNotice) {
  WriteFile("AAA.111", "");
  WriteFile("kopia.txt", "");
  Watch();
  VIEW_DRUK("Raport", "rob\\wydruk01.prn");
  EXPECT_EQ(ReadFile("rob/wydruk01.prn"), "Raport\r\nNAGLOWEK\r\nPOZYCJA 1");
  EXPECT_EQ(notices_, (std::vector<std::string>{"PRACUJESZ NA KOPII"}));
}

// With an empty routine name, nothing is produced. An existing file is shown untouched, and a
// missing one gives a notice and no viewer.
TEST_F(ReportOutputTest, WithoutARoutineAnExistingFileIsOnlyShown) {
  WriteFile("rob/gotowy.prn", "\r\nGOTOWY");
  Watch();
  VIEW_DRUK("", "rob\\gotowy.prn");
  EXPECT_FALSE(ran_);
  EXPECT_EQ(ReadFile("rob/gotowy.prn"), "\r\nGOTOWY");
  EXPECT_EQ(viewed_.size(), 1u);
  VIEW_DRUK("", "rob\\brak.prn");
  EXPECT_EQ(notices_, (std::vector<std::string>{"Brak pliku rob\\brak.prn"}));
  EXPECT_EQ(viewed_.size(), 1u);
}

TEST_F(ReportOutputTest, PdfRequestHandsTheReportToThePdfWriter) {
  std::vector<std::string> pdf_calls;
  // This stands for the PDF writer: it records the report path it gets and returns a PDF path.
  runtime::RegisterRoutine("PDF_ZORENA", [&](const std::vector<Value>& args) {
    pdf_calls.push_back(args.at(0).str());
    return Value("PDF\\wydruk01.PDF");
  });
  Watch();
  // Without the station's request file nothing is converted.
  WriteFile("PDF.TXT", "");
  // PDF.TXT alone does not make a request, so no call is made.
  VIEW_DRUK("Raport", "rob\\wydruk01.prn");
  EXPECT_TRUE(pdf_calls.empty());
  // With it, the request is used up and the report converted.
  WriteFile("PDF01.TXT", "request");
  // With both PDF.TXT and PDF01.TXT present, the report path is handed over and the request file
  // is deleted.
  VIEW_DRUK("Raport", "rob\\wydruk01.prn");
  EXPECT_EQ(pdf_calls, (std::vector<std::string>{"rob\\wydruk01.prn"}));
  EXPECT_FALSE(Exists("PDF01.TXT"));
  // Without PDF.TXT a request file stays.
  std::filesystem::remove("PDF.TXT");
  WriteFile("PDF01.TXT", "request");
  // A request file is neither used nor deleted without PDF.TXT.
  VIEW_DRUK("Raport", "rob\\wydruk01.prn");
  EXPECT_EQ(pdf_calls.size(), 1u);
  EXPECT_TRUE(Exists("PDF01.TXT"));
}

TEST_F(ReportOutputTest, ViewDruk2ProducesWithoutViewer) {
  Watch();
  // VIEW_DRUK2 returns true and writes the same report as VIEW_DRUK, but no viewer wait occurs.
  EXPECT_TRUE(VIEW_DRUK2("Raport", "rob\\wydruk01.prn", {Value("x")}));
  EXPECT_EQ(ReadFile("rob/wydruk01.prn"), "\r\nNAGLOWEK\r\nPOZYCJA 1\r\nx");
  EXPECT_TRUE(viewed_.empty());
  // The "please wait" window was drawn and its region restored afterwards.
  EXPECT_EQ(Row(17), "");
}

TEST_F(ReportOutputTest, RoutineMissingIsARuntimeErrorAndOutputIsRestored) {
  // An unknown routine name raises an exception, yet the channel has already been put back on the
  // screen.
  EXPECT_THROW(VIEW_DRUK("NIE_MA_TAKIEJ", "rob\\wydruk01.prn"), std::exception);
  EXPECT_FALSE(PrinterChannel::Global().PrinterOn());
  EXPECT_TRUE(PrinterChannel::Global().Console());
}

TEST_F(ReportOutputTest, InitAndCloseDruk) {
  // INITDRUK sends the channel's output into the file until CLOSEDRUK.
  EXPECT_TRUE(INITDRUK("rob\\x.prn"));
  PrinterChannel::Global().Line("A");
  CLOSEDRUK();
  // After CLOSEDRUK, output goes to the screen, and this line must not reach the file.
  PrinterChannel::Global().Line("not in the file");
  EXPECT_EQ(ReadFile("rob/x.prn"), "\r\nA");
  EXPECT_TRUE(INITDRUK("rob\\x.prn"));  // created anew, not appended
  // Continue writes without a leading CR LF, so the recreated file holds just "B".
  PrinterChannel::Global().Continue("B");
  CLOSEDRUK();
  EXPECT_EQ(ReadFile("rob/x.prn"), "B");
}

}  // namespace
}  // namespace serwis::ui
