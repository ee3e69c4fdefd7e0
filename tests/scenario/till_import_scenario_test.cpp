// The real program imports till files from "pelmo": sales documents,
// payment documents and their settlement entries, contractors and items
// made when missing, and the files moved by what they held. A run killed at
// any moment of a file's import and run again leaves what one whole run
// leaves.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <string>
#include <vector>

#include "scenario/posting_helpers.h"
#include "scenario/stop_helpers.h"
#include "scenario/table_helpers.h"
#include "scenario/terminal_helpers.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;
using Records = std::vector<Record>;

std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// DATA_ZAM ODB Nr_Zam LP INDEKS ILOSC CENA CENA2 KOD13 RABAT F_P NA_KIEDY SPZ
// TEZ Rabat_C Ilosc_LP AKWIZYTOR MIEJSCE_D UWAGI
std::string Item(const std::string& date, const std::string& odb, const std::string& nr, const std::string& indeks,
                 const std::string& qty, const std::string& gross, const std::string& fp,
                 const std::string& spz = "G") {
  return date + "\t" + odb + "\t" + nr + "\t1\t" + indeks + "\t" + qty + "\t" + gross + "\t" + gross +
         "\t5901234\t0\t" + fp + "\t\t" + spz + "\t0\t0\t1\tANNA\t\t\r\n";
}

// The settlement entries of a kind.
Records Entries(const PostingFolder& f, const std::string& rd) {
  Records out;
  for (const Record& e : f.Period("fa_N"))
    if (e.at("RD") == rd) out.push_back(e);
  return out;
}

// A contractor of a period table ("zo", "zf"); empty when missing.
Record Contractor(const PostingFolder& f, const std::string& table, const std::string& odb) {
  for (const Record& c : f.Period(table))
    if (c.at("ODB") == odb) return c;
  return {};
}

// A receipt paid 12.50 by card and 7.50 in cash for 2 x PIWO at 10.00.
std::string Receipt() {
  return "\tParagon\t\t\t\r\nDETAL\r\n" + Item("14.11.2024", "", "17", "1PIWO", "2", "10.00", "P") +
         Item("14.11.2024", "", "17", "1SPZ_C", "1", "12.50", "P") +
         Item("14.11.2024", "", "17", "1SPZ_G", "1", "7.50", "P");
}

class TillImport : public ::testing::Test {
 protected:
  TillImport() : f_("till_" + Name()) {}
  void SetUp() override {
    f_.Prepare({},
               {{{"MAG", "1"}, {"INDEKS", "PIWO"}, {"NAZWA", "Piwo"}, {"JM", "BUT"}, {"ILOSC", "100"},
                 {"CENA0", "3"}, {"CENA", "8.13"}, {"CENA2", "10"}, {"PODATEK0", "23"}}},
               {{{"ODB", "K001"}, {"NODB", "Znany"}, {"REGON", "111-222-33-44"}}});
    f_.dir().Write("KELNER_.TXT", "");
  }
  // A till file with its modification time (local) on 2024-11-`day` at `hour`.
  void Till(const std::string& name, const std::string& text, int month, int day, int hour = 12) {
    fs::create_directories(f_.P("pelmo"));
    f_.dir().Write("pelmo/" + name, text);
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    utimbuf times{std::mktime(&tm), std::mktime(&tm)};
    ASSERT_EQ(::utime(f_.P("pelmo/" + name).c_str(), &times), 0);
  }
  // A run of the job; its messages are those of the run log it leaves.
  RunResult Import(int expected_exit = 0, const std::string& keys = "", const std::string& today = "2024-11-15") {
    fs::remove(f_.P("serwis.log"));
    RunResult r = RunProgram(f_.dir(), {"WZ_KELNER"}, "serwis", keys, today);
    EXPECT_EQ(r.exit_code, expected_exit) << r.screen << ReadLog();
    return r;
  }
  std::string RunLog() const { return f_.dir().Exists("serwis.log") ? f_.dir().Read("serwis.log") : ""; }
  std::string ReadLog() const { return f_.dir().Exists("error.log") ? f_.dir().Read("error.log") : ""; }
  Records Ledger() const { return f_.Period("fa_N"); }
  PostingFolder f_;
};

TEST_F(TillImport, ReceiptWithCardAndCashPayments) {
  Till("A.TXT", Receipt(), 11, 14);
  Import();
  EXPECT_NE(RunLog().find("1/1. DOBRY: A.TXT"), std::string::npos) << RunLog();
  const Records sd = f_.Headers("SD ");
  ASSERT_EQ(sd.size(), 1u) << ReadLog();
  EXPECT_EQ(sd[0].at("ODB"), "DETAL");
  EXPECT_EQ(sd[0].at("DATA"), "20241114");
  EXPECT_EQ(sd[0].at("ODBIORC1"), "pelmo\\A.TXT");
  const Records lines = f_.DocumentLines("SD ");
  ASSERT_EQ(lines.size(), 1u) << "the payment lines are not document lines";
  EXPECT_EQ(lines[0].at("INDEKS"), "PIWO");
  EXPECT_DOUBLE_EQ(Num(lines[0], "ILOSC"), 2);
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "PIWO"), "ILOSC"), 98);
  const Records nou = f_.Headers("NOU"), kp = f_.Headers("KP ");
  ASSERT_EQ(nou.size(), 1u);
  ASSERT_EQ(kp.size(), 1u);
  EXPECT_EQ(nou[0].at("SPZ"), "C");
  EXPECT_DOUBLE_EQ(Num(nou[0], "KWOTA"), 12.5);
  EXPECT_EQ(kp[0].at("SPZ"), "G");
  EXPECT_DOUBLE_EQ(Num(kp[0], "KWOTA"), 7.5);
  EXPECT_EQ(kp[0].at("ODBIORCA"), "SD " + sd[0].at("NRD"));
  // Numbers from the cash-document counters, right-aligned as every number.
  EXPECT_EQ(kp[0].at("NRD"), "       1");
  EXPECT_EQ(nou[0].at("NRD"), "       1");
  // Two settlement entries and the contractor credited with both.
  double credited = 0;
  int entries = 0;
  for (const Record& e : Ledger())
    if (e.at("RD") == "KP" || e.at("RD") == "NOU") {
      credited += Num(e, "OBMA"), ++entries;
      EXPECT_EQ(e.at("NRD"), "       1");
      EXPECT_EQ(e.at("TRESC"), "SD " + sd[0].at("NRD"));
    }
  EXPECT_EQ(entries, 2);
  EXPECT_DOUBLE_EQ(credited, 20);
  // The receivable of the receipt (cash, so paid at once): value 20.00 on
  // both sides of DETAL's entry; DETAL's totals: debit 20, credit the 20
  // paid plus the two payments 12.50 + 7.50 = 40.
  const Records receivable = Entries(f_, "SD");
  ASSERT_EQ(receivable.size(), 1u);
  EXPECT_EQ(receivable[0].at("ODB"), "DETAL");
  EXPECT_EQ(receivable[0].at("KTO"), "O");
  EXPECT_EQ(receivable[0].at("SPZ"), "G");
  EXPECT_EQ(receivable[0].at("MAG"), "1");
  EXPECT_EQ(receivable[0].at("NRD"), sd[0].at("NRD"));
  EXPECT_DOUBLE_EQ(Num(receivable[0], "OBWN"), 20);
  EXPECT_DOUBLE_EQ(Num(receivable[0], "OBMA"), 20);
  const Record detal = Contractor(f_, "zo", "DETAL");
  EXPECT_DOUBLE_EQ(Num(detal, "OBWN"), 20);
  EXPECT_DOUBLE_EQ(Num(detal, "OBMA"), 40);
  EXPECT_TRUE(f_.dir().Exists("PELMO_O/A.TXT"));
  EXPECT_FALSE(f_.dir().Exists("pelmo/A.TXT"));
  // The kind was added to the dictionary as the sales kind of the import.
  bool kind = false;
  for (const Record& k : f_.Period("slow"))
    if (k.at("RD") == "SD") kind = k.at("OPIS") == "PARAGONY [RTP]" && k.at("R_P") == "R" && k.at("S_Z") == "S";
  EXPECT_TRUE(kind);
  // A second pass finds nothing to import.
  Import();
  EXPECT_NE(RunLog().find("brak sprzedazy"), std::string::npos) << RunLog();
  EXPECT_EQ(f_.Headers("SD ").size(), 1u);
}

TEST_F(TillImport, InvoiceWithUnknownTaxNumberAndUnknownItem) {
  Till("B.TXT",
       "5260250274\tNowa Firma\t00-950\tRadom\tLipowa 2\r\nX\r\n" +
           Item("14.11.2024", "ABC", "5", "1NOWY", "3", "2.46", "F"),
       11, 14);
  Import();
  const Records fv = f_.Headers("FV ");
  ASSERT_EQ(fv.size(), 1u) << ReadLog();
  EXPECT_EQ(fv[0].at("ODB"), "60250274");
  bool made = false;
  for (const Record& c : f_.Period("zo"))
    if (c.at("ODB") == "60250274") made = c.at("NODB") == "Nowa Firma" && c.at("MODB") == "Radom";
  EXPECT_TRUE(made);
  const Record item = f_.Item("1", "NOWY");
  EXPECT_EQ(item.at("JM"), "SZT");
  EXPECT_EQ(item.at("PODATEK0"), "23");
  EXPECT_DOUBLE_EQ(Num(item, "ILOSC"), -3);
}

TEST_F(TillImport, KnownTaxNumberTakesItsContractor) {
  Till("K.TXT", "1112223344\tInna nazwa\t\t\t\r\nX\r\n" + Item("14.11.2024", "", "6", "1PIWO", "1", "10", "F"),
       11, 14);
  Import();
  const Records fv = f_.Headers("FV ");
  ASSERT_EQ(fv.size(), 1u) << ReadLog();
  EXPECT_EQ(fv[0].at("ODB"), "K001");
  // The buyer as the file names it goes into the header; the file gives no
  // address, so the contractor's (none) stays.
  EXPECT_EQ(fv[0].at("NODB"), "Inna nazwa");
  EXPECT_EQ(fv[0].at("REGON"), "1112223344");
  EXPECT_EQ(Contractor(f_, "zo", "K001").at("NODB"), "Znany");
}

// A till that uses a name again: the earlier file kept in "PELMO_O" is not
// overwritten; the new one is kept beside it under the next free number.
TEST_F(TillImport, NameUsedAgainIsKeptBesideTheEarlierFile) {
  fs::create_directories(f_.P("PELMO_O"));
  f_.dir().Write("PELMO_O/A.TXT", "earlier");
  f_.dir().Write("PELMO_O/A.TXT.1", "earlier too");
  Till("A.TXT", Receipt(), 11, 14);
  Import();
  ASSERT_EQ(f_.Headers("SD ").size(), 1u) << ReadLog();
  EXPECT_EQ(f_.dir().Read("PELMO_O/A.TXT"), "earlier");
  EXPECT_EQ(f_.dir().Read("PELMO_O/A.TXT.1"), "earlier too");
  EXPECT_EQ(f_.dir().Read("PELMO_O/A.TXT.2"), Receipt());
}

// A receipt paid by card: the card company "POLKARD " is its contractor and
// gets two receivables of the 2 x 10.00: one on the suppliers' side (party
// "F", table zf) and the document's own (party "O", table zo), neither paid
// at once; the buyer the file names is written into the header.
TEST_F(TillImport, CardReceiptRecordsTheCardCompanysReceivables) {
  Till("C.TXT",
       "526-025-02-74\tBar Pod Lipa\t00-950\tWarszawa\tKwiatowa 5\r\nDETAL\r\n" +
           Item("14.11.2024", "", "21", "1PIWO", "2", "10.00", "P", "C") +
           Item("14.11.2024", "", "21", "1SPZ_C", "1", "20.00", "P", "C"),
       11, 14);
  Import();
  const Records sd = f_.Headers("SD ");
  ASSERT_EQ(sd.size(), 1u) << ReadLog();
  EXPECT_EQ(sd[0].at("ODB"), "POLKARD");
  EXPECT_EQ(sd[0].at("SPZ"), "C");
  for (const auto& [field, text] : {std::pair{"REGON", "526-025-02-74"}, {"NODB", "Bar Pod Lipa"},
                                    {"KODB", "00-950"}, {"MODB", "Warszawa"}, {"UODB", "Kwiatowa 5"}})
    EXPECT_EQ(sd[0].at(field), text) << field;
  const Records entries = Entries(f_, "SD");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].at("KTO") + entries[1].at("KTO"), "FO");
  for (const Record& e : entries) {
    EXPECT_EQ(e.at("ODB"), "POLKARD");
    EXPECT_EQ(e.at("SPZ"), "C");
    EXPECT_DOUBLE_EQ(Num(e, "OBWN"), 20);
    EXPECT_DOUBLE_EQ(Num(e, "OBMA"), 0);
  }
  const Record supplier_side = Contractor(f_, "zf", "POLKARD");
  EXPECT_DOUBLE_EQ(Num(supplier_side, "OBWN"), 20);
  EXPECT_DOUBLE_EQ(Num(supplier_side, "OBMA"), 0);
  // In zo the card payment of 20.00 credits what the receivable debited.
  const Record customer_side = Contractor(f_, "zo", "POLKARD");
  EXPECT_DOUBLE_EQ(Num(customer_side, "OBWN"), 20);
  EXPECT_DOUBLE_EQ(Num(customer_side, "OBMA"), 20);
  // Both tables hold the card and e-service companies, named by their codes.
  for (const char* table : {"zo", "zf"})
    EXPECT_EQ(Contractor(f_, table, "ESERVICE").at("NODB"), "ESERVICE") << table;
}

// With "POLKARD.---" a card receipt is the retail contractor's and no
// receivable of the card company is recorded.
TEST_F(TillImport, CardCompanySwitchedOffLeavesOnlyTheDocumentsReceivable) {
  f_.dir().Write("POLKARD.---", "");
  Till("C.TXT", "\tParagon\t\t\t\r\nDETAL\r\n" + Item("14.11.2024", "", "21", "1PIWO", "2", "10.00", "P", "C"), 11,
       14);
  Import();
  ASSERT_EQ(f_.Headers("SD ").size(), 1u) << ReadLog();
  const Records entries = Entries(f_, "SD");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].at("ODB"), "DETAL");
  EXPECT_EQ(entries[0].at("KTO"), "O");
  EXPECT_TRUE(Contractor(f_, "zf", "POLKARD").empty());
}

TEST_F(TillImport, FilesSortedJudgedAndMoved) {
  // Two dates; the file's own date (the 10th) is one of them.
  Till("C.TXT",
       "\t\t\t\t\r\nDETAL\r\n" + Item("14.11.2024", "", "1", "1PIWO", "1", "10", "P") +
           Item("10.11.2024", "", "1", "1PIWO", "1", "10", "P"),
       11, 10);
  Till("D.TXT", "", 11, 11);
  Till("E.TXT", "\t\t\t\t\r\nDETAL\r\n" + Item("14.11.2024", "", "1", "1PIWO", "1e999", "10", "P"), 11, 12);
  Till("F.TXT", "\t\t\t\t\r\nDETAL\r\n" + Item("14.10.2024", "", "1", "1PIWO", "1", "10", "P"), 11, 13);
  Till("G.TXT", "\t\t\t\t\r\nDETAL\r\n" + Item("31.02.2024", "", "1", "1PIWO", "1", "10", "P"), 11, 9);
  Import();
  // In date order: G (9th), C, D, E, F.
  const std::string log = RunLog();
  const size_t g = log.find("5/1. ZLY  : G.TXT"), c = log.find("5/2. DOBRY: C.TXT"),
               d = log.find("5/3. Pusty: D.TXT"), e = log.find("5/4. ZLY  : E.TXT"),
               f = log.find("5/5. Pomijam: F.TXT");
  EXPECT_TRUE(g != std::string::npos && c != std::string::npos && d != std::string::npos &&
              e != std::string::npos && f != std::string::npos)
      << log;
  EXPECT_TRUE(g < c && c < d && d < e && e < f) << log;
  const Records sd = f_.Headers("SD ");
  ASSERT_EQ(sd.size(), 1u);
  EXPECT_EQ(sd[0].at("DATA"), "20241110");
  for (const Record& l : f_.DocumentLines("SD ")) EXPECT_EQ(l.at("DATA"), "20241110");
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "PIWO"), "ILOSC"), 98);
  for (const char* bad : {"PELMO_BE/D.TXT", "PELMO_BE/E.TXT", "PELMO_BE/G.TXT", "PELMO_O/C.TXT", "PELMO_O/F.TXT"})
    EXPECT_TRUE(f_.dir().Exists(bad)) << bad;
  EXPECT_TRUE(fs::is_empty(f_.P("pelmo")));
}

TEST_F(TillImport, NothingImportedWithoutTheMarkerOrAfterTheStopFile) {
  Till("A.TXT", Receipt(), 11, 14);
  fs::remove(f_.P("KELNER_.TXT"));
  Import();
  EXPECT_TRUE(f_.dir().Exists("pelmo/A.TXT"));
  EXPECT_TRUE(f_.Headers("SD ").empty());
  f_.dir().Write("KELNER_.TXT", "");
  f_.dir().Write("KONIEC.TXT", "");
  Import(3);
  EXPECT_TRUE(f_.dir().Exists("pelmo/A.TXT"));
  EXPECT_TRUE(f_.Headers("SD ").empty());
}

TEST_F(TillImport, FileNameWithPathPartsIsSetAside) {
  // A name that the program's own path rules would read as leaving the
  // folder: it is never followed, only moved aside under a plain name.
  Till("..\\..\\X.TXT", Receipt(), 11, 14);
  Import();
  EXPECT_TRUE(f_.Headers("SD ").empty());
  EXPECT_TRUE(f_.dir().Exists("PELMO_BE/.._.._X.TXT")) << RunLog();
  EXPECT_TRUE(fs::is_empty(f_.P("pelmo")));
}

// Killed at each moment of one file's import, then run again: one sales
// document, one payment of each kind, the stock and the credit once.
TEST_F(TillImport, KilledAtEachMomentThenRunAgainImportsOnce) {
  const std::vector<std::string> stops = {
      "WZ_KELNER:taken",          "REP_DOW_WITH_D:journal",   "REP_DOW_WITH_D:header",
      "REP_DOW_WITH_D:committed", "WZ_KELNER:posted",         "WZ_KELNER:payment-ledger",
      "WZ_KELNER:payment-credit", "WZ_KELNER:paid",           "WZ_KELNER:imported",
      "ILE_WPLACA:totals",        "WZ_KELNER:receivable"};
  for (const std::string& stop : stops) {
    SCOPED_TRACE(stop);
    PostingFolder f("till_kill_" + std::to_string(&stop - stops.data()));
    f.Prepare({},
              {{{"MAG", "1"}, {"INDEKS", "PIWO"}, {"NAZWA", "Piwo"}, {"JM", "BUT"}, {"ILOSC", "100"},
                {"CENA0", "3"}, {"CENA2", "10"}, {"PODATEK0", "23"}}},
              {});
    f.dir().Write("KELNER_.TXT", "");
    fs::create_directories(f.P("pelmo"));
    f.dir().Write("pelmo/A.TXT", Receipt());
    const StoppedRun stopped = RunProgramStoppedAt(f.dir(), {"WZ_KELNER"}, stop);
    ASSERT_TRUE(stopped.killed) << "the run did not reach " << stop;
    const RunResult again = RunProgram(f.dir(), {"WZ_KELNER"});
    EXPECT_EQ(again.exit_code, 0) << again.screen;
    EXPECT_EQ(f.Headers("SD ").size(), 1u);
    EXPECT_EQ(f.DocumentLines("SD ").size(), 1u);
    EXPECT_EQ(f.Headers("KP ").size(), 1u);
    EXPECT_EQ(f.Headers("NOU").size(), 1u);
    EXPECT_DOUBLE_EQ(Num(f.Item("1", "PIWO"), "ILOSC"), 98);
    int entries = 0;
    for (const Record& e : f.Period("fa_N")) entries += e.at("RD") == "KP" || e.at("RD") == "NOU";
    EXPECT_EQ(entries, 2);
    // The receipt's receivable once: debit 20, credit its 20 paid and the
    // payments' 20.
    const Records receivable = Entries(f, "SD");
    ASSERT_EQ(receivable.size(), 1u);
    EXPECT_DOUBLE_EQ(Num(receivable[0], "OBWN"), 20);
    EXPECT_DOUBLE_EQ(Num(receivable[0], "OBMA"), 20);
    const Record detal = Contractor(f, "zo", "DETAL");
    EXPECT_DOUBLE_EQ(Num(detal, "OBWN"), 20);
    EXPECT_DOUBLE_EQ(Num(detal, "OBMA"), 40);
    EXPECT_TRUE(f.dir().Exists("PELMO_O/A.TXT"));
    EXPECT_FALSE(f.dir().Exists("pelmo/A.TXT"));
    EXPECT_TRUE(fs::is_empty(f.P("PELMO_W")));
    EXPECT_FALSE(f.JournalLeft());
  }
}

// With "RTP_W.TXT" an item of subgroup "W", "U" or "P" is sold without a
// cost: its CENA0 and CENA_01 become 0 and its line carries cost 0; an item
// of another subgroup keeps its cost. Without the marker nothing changes.
TEST_F(TillImport, RtpWMarkerSellsSubgroupsWUPWithoutCost) {
  for (const bool marker : {true, false}) {
    SCOPED_TRACE(marker ? "RTP_W.TXT" : "no marker");
    PostingFolder f(std::string("till_rtp_w_") + (marker ? "on" : "off"));
    f.Prepare({},
              {{{"MAG", "1"}, {"INDEKS", "PIWO"}, {"PODGRUPA", "U"}, {"ILOSC", "10"}, {"CENA0", "3"},
                {"CENA_01", "2.5"}, {"CENA2", "10"}, {"PODATEK0", "23"}},
               {{"MAG", "1"}, {"INDEKS", "CHLEB"}, {"PODGRUPA", "X"}, {"ILOSC", "10"}, {"CENA0", "1.5"},
                {"CENA_01", "1.2"}, {"CENA2", "4"}, {"PODATEK0", "5"}}},
              {});
    f.dir().Write("KELNER_.TXT", "");
    if (marker) f.dir().Write("RTP_W.TXT", "");
    fs::create_directories(f.P("pelmo"));
    f.dir().Write("pelmo/W.TXT", "\tParagon\t\t\t\r\nDETAL\r\n" + Item("14.11.2024", "", "3", "1PIWO", "1", "10", "P") +
                                     Item("14.11.2024", "", "3", "1CHLEB", "1", "4", "P"));
    const RunResult r = RunProgram(f.dir(), {"WZ_KELNER"}, "serwis", "", "2024-11-15");
    ASSERT_EQ(r.exit_code, 0) << r.screen;
    const double beer_cost = marker ? 0 : 3;
    EXPECT_DOUBLE_EQ(Num(f.Item("1", "PIWO"), "CENA0"), beer_cost);
    EXPECT_DOUBLE_EQ(Num(f.Item("1", "PIWO"), "CENA_01"), marker ? 0 : 2.5);
    EXPECT_DOUBLE_EQ(Num(f.Item("1", "CHLEB"), "CENA0"), 1.5);
    EXPECT_DOUBLE_EQ(Num(f.Item("1", "CHLEB"), "CENA_01"), 1.2);
    const Records lines = f.DocumentLines("SD ");
    ASSERT_EQ(lines.size(), 2u);
    for (const Record& l : lines)
      EXPECT_DOUBLE_EQ(Num(l, "CENA0"), l.at("INDEKS") == "PIWO" ? beer_cost : 1.5) << l.at("INDEKS");
  }
}

// A file stopped in progress whose name an earlier file of another day used:
// the earlier file's receipt (same path in its receiver line) is not taken
// for this file's, so this file's receipt is posted when it is finished.
TEST_F(TillImport, StoppedFileDoesNotTakeAnEarlierSameNamedFilesDocuments) {
  std::string earlier = Receipt();
  for (size_t at = earlier.find("14.11"); at != std::string::npos; at = earlier.find("14.11")) earlier[at + 1] = '3';
  Till("A.TXT", earlier, 11, 13);
  Import();
  ASSERT_EQ(f_.Headers("SD ").size(), 1u) << ReadLog();
  Till("A.TXT", Receipt(), 11, 14);
  ASSERT_TRUE(RunProgramStoppedAt(f_.dir(), {"WZ_KELNER"}, "WZ_KELNER:taken").killed);
  Import();
  const Records sd = f_.Headers("SD ");
  ASSERT_EQ(sd.size(), 2u) << ReadLog();
  EXPECT_EQ(sd[0].at("DATA") + " " + sd[1].at("DATA"), "20241113 20241114");
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "PIWO"), "ILOSC"), 96);
}

// Another station changes the retail contractor while the import is about
// to record the receipt's receivable on it: the import waits for the
// record, reads it again and adds to what it holds then, so neither
// station's change is lost.
TEST_F(TillImport, ContractorChangedByAnotherStationMeanwhileKeepsBothChanges) {
  f_.Prepare({},
             {{{"MAG", "1"}, {"INDEKS", "PIWO"}, {"NAZWA", "Piwo"}, {"JM", "BUT"}, {"ILOSC", "100"},
               {"CENA0", "3"}, {"CENA2", "10"}, {"PODATEK0", "23"}}},
             {{{"ODB", "DETAL"}, {"NODB", "Sprzedaz detaliczna"}}});
  Till("A.TXT", Receipt(), 11, 14);
  auto zo = Hold(f_.P("24/11/zo.dbf"), false);
  ASSERT_TRUE(zo->GoTo(1).ok());
  ASSERT_TRUE(zo->LockRecord().ok());
  StoppedRun run;
  std::thread importer([&] { run = RunProgramWith(f_.dir(), RunSpec{{"WZ_KELNER"}}); });
  // The receivable is journalled before its write, which then waits for
  // the record this test holds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool journalled = false;
  while (!journalled && std::chrono::steady_clock::now() < deadline) {
    const fs::path jrn = f_.P("PELMO_W/A.TXT.JRN");
    journalled = fs::exists(jrn) && f_.dir().Read("PELMO_W/A.TXT.JRN").find(" RCV ") != std::string::npos;
    if (!journalled) std::this_thread::yield();
  }
  const int obma = zo->FieldIndex("OBMA");
  ASSERT_TRUE(zo->Put(obma, runtime::Value(100.0)).ok());
  ASSERT_TRUE(zo->Commit().ok());
  ASSERT_TRUE(zo->Unlock().ok());
  importer.join();
  ASSERT_TRUE(journalled) << "the import never journalled the receivable";
  EXPECT_EQ(run.exit_code, 0);
  zo.reset();
  for (const Record& c : f_.Period("zo"))
    if (c.at("ODB") == "DETAL") {
      EXPECT_DOUBLE_EQ(Num(c, "OBWN"), 20);
      EXPECT_DOUBLE_EQ(Num(c, "OBMA"), 140) << "the other station's 100, the receipt's 20 and the payments' 20";
    }
}

// How often a text occurs.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The polling loop run headless: every scripted key ends one wait and a
// pass follows; Esc ends the loop, also between the files of a pass.
TEST_F(TillImport, ScriptedKeysDriveThePassesAndEscEndsTheLoop) {
  Till("A.TXT", Receipt(), 11, 14);
  const RunResult escaped = Import(0, "xx{ESC}");
  EXPECT_NE(RunLog().find("1/1. DOBRY: A.TXT"), std::string::npos) << RunLog();
  // Esc gives back the screen the job found: its title and messages are gone
  // from it (they stay in the log).
  EXPECT_EQ(escaped.screen.find("Monitoring sprzedazy"), std::string::npos) << escaped.screen;
  EXPECT_EQ(escaped.screen.find("DOBRY"), std::string::npos) << escaped.screen;
  EXPECT_EQ(Count(RunLog(), "brak sprzedazy"), 2) << "a pass after each key before Esc\n" << RunLog();
  // Without keys the loop makes its one pass and the run ends.
  Import(0);
  EXPECT_EQ(Count(RunLog(), "brak sprzedazy"), 1) << RunLog();
  // Esc typed ahead ends the loop before the next file of a pass.
  Till("B.TXT", Receipt(), 11, 14, 10);
  Till("C.TXT", Receipt(), 11, 14, 11);
  Import(0, "{ESC}");
  EXPECT_NE(RunLog().find("2/1. DOBRY: B.TXT"), std::string::npos) << RunLog();
  EXPECT_EQ(RunLog().find("C.TXT"), std::string::npos) << RunLog();
  EXPECT_TRUE(f_.dir().Exists("PELMO_O/B.TXT"));
  EXPECT_TRUE(f_.dir().Exists("pelmo/C.TXT"));
  EXPECT_EQ(f_.Headers("SD ").size(), 2u);
}

// Waits up to `seconds` for `name` (a file of `folder`'s sub-folder
// `sub`) to appear, woken by the folder's changes rather than by a clock.
bool AppearsIn(const fs::path& folder, const std::string& sub, const std::string& name, double seconds) {
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return false;
  const uint32_t events = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE;
  (void)inotify_add_watch(fd, folder.c_str(), events);
  bool watching_sub = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool found = false;
  for (;;) {
    // The sub-folder is watched as soon as it exists; the check follows the
    // watch, so a file moved in between is not missed.
    if (!watching_sub && fs::is_directory(folder / sub))
      watching_sub = inotify_add_watch(fd, (folder / sub).c_str(), events) >= 0;
    if (fs::exists(folder / sub / name)) {
      found = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) > 0) {
      char buf[4096];
      while (::read(fd, buf, sizeof buf) > 0) {
      }
    }
  }
  ::close(fd);
  return found;
}

// On a terminal the loop really waits: a file dropped while it waits is
// imported by the next pass, 20 seconds on; the stop file ends the loop
// during the wait, Esc typed on the keyboard too.
TEST_F(TillImport, OnATerminalFilesDroppedBetweenPassesAreImported) {
  for (const bool by_stop_file : {true, false}) {
    SCOPED_TRACE(by_stop_file ? "KONIEC.TXT" : "Esc");
    fs::remove(f_.P("KONIEC.TXT"));
    const std::string first = by_stop_file ? "A.TXT" : "C.TXT", second = by_stop_file ? "B.TXT" : "D.TXT";
    Till(first, Receipt(), 11, 14);
    TerminalRun run(f_.dir(), {"WZ_KELNER"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(AppearsIn(f_.dir().path(), "PELMO_O", first, 30)) << run.Output();
    const auto dropped = std::chrono::steady_clock::now();
    Till(second, Receipt(), 11, 14, 13);
    ASSERT_TRUE(run.Running());
    ASSERT_TRUE(AppearsIn(f_.dir().path(), "PELMO_O", second, 40)) << run.Output();
    EXPECT_GT(std::chrono::steady_clock::now() - dropped, std::chrono::seconds(5))
        << "imported by the next pass, not at once";
    EXPECT_TRUE(run.Running()) << "the loop waits for the next pass";
    if (by_stop_file)
      f_.dir().Write("KONIEC.TXT", "");
    else
      run.Type("\x1b");
    EXPECT_EQ(run.Wait(15), 0) << run.Output();
  }
  EXPECT_EQ(f_.Headers("SD ").size(), 4u);
}

// At 23:59 of a month's last day the loop waits for midnight and, alone,
// closes the month and goes on in the next; not alone it ends without
// closing; on another day midnight changes nothing.
TEST_F(TillImport, MonthChangeAtMidnight) {
  struct Case {
    const char* today;
    bool other_station;
    bool closes;
  } cases[] = {{"2024-11-30", false, true}, {"2024-11-30", true, false}, {"2024-11-29", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.today) + (c.other_station ? " with another station" : " alone"));
    PostingFolder f(std::string("till_midnight_") + c.today + (c.other_station ? "_other" : ""));
    f.Prepare({}, {{{"MAG", "1"}, {"INDEKS", "PIWO"}, {"ILOSC", "100"}, {"CENA2", "10"}, {"PODATEK0", "23"}}}, {});
    f.dir().Write("KELNER_.TXT", "");
    fs::create_directories(f.P("pelmo"));
    f.dir().Write("pelmo/A.TXT", Receipt());
    auto other = c.other_station ? Hold(f.P("firma.dbf"), false) : nullptr;
    RunSpec spec;
    spec.args = {"WZ_KELNER"};
    spec.today = c.today;
    spec.env = {{"SERWIS_NOW", "23:59:30"}};
    const StoppedRun r = RunProgramWith(f.dir(), spec);
    other.reset();
    const std::string log = f.dir().Exists("serwis.log") ? f.dir().Read("serwis.log") : "";
    EXPECT_EQ(r.exit_code, 0) << log;
    EXPECT_NE(log.find("1/1. DOBRY: A.TXT"), std::string::npos) << log;
    EXPECT_EQ(f.Headers("SD ").size(), 1u) << "the file is imported before the midnight";
    const bool last_day = std::string(c.today) == "2024-11-30";
    EXPECT_EQ(log.find("spr. czy jestes sam") != std::string::npos, last_day) << log;
    EXPECT_EQ(log.find("zamkam miesiac") != std::string::npos, c.closes) << log;
    EXPECT_EQ(log.find("koncze prace") != std::string::npos, last_day && !c.closes) << log;
    EXPECT_EQ(ReadRecords(f.P("firma.dbf")).at(0).at("BMR"), c.closes ? "12.24" : "11.24");
    EXPECT_EQ(fs::exists(f.P("24/12/as.dbf")), c.closes);
    EXPECT_FALSE(f.dir().Exists("KONIEC.TXT"));
  }
}

}  // namespace
}  // namespace serwis::scenario
