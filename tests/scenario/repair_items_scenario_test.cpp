// The repair jobs that correct items from an operator's table or from the
// warehouse-2 twin, run through the real program: by trigger file or by
// name, each on a small stock, with the data and the end message checked.
#include <gtest/gtest.h>

#include "scenario/repair_helpers.h"

namespace serwis::scenario {
namespace {

using F = store::FieldSpec;

const std::vector<Record> kStock = {
    {{"MAG", "1"}, {"INDEKS", "A1"}, {"NAZWA", "Stara"}, {"PODATEK0", "23"}, {"CENA0", "5"}, {"CENA", "10"},
     {"CENA2", "12.30"}, {"PKWIU", "10.11"}, {"ILOSC", "4"}},
    {{"MAG", "2"}, {"INDEKS", "A1"}, {"NAZWA", "Stara"}, {"PODATEK0", "23"}, {"CENA0", "5"}, {"CENA", "10"},
     {"PKWIU", "10.11"}},
    {{"MAG", "1"}, {"INDEKS", "B1"}, {"NAZWA", "Inna"}, {"PODATEK0", "23"}, {"CENA0", "2"}, {"CENA", "5"},
     {"CENA2", "6.15"}},
};

const std::vector<F> kItemRow = {{"MAG", 'C', 1, 0},    {"INDEKS", 'C', 8, 0}, {"NAZWA", 'C', 30, 0},
                                 {"CENA0", 'N', 16, 6}, {"CENA_PZ", 'N', 16, 6}, {"CENA", 'N', 14, 2},
                                 {"CENA2", 'N', 14, 2}, {"CENAM", 'N', 14, 2},  {"CENA2M", 'N', 14, 2},
                                 {"PODATEK0", 'C', 2, 0}, {"PKWIU", 'C', 10, 0}, {"KOD13", 'C', 13, 0}};

struct Expect {
  std::string mag, indeks, field, value;
};

struct Case {
  std::string name;
  std::vector<std::string> args;         // empty: started by the trigger
  std::string table;                     // correction table written ("" none)
  std::vector<F> fields;
  std::vector<Record> rows;
  std::string marker;                    // a trigger text file ("" none)
  std::vector<F> stock_extra;            // fields the stock needs for the job
  std::vector<Record> stock;             // "" = kStock
  std::vector<Expect> expected;
  std::string message;
};

TEST(RepairItemJobs, EachJobLeavesItsDataAndMessage) {
  const std::vector<F> kodcn = {{"KOD_CN", 'C', 10, 0}};
  std::vector<Record> stock_cn = kStock;
  stock_cn[1]["KOD_CN"] = "9999";  // warehouse 2's A1
  const std::vector<Case> cases = {
      {"vat: a blank rate and an unknown item change nothing",
       {}, "asss_vat.dbf", {{"MAG", 'C', 1, 0}, {"INDEKS", 'C', 8, 0}, {"PODATEK0", 'C', 2, 0}},
       {{{"MAG", "1"}, {"INDEKS", "A1"}, {"PODATEK0", "8"}},
        {{"MAG", "1"}, {"INDEKS", "B1"}, {"PODATEK0", ""}},
        {{"MAG", "3"}, {"INDEKS", "ZZ"}, {"PODATEK0", "5"}}},
       "", {}, {},
       {{"1", "A1", "PODATEK0", "8"}, {"2", "A1", "PODATEK0", "23"}, {"1", "B1", "PODATEK0", "23"}},
       "Zrobilem 1 zmian vat"},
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RepairFolder f(::testing::UnitTest::GetInstance()->current_test_info()->name());
    f.SetTable("as", c.stock.empty() ? kStock : c.stock, c.stock_extra);
    if (!c.table.empty()) f.WriteFolderTable(c.table, c.fields, c.rows);
    if (!c.marker.empty()) f.dir().Write(c.marker, "");
    const RunResult run = f.Run(c.args);
    EXPECT_EQ(run.exit_code, 0) << run.screen << f.Log();
    for (const Expect& e : c.expected)
      EXPECT_EQ(Trimmed(f.Find("as", "MAG", e.mag, "INDEKS", e.indeks).at(e.field)), e.value)
          << e.mag << " " << e.indeks << " " << e.field;
    EXPECT_TRUE(f.Logged(c.message)) << f.Log();
    EXPECT_FALSE(f.dir().Exists("error.log")) << f.dir().Read("error.log");
    // These triggers are not removed: the job runs again at the next start
    // and changes nothing more.
    if (!c.table.empty()) EXPECT_TRUE(f.dir().Exists(c.table));
  }
}

}  // namespace
}  // namespace serwis::scenario
