/*
 * Runs the product browse. DBU_WYROBY saves the screen, the cursor and the caller's area and
 * record, opens the production tables and the station copy of the norms, and may place the browse
 * on a given product. It then runs ProductBrowse until Esc and puts everything back. ProductBrowse
 * drives a ui::TableBrowse on the product area: on each product it settles on, it copies the norms
 * in, runs the norm browse and rolls the product up. Its keys call most operations by name, and
 * routines that may reopen or move the tables go through Reopening, which finds the product again
 * with KeepProduct.
 */
#include "production/product_browse.h"

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "production/costing.h"
#include "production/norm_browse.h"
#include "production/norm_station_copy.h"
#include "production/production_support.h"
#include "production/production_tables.h"
#include "production/screen_keys.h"
#include "production/screen_support.h"
#include "production/stock_picker.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/calculator.h"
#include "ui/entry_form.h"
#include "ui/menu.h"
#include "ui/message_window.h"
#include "ui/table_browse.h"
#include "ui/text_editor.h"

namespace serwis::production {

namespace k = platform::keys;
using platform::screen;
using runtime::Value;
using ui::BrowseAction;
using maintenance::Trim;
using maintenance::TrimRight;

namespace {

// The browse uses rows 16 to 23, below the legend box at rows 0-14.
constexpr int kTop = 16, kBottom = 23;

runtime::Table* Products() { return TableIn(kProductArea); }

// MAG followed by INDEKS, the key sought in order 1 of both the products and the norms.
std::string ProductKey() {
  RecordFields p = FieldsIn(kProductArea);
  return p.Text("MAG") + p.Text("INDEKS");
}

// False when DAC_MARZE is missing or not a logical, as well as when it is false.
bool CostsShown() {
  const Value* v = runtime::Variables::Global().Find("DAC_MARZE");
  return v != nullptr && v->is_logical() && v->logical();
}

void DrawLegend() {
  static const char* const kLines[] = {"Tab-Okno   ", "F1 -Pomoc  ", "F4 -Edytuj ", "F5 -Dopisz ",
                                       "F8 -Kasuj  ", "F9 -Drukuj ", "F10-Drukuj ", "F11-Drukuj ",
                                       "F12-PW     ", "CTRL_F12- ?", "ALT_F4-Akt.", "Esc-Wyjdz  "};
  platform::Screen& s = screen();
  // The box covers rows 0-14 and columns 67-79; its twelve lines fill rows 1-12 from column 68.
  s.box(0, 67, 14, 79, platform::BoxStyle::Single, s.colour().standard, true);
  int row = 1;
  for (const char* line : kLines) s.put(row++, 68, line);
}

// The product under the cursor kept across a routine that may close, reopen
// or move the production tables: found again by its key afterwards (the
// next product when it is gone, the end row when the browse was there).
class KeepProduct {
 public:
  // Both values are taken at construction, so the product table must be open then.
  KeepProduct() : at_end_(Products()->Eof()), key_(ProductKey()) {}
  // If the routine left the production tables closed, nothing is repositioned.
  ~KeepProduct() {
    if (!ProductionTablesOpen()) return;
    runtime::Table* wyr = Products();
    (void)wyr->SetOrder(1);
    // At the end row the browse goes to record RecCount()+1, past the last record, so it shows the
    // end row again; otherwise the key is sought in order 1.
    if (at_end_) (void)wyr->GoTo(wyr->RecCount() + 1);
    else (void)wyr->Seek(Value(key_), true);
  }
  // Not copyable, so each instance repositions exactly once, when it is destroyed.
  KeepProduct(const KeepProduct&) = delete;
  KeepProduct& operator=(const KeepProduct&) = delete;

 private:
  bool at_end_;
  std::string key_;
};

class ProductBrowse {
 public:
  ProductBrowse() : browse_(kProductArea, kTop, 0, kBottom, 79) {
    // The cost columns are expressions on DAC_MARZE, so after Tab toggles it a redraw shows or
    // hides them; with @Z a hidden 0 prints blank.
    browse_.Column("M", "mag")
        .Column("INDEKS", "indeks")
        .Column("NAZWY WYROBOW", "nazwa")
        .Column("JM ", "jm")
        .Column("i/JM", "il_jm", "9999")
        .Column("CENA sr/1", "IIF(DAC_MARZE, cena0, 0)", "@Z 9999.9999");
    // M% is the margin on cost: cena0 10 and cena 12.5 give 25, and a zero cost shows 100. The
    // last column is the net price times 1.23.
    if (MarginVariant()) {
      browse_.Column("M%", "IIF(DAC_MARZE, IIF(cena0 = 0, 100, (cena - cena0) / cena0 * 100), 0)", "@Z 99")
          .Column("MARZA", "IIF(DAC_MARZE, cena - cena0, 0)", "@Z 9999.99")
          .Column("CENA B/1", "cena * 1.23", "99999.99");
    } else {
      // S% is the cost's share of the price: cena0 8 and cena 10 give 80, and a zero price shows
      // 100.
      browse_.Column("S%", "IIF(DAC_MARZE, IIF(cena = 0, 100, cena0 / cena * 100), 0)", "@Z 99")
          .Column("ROBOCI.", "IIF(DAC_MARZE, cena - cena0, 0)", "@Z 9999.99")
          .Column("CENA N/1", "cena", "99999.99");
    }
    // The typed prefix, at most 8 characters, is searched after the MAG of the product under the
    // cursor.
    browse_.Search(kSearchCharacters, 8, [] { return FieldsIn(kProductArea).Text("MAG"); });
    browse_.Named("wyroby (DBU_WYROBY)");
    browse_.OnKey([this](int key) { return OnKey(key); });
    browse_.OnSettle([this] { return Settle(); });
  }

  void Run() { browse_.Run(); }

 private:
  // The norm-editing cycle of the product under the cursor.
  BrowseAction Settle() {
    ShowProductExtras();
    // At the end row there is no product whose norms could be edited.
    if (Products()->Eof()) return BrowseAction::kPass;
    // The norms are copied in first, because the norm browse works on the station copy.
    CopyNormsIn();
    // Keys typed while the norms were being copied are dropped, so none of them reaches the norm
    // browse.
    platform::clear_typeahead();
    (void)DBU_NORMY();
    {
      // The keeper's scope ends right after AKT_WYR, which runs with the product area selected,
      // before the extras are redrawn.
      AreaKeeper keep({});
      (void)runtime::WorkAreas::Global().Select(kProductArea);
      (void)AKT_WYR();
    }
    ShowProductExtras();
    // Reload, since the roll-up may have rewritten the product's record.
    return BrowseAction::kReload;
  }

  BrowseAction OnKey(int key) {
    // Taken before any key runs, so Enter and F4 decide on the row where the key was pressed.
    const bool at_end = Products()->Eof();
    switch (key) {
      case k::kEnter:
        // On a product row Enter only reloads the browse.
        if (at_end) AddProduct();
        return BrowseAction::kReload;
      case k::kF1: {
        const RecordFields p = FieldsIn(kProductArea);
        (void)PickerAt(p.Text("MAG"), p.Text("INDEKS"));
        return BrowseAction::kRedraw;
      }
      case k::kF4:
        if (at_end) AddProduct();
        else (void)CallIfPresent("ED_WYR", {Value(double(browse_.screen_row()))});
        return BrowseAction::kReload;
      case k::kF5:
        AddProduct();
        return BrowseAction::kReload;
      case k::kF8:
        DeleteProduct();
        return BrowseAction::kReload;
      case k::kF6:
        NormsOfNames();
        return BrowseAction::kRedraw;
      case k::kF7:
        ProductsUsingMaterial();
        return BrowseAction::kRedraw;
      case k::kF9:
        return Print(0);
      case k::kF10:
        // Mode 3 is used for the SPARTOL firm or when the SPARTOL.TXT marker exists; otherwise
        // mode 10.
        return Print(FirmNamed("SPARTOL") || Marker("SPARTOL.TXT") ? 3 : 10);
      case k::kAltF9:
        return Print(1);
      case k::kTab:
        // Without the right, Tab does nothing and the costs stay as DBU_WYROBY set them.
        if (!MaySeeCosts()) return BrowseAction::kStay;
        SetVar("DAC_MARZE", Value(!CostsShown()));
        return BrowseAction::kRedraw;
      default:
        break;
    }
    if (key == k::f(11)) return Print(11);
    if (key == k::shift_f(9)) return Print(3);
    if (key == k::ctrl_f(9)) return Print(2);
    if (key == k::ctrl_f(1)) {
      ShowPrintout("F1_RTP");
      return BrowseAction::kRedraw;
    }
    if (key == k::alt_f(8)) {
      DeleteProductsWithoutNorms();
      return BrowseAction::kReload;
    }
    // Each of these routines may close, reopen or move the tables, so they all run through
    // Reopening.
    if (key == k::alt_f(6)) return Reopening([] { (void)CallIfPresent("NOR_KOPIA", {Value(false)}); });
    if (key == k::alt_f(2)) return Reopening([] { (void)CallIfPresent("AKT_WYR_AS"); });
    if (key == k::alt_f(4)) return Reopening([] { RollUpMenu(); });
    if (key == k::alt('W')) return Reopening([] { MarkProductsInStock(); });
    if (key == k::alt('H')) {
      (void)ui::EditTextFile("rtp.txt");
      return BrowseAction::kRedraw;
    }
    if (key == k::f(12)) {
      const RecordFields p = FieldsIn(kProductArea);
      // The key is read before the end-row test, and the lambda captures its own copies of mag and
      // indeks for ZROB_PW.
      const std::string mag = p.Text("MAG"), indeks = p.Text("INDEKS");
      if (Products()->Eof()) return BrowseAction::kStay;
      return Reopening([mag, indeks] { (void)CallIfPresent("ZROB_PW", {Value(mag), Value(indeks)}); });
    }
    if (key == k::shift_f(12)) return Reopening([] { (void)CallIfPresent("ROZLICZ", {Value(false)}); });
    if (key == k::shift_f(1)) return Reopening([] { (void)CallIfPresent("ROZLICZ", {Value(true)}); });
    if (key == k::ctrl_f(12)) return Reopening([] { (void)CallIfPresent("NA_ILE_STARCZY"); });
    if (key == k::alt('K')) {
      ui::RunCalculator();
      return BrowseAction::kRedraw;
    }
    // Any other key is left to the browse's own handling.
    return BrowseAction::kPass;
  }

  // A routine that may reopen the tables or move them; the product is
  // found again and the whole screen drawn anew.
  template <typename Body>
  BrowseAction Reopening(Body body) {
    {
      // Locals are destroyed in reverse order: the screen is restored inside the block, then the
      // areas, and KeepProduct last, so the product is sought after the areas are back.
      KeepProduct keep;
      AreaKeeper areas({});
      platform::SavedRegion saved = screen().save(0, 0, 24, 79);
      body();
      screen().restore(saved);
    }
    // Reload rather than redraw, since the table may have moved under the browse.
    return BrowseAction::kReload;
  }

  BrowseAction Print(int mode) {
    ShowPrintout("DRUK_NORM", {Value(double(mode))});
    return BrowseAction::kRedraw;
  }

  // DOD_WYR leaves the product table on the product it added or edited.
  // Its form is asked on the bottom row, which is given back afterwards.
  static void AddProduct() {
    AreaKeeper keep({});
    // Only the bottom row is saved, because that is the row DOD_WYR's form uses.
    const platform::SavedRegion bottom = screen().save(24, 0, 24, 79);
    (void)runtime::WorkAreas::Global().Select(kProductArea);
    (void)CallIfPresent("DOD_WYR");
    screen().restore(bottom);
  }

  // The product and every one of its norm lines, at once. A norm line whose
  // lock is not had keeps the product (reported), so nothing is left half
  // deleted without a word.
  static void DeleteProduct() {
    runtime::Table* wyr = Products();
    // Nothing happens at the end row, or unless the question (default "N") is answered yes.
    if (wyr->Eof() || !ui::OKNO("Skasowac pozycje ?", "N")) return;
    ChangeReport report("DBU_WYROBY", /*acknowledged=*/true);
    // The key and the name are read before anything is deleted.
    const std::string key = ProductKey();
    const RecordFields p = FieldsIn(kProductArea);
    const std::string name = p.Text("MAG") + " " + TrimRight(p.Text("INDEKS"));
    // A false result stops here, before the product itself is locked.
    if (!DeleteNormsOf(key, report)) return;
    if (!LockIn(kProductArea, kRecordWait)) {
      report.Skipped("wyrob " + name + " (kasowanie)");
      return;
    }
    (void)wyr->Delete();
    ReleaseIn(kProductArea);
    // The station copy is emptied with Zap, so none of the deleted product's copied norms stay in
    // it.
    if (store::DbfTable* copy = store::DbfAt(kStationNormArea)) (void)copy->Zap();
    (void)wyr->Skip(1);
  }

  static bool DeleteNormsOf(const std::string& key, ChangeReport& report) {
    AreaKeeper keep({kNormArea});
    runtime::Table* nor = TableIn(kNormArea);
    RecordFields n(nor);
    (void)nor->SetOrder(1);
    bool complete = true;
    bool found = SeekIn(kNormArea, key);
    while (found) {
      if (LockIn(kNormArea, kRecordWait)) {
        (void)nor->Delete();
        ReleaseIn(kNormArea);
      } else {
        report.Skipped("norma " + n.Text("MAG") + " " + TrimRight(n.Text("INDEKS")) + ", " + n.Text("MAGS") + " " +
                       TrimRight(n.Text("INDEKSS")) + " (kasowanie)");
        // A line left in place makes the result false, but the following lines are still deleted.
        complete = false;
      }
      found = nor->Skip(1).ok() && !nor->Eof() && n.Text("MAG") + n.Text("INDEKS") == key;
    }
    return complete;
  }

  static void DeleteProductsWithoutNorms() {
    // Only a yes answer (the default is "N") goes on to the sweep.
    if (!ui::OKNO("Skasowac gdy brak norm ?", "N")) return;
    ChangeReport report("DBU_WYROBY", /*acknowledged=*/true);
    // After the sweep, KeepProduct puts the browse back on its product, or on the next one.
    KeepProduct keep;
    AreaKeeper norms({kNormArea});
    runtime::Table* wyr = Products();
    RecordFields p(wyr);
    (void)TableIn(kNormArea)->SetOrder(1);
    for (runtime::Status s = wyr->GoTop(); s.ok() && !wyr->Eof(); s = wyr->Skip(1)) {
      // A product with at least one norm line is kept.
      if (SeekIn(kNormArea, ProductKey())) continue;
      if (!LockIn(kProductArea, kRecordWait)) {
        report.Skipped("wyrob " + p.Text("MAG") + " " + TrimRight(p.Text("INDEKS")) + " (kasowanie)");
        continue;
      }
      (void)wyr->Delete();
      ReleaseIn(kProductArea);
    }
  }

  static void NormsOfNames() {
    platform::SavedRegion row = screen().save(24, 0, 24, 79);
    // Thirty blanks give the prompt its width, and each '!' of the picture turns that character
    // upper case.
    Value text(std::string(30, ' '));
    const bool asked = ui::Prompt(24, 0, "Szukaj :", &text, std::string(30, '!'));
    screen().restore(row);
    const std::string fragment = Trim(text.str());
    // A cancelled prompt or an all-blank fragment prints nothing; DRUK_NORM gets the text instead
    // of a numeric mode.
    if (asked && !fragment.empty()) ShowPrintout("DRUK_NORM", {Value(fragment)});
  }

  static void ProductsUsingMaterial() {
    platform::SavedRegion row = screen().save(24, 0, 24, 79);
    // The warehouse defaults to "1" and the index to 8 blanks, the widths PlaceOnProduct gives
    // these key fields.
    Value mag(std::string("1")), indeks(std::string(8, ' '));
    ui::Form form;
    form.Say(24, 0, "W ktorych wyrobach jest mag:");
    form.Get(24, 29, &mag, "!");
    form.Say(24, 31, "indeks:");
    form.Get(24, 39, &indeks, "!!!!!!!!");
    const bool asked = form.Read();
    screen().restore(row);
    // Nothing is printed when the index is left blank, whatever the warehouse.
    if (asked && !Trim(indeks.str()).empty()) ShowPrintout("F7_WYROBY", {mag, indeks});
  }

  static void RollUpMenu() {
    ui::Menu menu;
    menu.Box(9, 20, 12, 62);
    menu.Item(10, 22, "1. Aktualizacja wszystkich wyrobow");
    menu.Item(11, 22, "2. Aktualizacja magazynu 1");
    // Only choices 1 and 2 call a routine; any other result calls nothing.
    const int choice = menu.Choose(1);
    if (choice == 1) (void)CallIfPresent("AKT_WYR_TOTAL");
    if (choice == 2) (void)CallIfPresent("AKT_WYR_23456789");
  }

  static void MarkProductsInStock() {
    if (Marker("RTP_W.TXT") && FieldsIn(kStockArea).Has("PODGRUPA")) {
      if (ui::OKNO("Wstawic W w as.dbf ?", "N")) (void)CallIfPresent("ZROB_RTP_W");
      return;
    }
    (void)ui::EditTextFile(PrintFile());
  }

  ui::TableBrowse browse_;
};

// With arguments: the product added (batch size 1) when missing, rolled
// up, and the browse placed on it.
bool PlaceOnProduct(const ProductArgs& args) {
  runtime::Table* wyr = Products();
  (void)wyr->SetOrder(1);
  // Arguments are fitted to the key widths: mag "12" becomes "1" and indeks "AB" becomes "AB"
  // followed by 6 blanks.
  const std::string mag = (args.mag + " ").substr(0, 1);
  const std::string indeks = (args.indeks + std::string(8, ' ')).substr(0, 8);
  if (!SeekIn(kProductArea, mag + indeks)) {
    ChangeReport report("DBU_WYROBY", /*acknowledged=*/true);
    // If the append fails, the item is reported and false is returned without the roll-up.
    if (!AppendIn(kProductArea, kRecordWait)) {
      report.Skipped("nowy wyrob " + mag + " " + TrimRight(indeks));
      return false;
    }
    RecordFields p(wyr);
    p.Put("MAG", Value(mag));
    p.Put("INDEKS", Value(indeks));
    p.Put("NAZWA", Value(args.nazwa));
    // An empty unit becomes SZT, and the batch size IL_JM starts at 1.
    p.Put("JM", Value(args.jm.empty() ? std::string("SZT") : args.jm));
    p.Put("IL_JM", Value(1.0));
    // After the lock is released the key is sought again, which places the product area on the new
    // record.
    ReleaseIn(kProductArea);
    (void)SeekIn(kProductArea, mag + indeks);
  }
  // The product, found or added, is rolled up with the product area selected.
  AreaKeeper keep({});
  (void)runtime::WorkAreas::Global().Select(kProductArea);
  (void)AKT_WYR();
  return true;
}

}  // namespace

bool DBU_WYROBY(const ProductArgs& args) {
  runtime::RoutineFrame frame("DBU_WYROBY");
  platform::Screen& scr = screen();
  // The whole screen and the cursor are saved so the caller's display comes back on every exit.
  const platform::SavedRegion saved = scr.save(0, 0, 24, 79);
  const int cursor_row = scr.cursor_row(), cursor_col = scr.cursor_col();
  // The caller's area and record; its order is left as it is, but the
  // stock's is set back to 1.
  const int area = runtime::WorkAreas::Global().Current();
  runtime::Table* caller = TableIn(area);
  // A caller area with no table, or at end of file, is treated as being at its end.
  const bool caller_at_end = caller == nullptr || caller->Eof();
  const uint32_t caller_record = caller == nullptr ? 0 : caller->RecNo();
  auto restore = [&] {
    // The stock's order is set back to 1, whatever order it had.
    if (runtime::Table* stock = TableIn(kStockArea)) (void)stock->SetOrder(1);
    // The caller's record is restored only when the same table object is still open in that area;
    // a table reopened meanwhile is left where it is.
    if (runtime::Table* t = TableIn(area); t != nullptr && t == caller)
      (void)t->GoTo(caller_at_end ? t->RecCount() + 1 : caller_record);
    (void)runtime::WorkAreas::Global().Select(area);
    scr.restore(saved);
    scr.set_cursor(cursor_row, cursor_col);
  };
  // DAC_MARZE starts as the right to see costs, so the cost columns open visible only for
  // operators who have that right.
  SetVar("DAC_MARZE", Value(MaySeeCosts()));
  // Each failing exit restores the caller's state before returning false.
  if (!INIT_DBF_RTP()) {
    restore();
    return false;
  }
  if (!OpenStationCopy()) {
    ui::OKNO_("Nie moge otworzyc rob\\nor" + Station2(), 3.0);
    restore();
    return false;
  }
  (void)Products()->SetOrder(1);
  if (args.given()) (void)PlaceOnProduct(args);
  scr.clear();
  if (!DimensionVariant()) DrawLegend();
  {
    // The browse lives in its own block, so it is destroyed before the station copy is closed.
    ProductBrowse browse;
    browse.Run();
  }
  CloseStationCopy();
  restore();
  return true;
}

}  // namespace serwis::production
