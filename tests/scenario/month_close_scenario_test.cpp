// The real program closes November 2024 (serwis M_CLOSE): the new period's
// items, carried delivery notes and counters; and a close killed after each
// of its steps and run again gives what an uninterrupted close gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "scenario/posting_helpers.h"
#include "scenario/stop_helpers.h"
#include "store/mem_file.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;
using Records = std::vector<Record>;

std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

Records Kinds() {
  return {{{"RD", "FV "}, {"R_P", "R"}, {"S_Z", "S"}, {"KTO", "O"}, {"OPIS", "FAKTURA VAT"}, {"NRD", "7"}},
          {{"RD", "WZ "}, {"R_P", "R"}, {"S_Z", "S"}, {"KTO", "O"}, {"OPIS", "WYDANIE ZEWNETRZNE"}, {"NRD", "3"}}};
}

Record Item(const std::string& mag, const std::string& indeks, const std::string& qty, const std::string& cost,
            const std::string& pmin = "0") {
  return {{"MAG", mag},      {"INDEKS", indeks}, {"NAZWA", "Towar " + indeks}, {"JM", "szt"},
          {"ILOSC", qty},    {"CENA0", cost},    {"CENA_01", cost},            {"B_BO_I", qty},
          {"B_P_I", "0"},    {"B_R_I", "0"},     {"PODATEK0", "23"},           {"PMIN", pmin}};
}

Record Line(const std::string& rd, const std::string& nrd, const std::string& indeks, const std::string& qty) {
  return {{"RD", rd},       {"NRD", nrd},      {"LP", "  1"},  {"MAG", "1"},     {"INDEKS", indeks},
          {"NAZWA", "T"},   {"JM", "szt"},     {"ILOSC", qty}, {"CENA", "10"},   {"CENA0", "2"},
          {"WARTOSC", "10"}, {"PODATEK", "2.3"}, {"PODATEK0", "23"}, {"NB", "N"}, {"R_P", "R"},
          {"S_Z", "S"},     {"KTO", "O"},      {"ODB", "K001"}, {"DATA", "20241120"}};
}

Record Header(const std::string& rd, const std::string& nrd, const std::string& kwota = "0") {
  return {{"RD", rd},   {"NRD", nrd},      {"DATA", "20241120"}, {"MAG", "1"}, {"SPZ", "T"}, {"KTO", "O"},
          {"ODB", "K001"}, {"R_P", "R"}, {"S_Z", "S"}, {"KWOTA", kwota}, {"NETTO", "10"}, {"VAT", "2.3"}};
}

// A month: items A (stock 10, a sale of 1 and a delivery note of 2 booked),
// B (stock 0, kept by its minimum level), C (stock 0, pruned); one invoice
// and one delivery note.
class MonthClose : public ::testing::Test {
 protected:
  MonthClose() : f_("close_" + Name()) {}

  void Month() {
    f_.Prepare(Kinds(), {Item("1", "A", "7", "2"), Item("1", "B", "0", "3", "5"), Item("1", "C", "0", "4")},
               {{{"ODB", "K001"}, {"NODB", "Kowalski Jan"}, {"REGON", "5250001234"}}},
               {Header("FV ", "       1"), Header("WZ ", "       1")});
    WriteTable(f_.P("24/11/dow.dbf"), ReadFields(f_.P("24/11/dow.dbf")),
               {Line("FV ", "       1", "A", "1"), Line("WZ ", "       1", "A", "2")});
    Setting("J_WZ_PRZEN", "T");
    const RunResult r = RunProgram(f_.dir(), {"3"});
    ASSERT_EQ(r.exit_code, 0) << r.screen;
  }
  void Setting(const std::string& name, const std::string& value) { SetSetting(f_.dir(), name, value); }
  RunResult Close(int expected_exit = 0) {
    // Confirmation and the pruning question answered "T".
    RunResult r = RunProgram(f_.dir(), {"M_CLOSE"}, "serwis", "TT");
    EXPECT_EQ(r.exit_code, expected_exit) << r.screen << f_.dir().Read("error.log") << f_.dir().Read("serwis.log");
    return r;
  }
  Records Table(const std::string& name) const { return ReadRecords(f_.P(name)); }

  PostingFolder f_;
};

const Record* Find(const Records& rs, const std::string& field, const std::string& value) {
  for (const Record& r : rs)
    if (r.at(field) == value) return &r;
  return nullptr;
}

TEST_F(MonthClose, OrdinaryMonthCarriesItemsNotesAndBalances) {
  Month();
  Close();
  EXPECT_EQ(ReadRecords(f_.P("firma.dbf"))[0].at("BMR"), "12.24");
  EXPECT_TRUE(fs::is_empty(f_.P("ZAMKNIJ"))) << "close marker left: " << f_.dir().Read("ZAMKNIJ/R2024M11.KRK");
  const Records items = Table("24/12/as.dbf");
  // C has no stock and no minimum level: pruned. B is kept by PMIN.
  EXPECT_EQ(Find(items, "INDEKS", "C"), nullptr);
  ASSERT_NE(Find(items, "INDEKS", "B"), nullptr);
  const Record* a = Find(items, "INDEKS", "A");
  ASSERT_NE(a, nullptr);
  // The delivery note's 2 return to the closed month and go out again in
  // the new one (recount): 7 + 2 - 2.
  EXPECT_DOUBLE_EQ(Num(*a, "B_BO_I"), 9);
  EXPECT_DOUBLE_EQ(Num(*a, "ILOSC"), 7);
  const Records closed_items = Table("24/11/as.dbf");
  const Record* closed_a = Find(closed_items, "INDEKS", "A");
  ASSERT_NE(closed_a, nullptr);
  EXPECT_DOUBLE_EQ(Num(*closed_a, "ILOSC"), 9);
  // The note moved: gone from November, in December dated the 1st.
  EXPECT_EQ(Find(Table("24/11/dowod.dbf"), "RD", "WZ"), nullptr);
  EXPECT_EQ(Find(Table("24/11/dow.dbf"), "RD", "WZ"), nullptr);
  const Records headers = Table("24/12/dowod.dbf");
  const Record* wz = Find(headers, "RD", "WZ");
  ASSERT_NE(wz, nullptr);
  EXPECT_EQ(wz->at("DATA"), "20241201");
  EXPECT_EQ(wz->at("NRD"), "       1");
  ASSERT_NE(Find(Table("24/12/dow.dbf"), "RD", "WZ"), nullptr);
  EXPECT_FALSE(f_.dir().Exists("24/12/dow_wz.dbf"));
  // An ordinary month keeps the counters.
  const Records kinds = Table("24/12/slow.dbf");
  const Record* fv = Find(kinds, "RD", "FV");
  ASSERT_NE(fv, nullptr);
  EXPECT_DOUBLE_EQ(Num(*fv, "NRD"), 7);
}

// December closed after November: the year folder 25 with January, the
// kinds' counters and the firm's cash-report counters reset, the items'
// year balances taken from their stock.
TEST_F(MonthClose, NewYearResetsCountersAndStartsTheYearBalances) {
  Month();
  Close();
  {
    auto firm = Hold(f_.P("firma.dbf"), true);
    for (const char* n : {"KW", "KP", "NO", "WE"}) ASSERT_TRUE(firm->Put(firm->FieldIndex(n), runtime::Value(4.0)).ok());
    ASSERT_TRUE(firm->Close().ok());
  }
  Close();
  EXPECT_EQ(ReadRecords(f_.P("firma.dbf"))[0].at("BMR"), "01.25");
  const Record firm = ReadRecords(f_.P("firma.dbf"))[0];
  for (const char* n : {"KW", "KP", "NO", "WE"}) EXPECT_DOUBLE_EQ(Num(firm, n), 0) << n;
  const Records kinds = Table("25/01/slow.dbf");
  for (const char* rd : {"FV", "WZ"}) {
    const Record* kind = Find(kinds, "RD", rd);
    ASSERT_NE(kind, nullptr) << rd;
    EXPECT_DOUBLE_EQ(Num(*kind, "NRD"), 0) << rd;
  }
  // December's A: stock 7 at cost 2; the delivery note of 2 is carried on
  // again and returns to December (9). January starts the year from that
  // stock alone, and its recount issues the note again (7).
  const Records items = Table("25/01/as.dbf");
  const Record* a = Find(items, "INDEKS", "A");
  ASSERT_NE(a, nullptr);
  EXPECT_DOUBLE_EQ(Num(*a, "N_BO_I"), 7 + 2);
  EXPECT_DOUBLE_EQ(Num(*a, "N_BO_W"), (7 + 2) * 2);
  EXPECT_DOUBLE_EQ(Num(*a, "N_P_I"), 0);
  EXPECT_DOUBLE_EQ(Num(*a, "N_R_I"), 0);
  EXPECT_DOUBLE_EQ(Num(*a, "ILOSC"), 7);
  EXPECT_TRUE(fs::is_empty(f_.P("ZAMKNIJ")));
}

// Asked early in the month the confirmation proposes "N": Enter refuses
// and nothing is made. The last day not earlier than today + 5 days.
TEST_F(MonthClose, ConfirmationDefaultsToNoFiveDaysOrMoreBeforeTheMonthsEnd) {
  Month();
  for (const char* today : {"2024-11-15", "2024-11-25"}) {
    SCOPED_TRACE(today);
    f_.dir().Write("serwis.log", "");
    const RunResult r = RunProgram(f_.dir(), {"M_CLOSE"}, "serwis", "{ENTER}", today);
    EXPECT_NE(f_.dir().Read("serwis.log").find("CZY ZAMKNAC     Listopad '24  ? [T/N] N"), std::string::npos)
        << f_.dir().Read("serwis.log");
    EXPECT_FALSE(f_.dir().Exists("24/12/as.dbf"));
    EXPECT_EQ(ReadRecords(f_.P("firma.dbf"))[0].at("BMR"), "11.24");
    EXPECT_FALSE(f_.dir().Exists("ZAMKNIJ/R2024M11.TXT"));
  }
}

TEST_F(MonthClose, OtherStationsWorkingRefuseAndChangeNothing) {
  Month();
  const auto before = Snapshot(f_.dir().path());
  {
    auto held = Hold(f_.P("firma.dbf"), false);
    const RunResult r = RunProgram(f_.dir(), {"M_CLOSE"}, "serwis", "TT");
    EXPECT_NE(r.exit_code, 0);
  }
  EXPECT_FALSE(f_.dir().Exists("24/12/as.dbf"));
  EXPECT_EQ(ReadRecords(f_.P("firma.dbf"))[0].at("BMR"), "11.24");
}

// Adds records to a table as they are (the table keeps its layout).
void Append(const fs::path& table, const Records& more) {
  Records all = ReadRecords(table);
  all.insert(all.end(), more.begin(), more.end());
  WriteTable(table, ReadFields(table), all);
}

Record With(Record r, const Record& changes) {
  for (const auto& [k, v] : changes) r[k] = v;
  return r;
}

std::vector<std::string> Values(const Records& rs, const std::string& field) {
  std::vector<std::string> out;
  for (const Record& r : rs) out.push_back(r.at(field));
  return out;
}

// November closed, December worked in (a sale, an item priced and given a
// maximum level, a new item and a new customer), then November reopened
// for a late delivery note and closed again. December's tables are kept as
// "_" copies and merged back; the late note joins December's documents
// numbered 10000000 + its number.
TEST_F(MonthClose, RepeatedCloseMergesTheKeptCopiesAndRenumbersTheCarriedNote) {
  Month();
  Close();
  // December: A is priced 15 with a maximum of 40, D is new; K002 is a new
  // customer; one sale of 1 A.
  Records dec_items = Table("24/12/as.dbf");
  for (Record& r : dec_items)
    if (r.at("INDEKS") == "A") r["CENA"] = "15", r["PMAX"] = "40";
  dec_items.push_back(Item("1", "D", "0", "6"));
  WriteTable(f_.P("24/12/as.dbf"), ReadFields(f_.P("24/12/as.dbf")), dec_items);
  Append(f_.P("24/12/zo.dbf"), {{{"ODB", "K002"}, {"NODB", "Nowak Anna"}, {"MIEJSCE", "Gdynia"}}});
  Append(f_.P("24/12/dow.dbf"), {With(Line("FV ", "       1", "A", "1"), {{"DATA", "20241205"}})});
  Append(f_.P("24/12/dowod.dbf"), {With(Header("FV ", "       1"), {{"DATA", "20241205"}})});
  // Back to November: a late delivery note of 1 A (stock 9 -> 8).
  PutFirst(f_.P("firma.dbf"), "BMR", "11.24");
  Append(f_.P("24/11/dow.dbf"), {Line("WZ ", "       2", "A", "1")});
  Append(f_.P("24/11/dowod.dbf"), {Header("WZ ", "       2")});
  Records nov_items = Table("24/11/as.dbf");
  double nov_b_r_i = 0;
  for (Record& r : nov_items)
    if (r.at("INDEKS") == "A") {
      ASSERT_DOUBLE_EQ(Num(r, "ILOSC"), 9);
      nov_b_r_i = Num(r, "B_R_I") + 1;
      r["ILOSC"] = "8";
      r["B_R_I"] = std::to_string(nov_b_r_i);
    }
  WriteTable(f_.P("24/11/as.dbf"), ReadFields(f_.P("24/11/as.dbf")), nov_items);
  ASSERT_EQ(RunProgram(f_.dir(), {"3"}).exit_code, 0);

  f_.dir().Write("serwis.log", "");
  Close();
  EXPECT_NE(f_.dir().Read("serwis.log").find("Proponuje dac T"), std::string::npos);
  EXPECT_EQ(ReadRecords(f_.P("firma.dbf"))[0].at("BMR"), "12.24");
  EXPECT_TRUE(fs::is_empty(f_.P("ZAMKNIJ")));
  // The late note's stock is back in November.
  const Records nov_after = Table("24/11/as.dbf");
  const Record* nov_a = Find(nov_after, "INDEKS", "A");
  ASSERT_NE(nov_a, nullptr);
  EXPECT_DOUBLE_EQ(Num(*nov_a, "ILOSC"), 9);
  EXPECT_DOUBLE_EQ(Num(*nov_a, "B_R_I"), nov_b_r_i - 1);
  EXPECT_EQ(Find(Table("24/11/dowod.dbf"), "RD", "WZ"), nullptr);
  // December keeps its own documents; the late note is renumbered.
  EXPECT_EQ(Values(Table("24/12/dow.dbf"), "NRD"), (std::vector<std::string>{"       1", "       1", "10000002"}));
  const Records headers = Table("24/12/dowod.dbf");
  EXPECT_EQ(Values(headers, "RD"), (std::vector<std::string>{"WZ", "FV", "WZ"}));
  EXPECT_EQ(Values(headers, "NRD"), (std::vector<std::string>{"       1", "       1", "10000002"}));
  EXPECT_EQ(headers.back().at("DATA"), "20241201");
  EXPECT_EQ(headers[1].at("DATA"), "20241205");
  // Items: November's stock 9 opens December; the recount issues the
  // notes 2 and 1 and the sale 1: 9 - 4. December's price and maximum and
  // its new item D come back from the kept copy.
  const Records items = Table("24/12/as.dbf");
  const Record* a = Find(items, "INDEKS", "A");
  ASSERT_NE(a, nullptr);
  EXPECT_DOUBLE_EQ(Num(*a, "B_BO_I"), 9);
  EXPECT_DOUBLE_EQ(Num(*a, "ILOSC"), 5);
  EXPECT_DOUBLE_EQ(Num(*a, "CENA"), 15);
  EXPECT_DOUBLE_EQ(Num(*a, "PMAX"), 40);
  const Record* d = Find(items, "INDEKS", "D");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->at("NAZWA"), "Towar D");
  EXPECT_EQ(Find(items, "INDEKS", "C"), nullptr);
  int a_count = 0;
  for (const Record& i : items) a_count += i.at("INDEKS") == "A";
  EXPECT_EQ(a_count, 1);
  // December's customer comes back from its copy.
  const Records dec_parties = Table("24/12/zo.dbf");
  const Record* k002 = Find(dec_parties, "ODB", "K002");
  ASSERT_NE(k002, nullptr);
  EXPECT_EQ(k002->at("NODB"), "Nowak Anna");
  EXPECT_EQ(k002->at("MIEJSCE"), "Gdynia");
  // No copy is left behind in either month.
  for (const char* month : {"24/11", "24/12"})
    for (const auto& e : fs::directory_iterator(f_.P(month))) {
      const std::string n = e.path().filename().string();
      EXPECT_EQ(n.find("_.dbf"), std::string::npos) << month << "/" << n;
    }
}

// The cash roll: account "100" opens 1000 with 200 in and 50 out (1150);
// a cash sale of 185 paid in notes 100+50+20+10+5 adds nothing; a cash
// sale of 100 by operator A adds 100; a cash purchase of 40 by operator B
// takes 40 off; a sale in euro and a goods-less transfer sale add nothing.
TEST_F(MonthClose, CashRollCarriesTheCashBalanceOfEveryAccount) {
  Records kinds = Kinds();
  kinds.push_back({{"RD", "PZ "}, {"R_P", "P"}, {"S_Z", "Z"}, {"KTO", "D"}, {"OPIS", "PRZYJECIE"}, {"NRD", "1"}});
  f_.dir().Write("BONY.TXT", "");  // the headers get the banknote fields
  f_.Prepare(kinds, {Item("1", "A", "7", "2")}, {{{"ODB", "K001"}, {"NODB", "Kowalski Jan"}}});
  const std::vector<store::FieldSpec> fields = ReadFields(f_.P("24/11/dowod.dbf"));
  auto cash = [](const std::string& rd, const std::string& nrd, const std::string& kwota, const Record& more) {
    return With(Header(rd, nrd, kwota), With({{"SPZ", "G"}, {"OPERATOR", "A"}}, more));
  };
  WriteTable(f_.P("24/11/dowod.dbf"), fields,
             {cash("FV ", "       1", "185", {{"B100", "1"}, {"B50", "1"}, {"B20", "1"}, {"B10", "1"}, {"B05", "1"}}),
              cash("FV ", "       2", "100", {}),
              cash("PZ ", "       1", "40", {{"R_P", "P"}, {"S_Z", "Z"}, {"KTO", "D"}, {"OPERATOR", "B"}}),
              cash("FV ", "       3", "500", {{"WALUTA", "EUR"}}),
              cash("FV ", "       4", "70", {{"MAG", "0"}, {"SPZ", "T"}})});
  Record account = {{"NRKON", "100"}, {"NAZWA", "Kasa"}, {"BOWN", "1000"}, {"OBWN", "200"}, {"OBMA", "50"},
                    {"OBNAWN", "0"},  {"OBNAMA", "0"},   {"POWN", "0"},    {"POMA", "0"}};
  WriteTable(f_.P("24/11/pk.dbf"), ReadFields(f_.P("24/11/pk.dbf")),
             {account, {{"NRKON", "200"}, {"NAZWA", "Bank"}, {"BOWN", "30"}}});
  ASSERT_EQ(RunProgram(f_.dir(), {"3"}).exit_code, 0);
  Close();
  const Records pk = Table("24/12/pk.dbf");
  auto balance = [&](const std::string& suffix) -> double {
    for (const Record& r : pk)
      if (r.at("NRKON").ends_with(suffix) && r.at("NRKON").size() <= suffix.size() + 2) return Num(r, "OBWN");
    ADD_FAILURE() << "no account " << suffix;
    return 0;
  };
  EXPECT_DOUBLE_EQ(balance("100"), 1000 + 200 - 50 + 100 - 40);
  EXPECT_DOUBLE_EQ(balance("200"), 30);
  EXPECT_DOUBLE_EQ(balance("A100"), 100);
  EXPECT_DOUBLE_EQ(balance("B100"), -40);
  EXPECT_EQ(pk.size(), 4u);
  for (const Record& r : pk)
    for (const char* f : {"BOWN", "BOMA", "OBNAWN", "OBNAMA", "OBMA"}) EXPECT_DOUBLE_EQ(Num(r, f), 0) << r.at("NRKON") << f;
}

// Pruning of items with no stock: kept by a positive minimum level, by
// the index prefix J_INDEKS00, by the warehouses of J_MAG00; everything
// kept when the question is answered "N"; blank settings keep nothing.
TEST(MonthClosePruning, ItemsWithoutStockAreKeptByTheirRules) {
  const struct {
    const char* name;
    const char* indeks00;
    const char* mag00;
    const char* answer;
    std::vector<std::string> kept;  // warehouse + index, in file order
  } cases[] = {
      {"blank_settings", "  ", " ", "T", {"1A", "1B", "1F"}},
      {"index_prefix", "ZZ", " ", "T", {"1A", "1B", "1F", "1ZZ1"}},
      {"warehouses", "  ", "59", "T", {"1A", "1B", "5E", "1F"}},
      {"both", "ZZ", "5", "T", {"1A", "1B", "5E", "1F", "1ZZ1"}},
      {"answer_no", "ZZ", "5", "N", {"1A", "1B", "1C", "5E", "1F", "1ZY2", "1ZZ1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PostingFolder f(std::string("close_prune_") + c.name);
    f.Prepare(Kinds(),
              {Item("1", "A", "7", "2"), Item("1", "B", "0", "3", "5"), Item("1", "C", "0", "4"),
               Item("5", "E", "0", "1"), Item("1", "F", "-1", "1"), Item("1", "ZY2", "0", "1"),
               Item("1", "ZZ1", "0", "1")},
              {{{"ODB", "K001"}, {"NODB", "Kowalski Jan"}}});
    std::vector<store::MemRecord> settings = store::DecodeMemFile(f.dir().Read("parametr.mem"));
    for (auto& s : settings) {
      if (s.name == "J_INDEKS00") s.value = runtime::Value(std::string(c.indeks00));
      if (s.name == "J_MAG00") s.value = runtime::Value(std::string(c.mag00));
    }
    f.dir().Write("parametr.mem", store::EncodeMemFile(settings));
    const RunResult r = RunProgram(f.dir(), {"M_CLOSE"}, "serwis", std::string("T") + c.answer);
    ASSERT_EQ(r.exit_code, 0) << r.screen;
    std::vector<std::string> kept;
    for (const Record& i : ReadRecords(f.P("24/12/as.dbf"))) kept.push_back(i.at("MAG") + i.at("INDEKS"));
    std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
      return a.substr(1) < b.substr(1);
    });
    EXPECT_EQ(kept, c.kept);
  }
}

// The reduced close carries only the parties (with the bonus roll) and the
// open settlements into a December already opened; its items and
// documents stay as they are.
TEST_F(MonthClose, ReducedCloseCarriesPartiesAndOpenSettlementsOnly) {
  f_.dir().Write("LOJAL.TXT", "");  // the parties get the bonus fields
  Month();
  const std::vector<store::FieldSpec> zo_fields = ReadFields(f_.P("24/11/zo.dbf"));
  auto parties = [&](const std::string& k001_bo, const std::string& k003_bo) {
    return Records{{{"ODB", "K001"}, {"NODB", "Kowalski Jan"}, {"S_BM", "100"}, {"R_BO", k001_bo}, {"R_BM", "5"},
                    {"X_BM", "3"}, {"OBWN", "12.3"}},
                   {{"ODB", "K003"}, {"NODB", "Wisniewski Piotr"}, {"R_BO", k003_bo}, {"X_BM", "4"}, {"OBWN", "1"}}};
  };
  WriteTable(f_.P("24/11/zo.dbf"), zo_fields, parties("0", "0"));
  ASSERT_EQ(RunProgram(f_.dir(), {"3"}).exit_code, 0);
  Close();
  // December: A given a maximum level; its documents counted.
  Records dec_items = Table("24/12/as.dbf");
  for (Record& r : dec_items)
    if (r.at("INDEKS") == "A") r["PMAX"] = "40";
  WriteTable(f_.P("24/12/as.dbf"), ReadFields(f_.P("24/12/as.dbf")), dec_items);
  WriteTable(f_.P("24/12/zo.dbf"), ReadFields(f_.P("24/12/zo.dbf")), parties("99", "99"));
  const Records dec_lines = Table("24/12/dow.dbf"), dec_headers = Table("24/12/dowod.dbf");
  // November again: bonuses and settlements, one of them closed (0/0).
  PutFirst(f_.P("firma.dbf"), "BMR", "11.24");
  WriteTable(f_.P("24/11/zo.dbf"), ReadFields(f_.P("24/11/zo.dbf")), parties("10", "1"));
  const Record open = {{"R_P", "R"}, {"RD", "FV "}, {"NRD", "       1"}, {"DATA", "20241120"}, {"MAG", "1"},
                       {"KTO", "O"}, {"ODB", "K001"}, {"OBWN", "12.3"}, {"OBMA", "0"}};
  WriteTable(f_.P("24/11/fa_N.dbf"), ReadFields(f_.P("24/11/fa_N.dbf")),
             {open, With(open, {{"NRD", "       9"}, {"OBWN", "0"}}),
              With(open, {{"NRD", "       8"}, {"ODB", "K003"}, {"OBWN", "0"}, {"OBMA", "1"}})});
  ASSERT_EQ(RunProgram(f_.dir(), {"3"}).exit_code, 0);

  const RunResult r = RunProgram(f_.dir(), {"M_CLOSE_FA_N"}, "serwis", "T");
  ASSERT_EQ(r.exit_code, 0) << r.screen << f_.dir().Read("error.log");
  EXPECT_EQ(ReadRecords(f_.P("firma.dbf"))[0].at("BMR"), "12.24");
  const Records zo = Table("24/12/zo.dbf");
  const Record* k001 = Find(zo, "ODB", "K001");
  const Record* k003 = Find(zo, "ODB", "K003");
  ASSERT_NE(k001, nullptr);
  ASSERT_NE(k003, nullptr);
  // 10 + 5 - 3; 1 + 0 - 4 is negative: 0.
  EXPECT_DOUBLE_EQ(Num(*k001, "R_BO"), 12);
  EXPECT_DOUBLE_EQ(Num(*k003, "R_BO"), 0);
  for (const char* f : {"S_BM", "R_BM", "X_BM"}) EXPECT_DOUBLE_EQ(Num(*k001, f), 0) << f;
  // November's two open settlements, then December's delivery note booked
  // again by the settlement rebuild; the closed one is not carried.
  const Records fa = Table("24/12/fa_N.dbf");
  std::vector<std::string> keys;
  for (const Record& s : fa) keys.push_back(s.at("ODB") + " " + s.at("RD") + s.at("NRD"));
  EXPECT_EQ(keys, (std::vector<std::string>{"K001 FV       1", "K003 FV       8", "K001 WZ       1"}));
  // Items and documents of December untouched.
  const Records dec_after = Table("24/12/as.dbf");
  const Record* a = Find(dec_after, "INDEKS", "A");
  ASSERT_NE(a, nullptr);
  EXPECT_DOUBLE_EQ(Num(*a, "PMAX"), 40);
  EXPECT_EQ(Table("24/12/dow.dbf"), dec_lines);
  EXPECT_EQ(Table("24/12/dowod.dbf"), dec_headers);
  EXPECT_TRUE(fs::is_empty(f_.P("ZAMKNIJ")));
  // December's kept parties were merged back by the settlement rebuild.
  EXPECT_FALSE(f_.dir().Exists("24/12/zo_.dbf"));
}

// What a close leaves, for comparison: every record of the tables of both
// months that the close writes.
std::map<std::string, std::vector<StoredRecord>> Result(const PostingFolder& f) {
  std::map<std::string, std::vector<StoredRecord>> out;
  for (const char* t : {"24/11/as", "24/11/dow", "24/11/dowod", "24/12/as", "24/12/dow", "24/12/dowod",
                        "24/12/zo", "24/12/fa_N", "24/12/slow", "24/12/pk"}) {
    const fs::path p = f.P(std::string(t) + ".dbf");
    std::vector<StoredRecord> rs;
    if (fs::exists(p))
      for (const StoredRecord& r : ReadAllRecords(p))
        if (!r.deleted) rs.push_back(r);
    out[t] = rs;
  }
  out["firma"] = ReadAllRecords(f.P("firma.dbf"));
  for (auto& r : out["firma"]) r.fields.erase("ST");
  return out;
}

// The tables that differ between two results ("" when none).
std::string Differences(const std::map<std::string, std::vector<StoredRecord>>& a,
                        const std::map<std::string, std::vector<StoredRecord>>& b) {
  std::string out;
  for (const auto& [table, records] : a) {
    const auto& other = b.at(table);
    bool same = records.size() == other.size();
    for (size_t i = 0; same && i < records.size(); ++i) same = records[i].fields == other[i].fields;
    if (!same) out += table + " ";
  }
  return out;
}

TEST_F(MonthClose, StoppedAfterEveryStepAndRunAgainGivesTheUninterruptedResult) {
  Month();
  const fs::path start = f_.dir().path().string() + "_start";
  fs::remove_all(start);
  fs::copy(f_.dir().path(), start, fs::copy_options::recursive);
  Close();
  const auto expected = Result(f_);
  for (const char* step :
       {"marker", "start", "year_counters", "cop_dow", "dow_deleted", "stock_returned", "cop_dowod", "dowod_deleted",
        "items", "party_zo", "party_zd", "party_zp", "party_zf", "excise", "dow_built", "lines", "dow_wz_dropped",
        "p23", "cash", "dowod_built", "headers", "dowod_wz_dropped", "settlements", "dictionary", "accounts", "period", "rebuilt", "settled"}) {
    SCOPED_TRACE(step);
    fs::remove_all(f_.dir().path());
    fs::copy(start, f_.dir().path(), fs::copy_options::recursive);
    RunSpec spec;
    spec.args = {"M_CLOSE"};
    spec.keys = "TT";
    spec.env["SERWIS_TEST_STOP_AT"] = std::string("M_CLOSE:") + step;
    const StoppedRun stopped = RunProgramWith(f_.dir(), spec);
    ASSERT_TRUE(stopped.killed) << "no stop at " << step;
    EXPECT_FALSE(fs::is_empty(f_.P("ZAMKNIJ")));
    // Run again as is: the close finds its own marker and finishes.
    const RunResult again = RunProgram(f_.dir(), {"M_CLOSE"});
    EXPECT_EQ(again.exit_code, 0) << again.screen << f_.dir().Read("error.log");
    // Said on screen (and so in the log: the stopped run never says it).
    EXPECT_NE(f_.dir().Read("serwis.log").find("Koncze przerwane zamkniecie miesiaca 11.24"), std::string::npos);
    EXPECT_EQ(Differences(Result(f_), expected), "") << "after a stop at " << step;
    EXPECT_TRUE(fs::is_empty(f_.P("ZAMKNIJ")));
  }
  fs::remove_all(start);
}

}  // namespace
}  // namespace serwis::scenario
