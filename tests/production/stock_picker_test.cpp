/*
 * Drives the stock picker RTP_HELP with scripted keys over a five-item stock table. The tests
 * check the screens it draws, the memory variables it fills, and the records it adds or marks.
 * They also check what it restores on leaving: the text under its window, the current area and the
 * order. SetUp builds the table with three index files, reopens it shared and makes area 1
 * current. Screens installs a read observer that captures the screen and the stock record under
 * the cursor at each key read. RTP_HELP returns true when an item is chosen and false on Esc, and
 * an argument sets the key it starts on.
 */
#include "production/stock_picker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "production/production_routines.h"
#include "production/production_support.h"
#include "runtime/call_registry.h"
#include "runtime/run_state.h"
#include "runtime/variables.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/message_window.h"
#include "support/temp_folder.h"

namespace serwis::production {
namespace {

using runtime::Value;
using maintenance::TrimRight;

// One stock row for SetUp; only two of the items carry a bar code.
struct Item {
  std::string mag, indeks, nazwa, kod13;
  double cena0, cena;
};

// A stock table in area 2, shared, with the orders mag+indeks, bar code
// (descending) and name; a product table in area 42.
class StockPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetRunState();
    RegisterProductionRoutines();
    store::SetRetryWait([](double) {});
    ui::SetMessageWindowLog([this](std::string_view text) { shown_.emplace_back(text); });
    // The table is built in the current folder with the fields the picker shows and copies.
    ASSERT_TRUE(store::DbfTable::Create("as.dbf", {{"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"NAZWA", 'C', 30},
                                                     {"JM", 'C', 3}, {"ILOSC", 'N', 19, 3}, {"OFERTA", 'C', 1},
                                                     {"CENA", 'N', 14, 2}, {"CENA0", 'N', 16, 6},
                                                     {"KOD13", 'C', 13}, {"SWW", 'C', 8}, {"PKWIU", 'C', 10},
                                                     {"PODATEK0", 'C', 2}})
                    .ok());
    // The table is opened with the last flag true while records are loaded and indexes are built,
    // then reopened with false, the shared use the class comment names.
    ASSERT_TRUE(store::UseTable(kStockArea, "as", "AS", true).ok());
    ASSERT_TRUE(runtime::WorkAreas::Global().Select(kStockArea).ok());
    // MAKA appears in warehouses 1 and 2, so a search can show that it stays in the warehouse
    // under the cursor.
    const Item items[] = {
        {"1", "DROZDZE", "DROZDZE PIEKARSKIE", "5900000000011", 8, 10},
        {"1", "MAKA", "MAKA PSZENNA", "5900000000028", 2, 3},
        {"1", "MLEKO", "MLEKO 2%", "", 3.5, 4},
        {"1", "SOL", "SOL KAMIENNA", "", 1, 1.5},
        {"2", "MAKA", "MAKA ZYTNIA", "", 2.2, 3.3},
    };
    runtime::Table* t = Stock();
    for (const Item& i : items) {
      ASSERT_TRUE(t->AppendBlank().ok());
      RecordFields r(t);
      r.Put("MAG", Value(i.mag));
      r.Put("INDEKS", Value(i.indeks));
      r.Put("NAZWA", Value(i.nazwa));
      r.Put("JM", Value(std::string("KG")));
      r.Put("ILOSC", Value(10.0));
      r.Put("KOD13", Value(i.kod13));
      r.Put("CENA0", Value(i.cena0));
      r.Put("CENA", Value(i.cena));
      r.Put("SWW", Value(std::string("10.61")));
      r.Put("PODATEK0", Value(std::string("05")));
    }
    // Three index files: as on warehouse plus code, as2 on the bar code descending, as3 on the
    // name.
    ASSERT_TRUE(store::IndexOn("mag+indeks", "as").ok());
    ASSERT_TRUE(store::IndexOn("DESCEND(kod13)", "as2").ok());
    ASSERT_TRUE(store::IndexOn("nazwa", "as3").ok());
    ASSERT_TRUE(store::UseTable(kStockArea, "as", "AS", false).ok());
    ASSERT_TRUE(runtime::WorkAreas::Global().Select(kStockArea).ok());
    // Attaching them in this order makes order 1 warehouse plus code, order 2 the bar code and
    // order 3 the name, which is what Tab steps through.
    ASSERT_TRUE(store::SetIndex({"as", "as2", "as3"}).ok());
    // Area 1 is left current so each test can check that the picker hands back the caller's area.
    ASSERT_TRUE(runtime::WorkAreas::Global().Select(1).ok());
  }
  void TearDown() override {
    store::SetRetryWait({});
    ui::SetMessageWindowLog({});
    runtime::ResetRunState();
  }

  static runtime::Table* Stock() { return TableIn(kStockArea); }
  static void Keys(std::string_view script) { ASSERT_TRUE(platform::set_key_script(script).ok()); }
  static std::string Var(const char* name) {
    const Value* v = runtime::Variables::Global().Find(name);
    return v == nullptr ? "<none>" : v->is_char() ? TrimRight(v->str()) : v->is_num() ? std::to_string(v->num()) : "?";
  }
  static std::string Offer(const std::string& key) {
    // The seek uses order 1, so the key is the warehouse plus the code padded to eight characters.
    Stock()->SetOrder(1);
    EXPECT_TRUE(SeekIn(kStockArea, key)) << key;
    return FieldsIn(kStockArea).Text("OFERTA");
  }
  // The screen at every key read, and the highlighted stock row at each.
  std::vector<std::string>& Screens(const std::string& reads = "wait") {
    platform::set_read_observer([this, reads](const char* kind, double) {
      if (reads.find(kind) == std::string::npos) return;
      screens_.push_back(platform::screen().text());
      const runtime::Table* t = Stock();
      here_.push_back(t->Eof() ? "EOF" : TrimRight(FieldsIn(kStockArea).Text("MAG") + FieldsIn(kStockArea).Text("INDEKS")));
    });
    return screens_;
  }
  bool Shown(const std::string& text) const {
    for (const std::string& s : shown_)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  // The test's own folder, made current for it and removed after it.
  formats::testing::TempFolder folder_;
  std::vector<std::string> shown_, screens_, here_;
};

TEST_F(StockPickerTest, OpensOnTheFormsCodeAndEscLeavesEverythingAsItWas) {
  runtime::Variables::Global().DeclarePublic("M_MAG", Value(std::string("1")));
  // The form's variables point at 1 MLEKO, so the picker opens on that record without an argument.
  runtime::Variables::Global().DeclarePublic("M_INDEKS", Value(std::string("MLEKO   ")));
  // This text lies under the picker's window and must be back after Esc.
  platform::screen().put(5, 30, "pod spodem");
  Screens();
  Keys("{ESC}");
  EXPECT_FALSE(RTP_HELP());
  // Only one read happens: the one that receives Esc.
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_EQ(here_[0], "1MLEKO");
  const std::string& s = screens_[0];
  EXPECT_NE(s.find("M│INDEKS  │NAZWY SUROWCOW"), std::string::npos) << s;
  EXPECT_NE(s.find("1│MLEKO   │MLEKO 2%"), std::string::npos) << s;
  // Esc leaves the form's code as it was; Var trims the padding.
  EXPECT_EQ(Var("M_INDEKS"), "MLEKO");
  EXPECT_EQ(platform::screen().row_text(5), std::string(30, ' ') + "pod spodem");
  EXPECT_EQ(runtime::WorkAreas::Global().Current(), 1);
}

TEST_F(StockPickerTest, RightPansToThePriceColumns) {
  Screens();
  Keys("{RIGHT}{ESC}");
  EXPECT_FALSE(RTP_HELP());
  ASSERT_EQ(screens_.size(), 2u);
  // The second capture is taken after the pan; the first row is DROZDZE, with CENA 10 and CENA0 8.
  EXPECT_NE(screens_[1].find("│*│ Cena_N │ Cena0"), std::string::npos) << screens_[1];
  EXPECT_NE(screens_[1].find("│   10.00│   8.0000"), std::string::npos) << screens_[1];
}

TEST_F(StockPickerTest, EnterFillsTheProductFormsMemvars) {
  // With no form variables set, the picker starts on 1DROZDZE, so DOWN moves to 1MAKA.
  Keys("{DOWN}{ENTER}");
  EXPECT_TRUE(RTP_HELP("1"));
  EXPECT_EQ(Var("M_MAG"), "1");
  EXPECT_EQ(Var("M_INDEKS"), "MAKA");
  EXPECT_EQ(Var("M_NAZWA"), "MAKA PSZENNA");
  EXPECT_EQ(Var("M_JM"), "KG");
  EXPECT_EQ(Var("M_CENA0"), std::to_string(2.0));
  EXPECT_EQ(Var("M_CENA"), std::to_string(3.0));
  // M_INDEKSS is not declared here, so the product form's variables are filled. The next test
  // declares it and gets the norm line's variables instead.
  EXPECT_EQ(Var("M_INDEKSS"), "<none>");
}

TEST_F(StockPickerTest, EnterFillsTheNormLineFormAndANormOfOneWhenItWasZero) {
  struct Case {
    double norma_before, norma_after;
  } cases[] = {{0, 1}, {2.5, 2.5}};
  for (const Case& c : cases) {
    SetVar("M_MAGS", Value(std::string("1")));
    SetVar("M_INDEKSS", Value(std::string("SOL     ")));
    SetVar("M_NORMA", Value(c.norma_before));
    // The picker opens on 1SOL from M_MAGS and M_INDEKSS, and UP moves to 1MLEKO.
    Keys("{UP}{ENTER}");
    EXPECT_TRUE(RTP_HELP());
    EXPECT_EQ(Var("M_INDEKSS"), "MLEKO");
    EXPECT_EQ(Var("M_NAZWAS"), "MLEKO 2%");
    EXPECT_EQ(Var("M_JMS"), "KG");
    EXPECT_EQ(Var("M_CENA0"), std::to_string(3.5));
    EXPECT_EQ(Var("M_NORMA"), std::to_string(c.norma_after));
    EXPECT_EQ(Var("M_MAG"), "<none>");
  }
}

// On the warehouse-and-code order the prefix is sought after the warehouse
// of the item under the cursor; a character that finds nothing is dropped.
TEST_F(StockPickerTest, IncrementalSearchStaysInTheWarehouse) {
  Screens();
  Keys("mAx{ESC}");
  // The argument "1DROZDZE" sets the start. "m" moves to 1MAKA, "A" stays there, and "x" matches
  // nothing and is dropped. That gives four reads, including the one for Esc.
  EXPECT_FALSE(RTP_HELP("1DROZDZE"));
  ASSERT_EQ(here_.size(), 4u);
  EXPECT_EQ(here_, (std::vector<std::string>{"1DROZDZE", "1MAKA", "1MAKA", "1MAKA"}));
  // The prefix is echoed in upper case on row 24 and cleared on leaving.
  EXPECT_NE(screens_[3].find("\n" + std::string(21, ' ') + "MA"), std::string::npos);  // echoed on row 24
  EXPECT_EQ(platform::screen().row_text(24), "");

  screens_.clear();
  here_.clear();
  Keys("M{ESC}");
  // Starting in warehouse 2, the same "M" finds 2MAKA, not 1MAKA.
  EXPECT_FALSE(RTP_HELP("2"));
  EXPECT_EQ(here_.back(), "2MAKA");
}

TEST_F(StockPickerTest, TabSwitchesTheOrderAndSearchesByName) {
  Screens();
  Keys("{TAB}{TAB}mlek{ESC}");
  EXPECT_FALSE(RTP_HELP("1SOL"));
  // The first capture after each Tab shows the new order's key expression.
  EXPECT_NE(screens_[1].find("Klucz: DESCEND(kod13)"), std::string::npos) << screens_[1];
  EXPECT_NE(screens_[2].find("Klucz: nazwa"), std::string::npos) << screens_[2];
  ASSERT_EQ(here_.size(), 7u);
  EXPECT_EQ(here_[3], "1MAKA");  // "M": the first name beginning with M
  // Reads 4 to 6 follow "l", "e" and "k", which each narrow the name prefix, and "MLEKO 2%" is
  // reached.
  EXPECT_EQ(here_[6], "1MLEKO");
  EXPECT_EQ(Stock()->Order(), 1);  // the caller's order comes back
}

TEST_F(StockPickerTest, BarCodeFindsTheItemOrSaysSo) {
  Screens();
  // The first F2 finds MAKA by its code and the second reports that 123 is missing. The last ENTER
  // picks MAKA, so the call returns true.
  Keys("{F2}5900000000028{ENTER}{F2}123{ENTER}{ENTER}");
  EXPECT_TRUE(RTP_HELP("1SOL"));
  EXPECT_EQ(Var("M_INDEKS"), "MAKA");
  EXPECT_TRUE(Shown("Nie znalazlem 123")) << ::testing::PrintToString(shown_);
  // The capture after F2 shows the bar code prompt.
  EXPECT_NE(screens_[1].find("Kod13     :"), std::string::npos) << screens_[1];
}

TEST_F(StockPickerTest, SpaceTogglesTheOfferMarkUnderTheLock) {
  // Two spaces on DROZDZE set the mark and clear it again; DOWN and one space mark MAKA.
  Keys("  {DOWN} {ESC}");
  EXPECT_FALSE(RTP_HELP("1DROZDZE"));
  EXPECT_EQ(Offer("1DROZDZE"), " ");
  EXPECT_EQ(Offer("1MAKA   "), "*");
  EXPECT_FALSE(Shown("Nie zapisano"));
}

TEST_F(StockPickerTest, OfferMarkNotWrittenUnderAnotherStationsLockIsReported) {
  std::unique_ptr<store::DbfTable> other;
  ASSERT_TRUE(store::DbfTable::Open("as.dbf", false, &other).ok());
  // Record 2 is 1 MAKA, the second record appended in SetUp.
  ASSERT_TRUE(other->LockRecord(2).ok());  // 1 MAKA
  Keys(" {ESC}");
  EXPECT_FALSE(RTP_HELP("1MAKA"));
  // The message names the warehouse and code of the record that could not be written, and OFERTA
  // stays blank.
  EXPECT_TRUE(Shown("Nie zapisano (rekord zajety): oferta 1 MAKA")) << ::testing::PrintToString(shown_);
  EXPECT_EQ(Offer("1MAKA   "), " ");
}

TEST_F(StockPickerTest, F5AddsAnItemWithAProposedCode) {
  // Between MAKA and MLEKO; warehouse, name and unit from MLEKO.
  Keys("{F5}{ENTER}{ENTER}{CTRL_Y}MLEKO 3%{ENTER}{ENTER}{ENTER}");
  EXPECT_TRUE(RTP_HELP("1MLEKO"));
  const std::string code = Var("M_INDEKS");
  // The proposed code sorts between the neighbours in order 1, so the new record lands between
  // them.
  EXPECT_GT(code, "MAKA");
  EXPECT_LT(code, "MLEKO");
  Stock()->SetOrder(1);
  ASSERT_TRUE(SeekIn(kStockArea, "1" + code));
  RecordFields r = FieldsIn(kStockArea);
  EXPECT_EQ(TrimRight(r.Text("NAZWA")), "MLEKO 3%");
  // Unit, SWW and tax text come over from MLEKO; JM keeps its three-character padding.
  EXPECT_EQ(r.Text("JM"), "KG ");
  EXPECT_EQ(TrimRight(r.Text("SWW")), "10.61");
  EXPECT_EQ(r.Text("PODATEK0"), "05");
  EXPECT_EQ(Stock()->RecCount(), 6u);
}

TEST_F(StockPickerTest, F5ForAnExistingCodeAddsNothing) {
  Keys("{F5}{ENTER}{CTRL_Y}SOL{ENTER}{ENTER}{ENTER}{ESC}");
  EXPECT_FALSE(RTP_HELP("1MLEKO"));
  // The code already exists, so the record count stays at five and a message names the code. The
  // final Esc leaves the picker.
  EXPECT_TRUE(Shown("1 SOL      - masz juz")) << ::testing::PrintToString(shown_);
  EXPECT_EQ(Stock()->RecCount(), 5u);
}

TEST_F(StockPickerTest, ProductKeyInTheProductTableOnlyMakesSureOfItsStockRecord) {
  ASSERT_TRUE(store::DbfTable::Create("wyr.dbf", {{"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"NAZWA", 'C', 30},
                                                    {"JM", 'C', 3}})
                  .ok());
  // With the product table current, a key given to RTP_HELP is looked up in the stock and no key
  // is read.
  ASSERT_TRUE(store::UseTable(kProductArea, "wyr", "WYR", false).ok());
  ASSERT_TRUE(runtime::WorkAreas::Global().Select(kProductArea).ok());
  runtime::Table* w = TableIn(kProductArea);
  ASSERT_TRUE(w->AppendBlank().ok());
  RecordFields(w).Put("MAG", Value(std::string("1")));
  RecordFields(w).Put("INDEKS", Value(std::string("CHLEB")));
  RecordFields(w).Put("NAZWA", Value(std::string("Chleb wiejski")));
  RecordFields(w).Put("JM", Value(std::string("SZT")));
  (void)store::DbfAt(kProductArea)->Unlock();
  // An empty script: both calls must finish without reading a key.
  Keys("");  // no key is read
  // 1CHLEB is missing from the stock, so it is added with the product's name; 1MAKA exists and
  // adds nothing, making six records in all.
  EXPECT_TRUE(RTP_HELP("1CHLEB   "));
  EXPECT_TRUE(RTP_HELP("1MAKA    "));
  EXPECT_EQ(Stock()->RecCount(), 6u);
  Stock()->SetOrder(1);
  ASSERT_TRUE(SeekIn(kStockArea, "1CHLEB"));
  EXPECT_EQ(TrimRight(FieldsIn(kStockArea).Text("NAZWA")), "Chleb wiejski");
  // The product area is still current after both calls.
  EXPECT_EQ(runtime::WorkAreas::Global().Current(), kProductArea);
}

TEST_F(StockPickerTest, HelpSetting999ShowsTheHelpFile) {
  std::ofstream("pomoc.txt") << "POMOC DO PROGRAMU\r\nlinia druga\r\n";
  // POMOC set to 999 makes the picker show pomoc.txt instead of the stock table.
  runtime::Variables::Global().DeclarePublic("POMOC", Value(999.0));
  // "poll" reads are captured as well as "wait" reads, so the help screen is caught at its first
  // read.
  Screens("wait poll");
  Keys("{ESC}");
  EXPECT_FALSE(RTP_HELP());
  ASSERT_FALSE(screens_.empty());
  EXPECT_NE(screens_[0].find("POMOC DO PROGRAMU"), std::string::npos) << screens_[0];
  EXPECT_EQ(screens_[0].find("NAZWY SUROWCOW"), std::string::npos);
}

TEST_F(StockPickerTest, IsRegisteredByName) {
  Keys("{ENTER}");
  // RegisterProductionRoutines in SetUp makes the picker callable by name, and the result comes
  // back as a logical Value.
  EXPECT_TRUE(runtime::CallByName("RTP_HELP", {Value(std::string("1SOL"))}).logical());
  EXPECT_EQ(Var("M_INDEKS"), "SOL");
}

}  // namespace
}  // namespace serwis::production
