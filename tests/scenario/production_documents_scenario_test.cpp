// The production operations on documents and norms run by name: the
// internal receipt (serwis ZROB_PW) with its stop-and-rerun, the explosion
// of the station's working document (ROZLICZ_RTP), the coverage report
// (NA_ILE_STARCZY), the norm copy (NOR_KOPIA), a skipped change reported
// (ZROB_RTP_W) and the recount's call of the subgroup marking. Numbers
// worked out by hand in the comments.
#include <gtest/gtest.h>

#include <map>

#include "scenario/production_helpers.h"
#include "scenario/stop_helpers.h"
#include "scenario/table_helpers.h"
#include "store/dbf_table.h"

namespace serwis::scenario {
namespace {

std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Bread: batch 1, 2 kg flour at 2.00 and 0.1 kg yeast at 5.00 per piece;
// its own stock record costs 3.00. Bun: batch 12, 3 kg flour and 0.12 kg
// yeast. A cake has no norms.
void MakeBakery(ProductionFolder& f) {
  f.Prepare({StockItem("MAKA", "100", "2", "2.5"), StockItem("DROZDZE", "10", "5", "6"),
             StockItem("CHLEB", "0", "3", "4"), StockItem("BULKA", "0", "0", "0"), StockItem("CIASTO", "0", "0", "0")},
            {ProductRow("CHLEB", "1", "4"), ProductRow("BULKA", "12", "1"), ProductRow("CIASTO", "1")},
            {NormRow("CHLEB", "MAKA", "2"), NormRow("CHLEB", "DROZDZE", "0.1"), NormRow("BULKA", "MAKA", "3"),
             NormRow("BULKA", "DROZDZE", "0.12")});
}

class ProductionDocuments : public ::testing::Test {
 protected:
  ProductionDocuments() : f_("production_doc_" + Name()) {}

  void Bakery() { MakeBakery(f_); }
  RunResult Run(const std::string& job, const std::string& keys, int expected_exit = 0) {
    RunResult r = RunProgram(f_.f().dir(), {job}, "serwis", keys);
    EXPECT_EQ(r.exit_code, expected_exit) << r.screen << f_.f().dir().Read("error.log");
    return r;
  }
  const Record* Line(const Records& lines, const std::string& indeks) {
    for (const Record& l : lines)
      if (l.at("INDEKS") == indeks) return &l;
    ADD_FAILURE() << "no line of " << indeks;
    return nullptr;
  }
  ProductionFolder f_;
};

// 10 breads: flour 20 kg x 2.00 = 40.00, yeast 1 kg x 5.00 = 5.00; the
// bread line takes the 45.00 the materials cost (4.50 each) in place of
// 10 x 3.00, and the document totals 0.
void ExpectReceiptOfTenBreads(ProductionFolder& f) {
  const Records lines = f.f().DocumentLines("PW ");
  ASSERT_EQ(lines.size(), 3u);
  std::map<std::string, Record> by;
  for (const Record& l : lines) by[l.at("INDEKS")] = l;
  EXPECT_DOUBLE_EQ(Num(by["CHLEB"], "ILOSC"), 10);
  EXPECT_DOUBLE_EQ(Num(by["CHLEB"], "WARTOSC"), 45);
  EXPECT_DOUBLE_EQ(Num(by["CHLEB"], "CENA"), 4.5);
  EXPECT_DOUBLE_EQ(Num(by["MAKA"], "ILOSC"), -20);
  EXPECT_DOUBLE_EQ(Num(by["MAKA"], "WARTOSC"), -40);
  EXPECT_DOUBLE_EQ(Num(by["DROZDZE"], "ILOSC"), -1);
  EXPECT_DOUBLE_EQ(Num(by["DROZDZE"], "WARTOSC"), -5);
  const Records headers = f.f().Headers("PW ");
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_DOUBLE_EQ(Num(headers[0], "NETTO"), 0);
  EXPECT_DOUBLE_EQ(Num(f.f().Item("1", "CHLEB"), "ILOSC"), 10);
  EXPECT_DOUBLE_EQ(Num(f.f().Item("1", "MAKA"), "ILOSC"), 80);
  EXPECT_DOUBLE_EQ(Num(f.f().Item("1", "DROZDZE"), "ILOSC"), 9);
  EXPECT_TRUE(ReadRecords(f.P("rob/d01.dbf")).empty());
  EXPECT_FALSE(f.f().dir().Exists("zrob_pw01.txt")) << "the receipt's marker outlives its posting";
}

const std::string kTenBreads = "{ENTER}{CTRL_Y}CHLEB{ENTER}{CTRL_Y}10{ENTER}T";

TEST_F(ProductionDocuments, InternalReceiptBalancesToZero) {
  Bakery();
  Run("ZROB_PW", kTenBreads);
  ExpectReceiptOfTenBreads(f_);
}

// A run stopped at each moment of the receipt, then run again with the
// same answers: one document, the stock moved once. The rebuild after the
// stop empties the "rob" folder, so the receipt may have to be made again.
TEST_F(ProductionDocuments, StoppedReceiptIsFinishedOnceByTheRerun) {
  int n = 0;
  for (const char* stop : {"ZROB_PW:filled", "REP_DOW_WITH_D:journal", "REP_DOW_WITH_D:numbered",
                           "REP_DOW_WITH_D:committed", "REP_DOW_WITH_D:cleared", "ZROB_PW:posted"}) {
    SCOPED_TRACE(stop);
    ProductionFolder f("production_doc_stop_" + std::to_string(++n));
    MakeBakery(f);
    RunSpec spec;
    spec.args = {"ZROB_PW"};
    spec.keys = kTenBreads;
    spec.env["SERWIS_TEST_STOP_AT"] = stop;
    const StoppedRun stopped = RunProgramWith(f.f().dir(), spec);
    EXPECT_TRUE(stopped.killed) << "never reached " << stop;
    const RunResult again = RunProgram(f.f().dir(), {"ZROB_PW"}, "serwis", kTenBreads);

    EXPECT_EQ(again.exit_code, 0) << again.screen << f.f().dir().Read("error.log");
    ExpectReceiptOfTenBreads(f);
  }
}

// The working document holds 24 buns and 10 breads. Buns (batch 12):
// flour 24 x 3 / 12 = 6, yeast 0.24; breads: flour 20, yeast 1. One RT:
// flour 26 (52.00), yeast 1.24 (6.20), both reserved in the stock.
TEST_F(ProductionDocuments, ExplosionTurnsTheProductsIntoOneIssueOfMaterials) {
  Bakery();
  f_.f().Buffer({BufferLine("FV ", "1", "BULKA", "24", "1", "0", "N", "0"),
                 BufferLine("FV ", "1", "CHLEB", "10", "4", "3", "N", "0")});
  Run("ROZLICZ_RTP", "");
  const Records lines = ReadRecords(f_.P("rob/d01.dbf"));
  ASSERT_EQ(lines.size(), 2u);
  const Record* flour = Line(lines, "MAKA");
  const Record* yeast = Line(lines, "DROZDZE");
  ASSERT_TRUE(flour && yeast);
  EXPECT_DOUBLE_EQ(Num(*flour, "ILOSC"), 26);
  EXPECT_DOUBLE_EQ(Num(*flour, "WARTOSC"), 52);
  EXPECT_DOUBLE_EQ(Num(*yeast, "ILOSC"), 1.24);
  EXPECT_DOUBLE_EQ(Num(*yeast, "WARTOSC"), 6.2);
  EXPECT_EQ(flour->at("RD"), "RT");
  EXPECT_EQ(flour->at("NRD"), "       1");
  EXPECT_EQ(flour->at("R_P"), "R");
  EXPECT_DOUBLE_EQ(Num(f_.f().Item("1", "MAKA"), "REZERWA0"), 26);
  EXPECT_DOUBLE_EQ(Num(f_.f().Item("1", "DROZDZE"), "REZERWA0"), 1.24);
  EXPECT_DOUBLE_EQ(Num(f_.f().Item("1", "MAKA"), "ILOSC"), 100) << "reserved, not issued";
}

// A document of the cake alone explodes into nothing: the RT number taken
// (7 -> 8) is given back.
TEST_F(ProductionDocuments, EmptyExplosionReturnsItsNumber) {
  Bakery();
  Records kinds = f_.f().Period("slow");
  kinds.push_back({{"RD", "RT "}, {"OPIS", "RT"}, {"R_P", "R"}, {"S_Z", "D"}, {"KTO", "F"}, {"NRD", "7"}});
  f_.Write("24/11/slow.dbf", kinds);
  Run("3", "");  // the dictionary's index rebuilt over the added kind
  f_.f().Buffer({BufferLine("FV ", "1", "CIASTO", "3", "1", "0", "N", "0")});
  Run("ROZLICZ_RTP", "");
  EXPECT_TRUE(ReadRecords(f_.P("rob/d01.dbf")).empty());
  for (const Record& k : f_.f().Period("slow")) {
    if (k.at("RD") == "RT") {
      EXPECT_EQ(k.at("NRD"), "       7");
    }
  }
}

// 24 buns need flour 6 and yeast 0.24 (batch 12: 3 and 0.12 per 12); 100
// kg flour covers 16.667 batches, 10 kg yeast 41.667: flour comes first.
TEST_F(ProductionDocuments, CoverageListsTheLimitingMaterialFirst) {
  Bakery();
  Run("NA_ILE_STARCZY", "{ENTER}{CTRL_Y}BULKA{ENTER}{CTRL_Y}24{ENTER}{ESC}");
  const std::string report = f_.f().dir().Read("rob/wydruk01.prn");
  const size_t flour = report.find("1 MAKA      Surowiec MAKA");
  const size_t yeast = report.find("1 DROZDZE   Surowiec DROZDZE");
  ASSERT_NE(flour, std::string::npos) << report;
  ASSERT_NE(yeast, std::string::npos) << report;
  EXPECT_LT(flour, yeast);
  EXPECT_NE(report.find("     6.000     100.000      16.667", flour), std::string::npos) << report;
  EXPECT_NE(report.find("     0.240      10.000      41.667", yeast), std::string::npos) << report;
}

// The bread's norms copied onto the existing bun: the bun's old lines go,
// it takes the bread's batch and price and keeps its name.
TEST_F(ProductionDocuments, NormsCopiedOntoAnExistingProductReplaceItsLines) {
  Bakery();
  Run("NOR_KOPIA", "{ENTER}{CTRL_Y}CHLEB{ENTER}{CTRL_Y}1{ENTER}{CTRL_Y}BULKA{ENTER}");
  std::map<std::string, double> bun, bread;
  for (const Record& n : f_.Table("nor.dbf")) {
    if (n.at("INDEKS") == "BULKA") bun[n.at("INDEKSS")] += Num(n, "NORMA");
    if (n.at("INDEKS") == "CHLEB") bread[n.at("INDEKSS")] += Num(n, "NORMA");
  }
  EXPECT_EQ(bun, (std::map<std::string, double>{{"DROZDZE", 0.1}, {"MAKA", 2}}));
  EXPECT_EQ(bread, bun);
  const Record p = f_.Product("BULKA");
  EXPECT_EQ(p.at("NAZWA"), "Wyrob BULKA");
  EXPECT_DOUBLE_EQ(Num(p, "IL_JM"), 1);
  EXPECT_DOUBLE_EQ(Num(p, "CENA"), 4);
}

// Another station holds the bread's stock record: its marking is skipped,
// reported on the screen and in error.log, the run ends incomplete; the
// bun is still marked.
TEST_F(ProductionDocuments, LockedRecordIsReportedAndTheRunIncomplete) {
  Bakery();
  {
    auto stock = Hold(f_.P("24/11/as.dbf"), false);
    const int indeks = stock->FieldIndex("INDEKS");
    bool found = false;
    for (uint32_t r = 1; !found && r <= stock->RecCount(); ++r)
      found = stock->GoTo(r).ok() && stock->Get(indeks).str().substr(0, 5) == "CHLEB";
    ASSERT_TRUE(found) << "no stock record of the bread";
    ASSERT_TRUE(stock->LockRecord().ok());
    Run("ZROB_RTP_W", "", 3);
    // The windows shown on the screen are recorded in serwis.log.
    const std::string shown = f_.f().dir().Read("serwis.log");
    EXPECT_NE(shown.find("Nie zapisano (rekord zajety): podgrupa 1 CHLEB"), std::string::npos) << shown;
  }
  EXPECT_NE(f_.f().dir().Read("error.log").find("podgrupa 1 CHLEB"), std::string::npos)
      << f_.f().dir().Read("error.log");
  EXPECT_EQ(f_.f().Item("1", "CHLEB").at("PODGRUPA"), "");
  EXPECT_EQ(f_.f().Item("1", "BULKA").at("PODGRUPA"), "W");
}

// The recount marks products only where "RTP_W.TXT" asks for it.
TEST_F(ProductionDocuments, RecountMarksProductsOnlyWithItsMarker) {
  Bakery();
  Run("KOREKTA_AS", "");
  EXPECT_EQ(f_.f().Item("1", "BULKA").at("PODGRUPA"), "");
  f_.f().dir().Write("RTP_W.TXT", "");
  Run("KOREKTA_AS", "");
  EXPECT_EQ(f_.f().Item("1", "BULKA").at("PODGRUPA"), "W");
  EXPECT_EQ(f_.f().Item("1", "MAKA").at("PODGRUPA"), "");
}

// The norm lines of the bread summed by material.
std::map<std::string, std::pair<int, double>> BreadNorms(ProductionFolder& f) {
  std::map<std::string, std::pair<int, double>> by;
  for (const Record& n : f.Table("nor.dbf"))
    if (n.at("INDEKS") == "CHLEB") {
      ++by[n.at("INDEKSS")].first;
      by[n.at("INDEKSS")].second += Num(n, "NORMA");
    }
  return by;
}

// A "3" start merges the bread's two flour lines (2 + 0.5) into one of 2.5
// and drops the lines of a product WYR does not know; a start stopped
// after the merged copy is written leaves NOR as it was, and the next
// start merges it once.
TEST(ProductionNormMerge, DuplicateNormsMergeOnceAcrossAStop) {
  ProductionFolder f("production_norm_merge");
  MakeBakery(f);
  const Records norms = {NormRow("CHLEB", "MAKA", "2"), NormRow("CHLEB", "DROZDZE", "0.1"),
                         NormRow("CHLEB", "MAKA", "0.5"), NormRow("STARY", "MAKA", "1")};
  const std::map<std::string, std::pair<int, double>> merged = {{"DROZDZE", {1, 0.1}}, {"MAKA", {1, 2.5}}};
  f.Write("nor.dbf", norms);
  RunSpec spec;
  spec.args = {"3"};
  spec.env["SERWIS_TEST_STOP_AT"] = "INIT_NTX_RTP:merged";
  EXPECT_TRUE(RunProgramWith(f.f().dir(), spec).killed) << "never reached the merge";
  EXPECT_EQ(f.Table("nor.dbf").size(), 4u) << "NOR changed before the merged copy replaced it";
  EXPECT_EQ(BreadNorms(f)["MAKA"], std::make_pair(2, 2.5));
  const RunResult r = RunProgram(f.f().dir(), {"3"});
  EXPECT_EQ(r.exit_code, 0) << r.screen;
  EXPECT_EQ(BreadNorms(f), merged);
  for (const Record& n : f.Table("nor.dbf")) EXPECT_NE(n.at("INDEKS"), "STARY");
  // Merging again changes nothing.
  EXPECT_EQ(RunProgram(f.f().dir(), {"3"}).exit_code, 0);
  EXPECT_EQ(BreadNorms(f), merged);
  EXPECT_EQ(f.Table("nor.dbf").size(), 2u);
}

}  // namespace
}  // namespace serwis::scenario
