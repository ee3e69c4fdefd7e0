#pragma once
// Documents re-priced at the items' cost (the opening balance after its
// items were corrected), and kinds marked so that the recount leaves them.

#include <string>
#include <vector>

#include "repair/repair_support.h"

namespace serwis::repair {

// Every header of these kinds ("BO ") is zeroed and every line of it priced
// at its item's cost (value round(quantity x cost, 2)); the header's
// WARTOSC0 and NETTO become the sum of the line values.
void RepriceAtItemCost(const std::vector<std::string>& kinds, SkippedWrites& skipped);

// The kinds get " DYSK" appended to OPIS (once) and UZGODNIC "N".
void MarkKindsNotRepriced(const std::vector<std::string>& kinds, SkippedWrites& skipped);

// Calls `visit` for every record of `area` filed under `prefix` in the
// area's current order; `visit` may move other areas but not this one.
void EachUnderKey(int area, const std::string& prefix, const std::function<void(const Record&)>& visit);

}  // namespace serwis::repair
