// The real program stopped by SIGKILL at the moments of a table
// re-creation, then started again: every record is still there, deleted
// records of the document tables stay deleted records, and no copy is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scenario/scenario_helpers.h"
#include "scenario/stop_helpers.h"
#include "scenario/table_helpers.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;
using Keys_ = std::vector<std::string>;

class CrashRestart : public ::testing::Test {
 protected:
  CrashRestart() : dir_(std::string("crash_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  void SetUp() override {
    const RunResult first = RunProgram(dir_, {});
    ASSERT_EQ(first.exit_code, 0) << first.screen;
  }
  fs::path P(const std::string& name) const { return dir_.path() / name; }

  // Three document lines and two headers of November; the third line and
  // the second header are deleted records (operators recall them).
  void FillDocuments() {
    WriteTable(P("24/11/dow.dbf"), ReadFields(P("24/11/dow.dbf")),
               {{{"RD", "FV "}, {"NRD", "L1"}, {"DATA", "20241105"}, {"MAG", "1"}},
                {{"RD", "FV "}, {"NRD", "L2"}, {"DATA", "20241106"}, {"MAG", "1"}},
                {{"RD", "FV "}, {"NRD", "L3"}, {"DATA", "20241107"}, {"MAG", "1"}}});
    DeleteRecord(P("24/11/dow.dbf"), 3);
    WriteTable(P("24/11/dowod.dbf"), ReadFields(P("24/11/dowod.dbf")),
               {{{"RD", "FV "}, {"NRD", "H1"}, {"DATA", "20241105"}, {"MAG", "1"}},
                {{"RD", "FV "}, {"NRD", "H2"}, {"DATA", "20241106"}, {"MAG", "1"}}});
    DeleteRecord(P("24/11/dowod.dbf"), 2);
    WriteTable(P("24/11/as.dbf"), ReadFields(P("24/11/as.dbf")),
               {{{"MAG", "1"}, {"INDEKS", "A1"}}, {{"MAG", "1"}, {"INDEKS", "B2"}}});
    DeleteRecord(P("24/11/as.dbf"), 2);
  }
  void ExpectDocumentsKept() {
    EXPECT_EQ(Keys(P("24/11/dow.dbf"), "NRD"), (Keys_{"L1", "L2", "*L3"}));
    EXPECT_EQ(Keys(P("24/11/dowod.dbf"), "NRD"), (Keys_{"H1", "*H2"}));
    EXPECT_EQ(Keys(P("24/11/as.dbf"), "INDEKS"), (Keys_{"A1"})) << "the stock drops its deleted records";
    ExpectNoCopyLeft();
  }
  void ExpectNoCopyLeft() {
    EXPECT_FALSE(fs::exists(P("xxx.txt")));
    EXPECT_FALSE(fs::exists(P("xxx.dbf")));
  }
  // The stopped run really stopped at the moment asked for.
  void Stop(const std::vector<std::string>& args, const std::string& at) {
    const StoppedRun run = RunProgramStoppedAt(dir_, args, at);
    ASSERT_TRUE(run.killed) << at << " never reached (exit " << run.exit_code << ")";
  }

  DataFolder dir_;
};

// A "3" stopped inside the re-creation of the document lines or headers,
// followed by the natural retry, "3" again: the firm is re-created first and
// the stock before the documents, and neither may take the waiting copy.
TEST_F(CrashRestart, DocumentTablesSurviveAStoppedThreeAndTheRetry) {
  for (const char* at : {"24\\11\\DOW:copied", "24\\11\\DOW:recreated", "24\\11\\DOW:refilled",
                         "24\\11\\DOWOD:recreated"}) {
    SCOPED_TRACE(at);
    FillDocuments();
    Stop({"3"}, at);
    EXPECT_TRUE(fs::exists(P("xxx.txt"))) << "the stop left a recorded copy";
    EXPECT_EQ(RunProgram(dir_, {"3"}).exit_code, 0) << "the retry ends as a job";
    ExpectDocumentsKept();
    // An ordinary start afterwards opens the store with those records.
    EXPECT_EQ(RunProgram(dir_, {}).exit_code, 0);
    ExpectDocumentsKept();
  }
}

// A kill between creating the new file and writing its header (as another
// program of the system creates tables) leaves it 0 bytes long or with a
// damaged header: the copy is still put back.
TEST_F(CrashRestart, HalfMadeTableIsRefilledFromItsCopy) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"0 bytes", ""}, {"damaged header", std::string("\x03\x7c\x0b", 3) + "garbage"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillDocuments();
    Stop({"3"}, "24\\11\\DOW:recreated");
    std::ofstream(P("24/11/dow.dbf"), std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(RunProgram(dir_, {"3"}).exit_code, 0);
    ExpectDocumentsKept();
  }
}

// An interrupted firm upgrade: the next start puts the firm record back
// instead of creating a blank firm for the current month.
TEST_F(CrashRestart, FirmRecordSurvivesAStoppedUpgrade) {
  PutFirst(P("firma.dbf"), "NODB", "HURTOWNIA TESTOWA");
  PutFirst(P("firma.dbf"), "REGON", "5250001009");
  PutFirst(P("firma.dbf"), "MODB", "WARSZAWA");
  PutFirst(P("firma.dbf"), "BMR", "10.24");
  fs::create_directories(P("24/10"));
  fs::copy_file(P("24/11/as.dbf"), P("24/10/as.dbf"));
  for (const char* at : {"FIRMA:copied", "FIRMA:recreated", "FIRMA:refilled"}) {
    SCOPED_TRACE(at);
    Stop({"3"}, at);
    const RunResult next = RunProgram(dir_, {});
    EXPECT_EQ(next.exit_code, 0) << next.screen;
    const auto firm = ReadRecords(P("firma.dbf"));
    ASSERT_EQ(firm.size(), 1u);
    EXPECT_EQ(firm[0].at("NODB"), "HURTOWNIA TESTOWA");
    EXPECT_EQ(firm[0].at("REGON"), "5250001009");
    EXPECT_EQ(firm[0].at("MODB"), "WARSZAWA");
    EXPECT_EQ(firm[0].at("BMR"), "10.24");
    ExpectNoCopyLeft();
  }
}

// The customers' upgrade in the opening records its copy too: stopped there
// and followed by "3" (which re-creates the stock first), the customers are
// all back.
TEST_F(CrashRestart, CustomersSurviveAStoppedUpgradeFollowedByThree) {
  std::vector<store::FieldSpec> narrow = ReadFields(P("24/11/zo.dbf"));
  for (auto& f : narrow)
    if (f.name == "NRBO") f.width = 30;  // an old layout: the opening widens it when alone
  for (const char* at : {"24\\11\\ZO:copied", "24\\11\\ZO:recreated", "24\\11\\ZO:refilled"}) {
    SCOPED_TRACE(at);
    WriteTable(P("24/11/zo.dbf"), narrow, {{{"ODB", "K1"}}, {{"ODB", "K2"}}, {{"ODB", "K3"}}});
    DeleteRecord(P("24/11/zo.dbf"), 2);
    Stop({}, at);
    EXPECT_EQ(RunProgram(dir_, {"3"}).exit_code, 0);
    EXPECT_EQ(Keys(P("24/11/zo.dbf"), "ODB"), (Keys_{"K1", "*K2", "K3"}));
    EXPECT_EQ(WidthOf(P("24/11/zo.dbf"), "NRBO"), 40);
    ExpectNoCopyLeft();
  }
}

// A first run stopped while it creates the store: the next run finishes the
// creation, also when the table being made was left 0 bytes long.
TEST(FirstRunStopped, NextRunFinishesTheStore) {
  const struct {
    const char* at;
    const char* emptied;  // a table left 0 bytes long, "" for none
  } cases[] = {{"FIRMA:created", ""},          {"FIRMA:created", "firma.dbf"},
               {"24\\11\\AS:created", ""},     {"24\\11\\DOW:created", "24/11/dow.dbf"},
               {"24\\11\\ZO:created", "24/11/zo.dbf"}, {"24\\11\\FA_N:created", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.at) + " " + c.emptied);
    DataFolder dir("first_stop");
    const StoppedRun stopped = RunProgramStoppedAt(dir, {}, c.at);
    ASSERT_TRUE(stopped.killed) << "exit " << stopped.exit_code;
    if (*c.emptied) std::ofstream(dir.path() / c.emptied, std::ios::trunc);
    const RunResult next = RunProgram(dir, {});
    EXPECT_EQ(next.exit_code, 0) << next.screen;
    EXPECT_EQ(ReadRecords(dir.path() / "firma.dbf").at(0).at("BMR"), "11.24");
    for (const char* table : {"24/11/as.dbf", "24/11/dow.dbf", "24/11/zo.dbf", "24/11/fa_N.dbf"})
      EXPECT_NO_THROW(ReadRecords(dir.path() / table)) << table;
    // And the run after that is an ordinary one.
    EXPECT_EQ(RunProgram(dir, {}).exit_code, 0);
  }
}

}  // namespace
}  // namespace serwis::scenario
