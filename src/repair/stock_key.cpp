/*
 * Builds stock-order keys from another table's MAG and INDEKS by cutting or blank-padding each to
 * its key width. It also puts the stock or party table into its first order.
 */
#include "repair/stock_key.h"

#include "repair/repair_support.h"

namespace serwis::repair {

std::string Fit(std::string_view text, size_t width) {
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

std::string StockKey(const Record& r) { return Fit(r.Raw("MAG"), 1) + Fit(r.Raw("INDEKS"), 8); }

namespace {
bool FirstOrder(int area) {
  if (!SelectArea(area)) return false;
  runtime::Table* t = runtime::WorkAreas::Global().CurrentTable();
  // False when the table has no order at all.
  return t->OrderCount() >= 1 && t->SetOrder(1).ok();
}
}  // namespace

bool StockByWarehouseAndIndex() { return FirstOrder(kStockArea); }
bool PartiesByCode() { return FirstOrder(kCustomerArea); }

}  // namespace serwis::repair
