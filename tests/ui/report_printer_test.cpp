// Report output sent to a printer port: it reaches the print system as raw
// jobs (here a spool folder), and no file of the port's name appears.
#include <stdlib.h>

#include <map>

#include "runtime/printer.h"
#include "ui/print/report_output.h"
#include "ui/ui_fixture.h"

namespace serwis::ui {
namespace {

namespace fs = std::filesystem;
using runtime::PrinterChannel;
using runtime::Value;
using Jobs = std::map<std::string, std::string>;

// Fixture whose print jobs land as files in a spool folder named by SERWIS_SPOOL_DIR. LPT1 has no
// mapping and goes to the default queue, while LPT2 maps to the queue "etykiety". Job files are
// named by a four-digit sequence number and the queue, for example 0001-etykiety.prn.
class ReportPrinterTest : public testing::UiFolderTest {
 protected:
  void SetUp() override {
    UiFolderTest::SetUp();
    // dir_ comes from the base fixture, so the spool folder is created inside the test's own
    // folder.
    spool_ = dir_ / "spool";
    fs::create_directory(spool_);
    fs::create_directory("rob");
    ::setenv("SERWIS_SPOOL_DIR", spool_.c_str(), 1);
    ::unsetenv("SERWIS_LPT1");  // LPT1: the default destination
    ::setenv("SERWIS_LPT2", "etykiety", 1);
    runtime::Variables::Global().DeclarePublic("STACJA", Value(1.0));
    // DRUKOWAC answers whether the printer is ready. Setting printer_ready_ to false makes the
    // report get written but not spooled.
    runtime::RegisterRoutine("DRUKOWAC", [this](const std::vector<Value>&) {
      return Value(printer_ready_);
    });
    // A label: the text of the first argument indented, then a second line.
    runtime::RegisterRoutine("Etykieta", [](const std::vector<Value>& args) {
      // Continue adds no CR LF before the text, so the report file begins with the three blanks of
      // indentation.
      PrinterChannel::Global().Continue("   " + (args.empty() ? "ETYKIETA" : args[0].str()));
      PrinterChannel::Global().Line("  linia 2");
      return Value(true);
    });
    // Each pause records the trimmed message row 17, so a test can compare the notices shown.
    platform::set_read_observer([this](const char* kind, double) {
      if (std::string(kind) != "pause") return;
      std::string row = platform::screen().row_text(17);
      size_t b = row.find_first_not_of(" ║"), e = row.find_last_not_of(" ║");
      notices_.push_back(b == std::string::npos ? "" : row.substr(b, e - b + 1));
    });
  }
  // The environment persists across tests in one process, so the variables set in SetUp are
  // removed again.
  void TearDown() override {
    UiFolderTest::TearDown();
    for (const char* v : {"SERWIS_SPOOL_DIR", "SERWIS_LPT2"}) ::unsetenv(v);
  }

  // The map is keyed by job file name, so sequentially numbered jobs compare in order.
  Jobs SpooledJobs() const {
    Jobs jobs;
    for (const auto& e : fs::directory_iterator(spool_))
      jobs[e.path().filename().string()] = ReadFile(e.path().string());
    return jobs;
  }
  // No file named after a printer port appeared in the working folder.
  void ExpectNoPortFiles() const {
    // Both upper and lower case port names and PRN are checked, because output sent to a port must
    // not be created as a plain file.
    for (const char* port : {"LPT1", "LPT2", "lpt1", "lpt2", "PRN"})
      EXPECT_FALSE(Exists(port)) << port;
  }
  // The channel must be closed, with printing off and the console on, after every print path.
  void ExpectChannelBackOnScreen() const {
    PrinterChannel& p = PrinterChannel::Global();
    EXPECT_FALSE(p.IsOpen());
    EXPECT_FALSE(p.PrinterOn());
    EXPECT_TRUE(p.Console());
  }

  fs::path spool_;
  bool printer_ready_ = true;
  std::vector<std::string> notices_;
};

TEST_F(ReportPrinterTest, View5PrintsTheReportWithoutLeadingBlanksAsOneJob) {
  // The trailing blanks of M_LPT are ignored, so LPT2 selects the "etykiety" queue.
  runtime::Variables::Global().DeclarePublic("M_LPT", Value("LPT2  "));
  EXPECT_TRUE(VIEW5_DRUK("Etykieta", "rob\\etyk.prn"));
  EXPECT_EQ(ReadFile("rob/etyk.prn"), "   ETYKIETA\r\n  linia 2");
  // The job drops the report's leading blanks ("   ETYKIETA" becomes "ETYKIETA"), but the
  // indentation of later lines ("  linia 2") stays.
  EXPECT_EQ(SpooledJobs(), (Jobs{{"0001-etykiety.prn", "ETYKIETA\r\n  linia 2"}}));
  ExpectNoPortFiles();
  ExpectChannelBackOnScreen();
  EXPECT_TRUE(notices_.empty());
}

TEST_F(ReportPrinterTest, EachView5RunIsAJobOfItsOwn) {
  // No M_LPT: the station prints to LPT1.
  VIEW5_DRUK("Etykieta", "rob\\etyk.prn", {Value("PIERWSZA")});
  // The report file is written over, not appended to.
  WriteFile("rob/etyk.prn", "a longer old report that must not survive");
  // The second run overwrites the longer old text, as the single report in the second job shows.
  VIEW5_DRUK("Etykieta", "rob\\etyk.prn", {Value("DRUGA")});
  // With no M_LPT set, each run goes to LPT1, the default queue, and each run gets its own next
  // sequence number.
  EXPECT_EQ(SpooledJobs(), (Jobs{{"0001-DEFAULT.prn", "PIERWSZA\r\n  linia 2"},
                                 {"0002-DEFAULT.prn", "DRUGA\r\n  linia 2"}}));
  ExpectNoPortFiles();
}

TEST_F(ReportPrinterTest, NothingIsPrintedWhenThePrinterIsNotReadyOrTheFileIsMissing) {
  printer_ready_ = false;
  // The printer is not ready, so the file is still written but no job is spooled.
  VIEW5_DRUK("Etykieta", "rob\\etyk.prn");
  EXPECT_EQ(ReadFile("rob/etyk.prn"), "   ETYKIETA\r\n  linia 2");
  printer_ready_ = true;
  // With no routine and no file, there is only the missing-file notice and no job.
  VIEW5_DRUK("", "rob\\brak.prn");
  EXPECT_EQ(notices_, (std::vector<std::string>{"Brak pliku rob\\brak.prn"}));
  EXPECT_TRUE(SpooledJobs().empty());
  ExpectNoPortFiles();
  ExpectChannelBackOnScreen();
}

TEST_F(ReportPrinterTest, PrintOutputRedirectedToAPortIsPrintedWhenClosed) {
  EXPECT_TRUE(INITDRUK("LPT1"));
  PrinterChannel::Global().Line("WYDRUK");
  PrinterChannel::Global().Line("koniec");
  // Output sent to a port is held until CLOSEDRUK. Nothing is spooled while the channel is still
  // open.
  EXPECT_TRUE(SpooledJobs().empty());
  CLOSEDRUK();
  // Closing the channel turns the whole output into one job, keeping the leading CR LF of the
  // first Line.
  EXPECT_EQ(SpooledJobs(), (Jobs{{"0001-DEFAULT.prn", "\r\nWYDRUK\r\nkoniec"}}));
  ExpectNoPortFiles();
  ExpectChannelBackOnScreen();
}

}  // namespace
}  // namespace serwis::ui
