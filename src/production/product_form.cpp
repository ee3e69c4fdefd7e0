// The product form. Warehouse and code make the product's key: when adding,
// the code goes through the stock-item picker unless the margin view is on
// and at least 4 characters were typed; when editing, the key is shown and
// only an empty code may be filled in. A key that exists already is
// reported ("masz juz"): adding overwrites that product, editing changes
// nothing. A written product is rolled up; with right 9 the price line
// follows, where the margin (or cost share) and the price set each other.
#include "production/product_form.h"

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "production/costing.h"
#include "production/picker_call.h"
#include "production/product_codes.h"
#include "production/production_support.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"

namespace serwis::production {
namespace {

using maintenance::PadRight;
using maintenance::Trim;
using runtime::Value;
using ui::Verdict;

// Columns of the fields: those of the product browse's columns, so that a
// product edited on its browse row is edited in place.
struct Columns {
  static constexpr int kMag = 0, kIndeks = 2, kNazwa = 11, kJm = 42, kBatch = 46;
};

struct ProductEntry {
  Value mag, indeks, nazwa, jm, batch;
  std::string Mag() const { return PadRight(mag.str(), 1); }
  std::string Indeks() const { return PadRight(indeks.str(), 8); }
};

runtime::Table* Products() { return TableIn(kProductArea); }

// Goes back to a record of the product table (or to its end).
void Back(uint32_t recno) {
  runtime::Table* t = Products();
  if (recno >= 1 && recno <= t->RecCount()) (void)t->GoTo(recno);
  else (void)t->GoBottom(), (void)t->Skip(1);
}

// AS_DOP_RTP on the product table: a code between the previous product and
// the one under the cursor.
std::string ProposedCode() {
  if (!runtime::HasRoutine("AS_DOP_RTP")) return std::string(8, ' ');
  const int current = runtime::WorkAreas::Global().Current();
  (void)runtime::WorkAreas::Global().Select(kProductArea);
  const Value code = runtime::CallByName("AS_DOP_RTP");
  (void)runtime::WorkAreas::Global().Select(current);
  return code.is_char() ? PadRight(code.str(), 8) : std::string(8, ' ');
}

// The code of a new product: an existing product only needs its stock
// record; any other code opens the picker, whose item fills the key, the
// name and the unit.
void CheckNewCode(ProductEntry& e, ui::Form& form, ChangeReport& report) {
  const uint32_t here = Products()->RecNo();
  const std::string key = e.Mag() + e.Indeks();
  if (SeekIn(kProductArea, key)) {
    RecordFields product(Products());
    (void)EnsureStockItem(e.Mag(), e.Indeks(), product.Text("NAZWA"), product.Text("JM"), report);
    Back(here);
    return;
  }
  Back(here);
  PickedItem item;
  const PickedItem typed{e.Mag(), e.Indeks(), e.nazwa.str(), e.jm.str()};
  if (!PickStockItem(PickerCaller::kProductForm, typed, &item)) return;
  e.mag = Value(item.mag);
  e.indeks = Value(item.indeks);
  e.nazwa = Value(item.nazwa);
  e.jm = Value(item.jm);
  form.Refresh();
}

// Writes the entry: a new record, the existing product of the key (when
// adding) or the product being edited. False when nothing was written.
bool Write(const ProductEntry& e, bool adding, uint32_t edited, ChangeReport& report) {
  runtime::Table* products = Products();
  const std::string what = e.Mag() + " " + e.Indeks();
  const bool exists = SeekIn(kProductArea, e.Mag() + e.Indeks());
  if (exists && (adding || products->RecNo() != edited)) {
    ui::OKNO_(what + " - masz juz");
    if (!adding) {
      Back(edited);
      return false;
    }
  }
  if (adding && !exists) {
    if (!AppendIn(kProductArea, kRecordWait)) {
      report.Skipped("nowy wyrob " + what);
      Back(edited);
      return false;
    }
  } else {
    if (!adding) Back(edited);
    if (!LockIn(kProductArea, kRecordWait)) {
      report.Skipped("wyrob " + what);
      return false;
    }
  }
  RecordFields product(products);
  product.Put("MAG", e.mag);
  product.Put("INDEKS", e.indeks);
  product.Put("NAZWA", e.nazwa);
  product.Put("JM", e.jm);
  product.Put("IL_JM", Value(e.batch.num() <= 0 ? 1.0 : e.batch.num()));
  ReleaseIn(kProductArea);
  return true;
}

// The price line: cost, percentage, difference and the price (gross in the
// margin view, else net). A percentage of 0 or 100 and a price of 0 leave
// the previous values. The net price is stored when the line was not left
// with Esc; Enter as the last key rolls the product up again.
void PriceLine(int row, bool adding, ChangeReport& report) {
  const bool margin = MarginVariant();
  RecordFields product(Products());
  MarginPrice state{product.Num("CENA0"), product.Num("CENA"), 0, 0};
  state.gross = runtime::NEWROUND(state.price * 1.23, 2);
  state.rate = RateOf(state.cost, state.price, margin);
  Value rate(state.rate), price(margin ? state.gross : state.price);
  ui::Form form;
  form.Say(row, adding ? 53 : 51, runtime::Transform(Value(state.cost), adding ? "9999.99" : "9999.9999"));
  auto show = [&] {
    rate = Value(state.rate);
    price = Value(margin ? state.gross : state.price);
    form.Refresh();
    form.Say(row, 64, runtime::Transform(Value(state.price - state.cost), "9999.99"));
  };
  form.Get(row, 61, &rate, "99").Valid([&](Value& v) {
    state = EnterMarginPrice(state, 'R', v.num(), margin);
    show();
    v = rate;
    return Verdict::kAccept;
  });
  form.Get(row, 72, &price, "99999.99").Valid([&](Value& v) {
    state = EnterMarginPrice(state, margin ? 'G' : 'P', v.num(), margin);
    show();
    v = price;
    return Verdict::kAccept;
  });
  show();
  if (!form.Read()) return;
  const bool enter = platform::last_key() == platform::keys::kEnter;
  if (state.price != product.Num("CENA")) {
    if (!LockIn(kProductArea, kRecordWait)) {
      report.Skipped("cena wyrobu " + product.Text("MAG") + " " + product.Text("INDEKS"));
      return;
    }
    product.Put("CENA", Value(state.price));
    ReleaseIn(kProductArea);
  }
  if (enter) (void)AKT_WYR();
}

bool ProductForm(bool adding, int row) {
  runtime::RoutineFrame frame(adding ? "DOD_WYR" : "ED_WYR");
  runtime::Table* products = Products();
  if (products == nullptr || TableIn(kStockArea) == nullptr) return false;
  const int current = runtime::WorkAreas::Global().Current();
  (void)products->SetOrder(1);
  (void)TableIn(kStockArea)->SetOrder(1);
  const uint32_t here = products->RecNo();
  RecordFields product(products);
  ChangeReport report(adding ? "DOD_WYR" : "ED_WYR");
  ProductEntry e{Value(PadRight(product.Text("MAG"), 1)), Value(product.Text("INDEKS")),
                 Value(product.Text("NAZWA")), Value(product.Text("JM")), Value(product.Num("IL_JM"))};
  if (adding) {
    e.indeks = Value(MarginVariant() ? ProposedCode() : std::string(8, ' '));
    e.nazwa = Value(std::string(30, ' '));
    e.jm = Value("SZT");
    e.batch = Value(1.0);
  }
  const bool code_empty = Trim(e.indeks.str()).empty();
  ui::Form form;
  form.Get(row, Columns::kMag, &e.mag, "!")
      .When([adding] { return adding; })
      .Valid([](Value& v) { return Trim(v.str()).empty() ? Verdict::kRefuse : Verdict::kAccept; });
  form.Get(row, Columns::kIndeks, &e.indeks, "!!!!!!!!")
      .When([adding, code_empty] { return adding || code_empty; })
      .Valid([&](Value& v) {
        if (!adding) return Verdict::kAccept;
        e.indeks = v;
        if (!(MarginVariant() && NonBlank(v.str()) >= 4)) CheckNewCode(e, form, report);
        v = e.indeks;
        return Verdict::kAccept;
      });
  form.Get(row, Columns::kNazwa, &e.nazwa, std::string(30, '!'));
  form.Get(row, Columns::kJm, &e.jm, "!!!");
  form.Get(row, Columns::kBatch, &e.batch, "9999");
  const bool accepted = form.Read();
  bool written = false;
  if (accepted && !Trim(e.indeks.str()).empty() && !Trim(e.nazwa.str()).empty() && !Trim(e.jm.str()).empty())
    written = Write(e, adding, here, report);
  if (!written) {
    Back(here);
    (void)runtime::WorkAreas::Global().Select(current);
    return false;
  }
  (void)AKT_WYR();
  if (MaySetPrices()) PriceLine(row, adding, report);
  (void)runtime::WorkAreas::Global().Select(current);
  return true;
}

}  // namespace

bool DOD_WYR() { return ProductForm(true, 24); }
// At the end of the table there is nothing to edit: the product is added.
bool ED_WYR(int row) {
  runtime::Table* products = TableIn(kProductArea);
  return products != nullptr && products->Eof() ? DOD_WYR() : ProductForm(false, row);
}

}  // namespace serwis::production
