// The real program recounts a small period by name (serwis KOREKTA_AS): the
// items' quantities and costs, the lines' costs and the headers' totals are
// checked against values worked out by hand in the comments.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scenario/posting_helpers.h"
#include "store/dbf_table.h"
#include "store/mem_file.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;
using Records = std::vector<Record>;

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

struct KindCodes {
  std::string r_p, s_z, kto, opis, uzgodnic;
};
const std::map<std::string, KindCodes>& KindTable() {
  static const std::map<std::string, KindCodes> kinds = {
      {"FV ", {"R", "S", "O", "FAKTURA VAT", ""}},  {"PZ ", {"P", "Z", "D", "PRZYJECIE", ""}},
      {"MM ", {"M", "D", "F", "PRZESUNIECIE", ""}}, {"RW ", {"R", "D", "F", "ROZCHOD WEWNETRZNY", ""}},
      {"RWN", {"R", "D", "F", "ROZCHOD STALY", "N"}}, {"PW ", {"P", "D", "F", "PRZYJECIE WEWNETRZNE", ""}}};
  return kinds;
}

Records Kinds() {
  Records out;
  for (const auto& [rd, k] : KindTable())
    out.push_back({{"RD", rd}, {"R_P", k.r_p}, {"S_Z", k.s_z}, {"KTO", k.kto}, {"OPIS", k.opis},
                   {"UZGODNIC", k.uzgodnic}});
  return out;
}

// An item with its opening balance; the stored quantity, cost and totals
// are stale on purpose: the recount starts from the opening balance.
Record Item(const std::string& mag, const std::string& indeks, const std::string& bo_i, const std::string& cena01,
            const std::string& cena_pz = "0") {
  return {{"MAG", mag},     {"INDEKS", indeks},  {"NAZWA", "Towar " + indeks}, {"JM", "szt"},
          {"B_BO_I", bo_i}, {"CENA_01", cena01}, {"CENA_PZ", cena_pz},         {"ILOSC", "999"},
          {"CENA0", "7"},   {"B_P_I", "50"},     {"B_R_I", "40"},              {"PODATEK0", "23"}};
}

// A line with a stale cost of 1 and a stale value.
Record Line(const std::string& rd, const std::string& nrd, const std::string& mag, const std::string& indeks,
            const std::string& qty, const std::string& price, const std::string& vat, const std::string& date,
            const std::string& odb = "K001") {
  const KindCodes& k = KindTable().at(rd);
  return {{"RD", rd},     {"NRD", nrd},      {"LP", "  1"},  {"MAG", mag},           {"INDEKS", indeks},
          {"NAZWA", "T"}, {"JM", "szt"},     {"ILOSC", qty}, {"CENA", price},        {"CENA0", "1"},
          {"WARTOSC", "1"}, {"PODATEK", vat}, {"PODATEK0", "23"}, {"NB", "N"},       {"R_P", k.r_p},
          {"S_Z", k.s_z}, {"KTO", k.kto},    {"ODB", odb},   {"DATA", date}};
}

// A header with stale totals.
Record Header(const std::string& rd, const std::string& nrd, const std::string& date) {
  return {{"RD", rd},     {"NRD", nrd},      {"DATA", date}, {"MAG", "1"},       {"SPZ", "T"},
          {"NETTO", "999"}, {"VAT", "99"}, {"WARTOSC0", "888"}};
}

class Recount : public ::testing::Test {
 protected:
  Recount() : f_("recount_" + Name()) {}

  // Writes the period's tables and builds their indexes with a "3" run.
  void Period(const Records& items, const Records& lines, const Records& headers) {
    Write("slow", Kinds());
    Write("as", items);
    Write("zo", {{{"ODB", "K001"}, {"NODB", "Kowalski Jan"}, {"REGON", "5250001234"}}});
    Write("dowod", headers);
    Write("dow", lines);
    const RunResult r = RunProgram(f_.dir(), {"3"});
    ASSERT_EQ(r.exit_code, 0) << r.screen;
  }
  void Write(const std::string& table, const Records& records) {
    const auto path = f_.P("24/11/" + table + ".dbf");
    WriteTable(path, ReadFields(path), records);
  }
  RunResult Recount_(int expected_exit = 0) {
    RunResult r = RunProgram(f_.dir(), {"KOREKTA_AS"});
    EXPECT_EQ(r.exit_code, expected_exit) << r.screen << f_.dir().Read("error.log");
    return r;
  }
  void Setting(const std::string& name, const std::string& value) { SetSetting(f_.dir(), name, value); }
  Record Doc(const std::string& rd, const std::string& nrd) {
    for (const Record& h : f_.Period("dowod"))
      if (h.at("RD") == Trimmed(rd) && h.at("NRD") == nrd) return h;
    ADD_FAILURE() << "no header " << rd << nrd;
    return {};
  }
  // Lines of a document, in record order.
  Records Lines(const std::string& rd, const std::string& nrd) {
    Records out;
    for (const Record& l : f_.Period("dow"))
      if (l.at("RD") == Trimmed(rd) && l.at("NRD") == nrd) out.push_back(l);
    return out;
  }

  PostingFolder f_;
};

const std::string kFv1 = "       1", kFv2 = "       2", kPz1 = "       1";

// Item A: opening 10 at 2.00. In record order a sale of 4, a purchase of
// 10 at 5.00, a sale of 6.
Records IssuesBeforeReceipt() {
  return {Line("FV ", kFv1, "1", "A", "4", "10", "9.2", "20241105"),
          Line("PZ ", kPz1, "1", "A", "10", "5", "11.5", "20241106", "D001"),
          Line("FV ", kFv2, "1", "A", "6", "10", "13.8", "20241107")};
}
Records ItsHeaders() {
  return {Header("FV ", kFv1, "20241105"), Header("PZ ", kPz1, "20241106"), Header("FV ", kFv2, "20241107")};
}

TEST_F(Recount, RecordOrderAveragesAsTheLinesCome) {
  Period({Item("1", "A", "10", "2")}, IssuesBeforeReceipt(), ItsHeaders());
  Recount_();
  // Sale 1 at 2.00 (stock 6); purchase: (6 x 2 + 10 x 5) / 16 = 3.875
  // (stock 16); sale 2 at 3.875 (stock 10). Value check: (20 + 50 - 8 -
  // 23.25) / 10 = 3.875.
  const Record a = f_.Item("1", "A");
  EXPECT_DOUBLE_EQ(Num(a, "ILOSC"), 10);
  EXPECT_DOUBLE_EQ(Num(a, "CENA0"), 3.875);
  EXPECT_DOUBLE_EQ(Num(a, "B_P_I"), 10);
  EXPECT_DOUBLE_EQ(Num(a, "B_R_I"), 10);
  EXPECT_DOUBLE_EQ(Num(a, "B_P_W"), 50);
  EXPECT_DOUBLE_EQ(Num(a, "B_R_W"), 31.25);
  EXPECT_DOUBLE_EQ(Num(a, "CENA_PZ"), 5);
  EXPECT_DOUBLE_EQ(Num(Lines("FV ", kFv1)[0], "CENA0"), 2);
  EXPECT_DOUBLE_EQ(Num(Lines("PZ ", kPz1)[0], "CENA0"), 5);
  EXPECT_DOUBLE_EQ(Num(Lines("FV ", kFv2)[0], "CENA0"), 3.875);
  // Values re-priced, marks cleared.
  EXPECT_DOUBLE_EQ(Num(Lines("FV ", kFv2)[0], "WARTOSC"), 60);
  EXPECT_DOUBLE_EQ(Num(Lines("PZ ", kPz1)[0], "UPUST0"), 0);
  // Headers: cost value, net from the values, the stored VAT.
  const Record fv2 = Doc("FV ", kFv2);
  EXPECT_DOUBLE_EQ(Num(fv2, "WARTOSC0"), 23.25);
  EXPECT_DOUBLE_EQ(Num(fv2, "NETTO"), 60);
  EXPECT_DOUBLE_EQ(Num(fv2, "VAT"), 13.8);
  const Record pz = Doc("PZ ", kPz1);
  EXPECT_DOUBLE_EQ(Num(pz, "WARTOSC0"), 50);
  EXPECT_DOUBLE_EQ(Num(pz, "NETTO"), 50);
  EXPECT_DOUBLE_EQ(Num(pz, "VAT"), 11.5);
}

TEST_F(Recount, ModeTTakesEveryReceiptFirst) {
  Period({Item("1", "A", "10", "2")}, IssuesBeforeReceipt(), ItsHeaders());
  Setting("J_ZLE_UZGO", "T");
  Recount_();
  // Purchase first: (10 x 2 + 10 x 5) / 20 = 3.5; both sales at 3.5.
  const Record a = f_.Item("1", "A");
  EXPECT_DOUBLE_EQ(Num(a, "ILOSC"), 10);
  EXPECT_DOUBLE_EQ(Num(a, "CENA0"), 3.5);
  EXPECT_DOUBLE_EQ(Num(Lines("FV ", kFv1)[0], "CENA0"), 3.5);
  EXPECT_DOUBLE_EQ(Num(Lines("FV ", kFv2)[0], "CENA0"), 3.5);
  EXPECT_DOUBLE_EQ(Num(Doc("FV ", kFv1), "WARTOSC0"), 14);
  // The temporary order is gone, the setting kept.
  EXPECT_FALSE(f_.dir().Exists("24/11/dow4.ntx"));
}

TEST_F(Recount, NegativeStockTakesTheEntryPriceOfTheNextReceipt) {
  // No opening stock: 5 sold (stock -5), 8 bought at 6.00: the cost is the
  // entry price 6, not an average with the negative stock; the sale after
  // it is costed at 6. The value-based cost is off (JAJA.TXT) to show the
  // moving average itself.
  f_.dir().Write("JAJA.TXT", "");
  Period({Item("1", "A", "0", "0")},
         {Line("FV ", kFv1, "1", "A", "5", "10", "11.5", "20241105"),
          Line("PZ ", kPz1, "1", "A", "8", "6", "11.04", "20241106", "D001"),
          Line("FV ", kFv2, "1", "A", "1", "10", "2.3", "20241107")},
         ItsHeaders());
  Recount_();
  const Record a = f_.Item("1", "A");
  EXPECT_DOUBLE_EQ(Num(a, "ILOSC"), 2);
  EXPECT_DOUBLE_EQ(Num(a, "CENA0"), 6);
  EXPECT_DOUBLE_EQ(Num(Lines("FV ", kFv2)[0], "CENA0"), 6);
}

TEST_F(Recount, TransfersAverageIntoTheTargetOrCreateIt) {
  // 1/A: 10 at 2; 2/A: 5 at 4. Transfer 5 into warehouse 2:
  // (5 x 4 + 5 x 2) / 10 = 3. Transfer 2 into warehouse 3 (no item there):
  // a copy of 1/A with cost 2 and quantity 2.
  Period({Item("1", "A", "10", "2"), Item("2", "A", "5", "4")},
         {Line("MM ", "       1", "1", "A", "5", "2", "0", "20241105", "2"),
          Line("MM ", "       2", "1", "A", "2", "2", "0", "20241106", "3")},
         {Header("MM ", "       1", "20241105"), Header("MM ", "       2", "20241106")});
  Recount_();
  const Record source = f_.Item("1", "A"), target = f_.Item("2", "A"), made = f_.Item("3", "A");
  EXPECT_DOUBLE_EQ(Num(source, "ILOSC"), 3);
  EXPECT_DOUBLE_EQ(Num(source, "CENA0"), 2);
  EXPECT_DOUBLE_EQ(Num(target, "ILOSC"), 10);
  EXPECT_DOUBLE_EQ(Num(target, "CENA0"), 3);
  EXPECT_DOUBLE_EQ(Num(target, "B_P_W"), 10);
  EXPECT_DOUBLE_EQ(Num(made, "ILOSC"), 2);
  EXPECT_DOUBLE_EQ(Num(made, "CENA0"), 2);
  EXPECT_EQ(made.at("NAZWA"), "Towar A");
}

TEST_F(Recount, SalesAndInternalIssuesRePricedUnlessTheKindSaysNo) {
  // 1/A: 10 at 2. A sale of 3 at 10, an internal issue of 1 (re-priced),
  // an internal issue of a kind never re-priced (keeps its cost 1).
  Period({Item("1", "A", "10", "2")},
         {Line("FV ", kFv1, "1", "A", "3", "10", "6.9", "20241105"),
          Line("RW ", "       1", "1", "A", "1", "0", "0", "20241106", "F1"),
          Line("RWN", "       1", "1", "A", "1", "0", "0", "20241106", "F1")},
         {Header("FV ", kFv1, "20241105"), Header("RW ", "       1", "20241106"),
          Header("RWN", "       1", "20241106")});
  Recount_();
  EXPECT_DOUBLE_EQ(Num(Lines("FV ", kFv1)[0], "CENA0"), 2);
  EXPECT_DOUBLE_EQ(Num(Lines("RW ", "       1")[0], "CENA0"), 2);
  EXPECT_DOUBLE_EQ(Num(Lines("RWN", "       1")[0], "CENA0"), 1);
  EXPECT_DOUBLE_EQ(Num(Doc("FV ", kFv1), "WARTOSC0"), 6);
  EXPECT_DOUBLE_EQ(Num(Doc("FV ", kFv1), "NETTO"), 30);
  EXPECT_DOUBLE_EQ(Num(Doc("FV ", kFv1), "VAT"), 6.9);
  // Stock 10 - 3 - 1 - 1 = 5; value (20 - 6 - 2 - 1) / 5 = 2.2.
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A"), "ILOSC"), 5);
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A"), "CENA0"), 2.2);
}

TEST_F(Recount, LineOfAnotherMonthIsDeletedAndMovesNothing) {
  Period({Item("1", "A", "10", "2")},
         {Line("FV ", kFv1, "1", "A", "4", "10", "9.2", "20241030"),
          Line("FV ", kFv2, "1", "A", "1", "10", "2.3", "20241107")},
         {Header("FV ", kFv2, "20241107")});
  Recount_();
  EXPECT_TRUE(Lines("FV ", kFv1).empty());
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A"), "ILOSC"), 9);
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A"), "B_R_I"), 1);
}

TEST_F(Recount, MissingHeaderIsMadeAgainWithItsText) {
  Period({Item("1", "A", "10", "2")}, {Line("FV ", kFv1, "1", "A", "4", "10", "9.2", "20241105")}, {});
  Recount_();
  const Record h = Doc("FV ", kFv1);
  EXPECT_EQ(h.at("ODBIORCA"), "naglowek odtworzony przez VAT");
  EXPECT_EQ(h.at("NODB"), "Kowalski Jan");
  EXPECT_EQ(h.at("REGON"), "5250001234");
  EXPECT_EQ(h.at("SPZ"), "T");
  EXPECT_EQ(h.at("DATA"), "20241105");
  EXPECT_DOUBLE_EQ(Num(h, "NETTO"), 40);
  EXPECT_DOUBLE_EQ(Num(h, "WARTOSC0"), 8);
  EXPECT_NE(f_.dir().Read("serwis.log").find("Sprawdz FV        1"), std::string::npos);
}

// Sales leave the stock alone in the own firm's books and with J_FVZMIENI
// "N"; their headers are still totalled.
TEST_F(Recount, SalesMoveNoStockInOwnFirmOrWithTheSwitchOff) {
  for (const std::string how : {"NIP_NASZ.TXT", "J_FVZMIENI"}) {
    SCOPED_TRACE(how);
    Period({Item("1", "A", "10", "2")}, {Line("FV ", kFv1, "1", "A", "4", "10", "9.2", "20241105")},
           {Header("FV ", kFv1, "20241105")});
    if (how == "NIP_NASZ.TXT") f_.dir().Write("NIP_NASZ.TXT", "");
    else Setting("J_FVZMIENI", "N");
    Recount_();
    EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A"), "ILOSC"), 10);
    EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A"), "B_R_I"), 0);
    EXPECT_DOUBLE_EQ(Num(Doc("FV ", kFv1), "NETTO"), 40);
    EXPECT_DOUBLE_EQ(Num(Doc("FV ", kFv1), "WARTOSC0"), 8);
    fs::remove(f_.P("NIP_NASZ.TXT"));
    Setting("J_FVZMIENI", "T");
  }
}

TEST_F(Recount, ZeroStockWithoutCostIssuedAtTheLastPurchasePrice) {
  // No opening stock and no cost, last purchase 4.40: the sale of 2 is
  // costed at 4.40 and the item takes it as its cost.
  f_.dir().Write("JAJA.TXT", "");
  Record a = Item("1", "A", "0", "0", "4.4");
  Period({a}, {Line("FV ", kFv1, "1", "A", "2", "10", "4.6", "20241105")}, {Header("FV ", kFv1, "20241105")});
  Recount_();
  EXPECT_DOUBLE_EQ(Num(Lines("FV ", kFv1)[0], "CENA0"), 4.4);
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A"), "CENA0"), 4.4);
  EXPECT_DOUBLE_EQ(Num(Doc("FV ", kFv1), "WARTOSC0"), 8.8);
}

// Stale stored totals do not matter: the recount starts from the opening
// balance, so a folder with stale totals and one already prepared give the
// same tables, and a second run changes nothing.
TEST_F(Recount, StaleTotalsGiveTheSameTablesAndASecondRunChangesNothing) {
  Period({Item("1", "A", "10", "2"), Item("2", "A", "5", "4")},
         {Line("FV ", kFv1, "1", "A", "4", "10", "9.2", "20241105"),
          Line("PZ ", kPz1, "1", "A", "10", "5", "11.5", "20241106", "D001"),
          Line("MM ", "       1", "1", "A", "5", "2", "0", "20241107", "2"),
          Line("FV ", kFv2, "2", "A", "6", "10", "13.8", "20241108")},
         {Header("FV ", kFv1, "20241105"), Header("PZ ", kPz1, "20241106"), Header("MM ", "       1", "20241107"),
          Header("FV ", kFv2, "20241108")});
  Recount_();
  const Records items = f_.Period("as"), lines = f_.Period("dow"), headers = f_.Period("dowod");
  Recount_();
  EXPECT_EQ(f_.Period("as"), items);
  EXPECT_EQ(f_.Period("dow"), lines);
  EXPECT_EQ(f_.Period("dowod"), headers);
  // A folder holding the prepared balances and zero totals comes out the same.
  PostingFolder fresh("recount_fresh_" + Name());
  Records prepared_items = {Item("1", "A", "10", "2"), Item("2", "A", "5", "4")};
  for (Record& i : prepared_items) {
    i["ILOSC"] = i["B_BO_I"], i["CENA0"] = i["CENA_01"], i["B_P_I"] = "0", i["B_R_I"] = "0";
  }
  const auto write = [&](const std::string& t, const Records& r) {
    WriteTable(fresh.P("24/11/" + t + ".dbf"), ReadFields(fresh.P("24/11/" + t + ".dbf")), r);
  };
  write("slow", Kinds());
  write("as", prepared_items);
  write("zo", {{{"ODB", "K001"}, {"NODB", "Kowalski Jan"}, {"REGON", "5250001234"}}});
  write("dowod", headers);
  write("dow", lines);
  ASSERT_EQ(RunProgram(fresh.dir(), {"3"}).exit_code, 0);
  ASSERT_EQ(RunProgram(fresh.dir(), {"KOREKTA_AS"}).exit_code, 0);
  EXPECT_EQ(fresh.Period("as"), items);
  EXPECT_EQ(fresh.Period("dow"), lines);
  EXPECT_EQ(fresh.Period("dowod"), headers);
}

// The averaged-line mark: an internal receipt on a stock already held
// takes the item's cost and is marked averaged, so the moving average does
// not take it in again at its price.
TEST_F(Recount, InternalReceiptMarkedAveragedLeavesTheCost) {
  // 1/A: 10 at 2. Internal receipt of 10 at price 5: its cost becomes 2 and
  // the item stays at 2 (averaging it at 5 would give (10 x 2 + 10 x 5) /
  // 20 = 3.5); the sale of 4 after it is costed at 2. JAJA.TXT keeps the
  // value-based cost off, which would hide the moving average.
  f_.dir().Write("JAJA.TXT", "");
  Period({Item("1", "A", "10", "2")},
         {Line("PW ", "       1", "1", "A", "10", "5", "0", "20241105", "F1"),
          Line("FV ", kFv1, "1", "A", "4", "10", "9.2", "20241106")},
         {Header("PW ", "       1", "20241105"), Header("FV ", kFv1, "20241106")});
  Recount_();
  EXPECT_DOUBLE_EQ(Num(Lines("PW ", "       1")[0], "CENA0"), 2);
  EXPECT_DOUBLE_EQ(Num(Lines("FV ", kFv1)[0], "CENA0"), 2);
  const Record a = f_.Item("1", "A");
  EXPECT_DOUBLE_EQ(Num(a, "ILOSC"), 16);
  EXPECT_DOUBLE_EQ(Num(a, "CENA0"), 2);
  EXPECT_DOUBLE_EQ(Num(Lines("PW ", "       1")[0], "UPUST0"), 0);
}

// In mode "T" a receipt line takes its header's later date, which moves it
// ahead in the pass's own order, past another receipt: it is met, averaged
// and counted once.
TEST_F(Recount, ReceiptMovedAheadByItsHeaderDateCountedOnce) {
  // 1/A: 10 at 2. Purchase 1 (10 at 5) is dated the 5th, its header the
  // 20th; purchase 2 (5 at 2) the 10th. Receipts first: (10 x 2 + 10 x 5) /
  // 20 = 3.5, stock 20; (20 x 3.5 + 5 x 2) / 25 = 3.2, stock 25; the sale
  // of 4 at 3.2, stock 21. Met twice, purchase 1 would bring stock 31.
  f_.dir().Write("JAJA.TXT", "");
  const std::string kPz2 = "       2";
  Period({Item("1", "A", "10", "2")},
         {Line("PZ ", kPz1, "1", "A", "10", "5", "11.5", "20241105", "D001"),
          Line("PZ ", kPz2, "1", "A", "5", "2", "2.3", "20241110", "D001"),
          Line("FV ", kFv1, "1", "A", "4", "10", "9.2", "20241112")},
         {Header("PZ ", kPz1, "20241120"), Header("PZ ", kPz2, "20241110"), Header("FV ", kFv1, "20241112")});
  Setting("J_ZLE_UZGO", "T");
  Recount_();
  const Record a = f_.Item("1", "A");
  EXPECT_DOUBLE_EQ(Num(a, "ILOSC"), 21);
  EXPECT_DOUBLE_EQ(Num(a, "B_P_I"), 15);
  EXPECT_DOUBLE_EQ(Num(a, "CENA0"), 3.2);
  EXPECT_DOUBLE_EQ(Num(Lines("FV ", kFv1)[0], "CENA0"), 3.2);
  EXPECT_EQ(Lines("PZ ", kPz1)[0].at("DATA"), "20241120");
  EXPECT_DOUBLE_EQ(Num(Doc("PZ ", kPz1), "NETTO"), 50);
}

TEST_F(Recount, RefusesWhileAnotherStationWorks) {
  Period({Item("1", "A", "10", "2")}, IssuesBeforeReceipt(), ItsHeaders());
  const Records before = f_.Period("as");
  {
    auto firm = Hold(f_.P("firma.dbf"), false);
    Recount_(3);
  }
  EXPECT_NE(f_.dir().Read("serwis.log").find("Wszyscy musza wyjsc z programu"), std::string::npos);
  EXPECT_EQ(f_.Period("as"), before);
}

}  // namespace
}  // namespace serwis::scenario
