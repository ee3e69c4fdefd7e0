// DBU_NORMY: the norm browse of the product under the cursor, in the upper
// window (rows 0-13; 80 columns wide when the norm table has UPUST0, else
// 66), on the station copy (area 13) that the product browse filled.
//
// Keys: a search character jumps to the first line whose material code
// begins with it (the top when none does); F4 edits the line (ED_NOR; at
// the end row adds); F5 or Enter add lines (DOD_NOR) until a form is
// abandoned; F8 "Skasowac pozycje ?" deletes the line from NOR and the copy
// at once; F9 prints the product's norm card (DRUK1_NORM); F1 the stock
// picker, Ctrl-F1 the key help (F1_RTP), Alt-K the calculator; movement as
// in every table browse; Esc writes the copy back to NOR and leaves.
// Below the window: the batch cost (NOR_WAR0, row 14) and, on row 15, the
// dimensions of the highlighted line when the table has them.
#pragma once

namespace serwis::production {

// `colour`: the browse in "N/W". False when the copy is not open; true
// otherwise, also when a line could not be written back (that is shown).
bool DBU_NORMY(bool colour = false);

}  // namespace serwis::production
