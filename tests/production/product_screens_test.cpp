// The product browse and the norm browse driven key by key in the process:
// the forms, printouts and operations they call by name are replaced by
// recording stand-ins, so that each key is seen to call what it should
// with what it should, and the tables and the screen are read after each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "production/product_browse.h"
#include "production/production_routines.h"
#include "production/production_support.h"
#include "production/production_tables.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"
#include "runtime/run_state.h"
#include "runtime/variables.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/message_window.h"
#include "ui/print/report_routines.h"
#include "support/temp_folder.h"

namespace serwis::production {
namespace {

using maintenance::TrimRight;
using runtime::Value;
using Args = std::vector<Value>;

std::string Text(const Value& v) {
  if (v.is_char()) return TrimRight(v.str());
  if (v.is_num()) return maintenance::Trim(runtime::Str(v.num()));
  if (v.is_logical()) return v.logical() ? ".T." : ".F.";
  return "NIL";
}

// A bakery: stock in area 2; bread (flour 2, yeast 0.1) and bun (flour 3)
// with their norms, a cake without; station 1.
class ProductScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetRunState();
    RegisterProductionRoutines();
    ui::RegisterReportRoutines();
    store::SetRetryWait([](double) {});
    ui::SetMessageWindowLog([this](std::string_view text) { shown_.emplace_back(text); });
    SetVar("STACJA", Value(1.0));
    SetVar("J_VAT", Value(std::string("23")));
    std::filesystem::create_directories("rob");
    Touch("HURT_RTP.AKT");
  }
  void TearDown() override {
    store::SetRetryWait({});
    ui::SetMessageWindowLog({});
    runtime::ResetRunState();
  }

  static void Touch(const std::string& name) { std::ofstream(name) << ""; }

  void Bakery() {
    ASSERT_TRUE(store::DbfTable::Create("as.dbf", {{"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"NAZWA", 'C', 30},
                                                     {"JM", 'C', 3}, {"ILOSC", 'N', 19, 3}, {"CENA", 'N', 14, 2},
                                                     {"CENA2", 'N', 14, 2}, {"CENA0", 'N', 16, 6},
                                                     {"CENA_01", 'N', 16, 6}, {"PODATEK0", 'C', 2},
                                                     {"PODGRUPA", 'C', 8}})
                    .ok());
    Fill("as", kStockArea, {{"1", "DROZDZE", "Drozdze", "kg", "5", "6"},
                            {"1", "MAKA", "Maka", "kg", "2", "2.5"},
                            {"1", "SOL", "Sol", "kg", "1", "1.2"},
                            {"1", "BULKA", "Wyrob BULKA", "szt", "6", "8"},
                            {"1", "CHLEB", "Wyrob CHLEB", "szt", "4.5", "8"},
                            {"1", "CIASTO", "Wyrob CIASTO", "szt", "0", "3"}},
         {"MAG", "INDEKS", "NAZWA", "JM", "CENA0", "CENA"}, "mag+indeks");
    ASSERT_TRUE(TWORZ_WYR());
    ASSERT_TRUE(TWORZ_NOR());
    Fill("wyr", kProductArea, {{"1", "BULKA", "Wyrob BULKA", "szt", "1", "6", "8"},
                               {"1", "CHLEB", "Wyrob CHLEB", "szt", "1", "4.5", "8"},
                               {"1", "CIASTO", "Wyrob CIASTO", "szt", "1", "0", "3"}},
         {"MAG", "INDEKS", "NAZWA", "JM", "IL_JM", "CENA0", "CENA"}, "");
    Fill("nor", kNormArea, {{"1", "BULKA", "1", "MAKA", "Maka", "kg", "3", "2", "2.5"},
                            {"1", "CHLEB", "1", "DROZDZE", "Drozdze", "kg", "0.1", "5", "6"},
                            {"1", "CHLEB", "1", "MAKA", "Maka", "kg", "2", "2", "2.5"}},
         {"MAG", "INDEKS", "MAGS", "INDEKSS", "NAZWAS", "JMS", "NORMA", "CENA0", "CENA"}, "");
    ASSERT_TRUE(runtime::WorkAreas::Global().Select(1).ok());
  }

  // Writes records (texts; numbers read with VAL) into a table opened
  // alone in `area`; with a key the table stays open shared with its index.
  static void Fill(const std::string& table, int area, const std::vector<std::vector<std::string>>& rows,
                   const std::vector<std::string>& fields, const std::string& key) {
    ASSERT_TRUE(store::UseTable(area, table, "", true).ok());
    runtime::Table* t = TableIn(area);
    RecordFields r(t);
    for (const auto& row : rows) {
      ASSERT_TRUE(t->AppendBlank().ok());
      for (size_t i = 0; i < fields.size(); ++i) {
        const int f = t->FieldIndex(fields[i]);
        ASSERT_GE(f, 0) << fields[i];
        r.Put(fields[i], t->Field(f).type == 'N' ? Value(runtime::Val(row[i])) : Value(row[i]));
      }
    }
    if (key.empty()) {
      runtime::WorkAreas::Global().Close(area);
      return;
    }
    ASSERT_TRUE(runtime::WorkAreas::Global().Select(area).ok());
    ASSERT_TRUE(store::IndexOn(key, table).ok());
    ASSERT_TRUE(store::UseTable(area, table, "", false).ok());
    ASSERT_TRUE(runtime::WorkAreas::Global().Select(area).ok());
    ASSERT_TRUE(store::SetIndex({table}).ok());
  }

  // A stand-in routine that records its call ("NAME arg arg").
  void Record(const std::string& name, std::function<Value(const Args&)> body = {}) {
    runtime::RegisterRoutine(name, [this, name, body](const Args& a) {
      std::string call = name;
      for (const Value& v : a) call += " " + Text(v);
      calls_.push_back(call);
      return body ? body(a) : Value(true);
    });
  }
  // Printouts write one line so that the viewer has a file to show.
  void RecordPrintout(const std::string& name) {
    Record(name, [](const Args&) {
      runtime::PrinterChannel::Global().Line("wydruk");
      return Value(true);
    });
  }

  static void Keys(std::string_view script) { ASSERT_TRUE(platform::set_key_script(script).ok()); }
  static std::string Row(int r) { return platform::screen().row_text(r); }

  // At every key read: the screen, and the product and norm line under
  // the cursors.
  void Watch() {
    platform::set_read_observer([this](const char* kind, double) {
      if (std::string(kind) != "wait") return;
      screens_.push_back(platform::screen().text());
      RecordFields p = FieldsIn(kProductArea), n = FieldsIn(kStationNormArea);
      std::string at = p.table() == nullptr || p.table()->Eof() ? "-" : TrimRight(p.Text("INDEKS"));
      at += "/";
      at += n.table() == nullptr || n.table()->Eof() ? "-" : TrimRight(n.Text("INDEKSS"));
      where_.push_back(at);
    });
  }

  // The norm lines of a product in NOR: material -> NORMA.
  static std::map<std::string, double> Norms(const std::string& product) {
    std::map<std::string, double> by;
    runtime::Table* nor = TableIn(kNormArea);
    RecordFields n(nor);
    const int order = nor->Order();
    (void)nor->SetOrder(0);
    for (runtime::Status s = nor->GoTop(); s.ok() && !nor->Eof(); s = nor->Skip(1))
      if (TrimRight(n.Text("INDEKS")) == product) by[TrimRight(n.Text("INDEKSS"))] += n.Num("NORMA");
    (void)nor->SetOrder(order);
    return by;
  }
  bool Shown(const std::string& text) const {
    for (const std::string& s : shown_)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  // The test's own folder, made current for it and removed after it.
  formats::testing::TempFolder folder_;
  std::vector<std::string> calls_, shown_, screens_, where_;
};

// Every key of the product browse that calls a printout or an operation,
// after the Esc that closes the norm window; each printout is shown in the
// viewer (closed by the Esc after it).
TEST_F(ProductScreensTest, ProductKeysCallTheirRoutinesWithTheProductUnderTheCursor) {
  Bakery();
  for (const char* name : {"DRUK_NORM", "F7_WYROBY", "F1_RTP"}) RecordPrintout(name);
  for (const char* name : {"ZROB_PW", "ROZLICZ", "NA_ILE_STARCZY", "NOR_KOPIA", "AKT_WYR_AS", "AKT_WYR_TOTAL",
                           "AKT_WYR_23456789"})
    Record(name);
  struct Case {
    const char* keys;
    std::string call;
  } cases[] = {
      {"{F9}{ESC}", "DRUK_NORM 0"},
      {"{SH_F9}{ESC}", "DRUK_NORM 3"},
      {"{CTRL_F9}{ESC}", "DRUK_NORM 2"},
      {"{ALT_F9}{ESC}", "DRUK_NORM 1"},
      {"{F10}{ESC}", "DRUK_NORM 10"},
      {"{F11}{ESC}", "DRUK_NORM 11"},
      {"{F6}zyt{ENTER}{ESC}", "DRUK_NORM ZYT"},
      {"{F7}{ENTER}{CTRL_Y}maka{ENTER}{ESC}", "F7_WYROBY 1 MAKA"},
      {"{CTRL_F1}{ESC}", "F1_RTP"},
      {"{F12}", "ZROB_PW 1 CHLEB"},
      {"{SH_F12}", "ROZLICZ .F."},
      {"{SH_F1}", "ROZLICZ .T."},
      {"{CTRL_F12}", "NA_ILE_STARCZY"},
      {"{ALT_F6}", "NOR_KOPIA .F."},
      {"{ALT_F2}", "AKT_WYR_AS"},
      {"{ALT_F4}{ENTER}", "AKT_WYR_TOTAL"},
      {"{ALT_F4}{DOWN}{ENTER}", "AKT_WYR_23456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    calls_.clear();
    where_.clear();
    Watch();
    // Each start on the first product, as in a fresh run.
    if (runtime::Table* wyr = TableIn(kProductArea)) ASSERT_TRUE(wyr->GoTop().ok());
    // Esc closes the bun's norms, Down moves to the bread, Esc closes its
    // norms; the key; then Esc (norms) and Esc (products) leave.
    Keys(std::string("{ESC}{DOWN}{ESC}") + c.keys + "{ESC}{ESC}");
    EXPECT_TRUE(DBU_WYROBY());
    EXPECT_EQ(calls_, std::vector<std::string>{c.call});
    EXPECT_EQ(platform::script_keys_left(), 0u) << ::testing::PrintToString(where_);
  }
  // The SPARTOL installation prints F10 in mode 3.
  Touch("SPARTOL.TXT");
  calls_.clear();
  ASSERT_TRUE(TableIn(kProductArea)->GoTop().ok());
  Keys("{ESC}{F10}{ESC}{ESC}{ESC}");
  EXPECT_TRUE(DBU_WYROBY());
  EXPECT_EQ(calls_, std::vector<std::string>{"DRUK_NORM 3"});
}

// F4 edits the product on its screen row; at the end row F4 and Enter add;
// Enter on a product only opens its norms again.
TEST_F(ProductScreensTest, ProductFormsAreCalledForEditAndAdd) {
  Bakery();
  Record("ED_WYR");
  Record("DOD_WYR", [](const Args&) { return Value(false); });
  // Down from the cake reaches the end row, where no norm window opens.
  Keys("{ESC}{F4}{ESC}{ENTER}{ESC}{CTRL_PGDN}{ESC}{DOWN}{F4}{ENTER}{ESC}");
  EXPECT_TRUE(DBU_WYROBY());
  EXPECT_EQ(calls_, (std::vector<std::string>{"ED_WYR 18", "DOD_WYR", "DOD_WYR"}));
}

// F5 adds a product (the stand-in appends it and stays on it): its empty
// norms open at once; in the norm window F5 adds lines until the form is
// abandoned; Esc writes them to NOR.
TEST_F(ProductScreensTest, NewProductsNormsOpenAtOnceAndNewLinesReachNorOnEsc) {
  Bakery();
  Record("DOD_WYR", [](const Args&) {
    runtime::Table* wyr = TableIn(kProductArea);
    EXPECT_TRUE(AppendIn(kProductArea, kRecordWait));
    RecordFields p(wyr);
    p.Put("MAG", Value(std::string("1")));
    p.Put("INDEKS", Value(std::string("PACZEK")));
    p.Put("NAZWA", Value(std::string("Paczek")));
    p.Put("JM", Value(std::string("szt")));
    p.Put("IL_JM", Value(1.0));
    ReleaseIn(kProductArea);
    return Value(true);
  });
  int added = 0;
  Record("DOD_NOR", [&added](const Args&) {
    if (added == 2) return Value(false);  // the third form is abandoned
    runtime::Table* copy = TableIn(kStationNormArea);
    EXPECT_TRUE(copy->AppendBlank().ok());
    RecordFields n(copy);
    n.Put("MAG", Value(std::string("1")));
    n.Put("INDEKS", Value(std::string("PACZEK")));
    n.Put("MAGS", Value(std::string("1")));
    n.Put("INDEKSS", Value(std::string(added == 0 ? "MAKA" : "SOL")));
    n.Put("NAZWAS", Value(std::string("Surowiec")));
    n.Put("JMS", Value(std::string("kg")));
    n.Put("NORMA", Value(added == 0 ? 0.5 : 0.01));
    ++added;
    return Value(true);
  });
  Watch();
  Keys("{ESC}{F5}{F5}{ESC}{ESC}");
  EXPECT_TRUE(DBU_WYROBY());
  // The read after F5 is in the new product's norm window.
  ASSERT_GE(where_.size(), 3u);
  EXPECT_EQ(where_[2], "PACZEK/-");
  EXPECT_EQ(calls_, (std::vector<std::string>{"DOD_WYR", "DOD_NOR", "DOD_NOR", "DOD_NOR"}));
  EXPECT_EQ(Norms("PACZEK"), (std::map<std::string, double>{{"MAKA", 0.5}, {"SOL", 0.01}}));
  // Rolled up on leaving the norms: 0.5 x 2 + 0.01 x 1.
  RecordFields p = FieldsIn(kProductArea);
  ASSERT_TRUE(SeekIn(kProductArea, "1PACZEK  "));
  EXPECT_DOUBLE_EQ(p.Num("CENA0"), 1.01);
}

// F4 in the norm window edits the line under the cursor (ED_NOR with its
// screen row); the change reaches NOR only with the Esc.
TEST_F(ProductScreensTest, EditedNormLineReachesNorOnlyOnEsc) {
  Bakery();
  Record("ED_NOR", [](const Args&) {
    RecordFields(TableIn(kStationNormArea)).Put("NORMA", Value(2.75));
    return Value(true);
  });
  std::map<std::string, double> before_esc;
  Watch();
  Keys("{ESC}{DOWN}{DOWN}{F4}{ESC}{ESC}");
  platform::set_read_observer([&](const char*, double) {
    if (platform::script_keys_left() == 2) before_esc = Norms("CHLEB");
  });
  EXPECT_TRUE(DBU_WYROBY());
  EXPECT_EQ(calls_, std::vector<std::string>{"ED_NOR 3"});
  EXPECT_EQ(before_esc, (std::map<std::string, double>{{"DROZDZE", 0.1}, {"MAKA", 2}}));
  EXPECT_EQ(Norms("CHLEB"), (std::map<std::string, double>{{"DROZDZE", 0.1}, {"MAKA", 2.75}}));
}

// A search character in the norm window jumps to the first line whose
// material begins with it, or to the top.
TEST_F(ProductScreensTest, NormWindowCharacterJumpsToTheMaterial) {
  Bakery();
  Watch();
  Keys("{ESC}{DOWN}m{END}x{ESC}{ESC}");
  EXPECT_TRUE(DBU_WYROBY());
  // The bun's norms, the products after Esc, the bread's norms; "m" finds
  // the flour, End the end row, "x" no material: the top.
  EXPECT_EQ(where_, (std::vector<std::string>{"BULKA/MAKA", "BULKA/MAKA", "CHLEB/DROZDZE", "CHLEB/MAKA", "CHLEB/-",
                                              "CHLEB/DROZDZE", "CHLEB/DROZDZE"}));
}

// F8 in the norm window asks first; "N" keeps the line, "T" deletes it
// from the copy and from NOR at once.
TEST_F(ProductScreensTest, NormLineDeletionAsksFirst) {
  Bakery();
  std::map<std::string, double> right_after;
  Keys("{ESC}{DOWN}{F8}N{F8}T{ESC}{ESC}");
  platform::set_read_observer([&](const char*, double) {
    if (platform::script_keys_left() == 2) right_after = Norms("CHLEB");
  });
  EXPECT_TRUE(DBU_WYROBY());
  EXPECT_EQ(right_after, (std::map<std::string, double>{{"MAKA", 2}}));
  EXPECT_EQ(Norms("CHLEB"), (std::map<std::string, double>{{"MAKA", 2}}));
  EXPECT_TRUE(Shown("Skasowac pozycje ?"));
}

// The norm-window keys that call routines: F9 the norm card, Ctrl-F1 the
// key help, F1 the stock picker (Esc); Enter adds lines.
TEST_F(ProductScreensTest, NormKeysCallTheirRoutines) {
  Bakery();
  for (const char* name : {"DRUK1_NORM", "F1_RTP"}) RecordPrintout(name);
  Record("DOD_NOR", [](const Args&) { return Value(false); });
  Watch();
  Keys("{F9}{ESC}{CTRL_F1}{ESC}{F1}{ESC}{ENTER}{ESC}{ESC}");
  EXPECT_TRUE(DBU_WYROBY());
  EXPECT_EQ(calls_, (std::vector<std::string>{"DRUK1_NORM", "F1_RTP", "DOD_NOR"}));
  bool picker = false;
  for (const std::string& s : screens_) picker = picker || s.find("│NAZWY SUROWCOW") != std::string::npos;
  EXPECT_TRUE(picker);
}

// Started with a product's key, name and unit: added with batch size 1 and
// its stock record, rolled up, the browse on it; a second start adds
// nothing.
TEST_F(ProductScreensTest, ArgumentsAddTheProductAndStartOnIt) {
  Bakery();
  Watch();
  Keys("{ESC}{ESC}");
  EXPECT_TRUE(DBU_WYROBY({"1", "PACZEK", "Paczek z rozem", "SZT"}));
  EXPECT_EQ(where_[0], "PACZEK/-");
  ASSERT_TRUE(SeekIn(kProductArea, "1PACZEK  "));
  RecordFields p = FieldsIn(kProductArea);
  EXPECT_EQ(TrimRight(p.Text("NAZWA")), "Paczek z rozem");
  EXPECT_DOUBLE_EQ(p.Num("IL_JM"), 1);
  (void)TableIn(kStockArea)->SetOrder(1);
  EXPECT_TRUE(SeekIn(kStockArea, "1PACZEK  "));
  Keys("{ESC}{ESC}");
  EXPECT_TRUE(DBU_WYROBY({"1", "PACZEK", "Paczek z rozem", "SZT"}));
  EXPECT_EQ(TableIn(kProductArea)->RecCount(), 4u);
}

// Esc gives back the screen, the caller's area and record, the cursor, and
// stock order 1.
TEST_F(ProductScreensTest, EscRestoresScreenAreaRecordCursorAndStockOrder) {
  Bakery();
  platform::screen().put(3, 3, "ekran wywolujacego");
  platform::screen().set_cursor(7, 9);
  ASSERT_TRUE(runtime::WorkAreas::Global().Select(kStockArea).ok());
  ASSERT_TRUE(TableIn(kStockArea)->GoTo(3).ok());
  ASSERT_TRUE(TableIn(kStockArea)->SetOrder(0).ok());
  const std::string before = platform::screen().text();
  Keys("{ESC}{DOWN}{ESC}{ESC}");
  EXPECT_TRUE(DBU_WYROBY());
  EXPECT_EQ(platform::screen().text(), before);
  EXPECT_EQ(platform::screen().cursor_row(), 7);
  EXPECT_EQ(platform::screen().cursor_col(), 9);
  EXPECT_EQ(runtime::WorkAreas::Global().Current(), kStockArea);
  EXPECT_EQ(TableIn(kStockArea)->RecNo(), 3u);
  EXPECT_EQ(TableIn(kStockArea)->Order(), 1);
  EXPECT_EQ(TableIn(kStationNormArea), nullptr);
}

// The station copy cannot be made ("rob" is a file here): false, and the
// caller's screen is given back.
TEST_F(ProductScreensTest, StationCopyThatCannotBeOpenedEndsTheBrowse) {
  Bakery();
  std::filesystem::remove_all("rob");
  Touch("rob");
  platform::screen().put(3, 3, "ekran wywolujacego");
  const std::string before = platform::screen().text();
  Keys("");
  EXPECT_FALSE(DBU_WYROBY());
  EXPECT_EQ(platform::screen().text(), before);
}

// Without right 9 the costs stay hidden and Tab does not show them.
TEST_F(ProductScreensTest, TabNeedsRightNine) {
  Bakery();
  runtime::RegisterRoutine("PRAWA", [](const Args&) { return Value(false); });
  Keys("{ESC}{TAB}");
  EXPECT_THROW(DBU_WYROBY(), platform::KeyScriptExhausted);
  EXPECT_EQ(Row(18), "1│BULKA   │Wyrob BULKA                   │szt│   1│         │  │       │    8.00");
}

// The dimension variant: no legend; row 15 shows the product's net price,
// and in the norm window the line's dimensions and count.
TEST_F(ProductScreensTest, DimensionVariantShowsRow15Extras) {
  Touch("DUNAR.TXT");
  Bakery();
  ASSERT_TRUE(store::UseTable(kNormArea, "nor", "", true).ok());
  RecordFields n(TableIn(kNormArea));
  ASSERT_TRUE(TableIn(kNormArea)->GoTo(1).ok());
  n.Put("X", Value(1.5));
  n.Put("Y", Value(2.0));
  n.Put("ILOSC_XYZ", Value(4.0));
  runtime::WorkAreas::Global().Close(kNormArea);
  Watch();
  Keys("{ESC}{ESC}");
  EXPECT_TRUE(DBU_WYROBY());
  ASSERT_EQ(screens_.size(), 2u);
  const auto row = [](const std::string& screen, int r) {
    size_t at = 0;
    for (int i = 0; i < r; ++i) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
  };
  EXPECT_EQ(row(screens_[0], 15), "         x:   1.500 y:   2.000 z:            ilosc:    4");
  EXPECT_EQ(row(screens_[1], 15), std::string(66, ' ') + "netto:    8.00");
  EXPECT_EQ(screens_[0].find("Tab-Okno"), std::string::npos);
}

// Alt-W with "RTP_W.TXT": asked, then every product with norms is marked
// "W" in the stock.
TEST_F(ProductScreensTest, AltWMarksProductsInTheStock) {
  Bakery();
  Touch("RTP_W.TXT");
  Keys("{ESC}{ALT_W}T{ESC}{ESC}");
  EXPECT_TRUE(DBU_WYROBY());
  EXPECT_TRUE(Shown("Wstawic W w as.dbf ?"));
  (void)TableIn(kStockArea)->SetOrder(1);
  ASSERT_TRUE(SeekIn(kStockArea, "1CHLEB   "));
  EXPECT_EQ(TrimRight(FieldsIn(kStockArea).Text("PODGRUPA")), "W");
  ASSERT_TRUE(SeekIn(kStockArea, "1CIASTO  "));
  EXPECT_EQ(TrimRight(FieldsIn(kStockArea).Text("PODGRUPA")), "");
}

// A norm line another station holds while the norm window is left: not
// written, and the operator is told which line was not saved.
TEST_F(ProductScreensTest, WriteBackSkippedUnderALockIsShown) {
  Bakery();
  Record("ED_NOR", [](const Args&) {
    RecordFields(TableIn(kStationNormArea)).Put("NORMA", Value(9.0));
    return Value(true);
  });
  ASSERT_TRUE(ProductionTablesOpen());  // the indexes built before the other station comes
  std::unique_ptr<store::DbfTable> other;
  ASSERT_TRUE(store::DbfTable::Open(platform::to_host_path("nor.dbf"), false, &other).ok());
  ASSERT_TRUE(other->LockRecord(1).ok());  // the bun's flour
  Keys("{F4}{ESC}{ESC}");
  EXPECT_TRUE(DBU_WYROBY());
  EXPECT_TRUE(Shown("Nie zapisano (rekord zajety): norma 1 BULKA, 1 MAKA")) << ::testing::PrintToString(shown_);
  EXPECT_EQ(Norms("BULKA"), (std::map<std::string, double>{{"MAKA", 3}}));
}

}  // namespace
}  // namespace serwis::production
