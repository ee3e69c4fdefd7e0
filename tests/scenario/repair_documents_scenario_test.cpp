// The repair jobs that change documents, run through the real program on a
// small period: invoices agreed with their lines (UZGODNIJ_FV), documents
// replaced by another installation's (TIRA2_REP, TORVEX_REP), orders
// imported (ADD_FV_ZAM_XX), each checked against hand-worked values, run
// twice, and stopped halfway and started again.
#include <gtest/gtest.h>

#include "scenario/repair_helpers.h"
#include "scenario/stop_helpers.h"

namespace serwis::scenario {
namespace {

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Live records of a table whose field holds the value (trimmed compare).
std::vector<Record> Where(const std::filesystem::path& table, const std::string& field, const std::string& value) {
  // Collects every live record whose field, with trailing spaces trimmed, equals the value, so
  // "FV" matches a stored "FV ". A record without the field makes at() throw.
  std::vector<Record> out;
  for (const Record& r : ReadRecords(table))
    if (Trimmed(r.at(field)) == value) out.push_back(r);
  return out;
}

// --- UZGODNIJ_FV ---------------------------------------------------------

Record Line(const std::string& rd, const std::string& nrd, const std::string& lp, const std::string& nb,
            const std::string& rate, const std::string& value) {
  // Every line starts with PODATEK 0, so any VAT the checks find was computed by the job from NB,
  // the rate and the value. NB "N" is a net value (100 at 23 % gives 23.00); "B" is gross (123 x
  // 23 / 123 gives 23.00).
  return {{"RD", rd}, {"NRD", nrd}, {"LP", lp}, {"NB", nb}, {"PODATEK0", rate}, {"WARTOSC", value},
          {"PODATEK", "0"}, {"R_P", "R"}, {"S_Z", "S"}, {"MAG", "1"}, {"DATA", "20210310"}};
}

// Invoice 1 (transfer, 10.03.2021): a net line 100 at 23 % (VAT 23.00) and
// a gross line 123 at 23 % (VAT 123 x 23/123 = 23.00, net 100): net 200,
// VAT 46, gross 246; its settlement in warehouse 1 held 200, so the
// party's debit turnover 500 grows by 46. Invoice 2 (cash, 16.03.2021):
// 50 at 8 % -> VAT 4, paid 54. Invoice 3 (17.03.2021) is left alone.
void PrepareInvoices(RepairFolder& f) {
  // Invoice 1 gets a net line and a gross line, invoice 2 one net line at 8 %. Invoice 3's line
  // must keep PODATEK 0.00 afterwards.
  f.SetTable("dow", {Line("FV ", "00000001", "  1", "N", "23", "100"), Line("FV ", "00000001", "  2", "B", "23", "123"),
                     Line("FV ", "00000002", "  1", "N", "8", "50"), Line("FV ", "00000003", "  1", "N", "23", "10")});
  // Headers carry stale NETTO 7, VAT 1 and KWOTA 99, so a rewritten total shows up as a changed
  // value. Only invoice 3 is expected to keep NETTO 7.
  auto header = [](const std::string& nrd, const std::string& date, const std::string& spz) {
    return Record{{"RD", "FV "}, {"NRD", nrd}, {"DATA", date}, {"SPZ", spz}, {"ODB", "K1"}, {"NETTO", "7"},
                  {"VAT", "1"}, {"KWOTA", "99"}, {"R_P", "R"}, {"S_Z", "S"}, {"MAG", "1"}};
  };
  f.SetTable("dowod", {header("00000001", "20210310", "P"), header("00000002", "20210316", "G"),
                       header("00000003", "20210317", "P")});
  // Two settlement records for invoice 1: the one in warehouse 0 must stay at 200, the one in
  // warehouse 1 must become 200 + 46 = 246.
  f.SetTable("fa_N", {{{"RD", "FV "}, {"NRD", "00000001"}, {"MAG", "0"}, {"ODB", "K1"}, {"OBWN", "200"}},
                      {{"RD", "FV "}, {"NRD", "00000001"}, {"MAG", "1"}, {"ODB", "K1"}, {"OBWN", "200"}}});
  // The party's debit turnover 500 must grow by invoice 1's VAT difference to 546; its credit
  // turnover 30 must not move.
  f.SetTable("zo", {{{"ODB", "K1"}, {"NODB", "Klient"}, {"OBWN", "500"}, {"OBMA", "30"}}});
  // An empty trigger file; with it present, a run without arguments does the agreeing.
  f.dir().Write("UZGODNIJ.FV", "");
}

void ExpectAgreed(const RepairFolder& f) {
  // Returns "?" for a missing line, so a failed lookup still prints a readable mismatch.
  auto line = [&](const std::string& nrd, const std::string& lp) {
    for (const Record& r : ReadRecords(f.Period("dow")))
      if (r.at("NRD") == nrd && r.at("LP") == lp) return Trimmed(r.at("PODATEK"));
    return std::string("?");
  };
  EXPECT_EQ(line("00000001", "  1"), "23.00");
  EXPECT_EQ(line("00000001", "  2"), "23.00");
  EXPECT_EQ(line("00000002", "  1"), "4.00");
  EXPECT_EQ(line("00000003", "  1"), "0.00");
  const Record fv1 = f.Find("dowod", "NRD", "00000001"), fv2 = f.Find("dowod", "NRD", "00000002"),
               fv3 = f.Find("dowod", "NRD", "00000003");
  EXPECT_EQ(Trimmed(fv1.at("NETTO")), "200.0000");
  EXPECT_EQ(Trimmed(fv1.at("VAT")), "46.0000");
  // Invoice 1 is a transfer ("P") and ends with KWOTA 0.00. Invoice 2 is cash ("G") and ends with
  // its gross 50 + 4 = 54.00.
  EXPECT_EQ(Trimmed(fv1.at("KWOTA")), "0.00");
  EXPECT_EQ(Trimmed(fv2.at("NETTO")), "50.0000");
  EXPECT_EQ(Trimmed(fv2.at("KWOTA")), "54.00");
  EXPECT_EQ(Trimmed(fv3.at("NETTO")), "7.0000");
  EXPECT_EQ(Trimmed(f.Find("fa_N", "MAG", "0").at("OBWN")), "200.00");
  EXPECT_EQ(Trimmed(f.Find("fa_N", "MAG", "1").at("OBWN")), "246.00");
  EXPECT_EQ(Trimmed(f.Find("zo", "ODB", "K1").at("OBWN")), "546.00");
  EXPECT_EQ(Trimmed(f.Find("zo", "ODB", "K1").at("OBMA")), "30.00");
  // The journal file must be gone once the job has finished.
  EXPECT_FALSE(f.dir().Exists("24/11/uzgodnij_fv.jrn"));
}

TEST(RepairDocuments, InvoicesAgreedOnceAndTheTriggerStays) {
  RepairFolder f(TestName());
  PrepareInvoices(f);
  EXPECT_EQ(f.Run({}).exit_code, 0) << f.Log();
  ExpectAgreed(f);
  // The second run must leave the same values, because the difference left after the first is 0. A
  // doubled turnover would show as 592 instead of 546.
  EXPECT_TRUE(f.dir().Exists("UZGODNIJ.FV")) << "the trigger is not removed";
  // The next start runs the job again: the difference is 0 now.
  EXPECT_EQ(f.Run({}).exit_code, 0) << f.Log();
  ExpectAgreed(f);
  EXPECT_FALSE(f.dir().Exists("error.log")) << f.dir().Read("error.log");
}

TEST(RepairDocuments, InvoicesStoppedBetweenSettlementAndPartyAdjustTheTurnoverOnce) {
  // Each stop point kills the program there. The restart must still add the 46 to the party's
  // turnover once.
  for (const char* stop : {"UZGODNIJ_FV:settlement", "UZGODNIJ_FV:party-announced", "UZGODNIJ_FV:party"}) {
    SCOPED_TRACE(stop);
    RepairFolder f(TestName());
    PrepareInvoices(f);
    ASSERT_TRUE(RunProgramStoppedAt(f.dir(), {}, stop).killed);
    EXPECT_EQ(f.Run({}).exit_code, 0) << f.Log();
    ExpectAgreed(f);
  }
}

// --- TORVEX_REP ----------------------------------------------------------

// The branch's headers: transfers 1 and 3 go to "FILIA 3" and become
// receipts 1 and 2 (no "PR " kind yet: its counter starts at 0); transfer
// 2 goes elsewhere and a delivery note is no transfer. The earlier receipt
// "PR 5" is replaced.
void PrepareBranch(RepairFolder& f) {
  // The branch tables reuse the field layouts of this period's line and header tables, so
  // WriteTable gives them the same structure.
  const auto line_fields = ReadFields(f.Period("dow"));
  const auto header_fields = ReadFields(f.Period("dowod"));
  auto line = [](const std::string& rd, const std::string& nrd, const std::string& lp, const std::string& indeks,
                 const std::string& qty) {
    return Record{{"RD", rd}, {"NRD", nrd}, {"LP", lp}, {"INDEKS", indeks}, {"ILOSC", qty}, {"MAG", "1"},
                  {"R_P", "M"}, {"S_Z", "D"}, {"DATA", "20241104"}, {"ODB", "FILIA 3"}};
  };
  auto header = [](const std::string& rd, const std::string& nrd, const std::string& odb) {
    return Record{{"RD", rd}, {"NRD", nrd}, {"ODB", odb}, {"DATA", "20241104"}, {"R_P", "M"}, {"MAG", "1"},
                  {"NETTO", "12"}};
  };
  // Branch lines: transfers 1 and 3 to "FILIA 3" should become receipts. Transfer 2 (its header
  // names "FILIA 2") and the delivery note "WZ 4" should not.
  WriteTable(f.Period("DDD"), line_fields,
             {line("MM ", "       1", "  1", "A", "2"), line("MM ", "       1", "  2", "B", "3"),
              line("MM ", "       2", "  1", "C", "4"), line("MM ", "       3", "  1", "D", "5"),
              line("WZ ", "       4", "  1", "E", "6")});
  WriteTable(f.Period("DDDDD"), header_fields,
             {header("MM ", "       1", "FILIA 3"), header("MM ", "       2", "FILIA 2"),
              header("MM ", "       3", "FILIA 3"), header("WZ ", "       4", "FILIA 3")});
  // The existing receipt "PR 5" is to be replaced. The invoice "FV 5" with the same number must
  // survive.
  f.SetTable("dow", {{{"RD", "PR "}, {"NRD", "       5"}, {"LP", "  1"}, {"INDEKS", "OLD"}, {"DATA", "20241101"}},
                     {{"RD", "FV "}, {"NRD", "       5"}, {"LP", "  1"}, {"INDEKS", "X"}, {"DATA", "20241101"}}});
  f.SetTable("dowod", {{{"RD", "PR "}, {"NRD", "       5"}, {"DATA", "20241101"}},
                       {{"RD", "FV "}, {"NRD", "       5"}, {"DATA", "20241101"}}});
  // The kinds table holds only "FV ", so the job has to add the "PR " kind itself.
  f.SetTable("slow", {{{"RD", "FV "}, {"OPIS", "FAKTURA"}, {"R_P", "R"}, {"S_Z", "S"}, {"NRD", "5"}}});
}

void ExpectReceipts(const RepairFolder& f) {
  // Headers are compared as "number party R_P S_Z KTO". "1 TORVEX PDF" is receipt 1 from party
  // TORVEX with codes P, D and F.
  std::vector<std::string> headers, lines;
  for (const Record& h : Where(f.Period("dowod"), "RD", "PR")) {
    headers.push_back(Trimmed(h.at("NRD")) + " " + h.at("ODB") + " " + h.at("R_P") + h.at("S_Z") + h.at("KTO"));
  }
  for (const Record& l : Where(f.Period("dow"), "RD", "PR"))
    lines.push_back(Trimmed(l.at("NRD")) + " " + l.at("INDEKS") + " " + Trimmed(l.at("ILOSC")) + " " + l.at("ODB"));
  EXPECT_EQ(headers, (std::vector<std::string>{"1 TORVEX PDF", "2 TORVEX PDF"}));
  // Receipt 1 holds transfer 1's two lines (A x 2, B x 3), and receipt 2 holds transfer 3's line
  // (D x 5). C and E must not appear.
  EXPECT_EQ(lines, (std::vector<std::string>{"1 A 2.000 TORVEX", "1 B 3.000 TORVEX", "2 D 5.000 TORVEX"}));
  EXPECT_EQ(Where(f.Period("dowod"), "RD", "FV").size(), 1u) << "other kinds stay";
  EXPECT_EQ(Where(f.Period("dow"), "RD", "FV").size(), 1u);
  const Record kind = f.Find("slow", "RD", "PR");
  // The new kind's counter ends at 2, the last receipt number given.
  EXPECT_EQ(Trimmed(kind.at("NRD")), "2");
  EXPECT_EQ(kind.at("R_P") + kind.at("S_Z") + kind.at("CUV") + kind.at("KTO") + kind.at("MAG") + kind.at("UZGODNIC"),
            "PDCF1N");
  // The branch tables and the journal must be deleted at the end of a successful run.
  EXPECT_FALSE(std::filesystem::exists(f.Period("DDD")));
  EXPECT_FALSE(std::filesystem::exists(f.Period("DDDDD")));
  EXPECT_FALSE(f.dir().Exists("24/11/torvex.jrn"));
}

TEST(RepairDocuments, BranchTransfersReplaceTheReceiptsOnce) {
  RepairFolder f(TestName());
  PrepareBranch(f);
  EXPECT_EQ(f.Run({"TORVEX_REP"}).exit_code, 0) << f.Log();
  ExpectReceipts(f);
  // The branch files are gone: a second run says so and changes nothing.
  EXPECT_EQ(f.Run({"TORVEX_REP"}).exit_code, 3);
  EXPECT_TRUE(f.Logged("Brak 24\\11\\DDD.DBF")) << f.Log();
  ExpectReceipts(f);
}

TEST(RepairDocuments, BranchImportStoppedAnywhereEndsAsOneRun) {
  // Before "old-lines-deleted", both records numbered 5 (PR and FV) must still be in the headers.
  // The branch files must still exist at every stop, so the restart can import again.
  for (const char* stop : {"TORVEX_REP:document", "TORVEX_REP:imported", "TORVEX_REP:old-lines-deleted"}) {
    SCOPED_TRACE(stop);
    RepairFolder f(TestName());
    PrepareBranch(f);
    ASSERT_TRUE(RunProgramStoppedAt(f.dir(), {"TORVEX_REP"}, stop).killed);
    if (std::string(stop) != "TORVEX_REP:old-lines-deleted")
      EXPECT_EQ(Where(f.Period("dowod"), "NRD", "5").size(), 2u) << "the old receipt stays until the new are in";
    EXPECT_TRUE(std::filesystem::exists(f.Period("DDD"))) << "the branch files stay until the end";
    EXPECT_EQ(f.Run({"TORVEX_REP"}).exit_code, 0) << f.Log();
    ExpectReceipts(f);
  }
}

// --- TIRA2_REP / TIRA_REP ------------------------------------------------

// The other installation ("..\VAT\24\11") has two "PT " documents and a
// "WZ "; this period's "PN " document is replaced by the two PT ones,
// re-kinded, from party "N-MAG", direction by the second code.
void PrepareOtherInstallation(RepairFolder& f) {
  // Builds the other installation's period under VAT/24/11 inside the test folder.
  const std::filesystem::path other = f.dir().path() / "VAT" / "24" / "11";
  std::filesystem::create_directories(other);
  auto line = [](const std::string& rd, const std::string& nrd, const std::string& indeks) {
    return Record{{"RD", rd}, {"NRD", nrd}, {"LP", "  1"}, {"INDEKS", indeks}, {"ILOSC", "1"}, {"R_P", "R"},
                  {"ODB", "X"}, {"DATA", "20241103"}};
  };
  auto header = [](const std::string& rd, const std::string& nrd) {
    return Record{{"RD", rd}, {"NRD", nrd}, {"ODB", "X"}, {"DATA", "20241103"}, {"R_P", "R"}, {"NETTO", "3"}};
  };
  // The other installation holds two "PT " documents (11, 12) and one "WZ " (13). Only the PT ones
  // should be brought in.
  WriteTable(other / "DOW.DBF", ReadFields(f.Period("dow")),
             {line("PT ", "      11", "A"), line("PT ", "      12", "B"), line("WZ ", "      13", "C")});
  WriteTable(other / "DOWOD.DBF", ReadFields(f.Period("dowod")),
             {header("PT ", "      11"), header("PT ", "      12"), header("WZ ", "      13")});
  // This period's single "PN " document is the one the first case replaces.
  f.SetTable("dow", {{{"RD", "PN "}, {"NRD", "       1"}, {"LP", "  1"}, {"INDEKS", "OLD"}, {"DATA", "20241101"}}});
  f.SetTable("dowod", {{{"RD", "PN "}, {"NRD", "       1"}, {"DATA", "20241101"}}});
}

TEST(RepairDocuments, OtherInstallationsDocumentsReplaceOneKind) {
  struct Case {
    std::vector<std::string> args;
    std::string kind, direction;
  };
  // The first case passes lowercase codes: PN is replaced and the new documents get direction P.
  // The second case names "P-" as the kind to replace, so the documents come in as "P-" with
  // direction R.
  for (const Case& c : {Case{{"pt", "pn"}, "PN", "P"}, Case{{"PT", "P-"}, "P-", "R"}}) {
    SCOPED_TRACE(c.kind);
    RepairFolder f(TestName(), "firm");
    PrepareOtherInstallation(f);
    // The "P-" case runs once and checks that the old PN header is untouched. The PN case runs
    // twice, to check that a second run gives the same documents.
    if (c.kind == "P-") {
      // The replaced kind is the second code: "P-" now; the old PN stays.
      EXPECT_EQ(f.Run(c.args).exit_code, 0) << f.Log();
      EXPECT_EQ(Where(f.Period("dowod"), "RD", "PN").size(), 1u);
    } else {
      EXPECT_EQ(f.Run(c.args).exit_code, 0) << f.Log();
      EXPECT_EQ(f.Run(c.args).exit_code, 0) << "a second run gives the same documents";
    }
    std::vector<std::string> headers, lines;
    for (const Record& h : Where(f.Period("dowod"), "RD", c.kind))
      headers.push_back(Trimmed(h.at("NRD")) + " " + h.at("ODB") + " " + h.at("R_P") + h.at("KTO"));
    for (const Record& l : Where(f.Period("dow"), "RD", c.kind)) lines.push_back(Trimmed(l.at("NRD")) + l.at("INDEKS"));
    // Both cases expect documents 11 and 12 under party "N-MAG" with KTO "F". WZ 13 must not
    // appear.
    EXPECT_EQ(headers, (std::vector<std::string>{"11 N-MAG " + c.direction + "F", "12 N-MAG " + c.direction + "F"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"11A", "12B"}));
    EXPECT_TRUE(f.Logged("TIRA2_REP 24\\11")) << f.Log();
  }
}

TEST(RepairDocuments, OtherInstallationMissingChangesNothing) {
  RepairFolder f(TestName(), "firm");
  f.SetTable("dowod", {{{"RD", "PN "}, {"NRD", "       1"}, {"DATA", "20241101"}}});
  // Without the other installation's tables, the run exits with 3, names the missing file in the
  // log and keeps this period's PN header.
  EXPECT_EQ(f.Run({"PT", "PN"}).exit_code, 3);
  EXPECT_TRUE(f.Logged("Brak ..\\VAT\\24\\11\\DOW.DBF")) << f.Log();
  EXPECT_EQ(Where(f.Period("dowod"), "RD", "PN").size(), 1u);
}

}  // namespace
}  // namespace serwis::scenario
