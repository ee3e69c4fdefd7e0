// The stock recount ("reorganizacja"): for the period, every item's
// quantity and moving-average cost rebuilt from its opening balance and the
// period's document lines, the lines re-priced and the headers re-totalled.
#pragma once

#include <string>

namespace serwis::maintenance {

// One call of the recount. Without arguments every line is processed; with
// a kind ("WZ ") or a comma-wrapped list (",BO,ZB,"), `exclude` true skips
// those kinds and false processes only them. With J_ODCH "T" the call goes
// to KOREKTA_AS2. The first call of a pass sequence (see
// opening/recount_entry.h; a call outside a sequence is one of its own)
// prepares the balances first. Called outside a sequence without the firm
// table held exclusively, it first takes it ("Wszyscy musza wyjsc z
// programu" and false, nothing changed, when another station works).
// False when it could not run or left a line out.
bool KOREKTA_AS(bool with_arguments = false, const std::string& kinds = "", bool exclude = false);
// The second implementation (J_ODCH "T"): kind prefixes only, no forced
// line order, every receipt first in mode "T", sale costing only on stock
// that is not negative.
bool KOREKTA_AS2(bool with_arguments = false, const std::string& kinds = "", bool exclude = false);

// Seeks `key` in the current work area; an error of the seek shows its
// description and the key in a message window and gives false.
bool SKOK(const std::string& key);
// The tracking fields of the current item (area 2) from the current line
// (area 5) and its header; the caller's area and header record are kept.
void DROSEL_SD();
// Trace lines of the pricing steps (on the console, with "AAA_KOR.TXT").
void RD_CENA0(const std::string& where = "");
void IS_VIEW(const std::string& tag, int area, long recno, const std::string& mag, const std::string& indeks,
             double value);

// Registers KOREKTA_AS, KOREKTA_AS2, SKOK, DROSEL_SD, RD_CENA0 and IS_VIEW.
void RegisterStockRecountRoutines();

}  // namespace serwis::maintenance
