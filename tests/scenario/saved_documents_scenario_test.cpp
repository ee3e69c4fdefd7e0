// The real program started by the trigger file "CZYTROB0.TXT" reads the
// saved station documents of "ROB0" back and posts them: each once, the
// old ones left, the trigger kept when something was not posted. A run
// killed at any moment and started again leaves what one whole run leaves.
#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

#include "scenario/posting_helpers.h"
#include "scenario/stop_helpers.h"
#include "scenario/table_helpers.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;
using Records = std::vector<Record>;

// A saved receipt "SD " number 7 of 2 x PIWO and 1 x SOK for contractor
// NOWY, who is not in the contractor table yet.
Records SavedReceipt() {
  Record piwo = BufferLine("SD ", "1", "PIWO", "2", "10", "3", "B");
  Record sok = BufferLine("SD ", "1", "SOK", "1", "4", "2", "B");
  for (Record* r : {&piwo, &sok}) {
    (*r)["NRD"] = "       7";
    (*r)["ODB"] = "NOWY";
    (*r)["R_P"] = "R";
    (*r)["S_Z"] = "S";
  }
  piwo["LP"] = "  1";
  sok["LP"] = "  2";
  return {piwo, sok};
}

// Two items of warehouse 1 and no contractor.
void PrepareFirm(PostingFolder& f) {
  f.Prepare({},
            {{{"MAG", "1"}, {"INDEKS", "PIWO"}, {"NAZWA", "Piwo"}, {"JM", "BUT"}, {"ILOSC", "100"},
              {"CENA0", "3"}, {"CENA", "8.13"}, {"CENA2", "10"}, {"PODATEK0", "23"}},
             {{"MAG", "1"}, {"INDEKS", "SOK"}, {"NAZWA", "Sok"}, {"JM", "BUT"}, {"ILOSC", "50"},
              {"CENA0", "2"}, {"CENA", "3.25"}, {"CENA2", "4"}, {"PODATEK0", "23"}}},
            {});
}

// A saved document in "ROB0" with its modification date.
void Save(const PostingFolder& f, const std::string& name, const Records& lines, int year = 2024, int month = 11,
          int day = 14) {
  fs::create_directories(f.P("ROB0"));
  WriteTable(f.P("ROB0/" + name), ReadFields(f.P("rob/d01.dbf")), lines);
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  utimbuf times{std::mktime(&tm), std::mktime(&tm)};
  ASSERT_EQ(::utime(f.P("ROB0/" + name).c_str(), &times), 0);
}

std::string LogOf(const PostingFolder& f, const std::string& name) {
  return f.dir().Exists(name) ? f.dir().Read(name) : "";
}

// The receipt posted once: its header, lines, stock, kind and contractor.
void ExpectReceiptPostedOnce(const PostingFolder& f) {
  const Records sd = f.Headers("SD ");
  ASSERT_EQ(sd.size(), 1u) << LogOf(f, "error.log");
  EXPECT_EQ(sd[0].at("NRD"), "       7");
  EXPECT_EQ(sd[0].at("ODB"), "NOWY");
  EXPECT_EQ(sd[0].at("SPZ"), "G");
  EXPECT_EQ(f.DocumentLines("SD ").size(), 2u);
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "PIWO"), "ILOSC"), 98);
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "SOK"), "ILOSC"), 49);
  bool kind = false;
  for (const Record& k : f.Period("slow"))
    if (k.at("RD") == "SD")
      kind = k.at("OPIS") == "DOWOD" && k.at("CUV") == "U" && k.at("KTO") == "O" && Num(k, "NRD") == 7;
  EXPECT_TRUE(kind) << "the kind added as DOWOD with the document's number as its counter";
  int contractors = 0;
  for (const Record& c : f.Period("zo"))
    if (c.at("ODB") == "NOWY") contractors += c.at("NODB") == "NOWY";
  EXPECT_EQ(contractors, 1);
  EXPECT_FALSE(f.JournalLeft());
}

class SavedDocuments : public ::testing::Test {
 protected:
  SavedDocuments() : f_(std::string("rob0_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  void SetUp() override { PrepareFirm(f_); }
  std::string RunLog() const { return LogOf(f_, "serwis.log"); }
  std::string ErrorLog() const { return LogOf(f_, "error.log"); }
  PostingFolder f_;
};

TEST_F(SavedDocuments, TriggerPostsNewDocumentsLeavesOldOnesAndGoes) {
  Save(f_, "DD01.DBF", SavedReceipt());
  Save(f_, "DD02.DBF", SavedReceipt(), 2013, 12, 30);  // before the cut-off: left
  Save(f_, "DD03.DBF", {});                             // empty: erased, nothing posted
  f_.dir().Write("CZYTROB0.TXT", "");
  const RunResult run = RunProgram(f_.dir(), {});
  EXPECT_EQ(run.exit_code, 0) << run.screen << ErrorLog();
  ExpectReceiptPostedOnce(f_);
  EXPECT_FALSE(f_.dir().Exists("ROB0/DD01.DBF"));
  EXPECT_TRUE(f_.dir().Exists("ROB0/DD02.DBF"));
  EXPECT_FALSE(f_.dir().Exists("ROB0/DD03.DBF"));
  EXPECT_FALSE(f_.dir().Exists("CZYTROB0.TXT")) << "the trigger goes once its job did the work";
  EXPECT_NE(RunLog().find("Czytam DD01.DBF"), std::string::npos) << RunLog();
  EXPECT_NE(RunLog().find("Pomijam DD02.DBF"), std::string::npos) << RunLog();
  EXPECT_TRUE(ReadRecords(f_.P("rob/d01.dbf")).empty()) << "the working document is left empty";
  // Nothing left to read: a second run changes nothing.
  f_.dir().Write("CZYTROB0.TXT", "");
  EXPECT_EQ(RunProgram(f_.dir(), {}).exit_code, 0);
  ExpectReceiptPostedOnce(f_);
}

// A document that begins with a payment line is not posted, but its kind
// and contractor are made and its table is erased.
TEST_F(SavedDocuments, PaymentsOnlyDocumentIsNotPosted) {
  Records lines = SavedReceipt();
  lines[0]["INDEKS"] = "SPZ_G";
  Save(f_, "DD01.DBF", lines);
  EXPECT_EQ(RunProgram(f_.dir(), {"CZYT_ROB0"}).exit_code, 0) << ErrorLog();
  EXPECT_TRUE(f_.Headers("SD ").empty());
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "SOK"), "ILOSC"), 50);
  EXPECT_FALSE(f_.dir().Exists("ROB0/DD01.DBF"));
}

// A delivery note "WZ " on credit: payment "T" and a receivable on its
// contractor of the header's NETTO + VAT, with its settlement entry.
Records SavedDeliveryNote() {
  Records lines = SavedReceipt();
  for (Record& r : lines) r["RD"] = "WZ ";
  return lines;
}

// The note's receivable recorded once: the contractor's debit and one
// settlement entry, both the header's value.
void ExpectReceivableOnce(const PostingFolder& f) {
  const Records wz = f.Headers("WZ ");
  ASSERT_EQ(wz.size(), 1u) << LogOf(f, "error.log");
  EXPECT_EQ(wz[0].at("SPZ"), "T");
  const double value = Num(wz[0], "NETTO") + Num(wz[0], "VAT");
  EXPECT_GT(value, 0);
  int contractors = 0;
  for (const Record& c : f.Period("zo"))
    if (c.at("ODB") == "NOWY") {
      ++contractors;
      EXPECT_NEAR(Num(c, "OBWN"), value, 0.005);
    }
  EXPECT_EQ(contractors, 1);
  int entries = 0;
  for (const Record& e : f.Period("fa_N"))
    if (e.at("RD") == "WZ" && e.at("ODB") == "NOWY") {
      ++entries;
      EXPECT_NEAR(Num(e, "OBWN"), value, 0.005);
    }
  EXPECT_EQ(entries, 1);
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "PIWO"), "ILOSC"), 98);
}

TEST_F(SavedDocuments, DocumentOnCreditGetsItsReceivable) {
  Save(f_, "DD01.DBF", SavedDeliveryNote());
  EXPECT_EQ(RunProgram(f_.dir(), {"CZYT_ROB0"}).exit_code, 0) << ErrorLog();
  ExpectReceivableOnce(f_);
  EXPECT_FALSE(f_.dir().Exists("ROB0/DD01.DBF"));
}

// Stopped after the posting, inside the receivable and after it: the next
// run records the receivable exactly once.
TEST(SavedDocumentsStopped, KilledAroundTheReceivableRecordsItOnce) {
  const std::vector<std::string> stops = {"CZYT_ROB0:posted", "ILE_WPLACA:totals", "CZYT_ROB0:receivable"};
  for (const std::string& stop : stops) {
    SCOPED_TRACE(stop);
    PostingFolder f("rob0_kill_rcv_" + std::to_string(&stop - stops.data()));
    PrepareFirm(f);
    Save(f, "DD01.DBF", SavedDeliveryNote());
    const StoppedRun stopped = RunProgramStoppedAt(f.dir(), {"CZYT_ROB0"}, stop);
    ASSERT_TRUE(stopped.killed) << "the run did not reach " << stop;
    const RunResult again = RunProgram(f.dir(), {"CZYT_ROB0"});
    EXPECT_EQ(again.exit_code, 0) << again.screen << LogOf(f, "error.log");
    ExpectReceivableOnce(f);
    EXPECT_FALSE(f.dir().Exists("ROB0/DD01.DBF"));
    EXPECT_FALSE(f.dir().Exists("ROB0/DD01.ZKS"));
  }
}

// Killed at each moment of one document's reading back, then started
// again by the trigger it kept: the document posted once, its table gone.
TEST(SavedDocumentsStopped, KilledAtEachMomentThenRunAgainPostsOnce) {
  const std::vector<std::string> stops = {"CZYT_ROB0:loaded", "REP_DOW_WITH_D:journal", "REP_DOW_WITH_D:header",
                                          "REP_DOW_WITH_D:committed", "CZYT_ROB0:posted", "CZYT_ROB0:receivable"};
  for (const std::string& stop : stops) {
    SCOPED_TRACE(stop);
    PostingFolder f("rob0_kill_" + std::to_string(&stop - stops.data()));
    PrepareFirm(f);
    Save(f, "DD01.DBF", SavedReceipt());
    f.dir().Write("CZYTROB0.TXT", "");
    const StoppedRun stopped = RunProgramStoppedAt(f.dir(), {}, stop);
    ASSERT_TRUE(stopped.killed) << "the run did not reach " << stop;
    EXPECT_TRUE(f.dir().Exists("CZYTROB0.TXT")) << "a stopped run keeps its trigger";
    const RunResult again = RunProgram(f.dir(), {});
    EXPECT_EQ(again.exit_code, 0) << again.screen << LogOf(f, "error.log");
    ExpectReceiptPostedOnce(f);
    EXPECT_FALSE(f.dir().Exists("ROB0/DD01.DBF"));
    EXPECT_FALSE(f.dir().Exists("ROB0/DD01.ZKS"));
    EXPECT_FALSE(f.dir().Exists("CZYTROB0.TXT"));
  }
}

}  // namespace
}  // namespace serwis::scenario
