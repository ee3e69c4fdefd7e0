// What an unattended run leaves for whoever scheduled it: the exit code of a
// job that refused, the run log of every message window, and a trace in
// error.log of every step the start-up or the sign-out could not run.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "sample/sample_firm.h"
#include "scenario/scenario_helpers.h"
#include "scenario/table_helpers.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;

class SampleFirm : public ::testing::Test {
 protected:
  SampleFirm() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  void SetUp() override {
    sample::SampleOptions options;
    options.folder = dir_.path().string();
    ASSERT_TRUE(sample::WriteSampleFirm(options).ok());
  }
  fs::path P(const std::string& name) const { return dir_.path() / name; }
  std::vector<std::string> RunLog() const {
    std::vector<std::string> lines;
    std::istringstream in(dir_.Read("serwis.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  DataFolder dir_;
};

TEST_F(SampleFirm, RefusedExportEndsWithItsOwnCodeAndItsMessageLogged) {
  // A document kind the dictionary does not know: the export refuses.
  const RunResult run = RunProgram(dir_, {}, "KSG.EXE", "{ENTER}{ENTER}XX{PGDN}", "2024-12-02");
  EXPECT_EQ(run.exit_code, 3) << run.screen;
  EXPECT_FALSE(dir_.Exists("error.log"));
  EXPECT_EQ(ReadRecords(P("firma.dbf")).at(0).at("ST"), std::string(30, '0')) << "signed out";
  const std::vector<std::string> log = RunLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "02.12.2024 " + log.back().substr(11, 8) + " BRAK XX  W PARAMETRACH DOWODOW\r");
  const std::regex line(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d .*\r)");
  for (const std::string& l : log) EXPECT_TRUE(std::regex_match(l, line)) << l;

  // The same export accepted ends with 0 and appends to the log (it writes
  // into drive C, which must be there).
  fs::create_directories(dir_.path() / "_drive_c");
  const size_t before = log.size();
  EXPECT_EQ(RunProgram(dir_, {}, "KSG.EXE", "{PGDN}{ESC}", "2024-12-02").exit_code, 0);
  EXPECT_GT(RunLog().size(), before);
}

// Sign-out with "AUTO_GG.TXT" calls a routine this program does not hold yet
// (AUTO_GG): it is reported once in error.log, with the routine whose step it
// was. The posting it also calls is held: a buffer line of no known kind is
// refused by it, with its own report, and the sign-out goes on.
TEST_F(SampleFirm, SignOutStepsWithoutARoutineAreReported) {
  ASSERT_EQ(RunProgram(dir_, {}).exit_code, 0);
  // A document left in the station's buffer waits for the posting.
  const auto fields = ReadFields(P("rob/d01.dbf"));
  fs::remove(P("rob/d01.ntx"));
  WriteTable(P("rob/d01.dbf"), fields, {{{"MAG", "1"}, {"INDEKS", "A1"}, {"ILOSC", "2"}}});
  dir_.Write("AUTO_GG.TXT", "");
  const RunResult run = RunProgram(dir_, {});
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  const std::string errors = dir_.Read("error.log");
  const std::string report = "Blad: Brak procedury AUTO_GG - krok pominiety\r\nProcedura: OUT_NET";
  const size_t at = errors.find(report);
  EXPECT_NE(at, std::string::npos) << errors;
  EXPECT_EQ(errors.find(report, at + 1), std::string::npos) << "once a run: " << errors;
  EXPECT_EQ(errors.find("Brak procedury REP_DOW_WITH_D"), std::string::npos) << errors;
  EXPECT_NE(errors.find("brak rodzaju dokumentu"), std::string::npos) << errors;
  EXPECT_EQ(ReadRecords(P("firma.dbf")).at(0).at("ST"), std::string(30, '0')) << "the sign-out went on";
}

// The rebuild's duplicate check reports doubled stock keys and changes
// nothing; the merge is left to argument "3".
TEST_F(SampleFirm, RebuildReportsDoubledStockKeys) {
  ASSERT_EQ(RunProgram(dir_, {}).exit_code, 0);
  const auto fields = ReadFields(P("24/11/as.dbf"));
  WriteTable(P("24/11/as.dbf"), fields,
             {{{"MAG", "1"}, {"INDEKS", "A1"}, {"ILOSC", "2"}},
              {{"MAG", "1"}, {"INDEKS", "B2"}, {"ILOSC", "7"}},
              {{"MAG", "1"}, {"INDEKS", "A1"}, {"ILOSC", "3"}}});
  PutFirst(P("firma.dbf"), "ST", "?" + std::string(29, '0'));  // a slot left taken asks for the rebuild
  const RunResult run = RunProgram(dir_, {});
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  bool reported = false;
  for (const std::string& line : RunLog()) reported |= line.ends_with(" Zdublowane w as.dbf: 1, np. 1 A1\r");
  EXPECT_TRUE(reported) << dir_.Read("serwis.log");
  EXPECT_EQ(ReadRecords(P("24/11/as.dbf")).size(), 3u);
  EXPECT_FALSE(dir_.Exists("error.log")) << dir_.Read("error.log");
}

}  // namespace
}  // namespace serwis::scenario
