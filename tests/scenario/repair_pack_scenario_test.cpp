// MALENDA_AS packs the stock table of every period in the range asked for:
// deleted items are gone, the live ones and the indexes are there, and the
// trigger is deleted once the work is done.
#include <gtest/gtest.h>

#include "scenario/repair_helpers.h"
#include "scenario/stop_helpers.h"

namespace serwis::scenario {
namespace {

void Prepare(RepairFolder& f) {
  f.SetTable("as", {{{"MAG", "1"}, {"INDEKS", "A"}, {"ILOSC", "1"}},
                    {{"MAG", "1"}, {"INDEKS", "B"}, {"ILOSC", "2"}},
                    {{"MAG", "1"}, {"INDEKS", "C"}, {"ILOSC", "3"}}});
  ASSERT_EQ(f.Run({}).exit_code, 0);  // indexes rebuilt
  DeleteRecord(f.Period("as"), 2);
  f.dir().Write("PACK_AS.TXT", "");
}

std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(MalendaAs, PacksThePeriodAndDeletesTheTriggerAfter) {
  RepairFolder f(Name());
  Prepare(f);
  const RunResult run = RunProgram(f.dir(), {}, "serwis", "{PGDN}");
  EXPECT_EQ(run.exit_code, 0) << f.Log();
  EXPECT_EQ(Keys(f.Period("as"), "INDEKS"), (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(f.dir().Exists("24/11/as.ntx"));
  EXPECT_FALSE(f.dir().Exists("PACK_AS.TXT"));
  EXPECT_FALSE(f.dir().Exists("24/11/as_1.dbf"));
  EXPECT_TRUE(f.Logged("Zak\x88" "adam, \xBE" "e nikogo nie ma w programie!!!!")) << f.Log();
  // The next start opens the packed table through its new indexes.
  EXPECT_EQ(f.Run({"ZERUJ_SPZ"}).exit_code, 0) << f.Log();
  EXPECT_EQ(Trimmed(f.Find("as", "INDEKS", "C").at("ILOSC")), "3.000");
}

TEST(MalendaAs, StoppedBeforeOrAfterTheReplacementEndsPackedNextTime) {
  for (const char* stop : {"KOP_AS:copied", "KOP_AS:replaced"}) {
    SCOPED_TRACE(stop);
    RepairFolder f(Name());
    Prepare(f);
    RunSpec spec;
    spec.keys = "{PGDN}";
    spec.env["SERWIS_TEST_STOP_AT"] = stop;
    ASSERT_TRUE(RunProgramWith(f.dir(), spec).killed);
    EXPECT_TRUE(f.dir().Exists("PACK_AS.TXT"));
    EXPECT_EQ(RunProgram(f.dir(), {}, "serwis", "{PGDN}").exit_code, 0) << f.Log();
    EXPECT_EQ(Keys(f.Period("as"), "INDEKS"), (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(f.dir().Exists("PACK_AS.TXT"));
  }
}

}  // namespace
}  // namespace serwis::scenario
