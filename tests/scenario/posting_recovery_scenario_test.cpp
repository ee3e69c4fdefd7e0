// A posting stopped by SIGKILL at each of its moments, then the program run
// again by name on the folder as the stop left it: one complete document
// under the next number, every line once, the stock moved once, the counter
// continuous, nothing of the posting left behind. Also: writes skipped for a
// lock another station holds are reported and made by the next run, and two
// stations posting the same kind at once never share a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scenario/posting_helpers.h"
#include "scenario/stop_helpers.h"

namespace serwis::scenario {
namespace {

using Records = std::vector<Record>;

Records Kinds() {
  return {{{"RD", "FV "}, {"OPIS", "FAKTURA VAT"}, {"R_P", "R"}, {"S_Z", "S"}, {"KTO", "O"}, {"NRD", "8"}}};
}

Records Items() {
  return {{{"MAG", "1"}, {"INDEKS", "A1"}, {"NAZWA", "Towar A1"}, {"ILOSC", "100"}, {"CENA0", "5"}, {"CENA", "8"}},
          {{"MAG", "1"}, {"INDEKS", "B2"}, {"NAZWA", "Towar B2"}, {"ILOSC", "100"}, {"CENA0", "2"}, {"CENA", "4"}}};
}

// Waits, up to 20 seconds, until the state holds; true when it did.
template <typename Pred>
bool WaitUntil(Pred holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

Records Customers() { return {{{"ODB", "K001"}, {"NODB", "Kowalski Jan"}}}; }

// n lines, A1 and B2 by turns, one piece each at 8.00 / 4.00.
Records Invoice(int n) {
  Records lines;
  for (int i = 0; i < n; ++i) {
    Record r = BufferLine("FV ", "1", i % 2 == 0 ? "A1" : "B2", "1", i % 2 == 0 ? "8" : "4", "1");
    r["ODB"] = "K001";
    r["SPZ"] = "G";
    lines.push_back(r);
  }
  return lines;
}

double KindCounter(const PostingFolder& f) {
  for (const Record& k : f.Period("slow"))
    if (k.at("RD") == "FV") return Num(k, "NRD");
  return -1;
}

// The complete posting of Invoice(20) as number 9: 10 pieces out of each
// item, lines "  1".."20" once each, NETTO 10 * 8 + 10 * 4 = 120.
void ExpectInvoiceNine(const PostingFolder& f) {
  const Records h = f.Headers("FV ");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].at("NRD"), "       9");
  EXPECT_DOUBLE_EQ(Num(h[0], "NETTO"), 120);
  EXPECT_DOUBLE_EQ(Num(h[0], "WARTOSC0"), 70);  // 10 * 5 + 10 * 2
  const Records lines = f.DocumentLines("FV ");
  ASSERT_EQ(lines.size(), 20u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].at("NRD"), "       9");
    EXPECT_EQ(std::atoi(lines[i].at("LP").c_str()), int(i) + 1);
  }
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "A1"), "ILOSC"), 90);
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "B2"), "ILOSC"), 90);
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "A1"), "B_R_I"), 10);
  EXPECT_EQ(KindCounter(f), 9);
  EXPECT_FALSE(f.JournalLeft());
}

TEST(PostingRecovery, StoppedPostingIsFinishedOnceUnderItsNumber) {
  for (const char* at : {"REP_DOW_WITH_D:journal", "REP_DOW_WITH_D:number-intended", "REP_DOW_WITH_D:numbered",
                         "REP_DOW_WITH_D:header", "REP_DOW_WITH_D:stock-intended", "REP_DOW_WITH_D:stock-written",
                         "REP_DOW_WITH_D:line11", "REP_DOW_WITH_D:committed", "REP_DOW_WITH_D:cleared"}) {
    SCOPED_TRACE(at);
    PostingFolder f(std::string("recover_") + (at + 15));
    f.Prepare(Kinds(), Items(), Customers());
    f.Buffer(Invoice(20));
    const StoppedRun stopped = RunProgramStoppedAt(f.dir(), {"REP_DOW_WITH_D"}, at);
    ASSERT_TRUE(stopped.killed) << at << " never reached (exit " << stopped.exit_code << ")";
    const RunResult again = RunProgram(f.dir(), {"REP_DOW_WITH_D"});
    ASSERT_EQ(again.exit_code, 0) << again.screen << f.dir().Read("error.log");
    ExpectInvoiceNine(f);
    // And the next posting takes 10: numbering stays continuous.
    f.Buffer(Invoice(2));
    ASSERT_EQ(RunProgram(f.dir(), {"REP_DOW_WITH_D"}).exit_code, 0);
    const Records h = f.Headers("FV ");
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[1].at("NRD"), "      10");
  }
}

// Another station holds item A1's record: its writes are skipped, reported
// with the document and line, and the run ends incomplete (exit 3); the
// journal stays, and the next run makes exactly the skipped writes.
TEST(PostingRecovery, SkippedWritesAreReportedAndMadeByTheNextRun) {
  PostingFolder f("recover_skipped");
  f.Prepare(Kinds(), Items(), Customers());
  f.Buffer(Invoice(2));  // line 1 of A1, line 2 of B2
  {
    auto stock = Hold(f.P("24/11/as.dbf"), false);
    ASSERT_TRUE(stock->GoTo(1).ok());
    ASSERT_TRUE(stock->LockRecord().ok());
    const RunResult r = RunProgram(f.dir(), {"REP_DOW_WITH_D"});
    EXPECT_EQ(r.exit_code, 3);
  }
  const std::string log = f.dir().Read("error.log");
  EXPECT_NE(log.find("Dokument FV 9: Nie zapisano: stan 1A1"), std::string::npos) << log;
  EXPECT_NE(log.find("pozycja 1"), std::string::npos) << log;
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "A1"), "ILOSC"), 100) << "A1's write was skipped";
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "B2"), "ILOSC"), 99);
  EXPECT_TRUE(f.JournalLeft());
  EXPECT_EQ(f.DocumentLines("FV ").size(), 2u);

  const RunResult again = RunProgram(f.dir(), {"REP_DOW_WITH_D"});
  ASSERT_EQ(again.exit_code, 0) << again.screen;
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "A1"), "ILOSC"), 99);
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "B2"), "ILOSC"), 99) << "B2 is not moved twice";
  EXPECT_EQ(f.DocumentLines("FV ").size(), 2u);
  EXPECT_EQ(f.Headers("FV ").size(), 1u);
  EXPECT_FALSE(f.JournalLeft());
  EXPECT_TRUE(ReadRecords(f.P("rob/d01.dbf")).empty());
}

// Two stations post invoices at the same moment into one folder.
TEST(PostingConcurrency, TwoStationsNeverShareANumber) {
  PostingFolder f("post_two_stations");
  f.Prepare(Kinds(), Items(), Customers());
  constexpr int kLines = 150;
  f.Buffer(Invoice(kLines), 1);
  f.Buffer(Invoice(kLines), 2);
  // A program of a third station keeps the firm open, so both sign in
  // beside it, and holds the kind's record until both are signed in (slots
  // 1 and 2 taken): otherwise, on a busy machine, the first could end and
  // free its slot before the second starts, and both would be station 1.
  auto firm = Hold(f.P("firma.dbf"), false);
  std::unique_ptr<store::DbfTable> kinds = Hold(f.P("24/11/slow.dbf"), false);
  ASSERT_TRUE(kinds->GoTop().ok());
  ASSERT_TRUE(kinds->LockRecord().ok());
  StoppedRun runs[2];
  std::thread a([&] { runs[0] = RunProgramWith(f.dir(), RunSpec{{"REP_DOW_WITH_D"}}); });
  std::thread b([&] { runs[1] = RunProgramWith(f.dir(), RunSpec{{"REP_DOW_WITH_D"}}); });
  const bool both_in = WaitUntil([&] {
    const Records firm_now = ReadRecords(f.P("firma.dbf"));
    return !firm_now.empty() && std::count(firm_now[0].at("ST").begin(), firm_now[0].at("ST").end(), '?') == 2;
  });
  ASSERT_TRUE(kinds->Unlock().ok());
  a.join();
  b.join();
  ASSERT_TRUE(both_in) << "the two stations were never signed in at once";
  EXPECT_EQ(runs[0].exit_code, 0);
  EXPECT_EQ(runs[1].exit_code, 0);
  const Records h = f.Headers("FV ");
  ASSERT_EQ(h.size(), 2u);
  EXPECT_NE(h[0].at("NRD"), h[1].at("NRD"));
  std::map<std::string, int> per_line;  // number + line -> count
  for (const Record& l : f.DocumentLines("FV ")) ++per_line[l.at("NRD") + "/" + l.at("LP")];
  EXPECT_EQ(per_line.size(), size_t(2 * kLines));
  for (const auto& [key, count] : per_line) EXPECT_EQ(count, 1) << key;
  // Stock = 100 minus every piece issued: 75 of each item per invoice.
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "A1"), "ILOSC"), 100 - 2 * 75);
  EXPECT_DOUBLE_EQ(Num(f.Item("1", "B2"), "B_R_I"), 2 * 75);
  EXPECT_EQ(KindCounter(f), 10);
  EXPECT_FALSE(f.JournalLeft());
}

}  // namespace
}  // namespace serwis::scenario
