// The last-purchase and sales tracking of an item (DROSEL_SD): the posting
// and the recount keep the same fields the same way.
#pragma once

#include <string>

#include "maintenance/record_fields.h"
#include "runtime/value.h"

namespace serwis::maintenance {

// A sale of `quantity` on `date`: an item without a tracked purchase starts
// counting from that date; the sold quantity grows (restarting at 0 above
// 99999999) and DATA_SD follows the sale.
void TrackSale(const RecordFields& item, runtime::Date date, double quantity);

// A positive receipt becomes the item's tracked purchase.
struct TrackedReceipt {
  bool purchase = false;  // S_Z_PZ "Z", else "D"
  runtime::Date date;
  std::string rd, nrd;
  double term = 14;       // TEZ_PZ
  double quantity = 0;
};
void TrackReceipt(const RecordFields& item, const TrackedReceipt& receipt);

// A positive packaging line ("WO"/"BO") of the packaging variant.
void TrackPackaging(const RecordFields& item, runtime::Date date, const std::string& rd, const std::string& nrd,
                    double quantity, const std::string& komu);

// Whether a line dated `date` is on or after the item's tracked purchase
// (an item without one takes every line).
bool OnOrAfterPurchase(const RecordFields& item, runtime::Date date);

}  // namespace serwis::maintenance
