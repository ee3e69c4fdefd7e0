// The product form: adding (DOD_WYR, one line at row 24) and editing
// (ED_WYR, on the browse row of the product), then the roll-up and, with
// right 9, the price line.
#pragma once

namespace serwis::production {

// Adds a product; the product table is left on the product added (or on
// the existing product it overwrote). True when a record was written.
bool DOD_WYR();
// Edits the product under the cursor of the product table on screen row
// `row`. True when the record was written.
bool ED_WYR(int row);

}  // namespace serwis::production
