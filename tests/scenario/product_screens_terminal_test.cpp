// The product browse in a real terminal (tmux): the bread's flour line is
// deleted, or edited through the norm-line form, in the norm window, and
// the shared norm table is read while the program still runs and after it
// has ended.
#include <gtest/gtest.h>

#include <map>

#include "scenario/production_helpers.h"
#include "scenario/table_helpers.h"
#include "support/tmux_session.h"

namespace serwis::scenario {
namespace {

using testing_support::TmuxAvailable;
using testing_support::TmuxSession;

std::map<std::string, double> NormsOf(const ProductionFolder& f, const std::string& product) {
  std::map<std::string, double> by;
  for (const Record& n : f.Table("nor.dbf"))
    if (n.at("INDEKS") == product) by[n.at("INDEKSS")] += Num(n, "NORMA");
  return by;
}

// Bread (2 kg flour, 0.1 kg yeast) and bun (3 kg flour) in a fresh folder.
void Bakery(ProductionFolder& f) {
  f.Prepare({StockItem("MAKA", "100", "2", "2.5"), StockItem("DROZDZE", "10", "5", "6"),
             StockItem("CHLEB", "0", "3", "4"), StockItem("BULKA", "0", "0", "0")},
            {ProductRow("BULKA", "1", "1"), ProductRow("CHLEB", "1", "8")},
            {NormRow("CHLEB", "MAKA", "2"), NormRow("CHLEB", "DROZDZE", "0.1"), NormRow("BULKA", "MAKA", "3")});
}

// Starts the product browse and brings the bread's norm window up with the
// flour line highlighted.
void OpenBreadNorms(TmuxSession& tmux, const ProductionFolder& f) {
  ASSERT_TRUE(tmux.Start(std::string(SERWIS_BIN_DIR) + "/serwis DBU_WYROBY", f.P("").string(),
                         "SERWIS_TODAY=2024-11-15 SERWIS_NOW=12:00:00"));
  // The bun's norms are open above the products.
  ASSERT_TRUE(tmux.WaitFor("│Wyrob CHLEB"));
  ASSERT_TRUE(tmux.WaitUntil("the bun's norm line", [](const testing_support::Capture& c) {
    return c.Row(2).rfind("1│MAKA    │Surowiec MAKA", 0) == 0;
  }));
  EXPECT_NE(tmux.Row(1).find("│Tab-Okno   │"), std::string::npos) << tmux.Screen();

  // Esc closes the bun's norms; Down moves to the bread and opens its norms
  // (yeast, then flour); Down in the norm window reaches the flour.
  // An Esc is told from the start of a key sequence by the pause after it:
  // the next key goes only once the Esc has acted (the bun rolled up).
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitUntil("the bun rolled up", [](const testing_support::Capture& c) {
    return c.Row(18).find("│   6.0000│") != std::string::npos;
  }));
  // The norm window clears the keys typed ahead when it opens: the next
  // key goes once it is there.
  tmux.Keys("Down");
  ASSERT_TRUE(tmux.WaitUntil("the bread's norms", [](const testing_support::Capture& c) {
    return c.Row(2).rfind("1│DROZDZE │", 0) == 0 && c.Row(3).rfind("1│MAKA    │", 0) == 0;
  }));
  tmux.Keys("Down");
}

TEST(ProductScreensTerminal, NormLineDeletedInTheNormWindowAndNorAfterEsc) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  ProductionFolder f("product_screens_terminal");
  Bakery(f);
  TmuxSession tmux("product_screens");
  OpenBreadNorms(tmux, f);
  if (HasFatalFailure()) return;
  tmux.Keys("F8");
  ASSERT_TRUE(tmux.WaitFor("Skasowac pozycje ?"));
  tmux.Keys("-l T");
  ASSERT_TRUE(tmux.WaitUntil("the flour line gone", [](const testing_support::Capture& c) {
    return c.Row(2).rfind("1│DROZDZE │", 0) == 0 && c.Row(3).find("MAKA") == std::string::npos &&
           c.screen.find("Skasowac") == std::string::npos;
  }));
  // Deleted from the shared table at once, while the window is still open.
  EXPECT_EQ(NormsOf(f, "CHLEB"), (std::map<std::string, double>{{"DROZDZE", 0.1}}));

  // Esc writes the rest back, Esc leaves.
  tmux.Keys("Escape");
  // Without its flour the bread costs 0.1 x 5.00.
  ASSERT_TRUE(tmux.WaitUntil("the bread rolled up", [](const testing_support::Capture& c) {
    return c.Row(19).find("│   0.5000│") != std::string::npos;
  }));
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXIT="));
  EXPECT_NE(tmux.Screen().find("EXIT=0"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(NormsOf(f, "CHLEB"), (std::map<std::string, double>{{"DROZDZE", 0.1}}));
  EXPECT_EQ(NormsOf(f, "BULKA"), (std::map<std::string, double>{{"MAKA", 3}}));
}

// F4 on the flour line opens the norm-line form on its row; the norm typed
// over (2 -> 3.5) shows in the window at once but reaches NOR only when Esc
// writes the station copy back.
TEST(ProductScreensTerminal, NormLineEditedWithF4ReachesNorOnEsc) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  ProductionFolder f("product_screens_terminal_edit");
  Bakery(f);
  TmuxSession tmux("product_screens_edit");
  OpenBreadNorms(tmux, f);
  if (HasFatalFailure()) return;
  // Warehouse, code, name and unit accepted; the norm typed; the cost
  // (the stock's, 2.0000) accepted.
  tmux.Keys("F4");
  tmux.Keys("Enter Enter Enter Enter");
  tmux.Keys("-l 3.5");
  tmux.Keys("Enter Enter");
  ASSERT_TRUE(tmux.WaitUntil("the flour line edited", [](const testing_support::Capture& c) {
    return c.Row(3).rfind("1│MAKA    │Surowiec MAKA                 │kg │     3.500│   2.0000", 0) == 0 &&
           c.Row(2).rfind("1│DROZDZE │", 0) == 0;
  }));
  // Only in the station copy so far.
  EXPECT_EQ(NormsOf(f, "CHLEB"), (std::map<std::string, double>{{"DROZDZE", 0.1}, {"MAKA", 2}}));

  // Esc writes the copy back and rolls the bread up: 3.5 x 2.00 + 0.1 x 5.00.
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitUntil("the bread rolled up", [](const testing_support::Capture& c) {
    return c.Row(19).find("│   7.5000│") != std::string::npos;
  }));
  EXPECT_EQ(NormsOf(f, "CHLEB"), (std::map<std::string, double>{{"DROZDZE", 0.1}, {"MAKA", 3.5}}));
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXIT="));
  EXPECT_NE(tmux.Screen().find("EXIT=0"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(NormsOf(f, "CHLEB"), (std::map<std::string, double>{{"DROZDZE", 0.1}, {"MAKA", 3.5}}));
  EXPECT_EQ(NormsOf(f, "BULKA"), (std::map<std::string, double>{{"MAKA", 3}}));
}

}  // namespace
}  // namespace serwis::scenario
