// The product form driven by scripted keys on a small bakery: bread (batch
// 12) whose norms cost 6.50 a batch, so 0.5417 a loaf, sold at 5.00.
#include <gtest/gtest.h>

#include "production/product_codes.h"
#include "production/product_form.h"
#include "production/production_fixture.h"
#include "runtime/call_registry.h"

namespace serwis::production {
namespace {

using maintenance::Trim;
using runtime::Value;

class ProductForm : public testing::ProductionScreenTest {
 protected:
  void SetUp() override {
    ProductionScreenTest::SetUp();
    OpenFirm();
    Item("MAKA", 2, 2.5);
    Item("DROZDZE", 4, 6);
    Product("CHLEB", "CHLEB WIEJSKI", 12, 5);
    Norm("CHLEB", "MAKA", 3);
    Norm("CHLEB", "DROZDZE", 0.125);
    SeekTo(kProductArea, "1CHLEB");
  }
  RecordFields ProductAt(const std::string& indeks) {
    SeekTo(kProductArea, "1" + indeks);
    return FieldsIn(kProductArea);
  }
  size_t ProductCount() { return Records(kProductArea, {"INDEKS"}).size(); }
  // A picker that chooses the stock item with the key.
  void PickerChooses(const std::string& key) {
    runtime::RegisterRoutine("RTP_HELP", [key](const std::vector<Value>&) { return Value(SeekIn(kStockArea, key)); });
  }
};

TEST_F(ProductForm, AddedProductTakesBatchOneAndItsStockRecord) {
  // A code that is no product opens the picker; left with Esc, the code
  // stands as typed.
  Keys("{ENTER}ROGAL{ENTER}{ESC}ROGAL MASLANY{ENTER}{ENTER}0{ENTER}{ESC}");
  EXPECT_TRUE(DOD_WYR());
  // The table is left on the product added.
  EXPECT_EQ(FieldsIn(kProductArea).Text("INDEKS"), "ROGAL   ");
  RecordFields rogal = ProductAt("ROGAL");
  EXPECT_EQ(rogal.Text("NAZWA"), maintenance::PadRight("ROGAL MASLANY", 30));
  EXPECT_EQ(rogal.Text("JM"), "SZT");
  EXPECT_EQ(rogal.Num("IL_JM"), 1);
  // The roll-up made its stock record.
  EXPECT_TRUE(SeekIn(kStockArea, "1ROGAL"));
}

TEST_F(ProductForm, PickerFillsKeyNameAndUnitOfANewProduct) {
  PickerChooses("1DROZDZE");
  Keys("{ENTER}D{ENTER}{ENTER}{ENTER}{ENTER}{ESC}");
  EXPECT_TRUE(DOD_WYR());
  RecordFields added = ProductAt("DROZDZE");
  EXPECT_EQ(maintenance::Trim(added.Text("NAZWA")), "SUROWIEC DROZDZE");
  EXPECT_EQ(added.Text("JM"), "KG ");
}

TEST_F(ProductForm, NothingChosenAndNothingTypedWritesNothing) {
  // The picker opened by the empty code is left with Esc; the rest of the
  // form is accepted empty.
  Keys("{ENTER}{ENTER}{ESC}{ENTER}{ENTER}{ENTER}");
  EXPECT_FALSE(DOD_WYR());
  EXPECT_EQ(ProductCount(), 1u);
  Keys("{ENTER}PACZEK{ENTER}{ESC}{ESC}");
  EXPECT_FALSE(DOD_WYR());
  EXPECT_EQ(ProductCount(), 1u);
}

// The real picker, opened from the code of a new product while the product
// table is the current area (as the product browse calls the form): it
// opens on the code typed, and Enter on an item fills warehouse, code, name
// and unit. The code typed is no product, so no stock record is made for it.
TEST_F(ProductForm, RealPickerOpensOnTheTypedCodeAndItsChoiceFillsTheForm) {
  ASSERT_TRUE(runtime::HasRoutine("RTP_HELP"));
  (void)runtime::WorkAreas::Global().Select(kProductArea);
  const size_t items = Records(kStockArea, {"INDEKS"}).size();
  Keys("{ENTER}DR{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ESC}");
  EXPECT_TRUE(DOD_WYR());
  RecordFields added = ProductAt("DROZDZE");
  EXPECT_EQ(added.Text("INDEKS"), "DROZDZE ");
  EXPECT_EQ(Trim(added.Text("NAZWA")), "SUROWIEC DROZDZE");
  EXPECT_EQ(added.Text("JM"), "KG ");
  EXPECT_EQ(Records(kStockArea, {"INDEKS"}).size(), items);
  EXPECT_FALSE(SeekIn(kStockArea, "1DR      "));
  EXPECT_EQ(runtime::WorkAreas::Global().Current(), kProductArea);
}

TEST_F(ProductForm, AddingAnExistingKeyOverwritesThatProduct) {
  Keys("{ENTER}CHLEB{ENTER}CHLEB RAZOWY{ENTER}{ENTER}6{ENTER}{ESC}");
  EXPECT_TRUE(DOD_WYR());
  EXPECT_TRUE(Noticed("1 CHLEB    - masz juz"));
  EXPECT_EQ(ProductCount(), 1u);
  RecordFields bread = ProductAt("CHLEB");
  EXPECT_EQ(maintenance::Trim(bread.Text("NAZWA")), "CHLEB RAZOWY");
  EXPECT_EQ(bread.Num("IL_JM"), 6);
}

TEST_F(ProductForm, EditingKeepsTheKeyAndAnEmptyCodeToAnExistingKeyChangesNothing) {
  // The key is skipped: the first field is the name.
  Keys("{CTRL_Y}CHLEB SWIEZY{ENTER}{ENTER}{ENTER}{ESC}");
  EXPECT_TRUE(ED_WYR(16));
  EXPECT_EQ(maintenance::Trim(ProductAt("CHLEB").Text("NAZWA")), "CHLEB SWIEZY");

  Product("", "BEZ KODU", 1);
  SeekTo(kProductArea, "1");
  Keys("CHLEB{ENTER}INNA NAZWA{ENTER}{ENTER}{ENTER}{ESC}");
  EXPECT_FALSE(ED_WYR(17));
  EXPECT_TRUE(Noticed("1 CHLEB    - masz juz"));
  EXPECT_EQ(maintenance::Trim(ProductAt("CHLEB").Text("NAZWA")), "CHLEB SWIEZY");
  EXPECT_TRUE(SeekIn(kProductArea, "1        "));
  EXPECT_EQ(maintenance::Trim(FieldsIn(kProductArea).Text("NAZWA")), "BEZ KODU");
}

// Cost 6.50 / 12 = 0.5417, price 5.00: the cost share is 11 %.
TEST_F(ProductForm, PriceLineKeepsPreviousValuesForZeroEntries) {
  Keys("{ENTER}{ENTER}{ENTER}0{ENTER}0{ENTER}");
  EXPECT_TRUE(ED_WYR(16));
  EXPECT_EQ(Row(16).substr(51, 9), "   0.5417");
  EXPECT_EQ(Row(16).substr(61, 2), "11");
  EXPECT_EQ(Row(16).substr(72, 8), "    5.00");
  EXPECT_DOUBLE_EQ(ProductAt("CHLEB").Num("CENA"), 5);
}

TEST_F(ProductForm, PercentageSetsThePriceAndEnterRollsUpWithoutTouchingAStockPrice) {
  Keys("{ENTER}{ENTER}{ENTER}50{ENTER}{ENTER}");
  EXPECT_TRUE(ED_WYR(16));
  // 0.541667 x 100 / 50 = 1.08.
  EXPECT_DOUBLE_EQ(ProductAt("CHLEB").Num("CENA"), 1.08);
  EXPECT_EQ(Row(16).substr(64, 7), "   0.54");
  // The first roll-up gave the empty stock price 5.00; the second one,
  // after Enter, does not overwrite it.
  ASSERT_TRUE(SeekIn(kStockArea, "1CHLEB"));
  EXPECT_DOUBLE_EQ(FieldsIn(kStockArea).Num("CENA"), 5);
  EXPECT_NEAR(FieldsIn(kStockArea).Num("CENA0"), 6.5 / 12, 1e-4);
}

TEST_F(ProductForm, PriceLineLeftWithEscStoresNoPriceAndNoRightNoLine) {
  Keys("{ENTER}{ENTER}{ENTER}50{ENTER}{ESC}");
  EXPECT_TRUE(ED_WYR(16));
  EXPECT_DOUBLE_EQ(ProductAt("CHLEB").Num("CENA"), 5);
  SetVar("M_PRAWA", Value("TTTTTTTTN"));
  SeekTo(kProductArea, "1CHLEB");
  Keys("{ENTER}{ENTER}{ENTER}");
  EXPECT_TRUE(ED_WYR(18));
  EXPECT_EQ(Row(18).substr(46), "  12");
}

TEST_F(ProductForm, MarginViewProposesACodeBetweenTwoProducts) {
  Touch("KELNER.TXT");
  Product("DROZDZOW", "DROZDZOWKA", 1);
  SeekTo(kProductArea, "1DROZDZOW");
  // The code proposed between CHLEB and DROZDZOW is kept: 4 characters or
  // more go in without the picker.
  const std::string proposed = ProposeCode("CHLEB", "DROZDZOW");
  Keys("{ENTER}{ENTER}CIASTO{ENTER}{ENTER}{ENTER}{ESC}");
  EXPECT_TRUE(DOD_WYR());
  EXPECT_TRUE(SeekIn(kProductArea, "1" + proposed)) << proposed;
  // A code of 4 characters typed over the proposal also goes in as typed.
  SeekTo(kProductArea, "1DROZDZOW");
  Keys("{ENTER}{CTRL_Y}CIAS{ENTER}CIASTKO{ENTER}{ENTER}{ENTER}{ESC}");
  EXPECT_TRUE(DOD_WYR());
  EXPECT_TRUE(SeekIn(kProductArea, "1CIAS    "));
}

// Margin view: cost 1.00, price 1.50, so a margin of 50 % and a gross
// price of 1.85; a gross price of 1.60 gives 1.30 net and 30 %.
TEST_F(ProductForm, MarginViewPriceLineTakesTheGrossPrice) {
  Touch("KELNER.TXT");
  Product("TOST", "TOST", 1, 1.5);
  Norm("TOST", "MAKA", 0.5);
  SeekTo(kProductArea, "1TOST");
  Keys("{ENTER}{ENTER}{ENTER}{ENTER}1.60{ENTER}");
  EXPECT_TRUE(ED_WYR(16));
  EXPECT_DOUBLE_EQ(ProductAt("TOST").Num("CENA"), 1.3);
  EXPECT_EQ(Row(16).substr(61, 2), "30");
  EXPECT_EQ(Row(16).substr(72, 8), "    1.60");
}

TEST(MarginEntry, ZeroOrHundredPercentAndZeroPriceKeepThePreviousValues) {
  const MarginPrice before{0.5, 5, 6.15, 10};
  struct Case {
    char field;
    double entered;
    bool margin;
    double rate, price;
  } cases[] = {
      {'R', 0, false, 10, 5},  {'R', 100, false, 10, 5}, {'P', 0, false, 10, 5},
      {'R', 0, true, 10, 5},   {'R', 100, true, 10, 5},  {'G', 0, true, 10, 5},
      {'R', 50, false, 50, 1}, {'R', 50, true, 50, 0.75}, {'P', 2, false, 25, 2},
      // The percentage shown accepted unchanged keeps the price.
      {'R', 10, false, 10, 5}, {'R', 10, true, 10, 5},
  };
  for (const Case& c : cases) {
    const MarginPrice after = EnterMarginPrice(before, c.field, c.entered, c.margin);
    EXPECT_DOUBLE_EQ(after.rate, c.rate) << c.field << c.entered << c.margin;
    EXPECT_DOUBLE_EQ(after.price, c.price) << c.field << c.entered << c.margin;
  }
}

TEST_F(ProductForm, ProductLockedElsewhereIsNotSavedAndTheOperatorIsTold) {
  HoldLock("wyr", kProductArea, "1CHLEB");
  Keys("{CTRL_Y}CHLEB INNY{ENTER}{ENTER}{ENTER}");
  EXPECT_FALSE(ED_WYR(16));
  EXPECT_TRUE(Noticed("Nie zapisano (rekord zajety): wyrob 1 CHLEB")) << ::testing::PrintToString(notices_);
  EXPECT_EQ(maintenance::Trim(ProductAt("CHLEB").Text("NAZWA")), "CHLEB WIEJSKI");
  EXPECT_NE(ReadFile("error.log").find("wyrob 1 CHLEB"), std::string::npos);
}

}  // namespace
}  // namespace serwis::production
