// The real program closes November 2024 (serwis M_CLOSE): the new period's
// items, carried delivery notes and counters; and a close killed after each
// of its steps and run again gives what an uninterrupted close gives.
#include <gtest/gtest.h>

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
  void Setting(const std::string& name, const std::string& value) {
    std::vector<store::MemRecord> records = store::DecodeMemFile(f_.dir().Read("parametr.mem"));
    bool found = false;
    for (auto& r : records)
      if (r.name == name) r.value = runtime::Value(value), found = true;
    if (!found) records.push_back({name, runtime::Value(value)});
    f_.dir().Write("parametr.mem", store::EncodeMemFile(records));
  }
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
