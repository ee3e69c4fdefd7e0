// The norm printouts, written as text lines to the print output for the
// viewer (VIEW_DRUK runs them by name).
#pragma once

#include <string>

#include "runtime/value.h"

namespace serwis::production {

// The norm boxes of the products: mode 0 or 2 (or a text: mode 0 for the
// products whose name contains it) every product in key order, the marked
// ones only when any product carries a ZNAK mark; modes 1, 3, 10 and 11
// the product under the cursor. Modes choose the price columns.
void DRUK_NORM(const runtime::Value& mode);
// The card of the product under the cursor with the norm lines being
// edited (the station copy when it is open, else the norm table).
void DRUK1_NORM();
// The products whose norms use the raw material mag+indeks.
void F7_WYROBY(const std::string& mag, const std::string& indeks);
// The key help of the product and norm browses.
void F1_RTP();

}  // namespace serwis::production
