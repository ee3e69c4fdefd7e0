// The internal receipt: one product quantity received and its raw
// materials issued in a single "PW " document that balances to 0, posted
// through the posting routine.
#pragma once

#include <string>

namespace serwis::production {

// Asks the quantity of the product under the cursor of area 42 (or of
// mag+indeks when given) and, when confirmed, makes the receipt. False when
// refused or incomplete.
bool ZROB_PW(const std::string& mag = "", const std::string& indeks = "");
// The receipt without questions. A receipt a stop cut short is finished
// first, and then no new one is made.
bool ZROB_PW_CD(const std::string& mag, const std::string& indeks, double quantity);

}  // namespace serwis::production
