// What the production forms ask of other parts by name: the stock-item
// picker and the operator's right to see costs and set prices.
#pragma once

#include <string>

namespace serwis::production {

// A stock item: what a form holds when it opens the picker, and the item
// chosen there.
struct PickedItem {
  std::string mag, indeks, nazwa, jm;
  double cena0 = 0, cena = 0;
  double norma = 0;  // the norm-line form's norm
};

// Which form opens the picker: the picker fills the fields of the form that
// called it, named M_MAG, M_INDEKS, ... in the product form and M_MAGS,
// M_INDEKSS, ... (with M_NORMA) in the norm-line form.
enum class PickerCaller { kProductForm, kNormLineForm };

// Opens the stock-item picker RTP_HELP(mag+indeks) by name, on the stock
// (area 2) as the current area, so that the key positions the picker and is
// never taken for a product whose stock record is to be made. The form's
// values are its memvars for the duration of the call, private to it. The
// picker returns true when an item was chosen and leaves the stock table on
// it (or returns the chosen item's mag+indeks); that item is the answer.
// False when nothing was chosen, or when this program has no picker.
bool PickStockItem(PickerCaller caller, const PickedItem& form, PickedItem* item);

// Right 9 (PRAWA(9)): may see costs and margins and set prices. Without a
// rights routine the operator's rights text M_PRAWA is read by the same
// rule: every right not marked "N".
bool MaySetPrices();

// The number of non-blank characters of a text.
int NonBlank(const std::string& text);

}  // namespace serwis::production
