// RTP_HELP: the stock-item picker of the production screens (F1, and the
// code fields of the product and norm-line forms).
//
// With a product key (mag+indeks) while the product table (area 42) is the
// current area, it only makes sure the product has a stock record (created
// with the product's name and unit) and returns. With the help setting
// POMOC at 999 it shows "pomoc.txt" in the viewer instead. Otherwise it
// browses the stock (area 2) in rows 0-23, columns 21-79, positioned on the
// current code (the key argument, else M_MAG+M_INDEKS, else where the stock
// stands), with these keys:
//   search characters  incremental search on the current order (warehouse
//                      and code: up to 8 characters after the warehouse of
//                      the item under the cursor; name: up to 30)
//   Tab, Alt-I         the next order of the stock, shown as "Klucz: " + key
//                      ("Klucz: grupa" for the group order) on row 24
//   F2                 search by bar code ("Kod13     :"; "Nie znalazlem "
//                      + code when no item carries it)
//   Space              toggles the item's offer mark OFERTA ("*" / blank)
//                      under its record lock
//   F5                 a new stock item with a code proposed between the
//                      previous item and the one under the cursor
//                      (AS_DOP_RTP), prefilled with that item's warehouse,
//                      name, unit, classification codes and VAT rate
//   Alt-K              calculator
//   Enter              chooses the item; Esc cancels
//
// Choosing fills the memvars of the form that called it. A norm-line form
// (one that declared M_INDEKSS) gets M_MAGS, M_INDEKSS, M_NAZWAS, M_JMS,
// M_CENA0 (the item's cost) and M_CENA (its price), and M_NORMA 1 when it
// was 0 or missing; any other caller gets M_MAG, M_INDEKS, M_NAZWA, M_JM,
// M_CENA0 and M_CENA. The caller moves its form on when the result is true.
//
// A write whose record lock is not had within its wait is skipped and
// reported in a message window and "error.log" (ChangeReport).
#pragma once

#include <string>

namespace serwis::production {

// True when an item was chosen (or, with a product key in the product
// table, when its stock record exists); false on Esc.
bool RTP_HELP(const std::string& key = "");

// F1 in the product and norm browses: the picker opened on the stock item
// with the warehouse and code of the record under the cursor (the code
// given as the caller's M_MAG and M_INDEKS for the time of the call).
bool PickerAt(const std::string& mag, const std::string& indeks);

}  // namespace serwis::production
