// The norm-line form on the station's norm copy (area 13) of the product
// under the cursor: adding (DOD_NOR, row 14) and editing (ED_NOR, on the
// browse row of the line).
#pragma once

namespace serwis::production {

// Adds a line; true when a line was stored.
bool DOD_NOR();
// Edits the line under the cursor of the copy on screen row `row`; true
// when it was stored.
bool ED_NOR(int row);

}  // namespace serwis::production
