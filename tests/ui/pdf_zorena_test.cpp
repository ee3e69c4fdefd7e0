/*
 * Tests PDF_ZORENA, which makes a PDF from a print file or a named text file and returns its
 * backslash path, and TWORZ_PDF, the writer it uses. FakeScreen stands in for the name prompt and
 * the timed notices, so each test can check what was proposed and reported. SetUp sets the
 * environment that fixes the date and time, declares the public variables the routine reads, and
 * writes a dot-matrix print file. TearDown clears them again. The cases cover naming, dot-matrix
 * conversion, missing input, unwritable output, and the logo and buyer marker.
 */
#include "ui/print/pdf_zorena.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/pdf_objects.h"
#include "formats/pdf_line.h"
#include "support/temp_folder.h"
#include "platform/screen.h"
#include "runtime/variables.h"

namespace serwis::ui {
namespace {

using formats::kLargePrint;
using formats::kSmallPrint;

using runtime::Value;
using formats::testing::ObjectOf;
using formats::testing::RunCommand;
using formats::testing::TempFolder;

// Answers the name prompt with a fixed text and records what it was shown.
class FakeScreen : public PdfScreen {
 public:
  // Returned by every AskName call. It is left empty in the first test, and an empty answer there
  // yields the proposed name "wydruk01".
  std::string answer;
  std::vector<std::string> proposals;
  std::vector<std::string> notices;
  // Counts Restore calls; one PDF_ZORENA run is expected to restore the screen exactly once.
  int restored = 0;

  std::string AskName(const std::string& proposal) override {
    proposals.push_back(proposal);
    return answer;
  }
  // Keeps the text and its display seconds in one string, e.g. "Brak WYDRUK01.PRN /2", so a single
  // comparison checks both.
  void Notice(const std::string& text, int seconds) override {
    notices.push_back(text + " /" + std::to_string(seconds));
  }
  void Restore() override { ++restored; }
};

class PdfZorenaTest : public ::testing::Test {
 protected:
  // These fixed values make the PDF's /CreationDate predictable, checked below as
  // D:20241105143007.
  void SetUp() override {
    setenv("SERWIS_TODAY", "2024-11-05", 1);
    setenv("SERWIS_NOW", "14:30:07", 1);
    auto& vars = runtime::Variables::Global();
    vars.Clear();
    // PLIK is the file actually read; PLIK_PRN is only the name shown when it is missing, as the
    // missing-file test shows.
    vars.DeclarePublic("PLIK", Value("rob\\wydruk01.prn"));
    vars.DeclarePublic("PLIK_PRN", Value("WYDRUK01.PRN"));
    vars.DeclarePublic("STACJA", Value(1));
    vars.DeclarePublic("M_DRUKARKA", Value("EPSON"));
    // A dot-matrix report as the printer channel writes it.
    dir_.Write("rob/wydruk01.prn",
               "\r\n\x1b" "3\x1e\x1b!!RAPORT\r\n\x1b!\x05" "pozycja 1\r\nsuma");
  }
  // Clears the variables and environment so that values set by one test cannot reach the next.
  void TearDown() override {
    runtime::Variables::Global().Clear();
    unsetenv("SERWIS_TODAY");
    unsetenv("SERWIS_NOW");
  }

  TempFolder dir_;
  FakeScreen screen_;
};

TEST_F(PdfZorenaTest, PrintFileAskedNameAndDotMatrixConversion) {
  // No arguments and kOther: the name is asked, with the print file's stem as the proposal.
  // Because M_DRUKARKA is EPSON, the notice names the converted copy ROB\PDF01.TXT and lasts 2
  // seconds.
  const std::string path = PDF_ZORENA({}, PdfCaller::kOther, screen_);
  EXPECT_EQ(path, "PDF\\wydruk01.PDF");
  EXPECT_EQ(screen_.proposals, std::vector<std::string>{"wydruk01"});
  EXPECT_EQ(screen_.notices,
            std::vector<std::string>{"Tworze PDF\\wydruk01.PDF z ROB\\PDF01.TXT /2"});
  EXPECT_EQ(screen_.restored, 1);
  EXPECT_EQ(runtime::cvar("WYDRUK2"), path);

  // In the copy, the ESC 3 \x1e pair is gone, ESC!! and ESC!\x05 become the large and small print
  // codes, and a CRLF is added after the last line "suma".
  EXPECT_EQ(dir_.Read("rob/PDF01.TXT"),
            "\r\n" + kLargePrint + "RAPORT\r\n" + kSmallPrint + "pozycja 1\r\nsuma\r\n");
  const std::string pdf = dir_.Read("PDF/wydruk01.PDF");
  EXPECT_NE(pdf.find("/CreationDate (D:20241105143007+01'00')"), std::string::npos);
  // Without LOGO.data in the working folder there is no object 6; compare the logo test, where it
  // holds an image.
  EXPECT_EQ(ObjectOf(pdf, 6), "");
  // qpdf checks the file structure; pdftotext then shows each line is readable as text.
  const auto check = RunCommand("qpdf --check PDF/wydruk01.PDF");
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const auto text = RunCommand("pdftotext -layout PDF/wydruk01.PDF -").output;
  EXPECT_NE(text.find("RAPORT"), std::string::npos);
  EXPECT_NE(text.find("pozycja 1"), std::string::npos);
  EXPECT_NE(text.find("suma"), std::string::npos);
}

// With PACKARD the print file is used as it is: no PDF01.TXT, a shorter notice of 1 second, and
// trailing spaces cut from the typed name.
TEST_F(PdfZorenaTest, LaserPrinterFileIsTakenAsItIs) {
  runtime::set_var("M_DRUKARKA", Value("PACKARD"));
  screen_.answer = "Raport  ";
  EXPECT_EQ(PDF_ZORENA({}, PdfCaller::kOther, screen_), "PDF\\Raport.PDF");
  EXPECT_EQ(screen_.notices, std::vector<std::string>{"Tworze PDF\\Raport.PDF /1"});
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "rob" / "PDF01.TXT"));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "PDF" / "Raport.PDF"));
}

// The file named in PLIK does not exist, so nothing is asked, no PDF folder is made, and "" is
// returned.
TEST_F(PdfZorenaTest, MissingPrintFile) {
  runtime::set_var("PLIK", Value("rob\\wydruk07.prn"));
  EXPECT_EQ(PDF_ZORENA({}, PdfCaller::kOther, screen_), "");
  EXPECT_EQ(screen_.notices, std::vector<std::string>{"Brak WYDRUK01.PRN /2"});
  EXPECT_TRUE(screen_.proposals.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "PDF"));
}

TEST_F(PdfZorenaTest, FileNames) {
  runtime::Variables::Global().DeclarePublic("M_RD", Value("FV "));
  runtime::Variables::Global().DeclarePublic("M_NRD", Value("   12/24"));
  runtime::Variables::Global().DeclarePublic("M_NR_ZAM", Value(57));

  // Type, number and folder are trimmed and joined as FOLDER\TYPE_NUMBER.PDF; without a third
  // argument the folder is PDF.
  EXPECT_EQ(PDF_ZORENA({Value("WZ "), Value("  0042"), Value("DOK")},
                       PdfCaller::kOther, screen_),
            "DOK\\WZ_0042.PDF");
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "DOK" / "WZ_0042.PDF"));
  EXPECT_EQ(PDF_ZORENA({Value("PZ"), Value("7")}, PdfCaller::kOther, screen_),
            "PDF\\PZ_7.PDF");
  // The caller kinds take the name from variables without asking: kOrderSender uses M_NR_ZAM, and
  // kInvoicePrintout uses M_RD and M_NRD, trimmed.
  EXPECT_EQ(PDF_ZORENA({}, PdfCaller::kOrderSender, screen_), "PDF\\57.PDF");
  // A number with a slash would name a sub-folder; use a plain one.
  runtime::set_var("M_NRD", Value("   1224"));
  EXPECT_EQ(PDF_ZORENA({}, PdfCaller::kInvoicePrintout, screen_), "PDF\\FV_1224.PDF");
  EXPECT_TRUE(screen_.proposals.empty());  // no name was asked
  EXPECT_EQ(runtime::cvar("WYDRUK2"), "PDF\\FV_1224.PDF");
}

// A single argument is the path of a text file to convert; its stem is proposed, and PLIK is not
// changed.
TEST_F(PdfZorenaTest, NamedFileIsConverted) {
  dir_.Write("TXT/zestaw.txt", "Zestawienie\r\n");
  screen_.answer = "";
  EXPECT_EQ(PDF_ZORENA({Value("TXT\\zestaw.txt")}, PdfCaller::kOther, screen_),
            "PDF\\zestaw.PDF");
  EXPECT_EQ(screen_.proposals, std::vector<std::string>{"zestaw"});
  EXPECT_EQ(runtime::cvar("PLIK"), "rob\\wydruk01.prn");  // untouched
  const auto text = RunCommand("pdftotext PDF/zestaw.PDF -").output;
  EXPECT_NE(text.find("Zestawienie"), std::string::npos);

  // A missing named file is reported with the path as given.
  EXPECT_EQ(PDF_ZORENA({Value("TXT\\brak.txt")}, PdfCaller::kOther, screen_), "");
  EXPECT_EQ(screen_.notices.back(), "Brak TXT\\brak.txt /2");
}

TEST_F(PdfZorenaTest, ProposalIsAPlainFileName) {
  // A report outside the station folder leaves a path after the first four
  // and last four characters are cut; only its last part is proposed.
  setenv("SERWIS_DRIVE_C", (dir_.path() / "C").c_str(), 1);
  dir_.Write("C/VAT/VAT_R.TXT", "\r\n0,\"FV\",\"24/11/04\"\r\n");
  const std::string path = PDF_ZORENA({Value("C:\\VAT\\VAT_R.TXT")}, PdfCaller::kOther, screen_);
  // Unset at once so that later tests do not resolve C: into this folder.
  unsetenv("SERWIS_DRIVE_C");
  EXPECT_EQ(screen_.proposals, std::vector<std::string>{"VAT_R"});
  EXPECT_EQ(path, "PDF\\VAT_R.PDF");
  const auto text = RunCommand("pdftotext PDF/VAT_R.PDF -").output;
  EXPECT_NE(text.find("0,\"FV\",\"24/11/04\""), std::string::npos) << text;
}

TEST_F(PdfZorenaTest, PdfNotWrittenIsReportedOnScreenAndInTheErrorLog) {
  platform::reset_headless_screen();
  // A typed name in a folder that does not exist.
  screen_.answer = "BRAK\\raport";
  EXPECT_EQ(PDF_ZORENA({}, PdfCaller::kOther, screen_), "");
  ASSERT_FALSE(screen_.notices.empty());
  // A failed write shows a 3-second notice, appends the same text to error.log, and leaves WYDRUK2
  // empty.
  EXPECT_EQ(screen_.notices.back(), "Nie utworzono PDF\\BRAK\\raport.PDF /3");
  EXPECT_NE(dir_.Read("error.log").find("Nie utworzono PDF\\BRAK\\raport.PDF"),
            std::string::npos);
  EXPECT_EQ(runtime::cvar("WYDRUK2"), "");

  // The writer called on a print file that does not exist: nothing is made.
  screen_.notices.clear();
  std::filesystem::remove_all(dir_.path() / "PDF");
  runtime::set_var("PLIK", Value("rob\\wydruk07.prn"));
  // Unlike PDF_ZORENA, TWORZ_PDF reports the full PLIK path, for 3 seconds, and also logs it.
  EXPECT_EQ(TWORZ_PDF("raport", "", "", screen_), "");
  EXPECT_EQ(screen_.notices, std::vector<std::string>{"Brak rob\\wydruk07.prn /3"});
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "PDF"));
  EXPECT_NE(dir_.Read("error.log").find("Brak rob\\wydruk07.prn"), std::string::npos);
}

// The presence of LOGO.data is what puts an image into object 6.
TEST_F(PdfZorenaTest, LogoAndBuyerMarkerFromTheWorkingFolder) {
  dir_.Write("LOGO.data", std::string(659 * 144 * 3, '\x40'));
  // With FAPI.TXT present, the text after the "Klient:" label is expected to be drawn on its own
  // at 167 820.
  dir_.Write("FAPI.TXT", "");
  dir_.Write("rob/wydruk01.prn",
             kLargePrint + "Klient:     " + kSmallPrint + "Firma\r\n");
  runtime::set_var("M_DRUKARKA", Value("PACKARD"));
  ASSERT_EQ(PDF_ZORENA({Value("FV"), Value("1")}, PdfCaller::kOther, screen_),
            "PDF\\FV_1.PDF");
  const std::string pdf = dir_.Read("PDF/FV_1.PDF");
  EXPECT_NE(ObjectOf(pdf, 6).find("/Subtype /Image"), std::string::npos);
  EXPECT_NE(pdf.find("     167 820 Td\n (Firma) Tj"), std::string::npos);
  EXPECT_EQ(RunCommand("qpdf --check PDF/FV_1.PDF").exit_code, 0);
}

}  // namespace
}  // namespace serwis::ui
