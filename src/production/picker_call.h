// What the production forms ask of other parts by name: the stock-item
// picker and the operator's right to see costs and set prices.
#pragma once

#include <string>

namespace serwis::production {

// A stock item chosen in the picker.
struct PickedItem {
  std::string mag, indeks, nazwa, jm;
  double cena0 = 0, cena = 0;
};

// Opens the stock-item picker RTP_HELP(key) by name. The picker returns
// true when an item was chosen and leaves the stock table (area 2) on it
// (or returns the chosen item's mag+indeks). False when nothing was
// chosen, or when this program has no picker.
bool PickStockItem(const std::string& key, PickedItem* item);

// Right 9 (PRAWA(9)): may see costs and margins and set prices. Without a
// rights routine the operator's rights text M_PRAWA is read by the same
// rule: every right not marked "N".
bool MaySetPrices();

// The number of non-blank characters of a text.
int NonBlank(const std::string& text);

}  // namespace serwis::production
