#include "production/picker_call.h"

#include <algorithm>

#include "production/production_support.h"
#include "runtime/call_registry.h"

namespace serwis::production {

using runtime::Value;

bool PickStockItem(const std::string& key, PickedItem* item) {
  if (!runtime::HasRoutine("RTP_HELP")) return false;
  const int current = runtime::WorkAreas::Global().Current();
  const Value chosen = runtime::CallByName("RTP_HELP", {Value(key)});
  (void)runtime::WorkAreas::Global().Select(current);
  runtime::Table* stock = TableIn(kStockArea);
  // A picker that answers with the chosen key instead is followed there.
  if (chosen.is_char() && !chosen.str().empty() && chosen.str().find_first_not_of(' ') != std::string::npos) {
    if (stock == nullptr || !SeekIn(kStockArea, chosen.str())) return false;
  } else if (!chosen.is_logical() || !chosen.logical()) {
    return false;
  }
  if (stock == nullptr || stock->Eof()) return false;
  RecordFields r(stock);
  *item = {r.Text("MAG"), r.Text("INDEKS"), r.Text("NAZWA"), r.Text("JM"), r.Num("CENA0"), r.Num("CENA")};
  return true;
}

bool MaySetPrices() {
  if (runtime::HasRoutine("PRAWA")) {
    const Value v = runtime::CallByName("PRAWA", {Value(9.0)});
    return v.is_logical() && v.logical();
  }
  const std::string rights = TextVar("M_PRAWA");
  return rights.size() < 9 || rights[8] != 'N';
}

int NonBlank(const std::string& text) { return int(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; })); }

}  // namespace serwis::production
