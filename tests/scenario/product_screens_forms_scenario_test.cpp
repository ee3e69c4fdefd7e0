// The product browse with its real forms, picker and printouts: products
// and norm lines added and edited through the forms, the printouts reached
// through the viewer. Each run's keys are scripted; the tables and the last
// screen are checked after it. A run whose keys run out ends with exit code
// 1 and names the screen that waited for the next key.
#include <gtest/gtest.h>

#include <map>

#include "scenario/product_screens_fixture.h"
#include "scenario/table_helpers.h"

namespace serwis::scenario {
namespace {

class ProductScreensForms : public ProductScreens {
 protected:
  // The screen that waited when the keys ran out.
  static bool WaitedIn(const RunResult& r, const std::string& screen) {
    return r.screen.find("waiting for a key: " + screen) != std::string::npos;
  }
  // A norm-line form filled in: material typed (or chosen in the picker
  // with Enter when `pick`), name, unit, norm and cost accepted as given.
  static std::string Line(const std::string& material, const std::string& name, const std::string& unit,
                          const std::string& norm) {
    return "{ENTER}" + material + "{ENTER}" + name + "{ENTER}" + unit + "{ENTER}" + norm + "{ENTER}{ENTER}";
  }
  static std::string PickedLine(const std::string& material) {
    return "{ENTER}" + material + "{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}";
  }
};

// F5 adds a product through the form: the code is no product, so the
// picker opens and is left with Esc; the product written, its empty norm
// window opens at once, and the form's row is given back.
TEST_F(ProductScreensForms, F5AddsAProductAndOpensItsEmptyNorms) {
  Bakery();
  const RunResult r = Run("{ESC}{F5}{ENTER}PACZEK{ENTER}{ESC}paczek z roza{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}", {}, 1);
  EXPECT_TRUE(WaitedIn(r, "normy wyrobu (DBU_NORMY)")) << r.screen;
  const Record added = f_.Product("PACZEK");
  EXPECT_EQ(added.at("NAZWA"), "PACZEK Z ROZA");
  EXPECT_EQ(added.at("JM"), "SZT");
  EXPECT_EQ(Num(added, "IL_JM"), 1);
  const std::vector<std::string> rows = Rows(r.screen);
  EXPECT_PRED2(Starts, rows[0], "M│INDEKS  │NAZWY SUROWCOW");
  EXPECT_PRED2(Starts, rows[2], " │        │      ");
  EXPECT_EQ(rows[21], "1│PACZEK  │PACZEK Z ROZA                 │SZT│   1│         │**│       │    0.00");
  EXPECT_EQ(rows[24], "");
  EXPECT_TRUE(Norms("PACZEK").empty());
}

// In the norm window F5 (or Enter) asks lines until a form is abandoned:
// one typed in full, one chosen in the picker (its norm becomes 1). They
// live in the station copy until Esc writes them to NOR and the product is
// rolled up (2 x 2.00 + 1 x 1.00).
TEST_F(ProductScreensForms, NormLinesAddedUntilAFormIsAbandonedReachNorOnEsc) {
  Bakery();
  const std::string lines = Line("MAKA", "Maka", "kg", "2") + PickedLine("SOL") + "{ESC}";
  const RunResult open = Run("{ESC}CI{F5}" + lines, {}, 1);
  EXPECT_TRUE(WaitedIn(open, "normy wyrobu (DBU_NORMY)")) << open.screen;
  const std::vector<std::string> shown = Rows(open.screen);
  EXPECT_PRED2(Starts, shown[2], "1│MAKA    │Maka                          │kg │     2.000│   2.0000");
  EXPECT_PRED2(Starts, shown[3], "1│SOL     │Towar SOL                     │szt│     1.000│   1.0000");
  EXPECT_PRED2(Starts, shown[14], std::string(60, ' ') + "5.0000 └");
  EXPECT_TRUE(Norms("CIASTO").empty());

  const RunResult written = Run("{ESC}CI{ENTER}" + lines + "{ESC}", {}, 1);
  EXPECT_TRUE(WaitedIn(written, "wyroby (DBU_WYROBY)")) << written.screen;
  EXPECT_EQ(Norms("CIASTO"), (std::map<std::string, double>{{"MAKA", 2}, {"SOL", 1}}));
  EXPECT_DOUBLE_EQ(Num(f_.Product("CIASTO"), "CENA0"), 5);
  EXPECT_EQ(Rows(written.screen)[20], "1│CIASTO  │Wyrob CIASTO                  │szt│   1│   5.0000│**│       │    5.00");
}

// F4 on a norm line edits it in place; the change reaches NOR on Esc.
TEST_F(ProductScreensForms, F4EditsANormLineWrittenBackOnEsc) {
  Bakery();
  const std::string edit = "{ESC}{DOWN}{DOWN}{F4}{ENTER}{ENTER}{ENTER}{ENTER}3.5{ENTER}{ENTER}";
  const RunResult edited = Run(edit, {}, 1);
  EXPECT_TRUE(WaitedIn(edited, "normy wyrobu (DBU_NORMY)")) << edited.screen;
  EXPECT_PRED2(Starts, Rows(edited.screen)[3], "1│MAKA    │Surowiec MAKA                 │kg │     3.500│   2.0000");
  EXPECT_EQ(Norms("CHLEB"), (std::map<std::string, double>{{"DROZDZE", 0.1}, {"MAKA", 2}}));
  Run(edit + "{ESC}{ESC}");
  EXPECT_EQ(Norms("CHLEB"), (std::map<std::string, double>{{"DROZDZE", 0.1}, {"MAKA", 3.5}}));
  EXPECT_EQ(Norms("BULKA"), (std::map<std::string, double>{{"MAKA", 3}}));
  // 3.5 x 2.00 + 0.1 x 5.00
  EXPECT_DOUBLE_EQ(Num(f_.Product("CHLEB"), "CENA0"), 7.5);
}

// F4 on a product edits its name and batch size on its row; the key stays.
// Its price line follows (Enter keeps the price 8.00).
TEST_F(ProductScreensForms, F4EditsTheProductOnItsRow) {
  Bakery();
  const RunResult r = Run("{ESC}{DOWN}{ESC}{F4}{CTRL_Y}chleb razowy{ENTER}{ENTER}2{ENTER}{ENTER}{ENTER}", {}, 1);
  EXPECT_TRUE(WaitedIn(r, "normy wyrobu (DBU_NORMY)")) << r.screen;
  const Record bread = f_.Product("CHLEB");
  EXPECT_EQ(bread.at("NAZWA"), "CHLEB RAZOWY");
  EXPECT_EQ(Num(bread, "IL_JM"), 2);
  EXPECT_EQ(Num(bread, "CENA"), 8);
  // (2 x 2.00 + 0.1 x 5.00) / 2
  EXPECT_DOUBLE_EQ(Num(bread, "CENA0"), 2.25);
  const std::string row = Rows(r.screen)[19];
  EXPECT_PRED2(Starts, row, "1│CHLEB   │CHLEB RAZOWY                  │");
  EXPECT_NE(row.find("│   2│   2.2500│28│   5.75│    8.00"), std::string::npos) << row;
}

// Enter on the end row of the product table adds a product (there is no
// product there to take the warehouse from: it is typed).
TEST_F(ProductScreensForms, EnterAtTheEndOfTheProductsAddsOne) {
  Bakery();
  const RunResult r =
      Run("{ESC}{CTRL_PGDN}{ESC}{DOWN}{ENTER}1{ENTER}ROGAL{ENTER}{ESC}ROGAL{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}", {}, 1);
  EXPECT_TRUE(WaitedIn(r, "normy wyrobu (DBU_NORMY)")) << r.screen;
  EXPECT_EQ(f_.Product("ROGAL").at("NAZWA"), "ROGAL");
  EXPECT_EQ(f_.Table("wyr.dbf").size(), 4u);
}

// Ctrl-F1, F9 and F7 in the product browse and F9 in the norm window show
// their printouts in the viewer; Esc leaves the viewer for the browse (the
// product browse settles again: its norm window opens).
TEST_F(ProductScreensForms, PrintoutsReachTheViewerAndEscLeavesIt) {
  Bakery();
  struct Case {
    const char* keys;
    std::vector<std::string> lines;
  } cases[] = {
      {"{ESC}{CTRL_F1}", {"ROZLICZENIE TECHNOLOGICZNE", "Esc      - Wyjscie"}},
      {"{CTRL_F1}", {"ROZLICZENIE TECHNOLOGICZNE"}},
      {"{ESC}{F9}",
       {"NORMY ZUZYCIA SUROWCOW DO PRODUKCJI", "WYROB         \xB3 1 BULKA    \xB3 Wyrob BULKA",
        "WYROB         \xB3 1 CHLEB    \xB3 Wyrob CHLEB"}},
      {"{ESC}{F7}{ENTER}MAKA{ENTER}",
       {"ZESTAWIENIE WYROBOW Z SUROWCEM mag=1, indeks=MAKA", "   1 1   BULKA    Wyrob BULKA",
        "   2 1   CHLEB    Wyrob CHLEB"}},
      {"{F9}",
       {"NORMY ZUZYCIA SUROWCOW DO PRODUKCJI", "WYROB         | 1 BULKA    | Wyrob BULKA",
        "NORMY ZUZYCIA | 1 MAKA     | Surowiec MAKA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunResult shown = Run(c.keys, {}, 1);
    EXPECT_TRUE(WaitedIn(shown, "report viewer")) << shown.screen;
    const std::string printed = f_.f().dir().Read("rob/wydruk01.prn");
    for (const std::string& line : c.lines) EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    EXPECT_NE(printed.find("Program \xAFPROLIN\xAE"), std::string::npos);
    const RunResult left = Run(std::string(c.keys) + "{ESC}", {}, 1);
    EXPECT_TRUE(WaitedIn(left, "normy wyrobu (DBU_NORMY)")) << left.screen;
  }
}

// F1 opens the stock picker (columns 21-79) on the item under the cursor;
// Esc leaves it with the browses as they were.
TEST_F(ProductScreensForms, F1OpensThePickerAndEscLeavesIt) {
  Bakery();
  const RunResult open = Run("{ESC}{F1}", {}, 1);
  EXPECT_TRUE(WaitedIn(open, "wybor towaru (RTP_HELP)")) << open.screen;
  const std::vector<std::string> rows = Rows(open.screen);
  EXPECT_NE(rows[0].find("│INDEKS  │NAZWY SUROWCOW                │JM │ ILOSC"), std::string::npos) << open.screen;
  EXPECT_NE(rows[2].find("1│BULKA   │Towar BULKA"), std::string::npos) << open.screen;
  const RunResult left = Run("{ESC}{F1}{ESC}", {}, 1);
  EXPECT_TRUE(WaitedIn(left, "normy wyrobu (DBU_NORMY)")) << left.screen;
  EXPECT_EQ(Rows(left.screen)[16], "M│INDEKS  │NAZWY WYROBOW                 │JM │i/JM│CENA sr/1│S%│ROBOCI.│CENA N/1");
  const RunResult from_norms = Run("{F1}{ESC}", {}, 1);
  EXPECT_TRUE(WaitedIn(from_norms, "normy wyrobu (DBU_NORMY)")) << from_norms.screen;
  EXPECT_PRED2(Starts, Rows(from_norms.screen)[2], "1│MAKA    │Surowiec MAKA");
}

}  // namespace
}  // namespace serwis::scenario
