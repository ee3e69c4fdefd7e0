// The repair jobs that correct items from an operator's table or from the
// warehouse-2 twin, run through the real program: by trigger file or by
// name, each on a small stock, with the data and the end message checked.
#include <gtest/gtest.h>

#include "scenario/repair_helpers.h"

namespace serwis::scenario {
namespace {

using F = store::FieldSpec;

// A1 is on warehouses 1 and 2, and B1 only on warehouse 1. Warehouse 2's A1 has no CENA2, and only
// warehouse 1's A1 has a quantity.
const std::vector<Record> kStock = {
    {{"MAG", "1"}, {"INDEKS", "A1"}, {"NAZWA", "Stara"}, {"PODATEK0", "23"}, {"CENA0", "5"}, {"CENA", "10"},
     {"CENA2", "12.30"}, {"PKWIU", "10.11"}, {"ILOSC", "4"}},
    {{"MAG", "2"}, {"INDEKS", "A1"}, {"NAZWA", "Stara"}, {"PODATEK0", "23"}, {"CENA0", "5"}, {"CENA", "10"},
     {"PKWIU", "10.11"}},
    {{"MAG", "1"}, {"INDEKS", "B1"}, {"NAZWA", "Inna"}, {"PODATEK0", "23"}, {"CENA0", "2"}, {"CENA", "5"},
     {"CENA2", "6.15"}},
};

// One correction-table layout is shared by the cena, pkwiu and kod13 cases and by both
// opening-balance tests, so a single row can carry any field those jobs read.
const std::vector<F> kItemRow = {{"MAG", 'C', 1, 0},    {"INDEKS", 'C', 8, 0}, {"NAZWA", 'C', 30, 0},
                                 {"CENA0", 'N', 16, 6}, {"CENA_PZ", 'N', 16, 6}, {"CENA", 'N', 14, 2},
                                 {"CENA2", 'N', 14, 2}, {"CENAM", 'N', 14, 2},  {"CENA2M", 'N', 14, 2},
                                 {"PODATEK0", 'C', 2, 0}, {"PKWIU", 'C', 10, 0}, {"KOD13", 'C', 13, 0}};

// One stock value to check after the run, compared once its leading blanks are trimmed.
struct Expect {
  std::string mag, indeks, field, value;
};

struct Case {
  std::string name;
  std::vector<std::string> args;         // empty: started by the trigger
  std::string table;                     // correction table written ("" none)
  // The layout and rows of the correction table. They are unused when table is empty.
  std::vector<F> fields;
  std::vector<Record> rows;
  std::string marker;                    // a trigger text file ("" none)
  std::vector<F> stock_extra;            // fields the stock needs for the job
  std::vector<Record> stock;             // "" = kStock
  // Each MAG and INDEKS pair must exist in the resulting stock, otherwise Find throws instead of
  // the check failing.
  std::vector<Expect> expected;
  // The text that must fill a log line after its first 20 characters.
  std::string message;
};

TEST(RepairItemJobs, EachJobLeavesItsDataAndMessage) {
  const std::vector<F> kodcn = {{"KOD_CN", 'C', 10, 0}};
  const std::vector<F> kod13 = {{"KOD13", 'C', 13, 0}};
  const std::vector<F> gram = {{"TOW_GRAM", 'N', 8, 3}, {"TOW_JM", 'C', 3, 0}};
  // Warehouse 1's A1 starts with its own code, which the twin's code must overwrite. Warehouse 2
  // gains a B1 row without a code, so 1/B1 has a twin with nothing to give and both B1 codes stay
  // blank.
  std::vector<Record> stock13 = kStock;
  stock13[1]["KOD13"] = "5901234567890";  // warehouse 2's A1
  stock13[0]["KOD13"] = "1111111111111";
  stock13.push_back({{"MAG", "2"}, {"INDEKS", "B1"}});  // warehouse 2 without a code
  // Only warehouse 2's A1 has a CN code, so only 1/A1 can take one.
  std::vector<Record> stock_cn = kStock;
  stock_cn[1]["KOD_CN"] = "9999";  // warehouse 2's A1
  // In the vat case only A1 changes: the blank rate and the unknown 3/ZZ row are skipped, hence a
  // count of 1. In the cena case, A1's price of 10 is below 20, so A1 takes the row's prices, name
  // and rate, and its cost of 7.5 comes from CENA_PZ because CENA0 is 0. B1's price of 5 is not
  // below 1, so its prices and name stay, yet its cost of 3 is still taken. Warehouse 2's A1 has
  // no row and keeps its cost.
  const std::vector<Case> cases = {
      {"vat: a blank rate and an unknown item change nothing",
       {}, "asss_vat.dbf", {{"MAG", 'C', 1, 0}, {"INDEKS", 'C', 8, 0}, {"PODATEK0", 'C', 2, 0}},
       {{{"MAG", "1"}, {"INDEKS", "A1"}, {"PODATEK0", "8"}},
        {{"MAG", "1"}, {"INDEKS", "B1"}, {"PODATEK0", ""}},
        {{"MAG", "3"}, {"INDEKS", "ZZ"}, {"PODATEK0", "5"}}},
       "", {}, {},
       {{"1", "A1", "PODATEK0", "8"}, {"2", "A1", "PODATEK0", "23"}, {"1", "B1", "PODATEK0", "23"}},
       "Zrobilem 1 zmian vat"},
      {"vat by name",
       {"rep_vat"}, "asss_vat.dbf", {{"MAG", 'C', 1, 0}, {"INDEKS", 'C', 8, 0}, {"PODATEK0", 'C', 2, 0}},
       {{{"MAG", "2"}, {"INDEKS", "A1"}, {"PODATEK0", "5"}}},
       "", {}, {}, {{"2", "A1", "PODATEK0", "5"}, {"1", "A1", "PODATEK0", "23"}}, "Zrobilem 1 zmian vat"},
      {"prices agreed from asss by name, the agreed price too",
       {"AS_CENA_UZ"}, "asss.dbf",
       {{"MAG", 'C', 1, 0}, {"INDEKS", 'C', 8, 0}, {"CENA", 'N', 14, 2}, {"CENA2", 'N', 14, 2},
        {"CENAM", 'N', 14, 2}, {"CENA2M", 'N', 14, 2}, {"CENA_UZ", 'N', 14, 2}},
       {{{"MAG", "1"}, {"INDEKS", "B1"}, {"CENA", "4"}, {"CENA2", "4.92"}, {"CENAM", "3.5"}, {"CENA2M", "4.31"},
         {"CENA_UZ", "3.9"}}},
       "", {}, {},
       {{"1", "B1", "CENA", "4.00"}, {"1", "B1", "CENA2", "4.92"}, {"1", "B1", "CENAM", "3.50"},
        {"1", "B1", "CENA2M", "4.31"}, {"1", "B1", "CENA_UZ", "3.90"}, {"1", "A1", "CENA", "10.00"}},
       "Koniec uzgadniania cen"},
      {"cena: prices only where the item's price is below the row's, cost from CENA_PZ when CENA0 is 0",
       {}, "asss.dbf", kItemRow,
       {{{"MAG", "1"}, {"INDEKS", "A1"}, {"NAZWA", "Nowa"}, {"CENA0", "0"}, {"CENA_PZ", "7.5"},
         {"CENA", "20"}, {"CENA2", "24.60"}, {"PODATEK0", "8"}},
        {{"MAG", "1"}, {"INDEKS", "B1"}, {"CENA0", "3"}, {"CENA", "1"}, {"CENA2", "1.23"}}},
       "", {}, {},
       {{"1", "A1", "CENA0", "7.500000"}, {"1", "A1", "CENA", "20.00"}, {"1", "A1", "CENA2", "24.60"},
        {"1", "A1", "PODATEK0", "8"}, {"1", "A1", "NAZWA", "Nowa"}, {"1", "B1", "CENA0", "3.000000"},
        {"1", "B1", "CENA", "5.00"}, {"1", "B1", "NAZWA", "Inna"}, {"2", "A1", "CENA0", "5.000000"}},
       "2 zmian cen"},
      {"pkwiu by name wins over the asss.dbf row",
       {"as_rep_pkwiu"}, "asss.dbf", kItemRow,
       {{{"MAG", "2"}, {"INDEKS", "A1"}, {"PKWIU", "20.30"}}, {{"MAG", "1"}, {"INDEKS", "A1"}, {"PKWIU", ""}}},
       "", {}, {},
       {{"2", "A1", "PKWIU", "20.30"}, {"1", "A1", "PKWIU", "10.11"}, {"1", "A1", "CENA", "10.00"}},
       "Koniec AS_rep_pkwiu"},
      {"cn code by index: every warehouse's item takes it",
       {}, "asss_cn.dbf", {{"INDEKS", 'C', 8, 0}, {"KOD_CN", 'C', 10, 0}},
       {{{"INDEKS", "A1"}, {"KOD_CN", "2203"}}},
       "", kodcn, {},
       {{"1", "A1", "KOD_CN", "2203"}, {"2", "A1", "KOD_CN", "2203"}, {"1", "B1", "KOD_CN", ""}},
       "Zrobilem 2 zmian kodu_cn"},
      {"cn code from the warehouse-2 twin",
       {}, "", {}, {}, "2_ALL.TXT", kodcn, stock_cn,
       {{"1", "A1", "KOD_CN", "9999"}, {"1", "B1", "KOD_CN", ""}},
       "Zrobilem 1 zmian kodu_cn"},
      {"bar codes from the warehouse-2 twin, with the counts",
       {}, "", {}, {}, "TAMBIRA.K13", kod13, stock13,
       {{"1", "A1", "KOD13", "5901234567890"}, {"1", "B1", "KOD13", ""}, {"2", "B1", "KOD13", ""}},
       "zmienino: 1, nie zmienino: 1, brak kodu na mag2: 1"},
      {"bar codes by name from asss",
       {"REP_KOD13"}, "asss.dbf", kItemRow, {{{"MAG", "1"}, {"INDEKS", "B1"}, {"KOD13", "2000000000015"}}},
       "", kod13, {}, {{"1", "B1", "KOD13", "2000000000015"}, {"1", "A1", "KOD13", ""}},
       "Koniec AS_rep_kod13"},
      {"weights: only rows with a weight, the unit from JM_GRAM",
       {"AS_REP_GRAM"}, "asss.dbf",
       {{"MAG", 'C', 1, 0}, {"INDEKS", 'C', 8, 0}, {"TOW_GRAM", 'N', 8, 3}, {"JM_GRAM", 'C', 3, 0}},
       {{{"MAG", "1"}, {"INDEKS", "A1"}, {"TOW_GRAM", "0.25"}, {"JM_GRAM", "kg"}},
        {{"MAG", "1"}, {"INDEKS", "B1"}, {"TOW_GRAM", "0"}, {"JM_GRAM", "g"}}},
       "", gram, {}, {{"1", "A1", "TOW_GRAM", "0.250"}, {"1", "A1", "TOW_JM", "kg"}, {"1", "B1", "TOW_JM", ""}},
       "Koniec AS_rep_GRAM"},
  };
  // SCOPED_TRACE tags every failure with the case name. Each case builds its own RepairFolder,
  // which is destroyed at the end of the iteration.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RepairFolder f(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An empty stock selects kStock. stock_extra is appended to the stock's own fields so that the
    // job finds the fields it writes.
    f.SetTable("as", c.stock.empty() ? kStock : c.stock, c.stock_extra);
    // Correction tables go into the data folder, not the period.
    if (!c.table.empty()) f.WriteFolderTable(c.table, c.fields, c.rows);
    if (!c.marker.empty()) f.dir().Write(c.marker, "");
    // Empty args start the program plainly, so only the trigger or the correction table selects
    // the job.
    const RunResult run = f.Run(c.args);
    EXPECT_EQ(run.exit_code, 0) << run.screen << f.Log();
    // Stored numbers carry the field's decimals, so a price of 4 is expected as "4.00" and a cost
    // as "7.500000".
    for (const Expect& e : c.expected)
      EXPECT_EQ(Trimmed(f.Find("as", "MAG", e.mag, "INDEKS", e.indeks).at(e.field)), e.value)
          << e.mag << " " << e.indeks << " " << e.field;
    EXPECT_TRUE(f.Logged(c.message)) << f.Log();
    // Any entry in error.log fails the case, and its contents are printed.
    EXPECT_FALSE(f.dir().Exists("error.log")) << f.dir().Read("error.log");
    // These triggers are not removed: the job runs again at the next start
    // and changes nothing more.
    if (!c.table.empty()) EXPECT_TRUE(f.dir().Exists(c.table));
  }
}

}  // namespace
}  // namespace serwis::scenario

namespace serwis::scenario {
namespace {

// The opening balance re-priced at the corrected cost: its lines' price and
// value, its header's totals.
TEST(RepairItemJobs, OpeningBalanceRepricedAtTheCorrectedCost) {
  RepairFolder f(::testing::UnitTest::GetInstance()->current_test_info()->name());
  f.SetTable("as", kStock);
  auto line = [](const std::string& lp, const std::string& indeks, const std::string& qty) {
    return Record{{"RD", "BO "}, {"NRD", "00000001"}, {"LP", lp}, {"MAG", "1"}, {"INDEKS", indeks},
                  {"ILOSC", qty}, {"CENA", "1"}, {"WARTOSC", "1"}, {"R_P", "P"}, {"DATA", "20241101"}};
  };
  // Both lines start with a dummy price and value of 1, so each value checked later must have been
  // recomputed.
  f.SetTable("dow", {line("  1", "A1", "3"), line("  2", "B1", "2")});
  f.SetTable("dowod", {{{"RD", "BO "}, {"NRD", "00000001"}, {"WARTOSC0", "2"}, {"NETTO", "2"}, {"VAT", "1"},
                        {"DATA", "20241101"}, {"R_P", "P"}}});
  // In asss_bo.dbf, B1's CENA0 of 0 makes its cost come from CENA_PZ (1.5), as in the cena case.
  f.WriteFolderTable("asss_bo.dbf", kItemRow,
                     {{{"MAG", "1"}, {"INDEKS", "A1"}, {"CENA0", "4.125"}}, {{"MAG", "1"}, {"INDEKS", "B1"}, {"CENA0", "0"}, {"CENA_PZ", "1.5"}}});
  EXPECT_EQ(f.Run({}).exit_code, 0) << f.Log();
  // 3 x 4.125 = 12.375 -> 12.38; 2 x 1.5 = 3.00; total 15.38.
  EXPECT_EQ(Trimmed(f.Find("dow", "LP", "  1").at("WARTOSC")), "12.38");
  // A line's CENA carries six decimals, so 1.5 reads as "1.500000".
  EXPECT_EQ(Trimmed(f.Find("dow", "LP", "  2").at("CENA")), "1.500000");
  // "BO" is passed without its trailing blank because records come back without one.
  const Record header = f.Find("dowod", "RD", "BO");
  EXPECT_EQ(Trimmed(header.at("WARTOSC0")), "15.38");
  EXPECT_EQ(Trimmed(header.at("NETTO")), "15.3800");
  // The header's VAT of 1 is reset to zero.
  EXPECT_EQ(Trimmed(header.at("VAT")), "0.0000");
  EXPECT_TRUE(f.Logged("2 zmian cen")) << f.Log();
  EXPECT_TRUE(f.Logged("Koniec")) << f.Log();
}

}  // namespace
}  // namespace serwis::scenario

namespace serwis::scenario {
namespace {

// REPBOCENA0: cost and last purchase price only, both "BO " and "ZB "
// documents re-priced, and the two kinds marked so that the recount leaves
// them.
TEST(RepairItemJobs, OpeningAndBalanceDocumentsRepricedAndTheirKindsMarked) {
  RepairFolder f(::testing::UnitTest::GetInstance()->current_test_info()->name());
  f.SetTable("as", kStock);
  auto line = [](const std::string& rd, const std::string& indeks, const std::string& qty) {
    return Record{{"RD", rd}, {"NRD", "00000001"}, {"LP", "  1"}, {"MAG", "1"}, {"INDEKS", indeks},
                  {"ILOSC", qty}, {"CENA", "1"}, {"WARTOSC", "1"}, {"R_P", "P"}, {"DATA", "20241101"}};
  };
  // There is one line per kind: "BO " for A1 with quantity 3, and "ZB " for B1 with quantity 2.
  f.SetTable("dow", {line("BO ", "A1", "3"), line("ZB ", "B1", "2")});
  auto header = [](const std::string& rd) {
    return Record{{"RD", rd}, {"NRD", "00000001"}, {"WARTOSC0", "1"}, {"NETTO", "1"}, {"DATA", "20241101"}, {"R_P", "P"}};
  };
  f.SetTable("dowod", {header("BO "), header("ZB ")});
  // BO is marked UZGODNIC "T" and ZB has no mark, so the job must give each kind its own mark.
  f.SetTable("slow", {{{"RD", "BO "}, {"OPIS", "BILANS OTWARCIA"}, {"UZGODNIC", "T"}}, {{"RD", "ZB "}, {"OPIS", "ZB"}}});
  // A1's CENA0 of 2.5 is taken over its CENA_PZ of 2.6 because it is not zero, and its CENA of 99
  // is ignored. B1's cost falls back to CENA_PZ, 1.25.
  f.WriteFolderTable("asss.dbf", kItemRow,
                     {{{"MAG", "1"}, {"INDEKS", "A1"}, {"CENA0", "2.5"}, {"CENA_PZ", "2.6"}, {"CENA", "99"}},
                      {{"MAG", "1"}, {"INDEKS", "B1"}, {"CENA0", "0"}, {"CENA_PZ", "1.25"}}});
  EXPECT_EQ(f.Run({"REPBOCENA0"}).exit_code, 0) << f.Log();
  EXPECT_EQ(Trimmed(f.Find("as", "MAG", "1", "INDEKS", "A1").at("CENA0")), "2.500000");
  EXPECT_EQ(Trimmed(f.Find("as", "MAG", "1", "INDEKS", "A1").at("CENA")), "10.00") << "prices are not taken";
  EXPECT_EQ(Trimmed(f.Find("as", "MAG", "1", "INDEKS", "B1").at("CENA0")), "1.250000");
  // 3 x 2.5 = 7.50; 2 x 1.25 = 2.50.
  EXPECT_EQ(Trimmed(f.Find("dowod", "RD", "BO").at("NETTO")), "7.5000");
  EXPECT_EQ(Trimmed(f.Find("dowod", "RD", "ZB").at("WARTOSC0")), "2.50");
  // BO's description gains " DYSK", and ZB is set to "N".
  EXPECT_EQ(f.Find("slow", "RD", "BO").at("OPIS"), "BILANS OTWARCIA DYSK");
  EXPECT_EQ(f.Find("slow", "RD", "ZB").at("UZGODNIC"), "N");
  EXPECT_TRUE(f.Logged("Koniec RepBOcena0")) << f.Log();
  // Again: " DYSK" is not appended twice.
  EXPECT_EQ(f.Run({"REPBOCENA0"}).exit_code, 0) << f.Log();
  // The description is unchanged after the second run, so the suffix is added only when it is
  // missing.
  EXPECT_EQ(f.Find("slow", "RD", "BO").at("OPIS"), "BILANS OTWARCIA DYSK");
}

}  // namespace
}  // namespace serwis::scenario
