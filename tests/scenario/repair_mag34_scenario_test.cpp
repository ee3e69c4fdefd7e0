// MAG_3_4 moves sales of B, B1, B2 from warehouse 3 to 4. A run stopped at
// any of its writes and started again ends with the result of one
// uninterrupted run; an item another station holds is reported, and the
// trigger stays until the moves are complete.
#include <gtest/gtest.h>

#include "scenario/repair_helpers.h"
#include "scenario/stop_helpers.h"

namespace serwis::scenario {
namespace {

Record Line(const std::string& lp, const std::string& indeks, const std::string& qty, const std::string& s_z) {
  return {{"RD", "FV "}, {"NRD", "00000001"}, {"LP", lp}, {"MAG", "3"}, {"INDEKS", indeks},
          {"ILOSC", qty}, {"S_Z", s_z}, {"R_P", s_z == "S" ? "R" : "P"}, {"DATA", "20241105"}};
}

// Two sales to move (B, B1), a sale of another item and a purchase of B
// that stay.
void Prepare(RepairFolder& f) {
  f.SetTable("as", {{{"MAG", "3"}, {"INDEKS", "B"}, {"ILOSC", "10"}, {"B_R_I", "2"}},
                    {{"MAG", "4"}, {"INDEKS", "B"}, {"ILOSC", "5"}},
                    {{"MAG", "3"}, {"INDEKS", "B1"}, {"ILOSC", "1"}, {"B_R_I", "1"}},
                    {{"MAG", "4"}, {"INDEKS", "B1"}},
                    {{"MAG", "3"}, {"INDEKS", "C"}, {"ILOSC", "7"}}});
  f.SetTable("dow", {Line("  1", "B", "2", "S"), Line("  2", "B1", "1", "S"), Line("  3", "C", "5", "S"),
                     Line("  4", "B", "4", "Z")});
  f.dir().Write("MAG_3_4.TXT", "");
}

std::string Item(const RepairFolder& f, const std::string& mag, const std::string& indeks, const std::string& field) {
  return Trimmed(f.Find("as", "MAG", mag, "INDEKS", indeks).at(field));
}

// The hand-worked result of one complete run.
void ExpectMoved(const RepairFolder& f) {
  std::vector<std::string> mags;
  for (const Record& r : ReadRecords(f.Period("dow"))) mags.push_back(r.at("MAG"));
  EXPECT_EQ(mags, (std::vector<std::string>{"4", "4", "3", "3"}));
  EXPECT_EQ(Item(f, "3", "B", "ILOSC"), "12.000");
  EXPECT_EQ(Item(f, "3", "B", "B_R_I"), "0.000");
  EXPECT_EQ(Item(f, "4", "B", "ILOSC"), "3.000");
  EXPECT_EQ(Item(f, "4", "B", "B_R_I"), "2.000");
  EXPECT_EQ(Item(f, "3", "B1", "ILOSC"), "2.000");
  EXPECT_EQ(Item(f, "3", "B1", "B_R_I"), "0.000");
  EXPECT_EQ(Item(f, "4", "B1", "ILOSC"), "-1.000");
  EXPECT_EQ(Item(f, "4", "B1", "B_R_I"), "1.000");
  EXPECT_EQ(Item(f, "3", "C", "ILOSC"), "7.000");
  EXPECT_FALSE(f.dir().Exists("MAG_3_4.TXT")) << "trigger deleted once done";
  EXPECT_FALSE(f.dir().Exists("24/11/mag_3_4.jrn"));
}

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(Mag34, MovesOnceAndDeletesTheTrigger) {
  RepairFolder f(TestName());
  Prepare(f);
  const RunResult run = f.Run({});
  EXPECT_EQ(run.exit_code, 0) << f.Log();
  ExpectMoved(f);
  EXPECT_TRUE(f.Logged("Zrobi\x88" "em MAG_3_4")) << f.Log();
  // Named again: nothing is left on warehouse 3 to move.
  EXPECT_EQ(f.Run({"MAG_3_4"}).exit_code, 0);
  ExpectMoved(f);
}

TEST(Mag34, StoppedAtEachWriteAndStartedAgainMovesOnce) {
  for (const char* stop : {"MAG_3_4:line", "MAG_3_4:item3-announced", "MAG_3_4:item3",
                           "MAG_3_4:item4-announced", "MAG_3_4:item4"}) {
    SCOPED_TRACE(stop);
    RepairFolder f(TestName());
    Prepare(f);
    ASSERT_TRUE(RunProgramStoppedAt(f.dir(), {}, stop).killed);
    EXPECT_TRUE(f.dir().Exists("MAG_3_4.TXT")) << "the trigger stays for the next start";
    const RunResult again = f.Run({});
    EXPECT_EQ(again.exit_code, 0) << f.Log();
    ExpectMoved(f);
  }
}

TEST(Mag34, ItemHeldByAnotherStationIsReportedAndFinishedNextTime) {
  RepairFolder f(TestName());
  Prepare(f);
  // One start without the trigger rebuilds the indexes, which needs the
  // stock to itself.
  std::filesystem::remove(f.P("MAG_3_4.TXT"));
  ASSERT_EQ(f.Run({}).exit_code, 0);
  f.dir().Write("MAG_3_4.TXT", "");
  {
    // Another station holds item 4/B (record 2) for the whole run.
    auto held = Hold(f.Period("as"), false);
    ASSERT_TRUE(held->GoTo(2).ok());
    ASSERT_TRUE(held->LockRecord().ok());
    const RunResult run = f.Run({});
    EXPECT_EQ(run.exit_code, 3) << f.Log();
    const std::string errors = f.dir().Read("error.log");
    EXPECT_NE(errors.find("MAG_3_4: nie zapisano as 4 B (ILOSC,B_R_I)"), std::string::npos) << errors;
    EXPECT_TRUE(f.dir().Exists("MAG_3_4.TXT"));
  }
  EXPECT_EQ(f.Run({}).exit_code, 0) << f.Log();
  ExpectMoved(f);
}

}  // namespace
}  // namespace serwis::scenario
