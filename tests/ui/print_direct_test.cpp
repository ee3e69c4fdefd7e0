// Line-by-line printing with page footers, page length and printer faults.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/memory_table.h"
#include "runtime/work_area.h"
#include "ui/print/print_direct.h"
#include "print_fixture.h"

namespace serwis::ui {
namespace {

namespace k = platform::keys;
using runtime::FieldInfo;
using runtime::Value;
using testing::PrintRoutinesTest;
using C = platform::PrinterCondition;

// host_ from PrintRoutinesTest collects the jobs sent, with their destination and bytes.
class DirectPrintTest : public PrintRoutinesTest {
 protected:
  // The print-format table in area 111, positioned on one record.
  static void FormatTable(double lines_per_page) {
    // WIERSZY is the lines per page. PROCEDURA opens each header. NODB and NODB1, padded, begin
    // each footer. PROGRAM appears between \xAF and \xAE before the page number.
    auto table = std::make_unique<runtime::MemoryTable>(std::vector<FieldInfo>{
        {"WIERSZY", 'N', 3, 0},
        {"PROGRAM", 'C', 5, 0},
        {"PROCEDURA", 'C', 10, 0},
        {"NODB", 'C', 10, 0},
        {"NODB1", 'C', 10, 0},
    });
    ASSERT_TRUE(table
                    ->AppendRecord({Value(lines_per_page), Value("MRK"), Value("Tytul"),
                                    Value("FIRMA"), Value("SP")})
                    .ok());
    // Each call opens a fresh one-record table in area 111, so looping tests start from the same
    // format.
    ASSERT_TRUE(runtime::WorkAreas::Global().Open(111, std::move(table), "FORMATY").ok());
  }
  // Expects exactly one job, sent to lpt1queue. It returns "" when there is none, so the later
  // comparisons fail without indexing an empty vector.
  std::string Job() {
    EXPECT_EQ(host_->jobs.size(), 1u);
    if (host_->jobs.empty()) return {};
    EXPECT_EQ(host_->jobs[0].destination, "lpt1queue");
    return host_->jobs[0].bytes;
  }
};

// The space key accepts the preparation prompt; ESC there refuses the print, as the last test
// shows.
TEST_F(DirectPrintTest, FootersAndHeadersWithABatchMarkerEndingThePrint) {
  FormatTable(5);
  Set("M_DRUKARKA", Value("EPSON"));
  WriteFile("rob/r.prn", "a1\r\na2\r\na3\r\n\r\na5\r\ncall FF.BAT\r\nnever\r\n");
  Keys(" ");
  ASSERT_TRUE(MOJ_DRUK("rob\\r.prn"));
  // The footer's firm part is padded to 60 columns.
  std::string firm = "FIRMA      SP        " + std::string(39, ' ');
  std::string expected =
      "\r"
      "\r\na1\r\na2\r\na3\r\n"
      // the empty fourth line reaches lines per page - 1: footer, next header
      "\r\n\r\n" + firm + "\xAFMRK\xAE   Strona:  1" + "\f" +
      "Tytul     " + std::string(30, ' ') + "\xAFMRK\xAE   Strona:  2" +
      "\r\na5\r\ncall FF.BAT"
      // the batch marker: footer, the end line, form feed, and no header
      "\r\n\r\n" + firm + "\xAFMRK\xAE   Strona:  2" +
      "\r\n                            --- KONIEC ---                  \f"
      "\r\n\x1A";
  EXPECT_EQ(Job(), expected);
}

TEST_F(DirectPrintTest, FooterBreakTestsTheLineAsWritten) {
  // Five lines per page: the fourth line may take the footer when it is
  // blank or begins with a rule character in its first column.
  struct Case {
    std::string fourth;
    bool footer;
  };
  // Only a line that is blank, or starts at column one with -, =, \xCD or \xC4, may take the
  // footer; indented rules and text may not.
  const Case cases[] = {
      {"", true},        {"     ", true},   {"-----", true}, {"=== Suma", true},
      {"\xCD\xCD", true}, {"\xC4\xC4", true}, {"  -----", false}, {" * uwaga", false},
      {"x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.fourth + "'");
    host_->jobs.clear();
    FormatTable(5);
    WriteFile("rob/r.prn", "a1\r\na2\r\na3\r\n" + c.fourth + "\r\na5\r\n");
    Keys(" ");
    ASSERT_TRUE(MOJ_DRUK("rob\\r.prn"));
    const std::string job = Job();
    const size_t footer = job.find("Strona:  1");
    EXPECT_EQ(footer != std::string::npos, c.footer) << job;
    if (c.footer) EXPECT_LT(footer, job.find("a5"));
  }
}

TEST_F(DirectPrintTest, BatchMarkersAreMatchedAsWritten) {
  // Only the upper-case markers end the print; a lower-case mention is text.
  for (const char* marker : {"ff.bat", "call vat.bat", "St.Bat"}) {
    SCOPED_TRACE(marker);
    host_->jobs.clear();
    FormatTable(20);
    WriteFile("rob/r.prn", std::string("a1\r\n") + marker + "\r\nlast\r\n");
    Keys(" ");
    ASSERT_TRUE(MOJ_DRUK("rob\\r.prn"));
    const std::string job = Job();
    EXPECT_NE(job.find("last"), std::string::npos) << job;
    EXPECT_EQ(job.find("KONIEC"), std::string::npos) << job;
  }
}

// With no line fit for a break, the footer comes between a8 and a9, once only.
TEST_F(DirectPrintTest, FooterIsForcedThreeLinesAfterThePageIsFull) {
  FormatTable(5);
  WriteFile("rob/r.prn", "a1\r\na2\r\na3\r\na4\r\na5\r\na6\r\na7\r\na8\r\na9\r\n");
  Keys(" ");
  ASSERT_TRUE(MOJ_DRUK("rob\\r.prn"));
  std::string job = Job();
  size_t a8 = job.find("a8"), footer = job.find("Strona:  1"), a9 = job.find("a9");
  ASSERT_NE(footer, std::string::npos);
  EXPECT_LT(a8, footer);
  EXPECT_LT(footer, a9);
  // A single footer: the first and last matches are the same position.
  EXPECT_EQ(job.find("Strona:  1"), job.rfind("Strona:  1"));
  // Ran to the end: four empty lines, then the end byte.
  EXPECT_EQ(job.substr(job.size() - 11), "\r\n\r\n\r\n\r\n\r\n\x1A");
}

// The digits after the model name give the page length, three lines. A rule of six dashes, the
// length of "longer", and a form feed follow a3.
TEST_F(DirectPrintTest, PageLengthAfterTheModelNameAddsARuleAndFormFeed) {
  Set("M_DRUKARKA", Value("EPSON03"));
  WriteFile("rob/r.prn", "a1\r\nlonger\r\na3\r\na4\r\n");
  Keys(" ");
  ASSERT_TRUE(MOJ_DRUK("rob\\r.prn"));
  EXPECT_EQ(Job(), "\r\r\na1\r\nlonger\r\na3\r\n------\f\r\na4\r\n\r\n\r\n\r\n\r\n\x1A");
}

// "B2" selects the line "  b2" despite the case and the leading spaces; "c" ends at c3 inclusive.
// Each model's setup codes come right after the first CR.
TEST_F(DirectPrintTest, FromAndToTextsChooseTheLinesAndSendTheModelsSetup) {
  struct Case {
    const char* model;
    std::string setup;
  };
  const std::vector<Case> cases = {
      {"EPSON", std::string("\x1B" "3\x1E\x1B!\x05")},
      {"PACKARD", testing::kPcl20},
      {"PACKARDL", "\x1B&l0O\x1B(10U\x1B(s0P\x1B(s22H\x1B(s4V\x1B(s0S\x1B(s0B\x1B(s4101T\x1B(s2Q"},
  };
  WriteFile("rob/r.prn", "a1\r\n  b2\r\nc3\r\nd4\r\n");
  for (const Case& c : cases) {
    Set("M_DRUKARKA", Value(c.model));
    host_->jobs.clear();
    LastKey(k::kEnter);
    Keys(" ");
    ASSERT_TRUE(MOJ_DRUK("rob\\r.prn", "B2", "c"));
    EXPECT_EQ(Job(), "\r" + c.setup + "\r\n  b2\r\nc3\r\n\x1A") << c.model;
  }
}

TEST_F(DirectPrintTest, PrinterFaultIsWaitedOutAndTheLinePrinted) {
  WriteFile("DRUKUJ.TXT", "");
  WriteFile("rob/r.prn", "a1\r\na2\r\n");
  // One condition is read per poll: two out-of-paper states, then ready.
  host_->conditions["lpt1queue"] = {C::kOutOfPaper, C::kOutOfPaper, C::kReady};
  auto& polls = CaptureScreens("poll");
  Keys(" ");
  ASSERT_TRUE(MOJ_DRUK("rob\\r.prn"));
  EXPECT_EQ(Job(), "\r\r\na1\r\na2\r\n\r\n\r\n\r\n\r\n\x1A");
  // The fault message was shown during polling and is gone from the screen once the print went on.
  ASSERT_GE(polls.size(), 2u);
  EXPECT_NE(polls[0].find("BRAK PAPIERU !!!"), std::string::npos);
  EXPECT_EQ(platform::screen().text().find("BRAK PAPIERU"), std::string::npos);
}

TEST_F(DirectPrintTest, EscDuringAFaultEndsThePrint) {
  const std::vector<std::pair<C, std::string>> cases = {
      {C::kTimeOut, "DRUKARKA (przekroczony czas)"},
      {C::kOffLine, "DRUKARKA OFF-LINE"},
      {C::kPaperEnd, "Brak papieru !"},
      {C::kFault, "PROBLEM Z DRUKARKA ??"},
      {C::kNotSelected, "DRUKARKE NIEDOSTEPNA"},
      {C::kOther, "NAPRAW DRUKARKE !"},
  };
  // For each fault, row 17 first shows its own message, then PRZERWANO WYDRUK after ESC, and
  // DRUK_BLAD returns false.
  for (const auto& [condition, message] : cases) {
    host_->conditions["lpt1queue"] = {condition};
    Keys("{ESC}");
    std::vector<std::string> shown;
    platform::set_read_observer([&](const char*, double) {
      shown.push_back(platform::screen().row_text(17));
    });
    EXPECT_FALSE(DRUK_BLAD("LPT1")) << message;
    platform::set_read_observer({});
    ASSERT_GE(shown.size(), 2u) << message;
    EXPECT_NE(shown.front().find(message), std::string::npos) << shown.front();
    EXPECT_NE(shown.back().find("PRZERWANO WYDRUK"), std::string::npos) << shown.back();
  }

  // Inside a print: nothing of the file, but the end byte still goes out.
  WriteFile("DRUKUJ.TXT", "");
  WriteFile("rob/r.prn", "a1\r\n");
  host_->conditions["lpt1queue"] = {C::kOffLine};
  // The space passes the preparation prompt and ESC ends the fault wait, so only the leading bytes
  // and the end byte \x1A are sent.
  Keys(" {ESC}");
  ASSERT_TRUE(MOJ_DRUK("rob\\r.prn"));
  EXPECT_EQ(Job(), "\r\r\n\x1A");
}

// With LPT.TXT present, M_LPT chooses the port: LPT2 goes to lpt2queue.
TEST_F(DirectPrintTest, PrintsToThePortChosenForTheStation) {
  WriteFile("LPT.TXT", "");
  Set("M_LPT", Value("LPT2"));
  WriteFile("rob/r.prn", "x\r\n");
  Keys(" ");
  ASSERT_TRUE(MOJ_DRUK("rob\\r.prn"));
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].destination, "lpt2queue");
}

// ESC at the preparation prompt makes MOJ_DRUK return false and send no job.
TEST_F(DirectPrintTest, RefusedPreparationPrintsNothing) {
  WriteFile("rob/r.prn", "x\r\n");
  Keys("{ESC}");
  EXPECT_FALSE(MOJ_DRUK("rob\\r.prn"));
  EXPECT_TRUE(host_->jobs.empty());
}

}  // namespace
}  // namespace serwis::ui
