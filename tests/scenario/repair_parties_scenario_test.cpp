// The party corrections from "zooo" and the whole-table sweeps, run through
// the real program on a few parties and items.
#include <gtest/gtest.h>

#include "scenario/repair_helpers.h"

namespace serwis::scenario {
namespace {

using F = store::FieldSpec;

// The two parties every case starts from in "zo". K1 has route R1, payment P, term 14, country IE,
// a bank line with two quoted "WP" and an empty NIP1; K2 has term 0 and country DE. This lets each
// case tell a changed party from one left alone.
const std::vector<Record> kParties = {
    {{"ODB", "K1"}, {"NODB", "Kowalski"}, {"MODB", "Radom"}, {"KIER", "R1"}, {"SPZ", "P"}, {"TEZ", "14"},
     {"NIP_KRAJ", "IE"}, {"BODB", "Bank \"WP\" i \"WP\""}, {"NIP1", ""}},
    {{"ODB", "K2"}, {"NODB", "Nowak"}, {"MODB", "Opole"}, {"TEZ", "0"}, {"NIP_KRAJ", "DE"}},
};

// Field layout of the correction table "zooo.dbf" as name, type, width, decimals. The rows of a
// case give values for only some of these fields.
const std::vector<F> kZooo = {{"ODB", 'C', 8, 0},  {"NODB", 'C', 50, 0}, {"MODB", 'C', 20, 0},
                              {"KIER", 'C', 3, 0}, {"SPZ", 'C', 1, 0},   {"TEZ", 'N', 4, 0},
                              {"NIP1", 'C', 1, 0}};

// One field of one party as it must read after the run, compared with its blanks trimmed.
struct Expect {
  std::string odb, field, value;
};

// One job and what it must leave behind. When zooo_renamed is set, the correction table must
// afterwards be found only under the name "zooo_.dbf".
struct Case {
  std::string name;
  std::vector<std::string> args;
  std::vector<Record> zooo;  // empty: no "zooo.dbf"
  std::string marker;
  std::vector<Expect> expected;
  std::vector<std::string> absent;  // parties that must not exist
  std::string message;
  bool zooo_renamed = false;
  bool marker_left = false;
};

TEST(RepairPartyJobs, EachJobLeavesItsDataAndMessage) {
  // The fields follow the order of Case. In the term-only case, K1 already has term 14, so it
  // keeps it and its route R1 despite X and 7 in zooo. K2 has 0, so it takes 21 and T, which makes
  // the one change logged. In the route case, K1's payment differs (G against P), so all three of
  // its fields are taken from zooo.
  const std::vector<Case> cases = {
      {"zooo updates character fields and appends a missing party, then is set aside",
       {}, {{{"ODB", "K1"}, {"NODB", "Kowalski SA"}, {"MODB", ""}}, {{"ODB", "K9"}, {"NODB", "Nowy"}, {"MODB", "Ryki"}}},
       "", {{"K1", "NODB", "Kowalski SA"}, {"K1", "MODB", ""}, {"K1", "TEZ", "14"}, {"K9", "MODB", "Ryki"}},
       {}, "Koniec rep_zo_W_zooo", true},
      {"zooo by name: the same as by its trigger",
       {"REP_ZO_W_ZOOO"}, {{{"ODB", "K1"}, {"NODB", "Nazwa z zooo"}}}, "",
       {{"K1", "NODB", "Nazwa z zooo"}}, {}, "Koniec rep_zo_W_zooo", true},
      {"route, payment and term go together when any differs",
       {"REP_KIER"}, {{{"ODB", "K1"}, {"KIER", "R1"}, {"SPZ", "G"}, {"TEZ", "0"}},
                      {{"ODB", "K2"}, {"KIER", ""}, {"SPZ", ""}, {"TEZ", "0"}}},
       "", {{"K1", "SPZ", "G"}, {"K1", "TEZ", "0"}, {"K1", "KIER", "R1"}, {"K2", "MODB", "Opole"}},
       {}, "Zrobilem 1 zmian", true},
      {"term only for parties without one",
       {"rep_tez"}, {{{"ODB", "K1"}, {"KIER", "X"}, {"SPZ", "G"}, {"TEZ", "7"}},
                     {{"ODB", "K2"}, {"KIER", "R2"}, {"SPZ", "T"}, {"TEZ", "21"}}},
       "", {{"K1", "TEZ", "14"}, {"K1", "KIER", "R1"}, {"K2", "TEZ", "21"}, {"K2", "SPZ", "T"}},
       {}, "Zrobilem 1 zmian", true},
      {"second tax number; a G row is added once",
       {"REP_NIP1"}, {{{"ODB", "K2"}, {"NIP1", "X"}}, {{"ODB", "K7"}, {"NODB", "Gosc"}, {"NIP1", "G"}},
                      {{"ODB", "K8"}, {"NIP1", "Y"}}},
       "", {{"K2", "NIP1", "X"}, {"K7", "NODB", "Gosc"}}, {"K8"}, "Koniec rep_zooo", true},
      {"payment form and term cleared", {"ZERUJ_SPZ"}, {}, "",
       {{"K1", "SPZ", ""}, {"K1", "TEZ", "0"}}, {}, "Spz, tez - zrobilem 1 zmian"},
      {"country IE cleared by its trigger", {}, {}, "NIP_KRAJ.---",
       {{"K1", "NIP_KRAJ", ""}, {"K2", "NIP_KRAJ", "DE"}}, {}, "Usunalem IE w 1 pozycjach"},
      {"first \"WP\" of the bank line becomes \"WB\"", {}, {}, "WP_NA_WB.TXT",
       {{"K1", "BODB", "Bank \"WB\" i \"WP\""}}, {}, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RepairFolder f(::testing::UnitTest::GetInstance()->current_test_info()->name());
    f.SetTable("zo", kParties);
    // An empty zooo writes no correction table, so the job is started only by its arguments or its
    // trigger file.
    if (!c.zooo.empty()) f.WriteFolderTable("zooo.dbf", kZooo, c.zooo);
    if (!c.marker.empty()) f.dir().Write(c.marker, "");
    const RunResult run = f.Run(c.args);
    EXPECT_EQ(run.exit_code, 0) << run.screen << f.Log();
    for (const Expect& e : c.expected) EXPECT_EQ(Trimmed(f.Find("zo", "ODB", e.odb).at(e.field)), e.value) << e.odb << " " << e.field;
    // The party must not be found. K8 of the second-tax-number case, whose NIP1 is Y rather than
    // G, must not be appended.
    for (const std::string& odb : c.absent) EXPECT_ANY_THROW(f.Find("zo", "ODB", odb)) << odb;
    // In every case, K7 may appear at most once, so the G row of the second-tax-number case is
    // added once and not twice.
    int k7 = 0;
    for (const Record& r : ReadRecords(f.Period("zo"))) k7 += r.at("ODB") == "K7";
    EXPECT_LE(k7, 1);
    EXPECT_TRUE(f.Logged(c.message)) << f.Log();
    if (c.zooo_renamed) {
      EXPECT_FALSE(f.dir().Exists("zooo.dbf"));
      EXPECT_TRUE(f.dir().Exists("zooo_.dbf"));
    }
    if (!c.marker.empty()) EXPECT_FALSE(f.dir().Exists(c.marker)) << "a direct row's trigger goes after the job";
  }
}

// A correction table held by another station: nothing changes, the run
// ends with 3 and the table stays to fire at the next start.
TEST(RepairPartyJobs, HeldCorrectionTableChangesNothingAndStays) {
  // The indexes are rebuilt before the table is held, so the held run fails only on "zooo.dbf".
  RepairFolder f(::testing::UnitTest::GetInstance()->current_test_info()->name());
  f.SetTable("zo", kParties);
  ASSERT_EQ(f.Run({}).exit_code, 0);  // indexes rebuilt while nobody holds a table
  f.WriteFolderTable("zooo.dbf", kZooo, {{{"ODB", "K1"}, {"NODB", "Inny"}}});
  {
    // The table is held only inside this block. The run after the block expects the correction to
    // go through.
    auto held = Hold(f.P("zooo.dbf"), false);
    const RunResult run = f.Run({});
    // Exit code 3 with K1's name unchanged shows that nothing was applied while the table was
    // held.
    EXPECT_EQ(run.exit_code, 3) << f.Log();
    EXPECT_TRUE(f.Logged("Problem z zooo.dbf")) << f.Log();
    EXPECT_EQ(f.Find("zo", "ODB", "K1").at("NODB"), "Kowalski");
    EXPECT_TRUE(f.dir().Exists("zooo.dbf"));
  }
  // Once the hold is gone, the correction table still there is applied at this start, and K1
  // becomes "Inny".
  EXPECT_EQ(f.Run({}).exit_code, 0);
  EXPECT_EQ(f.Find("zo", "ODB", "K1").at("NODB"), "Inny");
}

// The sweeps run one after another on the same folder. The test removes REPCENAM.TXT and
// REP_SWW.TXT itself before the next start; the program must delete SWW.--- and cenam.txt on its
// own.
TEST(RepairSweeps, StockSweeps) {
  RepairFolder f(::testing::UnitTest::GetInstance()->current_test_info()->name());
  f.SetTable("as", {{{"MAG", "1"}, {"INDEKS", "A"}, {"T_W_O_K", "XHURTX"}, {"SWW", "1"}, {"CENA0", "10"},
                     {"CENA_PZ", "12"}, {"CENAM", "5"}, {"PODATEK0", "23"}},
                    {{"MAG", "1"}, {"INDEKS", "B"}, {"CENA0", "10"}, {"CENAM", "20"}, {"CENA2M", "24.6"}}});
  f.dir().Write("REPCENAM.TXT", "");
  EXPECT_EQ(f.Run({}).exit_code, 0);
  // max(10, 12) x 1.1 = 13.20; gross at 23 %: 16.24.
  EXPECT_EQ(Trimmed(f.Find("as", "INDEKS", "A").at("CENAM")), "13.20");
  EXPECT_EQ(Trimmed(f.Find("as", "INDEKS", "A").at("CENA2M")), "16.24");
  // B keeps 20.00, so A is the only change counted in the log line below.
  EXPECT_EQ(Trimmed(f.Find("as", "INDEKS", "B").at("CENAM")), "20.00");
  EXPECT_TRUE(f.Logged("Zrobilem 1 zmian CENAM")) << f.Log();
  std::filesystem::remove(f.P("REPCENAM.TXT"));

  f.dir().Write("REP_SWW.TXT", "");
  EXPECT_EQ(f.Run({}).exit_code, 0);
  // A, which has T_W_O_K "XHURTX", gets "HURT". B, without one, stays empty.
  EXPECT_EQ(f.Find("as", "INDEKS", "A").at("SWW"), "HURT");
  EXPECT_EQ(f.Find("as", "INDEKS", "B").at("SWW"), "");
  std::filesystem::remove(f.P("REP_SWW.TXT"));

  f.dir().Write("SWW.---", "");
  EXPECT_EQ(f.Run({}).exit_code, 0);
  EXPECT_EQ(f.Find("as", "INDEKS", "A").at("SWW"), "");
  EXPECT_TRUE(f.Logged("Usunalem SWW w 1 pozycjach")) << f.Log();
  EXPECT_FALSE(f.dir().Exists("SWW.---"));

  // The trigger together with the argument AS_CENAM zeroes both of B's prices and is then deleted.
  f.dir().Write("cenam.txt", "");
  EXPECT_EQ(f.Run({"AS_CENAM"}).exit_code, 0);
  EXPECT_EQ(Trimmed(f.Find("as", "INDEKS", "B").at("CENAM")), "0.00");
  EXPECT_EQ(Trimmed(f.Find("as", "INDEKS", "B").at("CENA2M")), "0.00");
  EXPECT_FALSE(f.dir().Exists("cenam.txt"));
}

}  // namespace
}  // namespace serwis::scenario
