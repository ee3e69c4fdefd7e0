// The settlement rebuild run by name on a small firm: the open settlements
// and party totals are checked against values worked out by hand in the
// comments; run twice it leaves the tables byte for byte as one run does;
// beside another station it refuses and changes nothing; stopped at any of
// its moments and run again it gives the uninterrupted result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/settlement_helpers.h"
#include "scenario/stop_helpers.h"

namespace serwis::scenario {
namespace {

using Records = std::vector<Record>;

std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

Record Header(const std::string& rd, const std::string& nrd, const std::string& odb, const std::string& date,
              const std::string& r_p, const std::string& s_z, const std::string& mag, const std::string& spz,
              const std::string& text) {
  return {{"RD", rd},   {"NRD", nrd},  {"ODB", odb}, {"DATA", date},      {"R_P", r_p},
          {"S_Z", s_z}, {"MAG", mag},  {"SPZ", spz}, {"ODBIORCA", text}, {"KTO", rd == "PZ " ? "D" : "O"}};
}

Record Match(const std::string& czas, const std::string& rd, const std::string& nrd, const std::string& odb,
             const std::string& date, const std::string& mag, const std::string& text, const std::string& wn,
             const std::string& ma) {
  return {{"R_DATA", "20241112"}, {"R_CZAS", czas}, {"RD", rd},      {"NRD", nrd},  {"KTO", "O"}, {"ODB", odb},
          {"DATA", date},         {"MAG", mag},     {"TRESC", text}, {"OBWN", wn}, {"OBMA", ma}};
}

// K001 carries an October invoice FV 7 of 50.00 (its total OBWN 50);
// K001: FV 1 of 123.00 paid by KP 1 of 123.00, matched in package 10:00;
// K002: FV 3 of 123.00 and KP 3 of 120.00, matched in package 11:00
//       whose sides differ (123 against 120);
// K003: FV 4 of 123.00 closed by a compensation KO 1 of 123.00 that has no
//       settlement, package 12:00;
// D001: purchase PZ 1 of 400 + 92 VAT in EUR at 4.0, 30 days;
// K004: FV 2 of 12.30 paid in cash on goods.
SettlementData Firm() {
  SettlementData d;
  d.kinds = {{{"RD", "FV "}, {"OPIS", "FAKTURA VAT"}, {"R_P", "R"}, {"S_Z", "S"}, {"KTO", "O"}},
             {{"RD", "PZ "}, {"OPIS", "PRZYJECIE ZEWNETRZNE"}, {"R_P", "P"}, {"S_Z", "Z"}, {"KTO", "D"}},
             {{"RD", "KP "}, {"OPIS", "KASA PRZYJMIE"}, {"R_P", "P"}, {"S_Z", "S"}, {"KTO", "O"}},
             {{"RD", "KO "}, {"OPIS", "KOMPENSATA"}, {"R_P", "K"}, {"S_Z", "S"}, {"KTO", "O"}}};
  d.customers = {{{"ODB", "K001"}, {"NODB", "Kowalski Jan"}, {"OBWN", "50"}},
                 {{"ODB", "K002"}, {"NODB", "Nowak Anna"}},
                 {{"ODB", "K003"}, {"NODB", "Wisniewski Piotr"}},
                 {{"ODB", "K004"}, {"NODB", "Zielinska Ewa"}}};
  d.suppliers = {{{"ODB", "D001"}, {"NODB", "Dostawca Euro"}}};
  d.open_items = {{{"RD", "FV "}, {"NRD", "       7"}, {"DATA", "20241020"}, {"MAG", "1"}, {"TRESC", "Stara faktura"},
                   {"KTO", "O"}, {"ODB", "K001"}, {"OBWN", "50"}, {"SPZ", "T"}}};
  Record fv1 = Header("FV ", "       1", "K001", "20241105", "R", "S", "1", "T", "Faktura 1");
  Record kp1 = Header("KP ", "       1", "K001", "20241110", "P", "S", "0", "G", "Wplata 1");
  Record fv3 = Header("FV ", "       3", "K002", "20241106", "R", "S", "1", "T", "Faktura 3");
  Record kp3 = Header("KP ", "       3", "K002", "20241111", "P", "S", "0", "G", "Wplata 3");
  Record fv4 = Header("FV ", "       4", "K003", "20241107", "R", "S", "1", "T", "Faktura 4");
  Record pz1 = Header("PZ ", "       1", "D001", "20241108", "P", "Z", "1", "P", "Zakup EUR");
  Record fv2 = Header("FV ", "       2", "K004", "20241109", "R", "S", "1", "G", "Gotowka");
  for (Record* fv : {&fv1, &fv3, &fv4}) {
    (*fv)["NETTO"] = "100";
    (*fv)["VAT"] = "23";
    (*fv)["TEZ"] = "14";
  }
  kp1["KWOTA"] = "123";
  kp3["KWOTA"] = "120";
  pz1["NETTO"] = "400";
  pz1["VAT"] = "92";
  pz1["TEZ"] = "30";
  pz1["KURS"] = "4";
  pz1["WALUTA"] = "EUR";
  pz1["WALUTA_X"] = "X";
  fv2["NETTO"] = "10";
  fv2["VAT"] = "2.3";
  d.headers = {fv1, kp1, fv3, kp3, fv4, pz1, fv2};
  d.matches = {Match("10:00:00", "FV ", "       1", "K001", "20241105", "1", "Faktura 1", "123", "0"),
               Match("10:00:00", "KP ", "       1", "K001", "20241110", "0", "Wplata 1", "0", "123"),
               Match("11:00:00", "FV ", "       3", "K002", "20241106", "1", "Faktura 3", "123", "0"),
               Match("11:00:00", "KP ", "       3", "K002", "20241111", "0", "Wplata 3", "0", "120"),
               Match("12:00:00", "FV ", "       4", "K003", "20241107", "1", "Faktura 4", "123", "0"),
               Match("12:00:00", "KO ", "       1", "K003", "20241112", "0", "Kompensata", "0", "123")};
  return d;
}

void Rebuild(const SettlementFolder& f, int expected_exit = 0) {
  const RunResult r = RunProgram(f.dir(), {"ZO_FN_KOR"});
  ASSERT_EQ(r.exit_code, expected_exit) << r.screen << f.dir().Read("error.log");
}

class Settlement : public ::testing::Test {
 protected:
  Settlement() : f_("settle_" + Name(), Firm()) {}
  SettlementFolder f_;
};

// Package 10:00 balances (123 = 123) and both entries find their
// settlements: FV 1 and KP 1 are removed, and K001, raised by the bookings
// to 50 + 123 / 123, is lowered by them back to its carried 50 / 0. The
// carried FV 7 stays open.
TEST_F(Settlement, BalancedPackageRemovesItsSettlementsAndLowersTheParty) {
  Rebuild(f_);
  EXPECT_TRUE(f_.OpenItems("FV", "1").empty());
  EXPECT_TRUE(f_.OpenItems("KP", "1").empty());
  ASSERT_EQ(f_.OpenItems("FV", "7").size(), 1u);
  const Record k001 = f_.Party("zo", "K001");
  EXPECT_DOUBLE_EQ(Num(k001, "OBWN"), 50);
  EXPECT_DOUBLE_EQ(Num(k001, "OBMA"), 0);
}

// Package 11:00 does not net to zero (123 against 120): FV 3 (123 / 0) and
// KP 3 (0 / 120) stay open, K002 keeps 123 / 120, and the package stays in
// the matching history.
TEST_F(Settlement, UnbalancedPackageChangesNothing) {
  Rebuild(f_);
  const Records fv3 = f_.OpenItems("FV", "3"), kp3 = f_.OpenItems("KP", "3");
  ASSERT_EQ(fv3.size(), 1u);
  ASSERT_EQ(kp3.size(), 1u);
  EXPECT_DOUBLE_EQ(Num(fv3[0], "OBWN"), 123);
  EXPECT_DOUBLE_EQ(Num(kp3[0], "OBMA"), 120);
  EXPECT_EQ(kp3[0].at("SPZ"), "G");
  EXPECT_EQ(fv3[0].at("TERMIN"), "20241120");  // 6.11 + 14 days
  const Record k002 = f_.Party("zo", "K002");
  EXPECT_DOUBLE_EQ(Num(k002, "OBWN"), 123);
  EXPECT_DOUBLE_EQ(Num(k002, "OBMA"), 120);
  int kept = 0;
  for (const Record& m : f_.Period("fa_nx")) kept += m.at("R_CZAS") == "11:00:00";
  EXPECT_EQ(kept, 2);
}

// Package 12:00: FV 4 matches, then KO 1 has no settlement and is booked
// with its negation (0 / 123 and 123 / 0), all three settled: K003 goes
// 123 / 0 (FV 4) - 123 / 0 (FV 4) - 123 / 123 (the pair) = -123 / -123,
// nothing open.
TEST_F(Settlement, CompensationAfterAMatchLeavesNoOpenAmount) {
  Rebuild(f_);
  EXPECT_TRUE(f_.OpenItems("FV", "4").empty());
  EXPECT_TRUE(f_.OpenItems("KO", "1").empty());
  const Record k003 = f_.Party("zo", "K003");
  EXPECT_DOUBLE_EQ(Num(k003, "OBWN"), -123);
  EXPECT_DOUBLE_EQ(Num(k003, "OBMA"), -123);
  for (const Record& m : f_.Period("fa_nx")) EXPECT_EQ(m.count("ZAP") ? m.at("ZAP") : "", m.at("RD") == "KO" ? "x" : "");
}

// PZ 1: 400 + 92 = 492 zloty at 4.0 per euro; the settlement's credit is
// the currency value 492 / 4 = 123.00 with the rate, due 8.11 + 30 days;
// the supplier's total takes the zloty amount 492.
TEST_F(Settlement, ForeignCurrencyPurchaseBooksTheCurrencyValueOnTheCreditSide) {
  Rebuild(f_);
  const Records pz = f_.OpenItems("PZ", "1");
  ASSERT_EQ(pz.size(), 1u);
  EXPECT_DOUBLE_EQ(Num(pz[0], "OBWN"), 0);
  EXPECT_DOUBLE_EQ(Num(pz[0], "OBMA"), 123);
  EXPECT_DOUBLE_EQ(Num(pz[0], "KURS"), 4);
  EXPECT_EQ(pz[0].at("WALUTA"), "EUR");
  EXPECT_EQ(pz[0].at("KTO"), "D");
  EXPECT_EQ(pz[0].at("TERMIN"), "20241208");
  const Record d001 = f_.Party("zd", "D001");
  EXPECT_DOUBLE_EQ(Num(d001, "OBWN"), 0);
  EXPECT_DOUBLE_EQ(Num(d001, "OBMA"), 492);
}

TEST_F(Settlement, CashSaleOnGoodsCreatesNoSettlement) {
  Rebuild(f_);
  EXPECT_TRUE(f_.OpenItems("FV", "2").empty());
  const Record k004 = f_.Party("zo", "K004");
  EXPECT_DOUBLE_EQ(Num(k004, "OBWN"), 0);
  EXPECT_DOUBLE_EQ(Num(k004, "OBMA"), 0);
}

// Run twice, the rebuild starts the second time from the same entry state:
// every table of the period is byte for byte what one run left.
TEST_F(Settlement, SecondRunLeavesTheTablesAsOneRun) {
  Rebuild(f_);
  const auto once = f_.Tables();
  Rebuild(f_);
  const auto twice = f_.Tables();
  ASSERT_EQ(once.size(), twice.size());
  for (const auto& [name, bytes] : once) EXPECT_TRUE(twice.at(name) == bytes) << name << " differs";
}

// A station posted an invoice after the rebuild (its settlement and party
// total written as the posting does): the next rebuild books it once.
TEST_F(Settlement, RunAfterAStationPostedBooksTheNewDocumentOnce) {
  Rebuild(f_);
  const auto p = f_.dir().path() / "24/11";
  Records headers = f_.Period("dowod");
  headers.push_back(Header("FV ", "       5", "K004", "20241113", "R", "S", "1", "T", "Faktura 5"));
  headers.back()["NETTO"] = "10";
  headers.back()["VAT"] = "2.3";
  WriteTable(p / "dowod.dbf", ReadFields(p / "dowod.dbf"), headers);
  Records items = f_.Period("fa_N");
  items.push_back({{"RD", "FV "}, {"NRD", "       5"}, {"DATA", "20241113"}, {"MAG", "1"}, {"KTO", "O"},
                   {"ODB", "K004"}, {"OBWN", "12.3"}, {"TRESC", "Faktura 5"}});
  WriteTable(p / "fa_N.dbf", ReadFields(p / "fa_N.dbf"), items);
  Records parties = f_.Period("zo");
  for (Record& r : parties)
    if (r.at("ODB") == "K004") r["OBWN"] = "12.3";
  WriteTable(p / "zo.dbf", ReadFields(p / "zo.dbf"), parties);
  ASSERT_EQ(RunProgram(f_.dir(), {"3"}).exit_code, 0);
  Rebuild(f_);
  ASSERT_EQ(f_.OpenItems("FV", "5").size(), 1u);
  EXPECT_DOUBLE_EQ(Num(f_.Party("zo", "K004"), "OBWN"), 12.3);
  EXPECT_DOUBLE_EQ(Num(f_.Party("zo", "K001"), "OBWN"), 50);
}

// Another station keeps the firm open: the rebuild refuses with the
// message and no table of the period changes.
TEST_F(Settlement, RefusesBesideAnotherStationAndChangesNothing) {
  const auto before = f_.Tables();
  {
    auto firm = Hold(f_.dir().path() / "firma.dbf", false);
    Rebuild(f_, 3);
  }
  EXPECT_NE(f_.dir().Read("serwis.log").find("Wszyscy musza wyjsc z programu"), std::string::npos);
  const auto after = f_.Tables();
  ASSERT_EQ(before.size(), after.size());
  for (const auto& [name, bytes] : before) EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
}

// Stopped by SIGKILL at each moment of the rebuild and run again (after
// the sign-in's repair of a station that never signed out), the rebuild
// leaves every settlement, party, header and matching record as an
// uninterrupted run does.
TEST(SettlementRecovery, StoppedRebuildRunAgainGivesTheUninterruptedResult) {
  const char* tables[] = {"fa_N", "fa_nx", "zo", "zd", "dowod"};
  SettlementFolder reference("settle_reference", Firm());
  Rebuild(reference);
  for (const char* at : {"ZO_FN_KOR:entry-built", "ZO_FN_KOR:entry-settlements", "ZO_FN_KOR:documents",
                         "ZO_FN_KOR:marks", "ZO_FN_KOR:packages", "ZO_FN_KOR:settling"}) {
    SCOPED_TRACE(at);
    SettlementFolder f(std::string("settle_stop_") + (at + 10), Firm());
    const StoppedRun stopped = RunProgramStoppedAt(f.dir(), {"ZO_FN_KOR"}, at);
    ASSERT_TRUE(stopped.killed) << at << " never reached (exit " << stopped.exit_code << ")";
    Rebuild(f);
    for (const char* table : tables) EXPECT_EQ(f.Period(table), reference.Period(table)) << table;
  }
}

}  // namespace
}  // namespace serwis::scenario
