// The production settlement run by name (serwis ROZLICZ) on a small bakery:
// quantities sold or received in a range, consumption through the norms,
// prices and costs (read from the period work files), the three reports
// compared with expected files, and the RT and PW documents posted with the
// stock they moved. Numbers worked out by hand in the comments.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/variables.h"
#include "scenario/production_helpers.h"
#include "store/mem_file.h"

namespace serwis::scenario {
namespace {

std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// The form: range, basis, product (blank: all); then the menu keys.
std::string Keys(const std::string& from, const std::string& to, const std::string& basis,
                 const std::string& indeks, const std::string& menu) {
  auto date = [](const std::string& d) { return d.empty() ? std::string("{ENTER}") : "{CTRL_Y}" + d + "{ENTER}"; };
  return date(from) + date(to) + "{CTRL_Y}" + basis + "{ENTER}" + (indeks.empty() ? "{ENTER}{ENTER}" : "1{ENTER}" + indeks + "{ENTER}") + menu;
}

std::string Expected(const std::string& file) {
  std::ifstream in(std::string(SERWIS_SOURCE_DIR) + "/tests/scenario/expected/production/" + file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Bread: batch 12, 3 kg flour and 0.12 kg yeast per batch. Roll: batch 0
// (costs as 1), 0.1 kg flour. Flour costs 2.00; yeast has no cost and was
// last bought at 5.00. A cake has no norms.
class ProductionSettlement : public ::testing::Test {
 protected:
  ProductionSettlement() : f_("production_" + Name()) {}

  void Bakery(const Records& headers, const Records& lines) {
    f_.Prepare({StockItem("MAKA", "100", "2", "2.5"), StockItem("DROZDZE", "10", "0", "6", "5"),
                StockItem("CHLEB", "0", "0", "0"), StockItem("BULKA", "0", "0", "0"), StockItem("CIASTO", "0", "0")},
               {ProductRow("CHLEB", "12"), ProductRow("BULKA", "0"), ProductRow("CIASTO", "1")},
               {NormRow("CHLEB", "MAKA", "3"), NormRow("CHLEB", "DROZDZE", "0.12"), NormRow("BULKA", "MAKA", "0.1")},
               headers, lines);
  }
  // November: 24 breads for 120.00 + 27.60 VAT and 10 rolls for 10.00 + 0.80.
  void NovemberSales() {
    Bakery({SaleHeader("       1", "20241114")},
           {SaleLine("       1", "  1", "CHLEB", "24", "120", "27.6", "20241114"),
            SaleLine("       1", "  2", "BULKA", "10", "10", "0.8", "20241114")});
  }
  RunResult Run(const std::string& keys, int expected_exit = 0) {
    RunResult r = RunProgram(f_.f().dir(), {"ROZLICZ"}, "serwis", keys);
    EXPECT_EQ(r.exit_code, expected_exit) << r.screen << f_.f().dir().Read("error.log");
    return r;
  }
  Record Work(const std::string& table, const std::string& field, const std::string& value) {
    for (const Record& r : f_.Table("rtp/" + table + "01.dbf"))
      if (r.at(field) == value) return r;
    ADD_FAILURE() << "no " << value << " in " << table;
    return {};
  }
  double Consumption(const std::string& product, const std::string& material) {
    for (const Record& r : f_.Table("rtp/nor01.dbf"))
      if (r.at("INDEKS") == product && r.at("INDEKSS") == material) return Num(r, "ZUZYCIE");
    ADD_FAILURE() << "no norm " << product << "/" << material;
    return 0;
  }
  ProductionFolder f_;
};

TEST_F(ProductionSettlement, SalesExplodeIntoConsumptionPricedAndCosted) {
  NovemberSales();
  Run(Keys("", "", "2", "", "{ESC}"));
  // 24 breads of batch 12 with norm 3 consume 6 kg flour, 0.24 kg yeast;
  // 10 rolls (batch 0 = 1) consume 1 kg flour.
  EXPECT_DOUBLE_EQ(Consumption("CHLEB", "MAKA"), 6);
  EXPECT_DOUBLE_EQ(Consumption("CHLEB", "DROZDZE"), 0.24);
  EXPECT_DOUBLE_EQ(Consumption("BULKA", "MAKA"), 1);
  EXPECT_DOUBLE_EQ(Num(Work("sur", "INDEKSS", "MAKA"), "ZUZYCIE"), 7);
  // Yeast has cost 0: priced at its last purchase price 5.00.
  EXPECT_DOUBLE_EQ(Num(Work("sur", "INDEKSS", "DROZDZE"), "CENA0"), 5);
  EXPECT_DOUBLE_EQ(Num(Work("sur", "INDEKSS", "MAKA"), "CENA0"), 2);
  // Bread: 6 x 2.00 + 0.24 x 5.00 = 13.20 for 24 = 0.55 each; sold at 5.00.
  const Record bread = Work("wyr", "INDEKS", "CHLEB");
  EXPECT_DOUBLE_EQ(Num(bread, "ILOSC"), 24);
  EXPECT_DOUBLE_EQ(Num(bread, "WARTOSC0"), 13.2);
  EXPECT_DOUBLE_EQ(Num(bread, "CENA0"), 0.55);
  EXPECT_DOUBLE_EQ(Num(bread, "CENA"), 5);
  EXPECT_DOUBLE_EQ(Num(bread, "PODATEK"), 27.6);
  // Roll: 1 x 2.00 = 2.00 for 10 = 0.20.
  EXPECT_DOUBLE_EQ(Num(Work("wyr", "INDEKS", "BULKA"), "CENA0"), 0.2);
  // The cake was not sold: quantity, cost and price 0.
  const Record cake = Work("wyr", "INDEKS", "CIASTO");
  EXPECT_DOUBLE_EQ(Num(cake, "ILOSC"), 0);
  EXPECT_DOUBLE_EQ(Num(cake, "CENA0"), 0);
  EXPECT_DOUBLE_EQ(Num(cake, "CENA"), 0);
  // The answers are kept for the next settlement.
  EXPECT_TRUE(f_.f().dir().Exists("param_rt.mem"));
}

TEST_F(ProductionSettlement, LossPercentageRaisesEveryConsumption) {
  NovemberSales();
  runtime::Variables vars;
  vars.DeclarePublic("JJ_P_S", runtime::Value("2"));
  vars.DeclarePublic("JJ_UBYTEK", runtime::Value(10.0));
  ASSERT_TRUE(store::SaveMem(f_.P("param_rt.mem").string(), "JJ_*", true, vars).ok());
  Run(Keys("", "", "2", "", "{ESC}"));
  // 6 kg with 10 % loss: 6.6; the roll's 1 kg: 1.1.
  EXPECT_DOUBLE_EQ(Consumption("CHLEB", "MAKA"), 6.6);
  EXPECT_DOUBLE_EQ(Consumption("BULKA", "MAKA"), 1.1);
}

TEST_F(ProductionSettlement, OneChosenProductLeavesTheOthersOut) {
  NovemberSales();
  Run(Keys("", "", "2", "CHLEB", "{ESC}"));
  EXPECT_DOUBLE_EQ(Num(Work("wyr", "INDEKS", "CHLEB"), "ILOSC"), 24);
  EXPECT_DOUBLE_EQ(Num(Work("wyr", "INDEKS", "BULKA"), "ILOSC"), 0);
  EXPECT_DOUBLE_EQ(Consumption("BULKA", "MAKA"), 0);
  EXPECT_DOUBLE_EQ(Num(Work("sur", "INDEKSS", "MAKA"), "ZUZYCIE"), 6);
}

TEST_F(ProductionSettlement, RangeFromAnEarlierMonthReadsThatMonthOnce) {
  NovemberSales();
  // October: 12 breads on the 28th and 12 on the 30th, and 5 on the 20th
  // (before the range), in the closed month's folder.
  f_.ClosedMonth("24/10",
                 {SaleHeader("       1", "20241020"), SaleHeader("       2", "20241028"),
                  SaleHeader("       3", "20241030")},
                 {SaleLine("       1", "  1", "CHLEB", "5", "25", "5.75", "20241020"),
                  SaleLine("       2", "  1", "CHLEB", "12", "60", "13.8", "20241028"),
                  SaleLine("       3", "  1", "CHLEB", "12", "60", "13.8", "20241030")});
  Run(Keys("28102024", "15112024", "2", "", "{ESC}"));
  // 12 + 12 + 24 = 48 breads: 12 kg flour, once each month.
  EXPECT_DOUBLE_EQ(Num(Work("wyr", "INDEKS", "CHLEB"), "ILOSC"), 48);
  EXPECT_DOUBLE_EQ(Consumption("CHLEB", "MAKA"), 12);
}

TEST_F(ProductionSettlement, MissingMonthIsSkippedWithItsMessage) {
  NovemberSales();
  Run(Keys("28102024", "15112024", "2", "", "{ESC}"));
  EXPECT_DOUBLE_EQ(Num(Work("wyr", "INDEKS", "CHLEB"), "ILOSC"), 24);
  EXPECT_NE(f_.f().dir().Read("serwis.log").find("Brak pliku 24\\10\\dow"), std::string::npos)
      << f_.f().dir().Read("serwis.log");
}

TEST_F(ProductionSettlement, ReceiptBasisCountsOnlyPwDocuments) {
  Bakery({SaleHeader("       1", "20241114"), SaleHeader("       1", "20241105", "PW ")},
         {SaleLine("       1", "  1", "CHLEB", "24", "120", "27.6", "20241114"),
          SaleLine("       1", "  1", "CHLEB", "36", "0", "0", "20241105", "PW ")});
  Run(Keys("", "", "1", "", "{ESC}"));
  EXPECT_DOUBLE_EQ(Num(Work("wyr", "INDEKS", "CHLEB"), "ILOSC"), 36);
  EXPECT_DOUBLE_EQ(Consumption("CHLEB", "MAKA"), 9);
}

// The RT document issues the consumed materials: flour 7 at 2.00 = 14.00,
// yeast 0.24 at 5.00 = 1.20; the stock loses them.
TEST_F(ProductionSettlement, IssueDocumentPostsTheConsumption) {
  NovemberSales();
  Run(Keys("", "", "2", "", "{DOWN}{DOWN}{DOWN}{DOWN}{ENTER}T{ESC}"));
  const Records lines = f_.f().DocumentLines("RT ");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("INDEKS"), "DROZDZE");
  EXPECT_DOUBLE_EQ(Num(lines[0], "ILOSC"), 0.24);
  EXPECT_DOUBLE_EQ(Num(lines[0], "CENA"), 5);
  EXPECT_DOUBLE_EQ(Num(lines[0], "WARTOSC"), 1.2);
  EXPECT_EQ(lines[1].at("INDEKS"), "MAKA");
  EXPECT_DOUBLE_EQ(Num(lines[1], "ILOSC"), 7);
  EXPECT_DOUBLE_EQ(Num(lines[1], "WARTOSC"), 14);
  const Records headers = f_.f().Headers("RT ");
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_DOUBLE_EQ(Num(headers[0], "NETTO"), 15.2);
  EXPECT_EQ(headers[0].at("DATA"), "20241115");
  // The text is cut at the field's 50 characters.
  EXPECT_EQ(headers[0].at("NODB"), "POBRANIE SUROWCOW DO PRODUKCJI 01.11.2024-15.11.20");
  EXPECT_DOUBLE_EQ(Num(f_.f().Item("1", "MAKA"), "ILOSC"), 93);
  EXPECT_DOUBLE_EQ(Num(f_.f().Item("1", "MAKA"), "B_R_I"), 7);
  EXPECT_DOUBLE_EQ(Num(f_.f().Item("1", "DROZDZE"), "ILOSC"), 9.76);
  // The kind was added to the dictionary, not re-priced by the recount.
  bool kind = false;
  for (const Record& k : f_.f().Period("slow"))
    if (k.at("RD") == "RT") kind = k.at("UZGODNIC") == "N" && k.at("R_P") == "R";
  EXPECT_TRUE(kind);
}

// The PW document receives the products at their period cost: 24 breads
// at 0.55 = 13.20, 10 rolls at 0.20 = 2.00.
TEST_F(ProductionSettlement, ReceiptDocumentPostsTheProducts) {
  NovemberSales();
  Run(Keys("", "", "2", "", "{DOWN}{DOWN}{DOWN}{ENTER}T{ESC}"));
  const Records lines = f_.f().DocumentLines("PW ");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("INDEKS"), "BULKA");
  EXPECT_DOUBLE_EQ(Num(lines[0], "ILOSC"), 10);
  EXPECT_DOUBLE_EQ(Num(lines[0], "WARTOSC"), 2);
  EXPECT_EQ(lines[1].at("INDEKS"), "CHLEB");
  EXPECT_DOUBLE_EQ(Num(lines[1], "CENA"), 0.55);
  EXPECT_DOUBLE_EQ(Num(lines[1], "WARTOSC"), 13.2);
  EXPECT_DOUBLE_EQ(Num(f_.f().Item("1", "CHLEB"), "ILOSC"), 24);
  EXPECT_DOUBLE_EQ(Num(f_.f().Item("1", "CHLEB"), "B_P_I"), 24);
  // A second PW or RT for a range that meets this one is made only when
  // confirmed (default N).
  Run(Keys("", "", "2", "", "{DOWN}{DOWN}{DOWN}{ENTER}T{ENTER}{ESC}"), 3);
  EXPECT_EQ(f_.f().Headers("PW ").size(), 1u);
}

TEST_F(ProductionSettlement, DocumentOutsideTheOpenMonthIsRefused) {
  NovemberSales();
  f_.ClosedMonth("24/12", {}, {});
  Run(Keys("", "05122024", "2", "", "{DOWN}{DOWN}{DOWN}{DOWN}{ENTER}T{ESC}"), 3);
  EXPECT_TRUE(f_.f().Headers("RT ").empty());
}

// The three reports, byte for byte.
TEST_F(ProductionSettlement, ReportsMatchTheirExpectedFiles) {
  NovemberSales();
  for (const auto& [key, file] : {std::pair{"1", "arkusz.prn"}, {"2", "surowce.prn"}, {"3", "zysk.prn"}}) {
    Run(Keys("", "", "2", "", std::string(key) + "{ESC}{ESC}"));
    EXPECT_EQ(f_.f().dir().Read("rob/wydruk01.prn"), Expected(file)) << file;
  }
}

}  // namespace
}  // namespace serwis::scenario
