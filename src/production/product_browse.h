// DBU_WYROBY: the product browse (rows 16-23) with the norm window above
// it (DBU_NORMY) and, except in the dimension variant, the key legend at
// rows 0-14, columns 67-79.
//
// Whenever the browse has settled on a product, its norm lines are copied
// into the station copy and the norm browse opens; its Esc writes the copy
// back to NOR and rolls the product up, and the product browse then waits
// for one key. So moving to the next product takes Esc and then the
// movement key.
//
// Keys of the product browse:
//   search characters  the prefix (at most 8 characters, echoed on row 24)
//                      sought on mag+indeks after the warehouse of the
//                      product under the cursor; no match keeps the cursor
//                      and drops the character; Backspace shortens it
//   movement           as in every table browse (Left/Right pan)
//   Enter              at the end row: add a product (else the norms open)
//   F1 / Ctrl-F1       stock-item picker / key help (F1_RTP)
//   F4                 edit the product (ED_WYR; at the end row: add)
//   F5                 add a product (DOD_WYR); its norms open at once
//   F8                 "Skasowac pozycje ?": the product and all its norm
//                      lines deleted at once
//   Alt-F8             "Skasowac gdy brak norm ?": every product without
//                      norm lines deleted
//   F6                 "Szukaj :" a name fragment: the norms of every product
//                      whose name contains it (DRUK_NORM with the text)
//   F7                 "W ktorych wyrobach jest mag:" / "indeks:" (F7_WYROBY)
//   F9, Shift-F9, Ctrl-F9, Alt-F9, F10, F11
//                      DRUK_NORM in modes 0, 3, 2, 1, 10 (3 for the SPARTOL
//                      firm or with "SPARTOL.TXT"), 11
//   Alt-F6             copy norms to another product (NOR_KOPIA)
//   Alt-F2             add products from a warehouse (AKT_WYR_AS)
//   Alt-F4             a menu: roll up every product, or the warehouse-1
//                      update
//   Alt-W              with "RTP_W.TXT" and a stock PODGRUPA field: "Wstawic
//                      W w as.dbf ?" then the subgroup marking (ZROB_RTP_W);
//                      otherwise the station print file in the editor
//   Alt-H              "rtp.txt" in the editor
//   F12                internal receipt of the product (ZROB_PW)
//   Shift-F12/Shift-F1 production settlement (ROZLICZ; Shift-F1 proposes
//                      the product under the cursor)
//   Ctrl-F12           how many batches the stock allows (NA_ILE_STARCZY)
//   Tab                with right 9: costs and margins shown or hidden
//   Alt-K              calculator
//   Esc                leave
// The forms, the printouts and the operations of the other keys are called
// by name; a name this program does not have makes its key do nothing.
#pragma once

#include <string>

namespace serwis::production {

struct ProductArgs {
  std::string mag, indeks, nazwa, jm;
  bool given() const { return !indeks.empty(); }
};

// True, or false when the production tables or the station copy of the
// norms cannot be opened.
bool DBU_WYROBY(const ProductArgs& args = {});

}  // namespace serwis::production
