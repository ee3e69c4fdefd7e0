// The norm-line form on the station copy, driven by scripted keys: bread
// with flour in the copy and in the norm table, flour and yeast in stock.
#include <gtest/gtest.h>

#include "production/norm_line_form.h"
#include "production/production_fixture.h"
#include "runtime/call_registry.h"

namespace serwis::production {
namespace {

using maintenance::Trim;
using runtime::Value;

class NormLineForm : public testing::ProductionScreenTest {
 protected:
  void Bakery(const std::string& firm = "PIEKARNIA TESTOWA") {
    OpenFirm(firm);
    Item("MAKA", 2, 2.5);
    Item("DROZDZE", 4, 6);
    Product("CHLEB", "CHLEB WIEJSKI", 12, 5);
    Norm("CHLEB", "MAKA", 3);
    Norm("CHLEB", "MAKA", 3, 0, kStationNormArea);
    SeekTo(kProductArea, "1CHLEB");
    SeekTo(kStationNormArea, "1CHLEB   1MAKA");
  }
  std::vector<testing::Fields> CopyLines() {
    return Records(kStationNormArea, {"INDEKSS", "NAZWAS", "JMS", "NORMA", "CENA0", "CENA", "LP"});
  }
  void PickerChooses(const std::string& key) {
    runtime::RegisterRoutine("RTP_HELP", [key](const std::vector<Value>&) { return Value(SeekIn(kStockArea, key)); });
  }
};

TEST_F(NormLineForm, CompleteLineIsStoredWithTheStockCost) {
  Bakery();
  // The warehouse comes from the copy's line; the norm's check takes the
  // stock cost 4.0000, which both prices of the line take.
  Keys("{ENTER}DROZDZE{ENTER}Drozdze{ENTER}kg{ENTER}0.125{ENTER}{ENTER}");
  EXPECT_TRUE(DOD_NOR());
  const auto lines = CopyLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("INDEKSS").str(), "DROZDZE ");
  EXPECT_DOUBLE_EQ(lines[0].at("NORMA").num(), 0.125);
  EXPECT_DOUBLE_EQ(lines[0].at("CENA0").num(), 4);
  EXPECT_DOUBLE_EQ(lines[0].at("CENA").num(), 4);
  EXPECT_EQ(Row(14).substr(57, 9), "   4.0000");
}

// The warehouse of a new line: "S" for one firm, else the copy's current
// line's, else the norm table's current line's.
TEST_F(NormLineForm, NewLineStartsFromTheWarehouseOfTheLineAtHand) {
  Bakery();
  Norm("CHLEB", "OCET", 1, 0, kStationNormArea, "2");
  SeekTo(kStationNormArea, "1CHLEB   2OCET");
  Keys("{ESC}");
  EXPECT_FALSE(DOD_NOR());
  EXPECT_EQ(Row(14).substr(0, 1), "2");

  Norm("CHLEB", "OLEJ", 1, 0, kNormArea, "3");
  SeekTo(kNormArea, "1CHLEB   3OLEJ");
  (void)TableIn(kStationNormArea)->GoBottom();
  (void)TableIn(kStationNormArea)->Skip(1);
  Keys("{ESC}");
  EXPECT_FALSE(DOD_NOR());
  EXPECT_EQ(Row(14).substr(0, 1), "3");
}

TEST_F(NormLineForm, EditingAtTheEndOfTheCopyAddsALine) {
  Bakery();
  (void)TableIn(kStationNormArea)->GoBottom();
  (void)TableIn(kStationNormArea)->Skip(1);
  Keys("{ENTER}DROZDZE{ENTER}Drozdze{ENTER}kg{ENTER}1{ENTER}{ENTER}");
  EXPECT_TRUE(ED_NOR(5));
  EXPECT_EQ(CopyLines().size(), 2u);
  EXPECT_TRUE(notices_.empty()) << ::testing::PrintToString(notices_);
}

TEST_F(NormLineForm, TambiraLinesStartInWarehouseS) {
  Bakery("TAMBIRA");
  Keys("{ESC}");
  EXPECT_FALSE(DOD_NOR());
  EXPECT_EQ(Row(14).substr(0, 1), "S");
}

TEST_F(NormLineForm, IncompleteOrAbandonedLinesAreNotStored) {
  Bakery();
  struct Case {
    const char* keys;
    const char* why;
  } cases[] = {
      {"{ENTER}DROZDZE{ENTER}Drozdze{ENTER}kg{ENTER}{ENTER}{ENTER}", "norm 0"},
      {"{ENTER}DROZDZE{ENTER}{ENTER}kg{ENTER}1{ENTER}{ENTER}", "no name"},
      {"{ENTER}DROZDZE{ENTER}Drozdze{ENTER}kg{ENTER}1{ESC}", "Esc"},
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    EXPECT_FALSE(DOD_NOR()) << c.why;
  }
  EXPECT_EQ(CopyLines().size(), 1u);
}

TEST_F(NormLineForm, ShortCodeLeftInThePickerStandsAsTyped) {
  Bakery();
  // "1" + "SO" opens the picker; Esc there keeps the code typed.
  Keys("{ENTER}SO{ENTER}{ESC}Sol{ENTER}kg{ENTER}1{ENTER}{ENTER}");
  EXPECT_TRUE(DOD_NOR());
  EXPECT_EQ(CopyLines().size(), 2u);
  EXPECT_TRUE(SeekIn(kStationNormArea, "1CHLEB   1SO"));
}

TEST_F(NormLineForm, ShortCodeOpensThePickerWhichFillsTheLine) {
  Bakery();
  PickerChooses("1DROZDZE");
  // "1" + "D": fewer than 5 characters. The picker's choice sets the norm
  // to 1; the remaining fields are accepted as filled.
  Keys("{ENTER}D{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}");
  EXPECT_TRUE(DOD_NOR());
  const auto lines = CopyLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("INDEKSS").str(), "DROZDZE ");
  EXPECT_EQ(Trim(lines[0].at("NAZWAS").str()), "Surowiec DROZDZE");
  EXPECT_EQ(lines[0].at("JMS").str(), "kg ");
  EXPECT_DOUBLE_EQ(lines[0].at("NORMA").num(), 1);
  EXPECT_DOUBLE_EQ(lines[0].at("CENA0").num(), 4);
}

// The real picker opens on the code typed; Enter on an item fills the
// line: a new line's norm becomes 1, an edited line keeps its norm.
TEST_F(NormLineForm, RealPickerChoiceFillsTheLineAndANormOfZeroBecomesOne) {
  Bakery();
  ASSERT_TRUE(runtime::HasRoutine("RTP_HELP"));
  Keys("{ENTER}D{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}");
  EXPECT_TRUE(DOD_NOR());
  ASSERT_TRUE(SeekIn(kStationNormArea, "1CHLEB   1DROZDZE"));
  RecordFields added = FieldsIn(kStationNormArea);
  EXPECT_EQ(Trim(added.Text("NAZWAS")), "Surowiec DROZDZE");
  EXPECT_EQ(added.Text("JMS"), "kg ");
  EXPECT_DOUBLE_EQ(added.Num("NORMA"), 1);
  EXPECT_DOUBLE_EQ(added.Num("CENA0"), 4);

  // The flour line (norm 3) edited to a short code and an item chosen.
  Item("OCET", 1.5, 2);
  SeekTo(kStationNormArea, "1CHLEB   1MAKA");
  Keys("{ENTER}{CTRL_Y}O{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}");
  EXPECT_TRUE(ED_NOR(3));
  ASSERT_TRUE(SeekIn(kStationNormArea, "1CHLEB   1OCET"));
  EXPECT_DOUBLE_EQ(FieldsIn(kStationNormArea).Num("NORMA"), 3);
  EXPECT_DOUBLE_EQ(FieldsIn(kStationNormArea).Num("CENA0"), 1.5);
  EXPECT_FALSE(SeekIn(kStationNormArea, "1CHLEB   1MAKA"));
}

TEST_F(NormLineForm, PickerAnsweringWithAKeyFillsTheLineToo) {
  Bakery();
  runtime::RegisterRoutine("RTP_HELP", [](const std::vector<Value>&) { return Value("1DROZDZE "); });
  Keys("{ENTER}D{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}");
  EXPECT_TRUE(DOD_NOR());
  EXPECT_TRUE(SeekIn(kStationNormArea, "1CHLEB   1DROZDZE"));
  // A picker that chose nothing leaves the short code as typed.
  runtime::RegisterRoutine("RTP_HELP", [](const std::vector<Value>&) { return Value(false); });
  Keys("{ENTER}SO{ENTER}Sol{ENTER}kg{ENTER}1{ENTER}{ENTER}");
  EXPECT_TRUE(DOD_NOR());
  EXPECT_TRUE(SeekIn(kStationNormArea, "1CHLEB   1SO"));
}

TEST_F(NormLineForm, MaterialAlreadyInTheProductIsRefused) {
  Bakery();
  Keys("{ENTER}MAKA{ENTER}Maka{ENTER}kg{ENTER}1{ENTER}{ENTER}");
  EXPECT_FALSE(DOD_NOR());
  EXPECT_TRUE(Noticed("1 CHLEB   , 1 MAKA     - masz juz"));
  EXPECT_EQ(CopyLines().size(), 1u);
}

TEST_F(NormLineForm, EditingToAnotherMaterialRekeysTheNormTableAtOnce) {
  Bakery();
  Keys("{ENTER}{CTRL_Y}DROZDZE{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}");
  EXPECT_TRUE(ED_NOR(3));
  const auto lines = CopyLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("INDEKSS").str(), "DROZDZE ");
  EXPECT_DOUBLE_EQ(lines[0].at("NORMA").num(), 3);
  const auto norms = Records(kNormArea, {"INDEKSS", "NORMA"});
  ASSERT_EQ(norms.size(), 1u);
  EXPECT_EQ(norms[0].at("INDEKSS").str(), "DROZDZE ");
}

TEST_F(NormLineForm, LockedNormLineIsNotRekeyedAndTheOperatorIsTold) {
  Bakery();
  HoldLock("nor", kNormArea, "1CHLEB   1MAKA");
  Keys("{ENTER}{CTRL_Y}DROZDZE{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}");
  (void)ED_NOR(3);
  EXPECT_TRUE(Noticed("Nie zapisano (rekord zajety): norma 1CHLEB    surowiec 1MAKA"))
      << ::testing::PrintToString(notices_);
  EXPECT_EQ(Records(kNormArea, {"INDEKSS"})[0].at("INDEKSS").str(), "MAKA    ");
  // The copy keeps the old material as well, so the write-back finds its
  // line and adds no second one beside it.
  const auto lines = CopyLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("INDEKSS").str(), "MAKA    ");
}

TEST_F(NormLineForm, LockedCopyLineIsNotStoredAndTheOperatorIsTold) {
  Bakery();
  HoldLock("rob\\nor01", kStationNormArea, "1CHLEB   1MAKA");
  Keys("{ENTER}{ENTER}{ENTER}{ENTER}5{ENTER}{ENTER}");
  EXPECT_FALSE(ED_NOR(3));
  EXPECT_TRUE(Noticed("Nie zapisano (rekord zajety): norma 1CHLEB    surowiec 1MAKA"));
  EXPECT_DOUBLE_EQ(CopyLines()[0].at("NORMA").num(), 3);
}

TEST_F(NormLineForm, DimensionsGiveTheNormWhenItIsLeftZero) {
  Touch("DUNAR.TXT");
  Bakery();
  // 2 x 3 x (z 0 = 1) x 4 = 24; the computed norm is accepted as it is.
  Keys("{ENTER}DROZDZE{ENTER}Drozdze{ENTER}kg{ENTER}{ENTER}{ENTER}2{ENTER}3{ENTER}{ENTER}4{ENTER}{ENTER}");
  EXPECT_TRUE(DOD_NOR());
  EXPECT_EQ(Row(15).substr(9, 2), "x:");
  EXPECT_EQ(Row(15).substr(45, 6), "ilosc:");
  const auto lines = Records(kStationNormArea, {"INDEKSS", "NORMA", "X", "Y", "Z", "ILOSC_XYZ", "LP"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("INDEKSS").str(), "DROZDZE ");
  EXPECT_DOUBLE_EQ(lines[0].at("NORMA").num(), 24);
  EXPECT_DOUBLE_EQ(lines[0].at("X").num(), 2);
  EXPECT_DOUBLE_EQ(lines[0].at("ILOSC_XYZ").num(), 4);
  // Two lines in the copy: the new one is number 2.
  EXPECT_EQ(lines[0].at("LP").str(), "   2");
}

}  // namespace
}  // namespace serwis::production
