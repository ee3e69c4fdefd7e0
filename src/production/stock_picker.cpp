/*
 * Runs the stock-item picker: a full-screen browse of the stock table used to choose an item, plus
 * a short path that only makes sure a product's stock record exists. RTP_HELP first saves the
 * stock's order, record and end-of-file state. It then positions on the starting code through
 * order 1 and runs a StockPicker. Afterwards it restores the order and either lands on the chosen
 * record or goes back to where it was. StockPicker wires a TableBrowse to its columns and a key
 * handler; each handler returns a BrowseAction telling the browse to stay, redraw, reload, pass
 * the key on or leave. Choose writes the item into the caller's memvars and sets chosen_, which
 * Run returns.
 */
#include "production/stock_picker.h"

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "production/production_support.h"
#include "production/screen_keys.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "ui/calculator.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"
#include "ui/table_browse.h"
#include "ui/text_viewer.h"

namespace serwis::production {

namespace k = platform::keys;
using platform::screen;
using runtime::Value;
using ui::BrowseAction;
using maintenance::TrimRight;

namespace {

// The browse covers rows 0-23 and columns 21-79; row 24 stays free for the prompts and key line,
// which the handlers save and restore around their own use.
constexpr int kTop = 0, kLeft = 21, kBottom = 23, kRight = 79;

runtime::Table* Stock() { return TableIn(kStockArea); }

// A norm-line form is recognised only by the M_INDEKSS memvar existing, not by its value; the same
// test picks the memvars FormCode reads and Choose writes.
bool NormLineForm() { return runtime::Variables::Global().Find("M_INDEKSS") != nullptr; }

// The code the form stands on, to open the picker there.
std::string FormCode() {
  // The result is warehouse then code joined as one string, e.g. "1" and "AB12    " give "1AB12
  // ", the shape of key the order-1 seeks take.
  return NormLineForm() ? TextVar("M_MAGS") + TextVar("M_INDEKSS") : TextVar("M_MAG") + TextVar("M_INDEKS");
}

// Seeks a key in stock order 1 without changing the order the picker shows;
// true (positioned) when found.
bool FindItem(const std::string& key) {
  runtime::Table* t = Stock();
  const int order = t->Order();
  (void)t->SetOrder(1);
  // The record is read while order 1 is still set and re-established after the old order is back;
  // only a hit is repositioned.
  const bool found = SeekIn(kStockArea, key);
  const uint32_t rec = t->RecNo();
  (void)t->SetOrder(order);
  if (found) (void)t->GoTo(rec);
  return found;
}

class StockPicker {
 public:
  StockPicker() : browse_(kStockArea, kTop, kLeft, kBottom, kRight) {
    RecordFields item(Stock());
    // When the stock has no OFERTA field the mark column shows a blank literal, so the column
    // layout is the same either way.
    browse_.Column("M", "mag")
        .Column("INDEKS", "indeks")
        .Column("NAZWY SUROWCOW", "nazwa")
        .Column("JM ", "jm")
        .Column(" ILOSC ", "ilosc", "@Z 9999999.999")
        .Column("*", item.Has("OFERTA") ? "oferta" : "\" \"")
        .Column(" Cena_N", "cena", "99999.99")
        .Column(" Cena0 ", "cena0", "9999.9999");
    browse_.Named("wybor towaru (RTP_HELP)");
    // The handler captures this; browse_ is a member, so the picker outlives every call the browse
    // makes to it.
    browse_.OnKey([this](int key) { return OnKey(key); });
  }

  bool Run() {
    // The search rules depend on the order the stock already stands in, so they are set before the
    // first run.
    SearchForOrder();
    browse_.Run();
    return chosen_;
  }

 private:
  // Search rules of the current order: after the warehouse on the
  // warehouse-and-code order, the name on the name order, the code on the
  // code-first order; the other orders (bar codes stored descending,
  // groups) have none.
  void SearchForOrder() {
    // Lowercased so the prefix tests below ignore case; rfind(x, 0) == 0 is a starts-with test.
    const std::string key = runtime::Lower(Stock()->OrderKey(Stock()->Order()));
    // This search gets a function returning the MAG of the record under the cursor, so typed
    // characters are searched within that warehouse.
    if (key.rfind("mag+indeks", 0) == 0)
      browse_.Search(kSearchCharacters, 8, [] { return FieldsIn(kStockArea).Text("MAG"); });
    else if (key.rfind("nazwa", 0) == 0)
      browse_.Search(kSearchCharacters, 30);
    else if (key.rfind("indeks", 0) == 0)
      browse_.Search(kSearchCharacters, 8);
    else
      browse_.Search("", 0);
  }

  BrowseAction OnKey(int key) {
    if (key == k::kTab || key == k::alt('I')) return NextOrder();
    if (key == k::kF2) return BarCode();
    if (key == ' ') return ToggleOffer();
    if (key == k::kF5) return AddItem();
    if (key == k::alt('K')) {
      ui::RunCalculator();
      return BrowseAction::kRedraw;
    }
    if (key == k::kEnter) return Choose();
    // Unhandled keys (movement, Esc, search characters) go back to the browse's own handling.
    return BrowseAction::kPass;
  }

  BrowseAction NextOrder() {
    runtime::Table* t = Stock();
    const int count = t->OrderCount();
    // A table without orders has nothing to cycle through.
    if (count == 0) return BrowseAction::kStay;
    const bool at_end = t->Eof();
    const uint32_t rec = t->RecNo();
    (void)t->SetOrder(t->Order() % count + 1);
    // The record survives the switch unless the pointer was past the end, in which case the new
    // order's own position stands.
    if (!at_end) (void)t->GoTo(rec);
    SearchForOrder();
    const std::string order_key = t->OrderKey(t->Order());
    // The group order is recognised by its key prefix and shown as "grupa" instead of its
    // expression.
    const bool group = runtime::Lower(order_key).rfind("t_w_o_k", 0) == 0;
    screen().fill(24, kLeft, 24, kRight, screen().colour().standard);
    screen().put(24, kLeft, "Klucz: " + (group ? std::string("grupa") : order_key));
    // Reload because the rows now come in a different order.
    return BrowseAction::kReload;
  }

  // The item carrying a bar code: through a bar-code order when the stock
  // has one, else by reading the stock through.
  BrowseAction BarCode() {
    RecordFields item(Stock());
    if (!item.Has("KOD13")) return BrowseAction::kStay;
    platform::SavedRegion row = screen().save(24, 0, 24, 79);
    // The entry starts as blanks as wide as KOD13, so the prompt accepts exactly the field's
    // width.
    Value code(std::string(static_cast<size_t>(item.Width("KOD13")), ' '));
    const bool asked = ui::Prompt(24, kLeft, "Kod13     :", &code);
    screen().restore(row);
    const std::string wanted = code.str();
    // Esc or an all-blank entry leaves the cursor unmoved; only the prompt row needs redrawing.
    if (!asked || runtime::Upper(wanted).find_first_not_of(' ') == std::string::npos) return BrowseAction::kRedraw;
    runtime::Table* t = Stock();
    const int order = t->Order();
    const uint32_t here = t->RecNo();
    const bool at_end = t->Eof();
    int barcode_order = 0;
    // The first order whose key starts with descend(kod13 wins; 0 remains when none does.
    for (int o = 1; o <= t->OrderCount() && barcode_order == 0; ++o)
      if (runtime::Lower(t->OrderKey(o)).rfind("descend(kod13", 0) == 0) barcode_order = o;
    bool found = false;
    (void)t->SetOrder(barcode_order);
    // With barcode_order 0 the stock was just put in record order, which the scan below walks from
    // the top.
    if (barcode_order > 0) {
      // Every bar-code order begins with the code stored descending.
      found = t->Seek(Value(runtime::DescendText(wanted)), false).ok() && t->Found();
    } else {
      // The match is assigned inside the loop condition, so the walk stops on the first record
      // carrying the code.
      runtime::Status s = t->GoTop();
      while (s.ok() && !t->Eof() && !(found = item.Text("KOD13") == wanted)) s = t->Skip(1);
    }
    // Read before the picker's order is restored, as in FindItem.
    const uint32_t rec = t->RecNo();
    (void)t->SetOrder(order);
    if (found) (void)t->GoTo(rec);
    if (!found) {
      ui::OKNO_("Nie znalazlem " + TrimRight(wanted));
      // On a miss the pointer goes back past the end if it was there, else to the saved record.
      if (at_end) (void)t->GoTo(t->RecCount() + 1);
      else (void)t->GoTo(here);
      return BrowseAction::kRedraw;
    }
    // A hit may lie off the visible page, so the rows are reloaded.
    return BrowseAction::kReload;
  }

  BrowseAction ToggleOffer() {
    runtime::Table* t = Stock();
    RecordFields item(t);
    // Nothing to toggle past the end or when the stock has no OFERTA field.
    if (t->Eof() || !item.Has("OFERTA")) return BrowseAction::kStay;
    ChangeReport report("RTP_HELP", /*acknowledged=*/true);
    const std::string what = "oferta " + item.Text("MAG") + " " + TrimRight(item.Text("INDEKS"));
    if (!LockIn(kStockArea, kRecordWait)) {
      report.Skipped(what);
      return BrowseAction::kRedraw;
    }
    // "*" becomes blank and any other value becomes "*".
    item.Put("OFERTA", Value(std::string(item.Text("OFERTA") == "*" ? " " : "*")));
    ReleaseIn(kStockArea);
    // Only the changed row is repainted, so the browse can stay as it is.
    browse_.RefreshRow();
    return BrowseAction::kStay;
  }

  // A new stock item; its code proposed between the previous item and the
  // one under the cursor.
  BrowseAction AddItem() {
    runtime::Table* t = Stock();
    RecordFields item(t);
    std::string proposed(8, ' ');
    // The proposal comes only from AS_DOP_RTP when that routine exists, called with the stock area
    // current and the caller's area reselected after; a non-character result leaves 8 blanks.
    if (runtime::HasRoutine("AS_DOP_RTP")) {
      const int current = runtime::WorkAreas::Global().Current();
      (void)runtime::WorkAreas::Global().Select(kStockArea);
      const Value v = runtime::CallByName("AS_DOP_RTP");
      (void)runtime::WorkAreas::Global().Select(current);
      if (v.is_char()) proposed = v.str();
    }
    // Taken before the append, because item reads whatever record the stock stands on and the
    // append moves it to the new blank record.
    const std::string sww = item.Text("SWW"), pkwiu = item.Text("PKWIU"), vat = item.Text("PODATEK0");
    // An empty warehouse, as past the end of file, defaults to "1".
    Value mag(item.Text("MAG").empty() ? std::string("1") : item.Text("MAG"));
    // Values are padded and cut to the field widths 8, 30 and 3, so "A1" becomes "A1      " and
    // each Get has the right width.
    Value code((proposed + std::string(8, ' ')).substr(0, 8));
    Value name((item.Text("NAZWA") + std::string(30, ' ')).substr(0, 30));
    Value unit((item.Text("JM") + std::string(3, ' ')).substr(0, 3));
    platform::SavedRegion row = screen().save(24, 0, 24, 79);
    ui::Form form;
    form.Say(24, 0, "Mag:");
    form.Get(24, 4, &mag, "!");
    form.Say(24, 6, "Indeks:");
    form.Get(24, 13, &code, "!!!!!!!!");
    form.Say(24, 22, "Nazwa:");
    form.Get(24, 28, &name, std::string(30, '!'));
    form.Say(24, 59, "JM:");
    form.Get(24, 62, &unit, "!!!");
    const bool accepted = form.Read();
    screen().restore(row);
    // Cancelled, or a blank warehouse, code or name, adds nothing; a blank unit is accepted.
    if (!accepted || Blank(mag.str()) || Blank(code.str()) || Blank(name.str())) return BrowseAction::kRedraw;
    // A duplicate warehouse+code leaves the cursor on the existing item.
    if (FindItem(mag.str() + code.str())) {
      ui::OKNO_(mag.str() + " " + code.str() + " - masz juz");
      return BrowseAction::kReload;
    }
    ChangeReport report("RTP_HELP", /*acknowledged=*/true);
    if (!AppendIn(kStockArea, kRecordWait)) {
      report.Skipped("nowa kartoteka " + mag.str() + " " + TrimRight(code.str()) + " w as");
      return BrowseAction::kRedraw;
    }
    item.Put("MAG", mag);
    item.Put("INDEKS", code);
    item.Put("NAZWA", name);
    item.Put("JM", unit);
    item.Put("SWW", Value(sww));
    item.Put("PKWIU", Value(pkwiu));
    // A blank VAT rate falls back to J_VAT.
    item.Put("PODATEK0", Value(vat.empty() || Blank(vat) ? TextVar("J_VAT") : vat));
    ReleaseIn(kStockArea);
    (void)FindItem(mag.str() + code.str());
    return BrowseAction::kReload;
  }

  BrowseAction Choose() {
    runtime::Table* t = Stock();
    if (t->Eof()) return BrowseAction::kStay;
    RecordFields item(t);
    if (NormLineForm()) {
      SetVar("M_MAGS", Value(item.Text("MAG")));
      SetVar("M_INDEKSS", Value(item.Text("INDEKS")));
      SetVar("M_NAZWAS", Value(item.Text("NAZWA")));
      SetVar("M_JMS", Value(item.Text("JM")));
      // NumVar gives 0 for a missing M_NORMA as well, so both cases get 1.
      if (NumVar("M_NORMA") == 0) SetVar("M_NORMA", Value(1.0));
    } else {
      SetVar("M_MAG", Value(item.Text("MAG")));
      SetVar("M_INDEKS", Value(item.Text("INDEKS")));
      SetVar("M_NAZWA", Value(item.Text("NAZWA")));
      SetVar("M_JM", Value(item.Text("JM")));
    }
    SetVar("M_CENA0", Value(item.Num("CENA0")));
    SetVar("M_CENA", Value(item.Num("CENA")));
    chosen_ = true;
    // Leaving ends browse_.Run, after which Run returns chosen_.
    return BrowseAction::kLeave;
  }

  // An empty string also counts as blank.
  static bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

  ui::TableBrowse browse_;
  bool chosen_ = false;
};

}  // namespace

bool RTP_HELP(const std::string& key) {
  auto& areas = runtime::WorkAreas::Global();
  if (Stock() == nullptr) return false;
  // The key splits as first character warehouse and the rest code: "1AB12" gives "1" and "AB12".
  if (!key.empty() && areas.Current() == kProductArea && TableIn(kProductArea) != nullptr) {
    RecordFields product = FieldsIn(kProductArea);
    ChangeReport report("RTP_HELP", /*acknowledged=*/true);
    AreaKeeper keep({kStockArea});
    return EnsureStockItem(key.substr(0, 1), key.size() > 1 ? key.substr(1) : "", product.Text("NAZWA"),
                           product.Text("JM"), report);
  }
  if (NumVar("POMOC") == 999) {
    ui::READTEXT("pomoc.txt");
    return false;
  }
  const int current = areas.Current();
  runtime::Table* t = Stock();
  const int order = t->Order();
  const bool was_at_end = t->Eof();
  const uint32_t was = t->RecNo();
  const std::string start = key.empty() ? FormCode() : key;
  // A blank start leaves the stock where it stood.
  if (start.find_first_not_of(' ') != std::string::npos) {
    (void)t->SetOrder(1);
    (void)t->Seek(Value(start), true);
    const uint32_t rec = t->RecNo();
    const bool end = t->Eof();
    (void)t->SetOrder(order);
    if (!end) (void)t->GoTo(rec);
  }
  // Rows 0-24 are saved, covering both the browse and the prompt row.
  platform::SavedRegion saved = screen().save(0, 0, 24, 79);
  StockPicker picker;
  const bool chosen = picker.Run();
  screen().restore(saved);
  // Read before the caller's order is restored, for the same reason as in FindItem.
  const uint32_t chosen_rec = t->RecNo();
  (void)t->SetOrder(order);
  if (chosen) (void)t->GoTo(chosen_rec);
  else if (was_at_end) (void)t->GoTo(t->RecCount() + 1);
  else (void)t->GoTo(was);
  (void)areas.Select(current);
  return chosen;
}

bool PickerAt(const std::string& mag, const std::string& indeks) {
  // The declarations last as long as scope, so FormCode reads mag and indeks during the call and a
  // non-norm Choose writes back into these private copies.
  runtime::PrivateScope scope;
  scope.Declare("M_MAG", Value(mag)).Declare("M_INDEKS", Value(indeks));
  return RTP_HELP();
}

}  // namespace serwis::production
