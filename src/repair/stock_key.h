#pragma once
// Keys of the store's orders built from a record of another table whose
// fields may be of other widths.

#include <string>
#include <string_view>

#include "repair/record.h"

namespace serwis::repair {

// The text cut or blank-padded to `width`.
std::string Fit(std::string_view text, size_t width);
// Stock order 1 (mag+indeks) key of a record with MAG and INDEKS.
std::string StockKey(const Record& r);
// Puts the stock table in order 1 (mag+indeks).
bool StockByWarehouseAndIndex();
// Puts the party table in order 1 (odb).
bool PartiesByCode();

}  // namespace serwis::repair
