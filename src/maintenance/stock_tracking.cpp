/*
 * Keeps an item's last-purchase and sales tracking fields on its stock record, writing through
 * RecordFields to the record currently positioned. A receipt records the purchase and restarts the
 * sold count at 0, with DATA_SD set to the receipt date. Each sale then adds its quantity and
 * moves DATA_SD forward. OnOrAfterPurchase lets callers pick the lines that belong after that
 * purchase.
 */
#include "maintenance/stock_tracking.h"

namespace serwis::maintenance {

using runtime::Value;

bool OnOrAfterPurchase(const RecordFields& item, runtime::Date date) {
  const runtime::Date last = item.Date("DATA_PZ");
  // An empty DATA_PZ accepts every date. Otherwise the dates are compared by their day member, and
  // an equal day counts as on or after.
  return last.empty() || date.day >= last.day;
}

void TrackSale(const RecordFields& item, runtime::Date date, double quantity) {
  // With no purchase quantity and no purchase date, the sale date becomes DATA_PZ and the count
  // starts from 0.
  if (item.Num("ILOSC_PZ") <= 0 && item.Date("DATA_PZ").empty()) {
    item.Put("DATA_PZ", Value(date));
    item.Put("ILOSC_SD", Value(0.0));
  }
  const double sold = item.Num("ILOSC_SD");
  // Past 99999999 the count is reset to 0 itself, and the current quantity is not added.
  item.Put("ILOSC_SD", Value(sold > 99999999 ? 0.0 : sold + quantity));
  item.Put("DATA_SD", Value(date));
}

void TrackReceipt(const RecordFields& item, const TrackedReceipt& r) {
  item.Put("S_Z_PZ", Value(r.purchase ? "Z" : "D"));
  item.Put("DATA_PZ", Value(r.date));
  item.Put("RD_PZ", Value(r.rd));
  item.Put("NRD_PZ", Value(r.nrd));
  item.Put("TEZ_PZ", Value(r.term));
  item.Put("ILOSC_PZ", Value(r.quantity));
  item.Put("ILOSC_SD", Value(0.0));
  item.Put("DATA_SD", Value(r.date));
}

void TrackPackaging(const RecordFields& item, runtime::Date date, const std::string& rd, const std::string& nrd,
                    double quantity, const std::string& komu) {
  item.Put("DATA_WO", Value(date));
  item.Put("RD_WO", Value(rd));
  item.Put("NRD_WO", Value(nrd));
  item.Put("ILOSC_WO", Value(quantity));
  if (!Trim(komu).empty()) item.Put("KOMU_WO", Value(komu));
}

}  // namespace serwis::maintenance
