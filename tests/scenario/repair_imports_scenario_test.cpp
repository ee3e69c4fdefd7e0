// The repair jobs that import, number, compare or list documents: orders
// from fv_zam (ADD_FV_ZAM_XX), excise exemption numbers (REP0_AKCYZA),
// correction links (KOREKTY_SZU), the branch comparison (REP_TENWAL) and
// the deleted delivery notes (DELETE_WZ), each on a small period.
#include <gtest/gtest.h>

#include <fstream>

#include "scenario/repair_helpers.h"

namespace serwis::scenario {
namespace {

// Used as the RepairFolder tag, so each test builds its firm under its own name.
std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Joins two fields of every record in file order, with leading blanks trimmed, so NRD "00000001"
// and ODB "K1" give "00000001|K1". Comparing the whole vector also checks the order in which
// records were appended.
std::vector<std::string> Column(const std::filesystem::path& table, const std::string& a, const std::string& b) {
  std::vector<std::string> out;
  for (const Record& r : ReadRecords(table)) out.push_back(Trimmed(r.at(a)) + "|" + Trimmed(r.at(b)));
  return out;
}

TEST(RepairImports, OrdersMissingFromThePeriodAreAppendedOnce) {
  RepairFolder f(TestName());
  f.SetTable("dow", {{{"RD", "FV "}, {"NRD", "00000001"}, {"LP", "  1"}, {"ODB", "K1"}, {"INDEKS", "OLD"}}});
  f.SetTable("dowod", {{{"RD", "FV "}, {"NRD", "00000001"}, {"ODB", "K1"}, {"DATA", "20241105"}}});
  std::filesystem::create_directories(f.P("fv_zam"));
  auto line = [](const std::string& nrd, const std::string& lp, const std::string& odb, const std::string& indeks) {
    return Record{{"RD", "FV "}, {"NRD", nrd}, {"LP", lp}, {"ODB", odb}, {"INDEKS", indeks}, {"DATA", "20241105"}};
  };
  // The lines use the period's own dow layout. Line A belongs to FV 1 of K1, which the period
  // already holds, so A is not expected to arrive; B and C of K2's FV 1 and D of K1's FV 2 are.
  WriteTable(f.P("fv_zam/xx1902.dbf"), ReadFields(f.Period("dow")),
             {line("00000001", "  1", "K1", "A"), line("00000001", "  1", "K2", "B"), line("00000001", "  2", "K2", "C"),
              line("00000002", "  1", "K1", "D")});
  auto header = [](const std::string& nrd, const std::string& odb) {
    return Record{{"RD", "FV "}, {"NRD", nrd}, {"ODB", odb}, {"DATA", "20241105"}};
  };
  // FV 1 of K1 is there already; FV 1 of K2 and FV 2 of K1 are not.
  WriteTable(f.P("fv_zam/xx1902xx.dbf"), ReadFields(f.Period("dowod")),
             {header("00000001", "K1"), header("00000001", "K2"), header("00000002", "K1")});
  const std::vector<std::string> headers = {"00000001|K1", "00000001|K2", "00000002|K1"};
  // The existing OLD line comes first, followed by the appended lines in fv_zam order. The absence
  // of A shows that the lines of an order already present are skipped along with its header.
  const std::vector<std::string> lines = {"OLD|K1", "B|K2", "C|K2", "D|K1"};
  EXPECT_EQ(f.Run({}).exit_code, 0) << f.Log();
  EXPECT_EQ(Column(f.Period("dowod"), "NRD", "ODB"), headers);
  EXPECT_EQ(Column(f.Period("dow"), "INDEKS", "ODB"), lines);
  // The logged counts match the two headers and three lines that were appended.
  EXPECT_TRUE(f.Logged("i_=2, iii_:=3")) << f.Log();
  // The trigger files stay; the next start finds every order there.
  EXPECT_EQ(f.Run({}).exit_code, 0) << f.Log();
  EXPECT_EQ(Column(f.Period("dow"), "INDEKS", "ODB"), lines);
  // The second start finds every order already in the period and logs zero for both counts.
  EXPECT_TRUE(f.Logged("i_=0, iii_:=0")) << f.Log();
}

TEST(RepairImports, ExciseNumbersForMarkedSalesOnce) {
  RepairFolder f(TestName());
  // All three marker files are needed for the job to run. With no subfolder given, f.dir() is the
  // firm folder itself.
  for (const char* m : {"AKCYZA.TXT", "AKCYZANR.TXT", "AKCYZABO.TXT"}) f.dir().Write(m, "");
  f.SetTable("as", {{{"MAG", "1"}, {"INDEKS", "P"}, {"KOD_CN", "2710"}}, {{"MAG", "1"}, {"INDEKS", "Q"}}},
             {{"KOD_CN", 'C', 10, 0}});
  f.SetTable("slow", {{{"RD", "FA "}, {"OPIS", "FAKTURA AKCYZA"}, {"R_P", "R"}, {"S_Z", "S"}},
                      {{"RD", "FV "}, {"OPIS", "FAKTURA"}, {"R_P", "R"}, {"S_Z", "S"}}});
  f.SetTable("zo", {{{"ODB", "K1"}}, {{"ODB", "K2"}, {"NOTES", "zwolniony AKCYZA"}}});
  auto header = [](const std::string& rd, const std::string& nrd, const std::string& odb, const std::string& mag) {
    return Record{{"RD", rd}, {"NRD", nrd}, {"ODB", odb}, {"MAG", mag}, {"R_P", "R"}, {"S_Z", "S"}, {"DATA", "20241105"}};
  };
  auto line = [](const std::string& rd, const std::string& nrd, const std::string& indeks) {
    return Record{{"RD", rd}, {"NRD", nrd}, {"LP", "  1"}, {"MAG", "1"}, {"INDEKS", indeks}, {"DATA", "20241105"}};
  };
  // FA 1: marked kind, coded item -> 1. FA 2: only an uncoded item. FV 3:
  // party marked -> 2. FV 4: nothing marked. FA 5: warehouse 0.
  f.SetTable("dowod", {header("FA ", "00000001", "K1", "1"), header("FA ", "00000002", "K1", "1"),
                       header("FV ", "00000003", "K2", "1"), header("FV ", "00000004", "K1", "1"),
                       header("FA ", "00000005", "K1", "0")});
  f.SetTable("dow", {line("FA ", "00000001", "P"), line("FA ", "00000002", "Q"), line("FV ", "00000003", "P"),
                     line("FV ", "00000004", "P"), line("FA ", "00000005", "P")});
  EXPECT_EQ(f.Run({"REP0_AKCYZA"}).exit_code, 0) << f.Log();
  EXPECT_TRUE(f.Logged("Robie nr zwolnien z akcyzy")) << f.Log();
  // AKC gets one row per qualifying sale, numbered in document order: FA 1 gets counter 1 and FV 3
  // gets counter 2.
  const std::vector<std::string> numbered = {"00000001|00000001", "00000003|00000002"};
  EXPECT_EQ(Column(f.Period("AKC"), "NRD", "LICZNIK"), numbered);
  // A successful run consumes AKCYZABO.TXT, while the other two markers are not checked.
  EXPECT_FALSE(f.dir().Exists("AKCYZABO.TXT"));
  // Without "AKCYZABO.TXT" the job refuses and numbers nothing more.
  EXPECT_EQ(f.Run({"REP0_AKCYZA"}).exit_code, 3);
  EXPECT_TRUE(f.Logged("Brak jakiegos pliku AKCYZA*.TXT 110")) << f.Log();
  f.dir().Write("AKCYZABO.TXT", "");
  EXPECT_EQ(f.Run({"REP0_AKCYZA"}).exit_code, 0) << f.Log();
  // Once the marker is restored the job runs again, yet AKC still holds the same two counters, so
  // sales that already have a number are not numbered again.
  EXPECT_EQ(Column(f.Period("AKC"), "NRD", "LICZNIK"), numbered);
}

TEST(RepairImports, CorrectionsLinkedToTheDocumentsTheirTextNames) {
  RepairFolder f(TestName());
  std::filesystem::create_directories(f.P("KOREKTY"));
  // The link table starts empty. Its fields are the target document's key, and the same key with
  // the _K suffix for the correction.
  WriteTable(f.P("KOREKTY/KOREK_22.dbf"),
             {{"RD", 'C', 3, 0}, {"NRD", 'C', 8, 0}, {"DATA", 'D', 8, 0}, {"ODB", 'C', 8, 0},
              {"RD_K", 'C', 3, 0}, {"NRD_K", 'C', 8, 0}, {"DATA_K", 'D', 8, 0}, {"ODB_K", 'C', 8, 0}},
             {});
  auto header = [](const std::string& rd, const std::string& nrd, const std::string& odb, const std::string& text) {
    return Record{{"RD", rd}, {"NRD", nrd}, {"ODB", odb}, {"DATA", "20241110"}, {"ODBIORCA", text}};
  };
  // NRD values are right-aligned in eight characters. The numbers the program finds in the text
  // are padded the same way, as the logged "pomijam KS       12" shows.
  f.SetTable("dowod", {header("FV ", "      12", "K1", ""), header("KS ", "       1", "K1", "FV /12 z dnia 03.11.2024"),
                       header("KS ", "       2", "K1", "korekta do 12"), header("KS ", "       3", "K1", "FV 99")});
  f.dir().Write("KOREKTY.SZU", "");
  EXPECT_EQ(f.Run({}).exit_code, 0) << f.Log();
  // KS 1: "FV " number 12 after the mark, dated by its text; KS 2: kind
  // from the correction ("KS "), which has no number 12; KS 3: FV 99 is none.
  std::vector<std::string> links;
  // As the expected text shows, values come back without trailing blanks: RD "FV " reads as "FV"
  // while leading blanks stay, which is why only NRD is trimmed.
  for (const Record& r : ReadRecords(f.P("KOREKTY/KOREK_22.dbf")))
    links.push_back(r.at("RD") + Trimmed(r.at("NRD")) + " " + r.at("DATA") + " " + r.at("ODB") + " <- " + r.at("RD_K") +
                    Trimmed(r.at("NRD_K")));
  // Only KS 1 yields a link. Its date, 20241103, comes from the text "z dnia 03.11.2024", not from
  // the header's DATA of 20241110.
  EXPECT_EQ(links, (std::vector<std::string>{"FV12 20241103 K1 <- KS1"}));
  EXPECT_TRUE(f.Logged("pomijam KS       12")) << f.Log();
  EXPECT_TRUE(f.Logged("pomijam FV       99")) << f.Log();
  EXPECT_TRUE(f.Logged("FV       12 03.11.2024")) << f.Log();
  EXPECT_TRUE(f.dir().Exists("KOREKTY.SZU"));
  // The trigger is still present, so this start runs the job again over the same documents.
  EXPECT_EQ(f.Run({}).exit_code, 0) << f.Log();
  EXPECT_EQ(ReadRecords(f.P("KOREKTY/KOREK_22.dbf")).size(), 1u) << "a link is recorded once";
}

TEST(RepairImports, DeletedDeliveryNotesListedWithTheirLiveTwins) {
  RepairFolder f(TestName());
  auto header = [](const std::string& nrd, const std::string& odb, const std::string& date) {
    return Record{{"RD", "WZ "}, {"NRD", nrd}, {"ODB", odb}, {"DATA", date}};
  };
  // Two notes share number 1 for different parties, and number 2 has no twin. Record numbers below
  // count from 1 in this order.
  f.SetTable("dowod", {header("       1", "K1", "20241104"), header("       1", "K2", "20241105"),
                       header("       2", "K3", "20241106")});
  const RunResult none = f.Run({"DELETE_WZ"});
  EXPECT_EQ(none.exit_code, 0) << f.Log();
  EXPECT_NE(none.out.find("Brak skasowanych WZ"), std::string::npos) << none.out;
  // Record 1 deleted (its twin 2 lives), record 3 deleted without a twin.
  for (unsigned rec : {1u, 3u}) {
    // Each deletion uses a fresh handle and keeps this order: position, lock the record, delete,
    // commit.
    auto t = Hold(f.Period("dowod"), false);
    ASSERT_TRUE(t->GoTo(rec).ok());
    ASSERT_TRUE(t->LockRecord().ok());
    ASSERT_TRUE(t->Delete().ok());
    ASSERT_TRUE(t->Commit().ok());
  }
  const RunResult listed = f.Run({"DELETE_WZ"});
  EXPECT_EQ(listed.exit_code, 0) << f.Log();
  // The listed line pairs the deleted note's date and party with the date and party of its live
  // twin of the same number.
  EXPECT_NE(listed.out.find("WZ        1 skasowany: 04.11.2024 K1      ,  istnieje: 05.11.2024 K2"), std::string::npos)
      << listed.out;
  EXPECT_EQ(listed.out.find("WZ        2 skasowany"), std::string::npos) << listed.out;
  // ReadRecords leaves out deleted records, so a count of 1 shows the job left both deletions in
  // place.
  EXPECT_EQ(ReadRecords(f.Period("dowod")).size(), 1u) << "the period's headers are only read";
}

}  // namespace
}  // namespace serwis::scenario

namespace serwis::scenario {
namespace {

// REP_TENWAL: PS 7 has its twin PT 30 ("-7" in its text) with another
// net; PS 8's twin agrees. With "NAPRAW.PT" PS 7 takes PT 30's net and
// lines: line 1 changed, line 2 appended, its own line 3 deleted.
TEST(RepairImports, BranchDocumentsComparedAndRepaired) {
  // With the firm in "firm", a folder created next to it is the sibling that the job reads.
  RepairFolder f(TestName(), "firm");
  // This is the other branch's period folder for 24/11, and it uses upper-case table names.
  const std::filesystem::path other = f.dir().path() / "VAT_KEM1" / "24" / "11";
  std::filesystem::create_directories(other);
  auto header = [](const std::string& rd, const std::string& nrd, const std::string& netto, const std::string& text) {
    return Record{{"RD", rd}, {"NRD", nrd}, {"NETTO", netto}, {"ODBIORCA", text}, {"ODB", "K1"}, {"DATA", "20241107"}};
  };
  auto line = [](const std::string& rd, const std::string& nrd, const std::string& lp, const std::string& qty) {
    return Record{{"RD", rd}, {"NRD", nrd}, {"LP", lp}, {"INDEKS", "A"}, {"ILOSC", qty}, {"ODB", "K1"}, {"DATA", "20241107"}};
  };
  // A twin is found by the "-N" in its text: "dostawa -7" marks PT 30 as the twin of PS 7, and
  // "dostawa -8" marks PT 31 as the twin of PS 8.
  WriteTable(other / "DOWOD.DBF", ReadFields(f.Period("dowod")),
             {header("PT ", "      30", "150", "dostawa -7"), header("PT ", "      31", "20", "dostawa -8")});
  WriteTable(other / "DOW.DBF", ReadFields(f.Period("dow")),
             {line("PT ", "      30", "  1", "5"), line("PT ", "      30", "  2", "6")});
  f.SetTable("dowod", {header("PS ", "       7", "100", "ps siedem"), header("PS ", "       8", "20", "ps osiem")});
  f.SetTable("dow", {line("PS ", "       7", "  1", "1"), line("PS ", "       7", "  3", "9")});
  const RunResult compared = f.Run({"REP_TENWAL"});
  EXPECT_EQ(compared.exit_code, 0) << f.Log();
  // Each report line gives the kind, own number, twin's number, own net and twin's net. A mismatch
  // ends after the nets, while an agreeing pair adds "dobrze".
  EXPECT_NE(compared.out.find("PS        7       30        100.00        150.00\n"), std::string::npos) << compared.out;
  EXPECT_NE(compared.out.find("PS        8       31         20.00         20.00 dobrze"), std::string::npos) << compared.out;
  EXPECT_NE(compared.out.find('\f'), std::string::npos) << "the report ends with a form feed";
  // NETTO is stored with four decimals, so 100 reads back as "100.0000".
  EXPECT_EQ(Trimmed(f.Find("dowod", "NRD", "       7").at("NETTO")), "100.0000") << "compared only";

  // Creating NAPRAW.PT, here holding a single newline, in the firm folder switches the job from
  // comparing to repairing.
  std::ofstream(f.P("NAPRAW.PT")).put('\n');
  const RunResult repaired = f.Run({"REP_TENWAL"});
  EXPECT_EQ(repaired.exit_code, 0) << f.Log();
  const Record ps7 = f.Find("dowod", "NRD", "       7");
  EXPECT_EQ(Trimmed(ps7.at("NETTO")), "150.0000");
  EXPECT_EQ(ps7.at("ODBIORCA"), "ps siedem") << "the text is kept";
  std::vector<std::string> lines;
  for (const Record& r : ReadRecords(f.Period("dow"))) lines.push_back(r.at("RD") + Trimmed(r.at("NRD")) + r.at("LP") + Trimmed(r.at("ILOSC")));
  // LP 1 takes the twin's quantity 5 in place of 1, LP 2 with quantity 6 is appended, and the PS's
  // own LP 3 is gone. LP keeps its leading blanks, which gives "PS7  1" followed by "5.000".
  EXPECT_EQ(lines, (std::vector<std::string>{"PS7  15.000", "PS7  26.000"}));
  EXPECT_NE(repaired.out.find("usuwam dow PS        7 poz.  3"), std::string::npos) << repaired.out;
}

}  // namespace
}  // namespace serwis::scenario
