// The product and norm screens run as the job DBU_WYROBY on a small bakery:
// keys scripted, the tables and the last screen checked after each script.
#include <gtest/gtest.h>

#include <map>

#include "scenario/product_screens_fixture.h"
#include "scenario/table_helpers.h"
#include "store/dbf_table.h"

namespace serwis::scenario {
namespace {

// The browse opens on the first product with its norms in the upper window
// (rolled up at the first opening), the legend at the right, the products
// below; Esc from the norms and Esc from the products end the job and give
// the screen back.
TEST_F(ProductScreens, OpensWithLegendNormsAndProductsAndEscLeaves) {
  Bakery();
  const RunResult open = Run("", {}, 1);  // the keys run out in the norm browse
  const std::vector<std::string> rows = Rows(open.screen);
  EXPECT_PRED2(Starts, rows[0], "M│INDEKS  │NAZWY SUROWCOW                │JM │ ILOSC");
  EXPECT_PRED2(Starts, rows[2], "1│MAKA    │Surowiec MAKA                 │kg │     3.000│   2.0000");
  EXPECT_NE(rows[1].find("│Tab-Okno   │"), std::string::npos) << open.screen;
  EXPECT_NE(rows[8].find("│F11-Drukuj │"), std::string::npos) << open.screen;
  EXPECT_NE(rows[14].find("6.0000 └───────────┘"), std::string::npos) << open.screen;  // the bun's batch cost
  EXPECT_EQ(rows[16], "M│INDEKS  │NAZWY WYROBOW                 │JM │i/JM│CENA sr/1│S%│ROBOCI.│CENA N/1");
  EXPECT_EQ(rows[18], "1│BULKA   │Wyrob BULKA                   │szt│   1│   6.0000│**│       │    6.00");
  EXPECT_EQ(rows[19], "1│CHLEB   │Wyrob CHLEB                   │szt│   1│   4.5000│56│   3.50│    8.00");

  const RunResult done = Run("{ESC}{ESC}");
  EXPECT_EQ(done.screen.find("NAZWY WYROBOW"), std::string::npos) << done.screen;
}

// A movement key goes to the norm window while it is open: the next
// product's norms come only after Esc and then the key.
TEST_F(ProductScreens, MovingToTheNextProductNeedsEscFirst) {
  Bakery();
  const std::vector<std::string> in_norms = Rows(Run("{DOWN}{DOWN}", {}, 1).screen);
  EXPECT_PRED2(Starts, in_norms[2], "1│MAKA");
  EXPECT_EQ(in_norms[3].find("DROZDZE"), std::string::npos);
  const std::vector<std::string> next = Rows(Run("{ESC}{DOWN}", {}, 1).screen);
  EXPECT_PRED2(Starts, next[2], "1│DROZDZE │Surowiec D");
  EXPECT_PRED2(Starts, next[3], "1│MAKA    │Surowiec");
}

// The search prefix is sought after the warehouse of the product under the
// cursor; a character that matches nothing is dropped and the cursor
// stays; the prefix shows on row 24.
TEST_F(ProductScreens, SearchPrefixKeepsTheCursorWhenNothingMatches) {
  Bakery();
  const std::vector<std::string> found = Rows(Run("{ESC}CH", {}, 1).screen);
  EXPECT_PRED2(Starts, found[2], "1│DROZDZE │Surowiec D");
  EXPECT_EQ(found[24], "CH");
  const std::vector<std::string> dropped = Rows(Run("{ESC}CHX", {}, 1).screen);
  EXPECT_PRED2(Starts, dropped[2], "1│DROZDZE │Surowiec D");
  EXPECT_EQ(dropped[24], "CH");
  const std::vector<std::string> none = Rows(Run("{ESC}Z", {}, 1).screen);
  EXPECT_PRED2(Starts, none[2], "1│MAKA");  // still the bun
  EXPECT_EQ(none[24], "");
  // Backspace shortens the prefix and seeks again: "CI" found the cake,
  // "C" goes back to the bread.
  const std::vector<std::string> shorter = Rows(Run("{ESC}CI{BS}", {}, 1).screen);
  EXPECT_PRED2(Starts, shorter[2], "1│DROZDZE │Surowiec D");
  EXPECT_EQ(shorter[24], "C");
}

// F8 on the bread deletes it and every one of its norm lines at once (the
// keys run out in the next product's norm window, before any Esc).
TEST_F(ProductScreens, DeletingAProductDeletesItsNormLinesAtOnce) {
  Bakery();
  Run("{ESC}{DOWN}{ESC}{F8}N", {}, 1);
  EXPECT_EQ(Norms("CHLEB").size(), 2u);
  Run("{ESC}{DOWN}{ESC}{F8}T", {}, 1);
  EXPECT_TRUE(Norms("CHLEB").empty());
  EXPECT_EQ(Norms("BULKA"), (std::map<std::string, double>{{"MAKA", 3}}));
  std::vector<std::string> products;
  for (const Record& p : f_.Table("wyr.dbf")) products.push_back(p.at("INDEKS"));
  EXPECT_EQ(products, (std::vector<std::string>{"BULKA", "CIASTO"}));
}

TEST_F(ProductScreens, AltF8DeletesEveryProductWithoutNorms) {
  Bakery();
  Run("{ESC}{ALT_F8}T{ESC}{ESC}");
  std::vector<std::string> products;
  for (const Record& p : f_.Table("wyr.dbf")) products.push_back(p.at("INDEKS"));
  EXPECT_EQ(products, (std::vector<std::string>{"BULKA", "CHLEB"}));
}

// F8 in the norm window deletes the line from NOR at once; Esc writes the
// other lines back unchanged.
TEST_F(ProductScreens, NormLineDeletedFromTheSharedTableAtOnce) {
  Bakery();
  Run("{ESC}{DOWN}{F8}T", {}, 1);
  EXPECT_EQ(Norms("CHLEB"), (std::map<std::string, double>{{"MAKA", 2}}));
  Run("{ESC}{DOWN}{ESC}{ESC}");
  EXPECT_EQ(Norms("CHLEB"), (std::map<std::string, double>{{"MAKA", 2}}));
  EXPECT_EQ(Norms("BULKA"), (std::map<std::string, double>{{"MAKA", 3}}));
  EXPECT_EQ(f_.Table("nor.dbf").size(), 2u);
}

// Tab hides the costs and margins (right 9 is had by default).
TEST_F(ProductScreens, TabHidesAndShowsCosts) {
  Bakery();
  const std::vector<std::string> hidden = Rows(Run("{ESC}{TAB}", {}, 1).screen);
  EXPECT_EQ(hidden[19], "1│CHLEB   │Wyrob CHLEB                   │szt│   1│         │  │       │    8.00");
  const std::vector<std::string> shown = Rows(Run("{ESC}{TAB}{ESC}{TAB}", {}, 1).screen);
  EXPECT_EQ(shown[19], "1│CHLEB   │Wyrob CHLEB                   │szt│   1│   4.5000│56│   3.50│    8.00");
}

// Another station holds the bun's norm line while the norm window is left:
// the line is not written, the operator is told which line, and the line
// keeps its stored values.
TEST_F(ProductScreens, WriteBackSkippedUnderAnotherStationsLockIsShown) {
  Bakery();
  Run("{ESC}{ESC}");  // everything rolled up: nothing left to change but the write-back
  auto nor = Hold(f_.P("nor.dbf"), false);
  const int indeks = nor->FieldIndex("INDEKS");
  uint32_t bun = 0;
  for (uint32_t r = 1; bun == 0 && r <= nor->RecCount(); ++r)
    if (nor->GoTo(r).ok() && nor->Get(indeks).str().substr(0, 5) == "BULKA") bun = r;
  ASSERT_NE(bun, 0u);
  ASSERT_TRUE(nor->LockRecord(bun).ok());
  Run("{ESC}{ESC}");
  const std::string shown = f_.f().dir().Read("serwis.log");
  EXPECT_NE(shown.find("Nie zapisano (rekord zajety): norma 1 BULKA, 1 MAKA"), std::string::npos) << shown;
  EXPECT_NE(f_.f().dir().Read("error.log").find("norma 1 BULKA, 1 MAKA"), std::string::npos);
  EXPECT_EQ(Norms("BULKA"), (std::map<std::string, double>{{"MAKA", 3}}));
}

}  // namespace
}  // namespace serwis::scenario
