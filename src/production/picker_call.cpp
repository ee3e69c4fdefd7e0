/*
 * Calls the stock-item picker and the rights routine by name, when the program has them.
 * PickStockItem publishes the form's values as private memvars and runs RTP_HELP with the stock
 * area selected. It then reads the chosen stock record back into a PickedItem.
 */
#include "production/picker_call.h"

#include <algorithm>

#include "production/production_support.h"
#include "runtime/call_registry.h"
#include "runtime/variables.h"

namespace serwis::production {

using runtime::Value;

namespace {

// The form's fields under the names the picker fills.
void DeclareFormFields(runtime::PrivateScope& scope, PickerCaller caller, const PickedItem& form) {
  // The norm-line form's fields carry a trailing S (M_MAGS ...), while the two price fields have
  // the same name for both forms.
  const bool line = caller == PickerCaller::kNormLineForm;
  scope.Declare(line ? "M_MAGS" : "M_MAG", Value(form.mag))
      .Declare(line ? "M_INDEKSS" : "M_INDEKS", Value(form.indeks))
      .Declare(line ? "M_NAZWAS" : "M_NAZWA", Value(form.nazwa))
      .Declare(line ? "M_JMS" : "M_JM", Value(form.jm))
      .Declare("M_CENA0", Value(form.cena0))
      .Declare("M_CENA", Value(form.cena));
  if (line) scope.Declare("M_NORMA", Value(form.norma));
}

}  // namespace

bool PickStockItem(PickerCaller caller, const PickedItem& form, PickedItem* item) {
  if (!runtime::HasRoutine("RTP_HELP")) return false;
  auto& areas = runtime::WorkAreas::Global();
  const int current = areas.Current();
  Value chosen;
  double norma = form.norma;
  {
    runtime::PrivateScope scope;
    DeclareFormFields(scope, caller, form);
    (void)areas.Select(kStockArea);
    chosen = runtime::CallByName("RTP_HELP", {Value(form.mag + form.indeks)});
    // This is read before the scope closes, while M_NORMA is still the private one the picker may
    // have changed; the product form keeps form.norma.
    if (caller == PickerCaller::kNormLineForm) norma = NumVar("M_NORMA");
  }
  (void)areas.Select(current);
  runtime::Table* stock = TableIn(kStockArea);
  // A picker that answers with the chosen key instead is followed there.
  if (chosen.is_char() && !chosen.str().empty() && chosen.str().find_first_not_of(' ') != std::string::npos) {
    if (stock == nullptr || !SeekIn(kStockArea, chosen.str())) return false;
  } else if (!chosen.is_logical() || !chosen.logical()) {
    return false;
  }
  // Either way the stock must stand on a record, so an end-of-file position is not a choice.
  if (stock == nullptr || stock->Eof()) return false;
  RecordFields r(stock);
  *item = {r.Text("MAG"), r.Text("INDEKS"), r.Text("NAZWA"), r.Text("JM"), r.Num("CENA0"), r.Num("CENA"), norma};
  return true;
}

bool MaySetPrices() {
  if (runtime::HasRoutine("PRAWA")) {
    const Value v = runtime::CallByName("PRAWA", {Value(9.0)});
    return v.is_logical() && v.logical();
  }
  const std::string rights = TextVar("M_PRAWA");
  // A rights text shorter than 9 characters grants the right; otherwise only "N" at position 9
  // denies it, e.g. "TTTTTTTTN" gives false.
  return rights.size() < 9 || rights[8] != 'N';
}

// Only the space counts as blank; tabs and all other characters are counted.
int NonBlank(const std::string& text) { return int(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; })); }

}  // namespace serwis::production
