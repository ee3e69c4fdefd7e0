// How many batches of a product the stock on hand allows.
#pragma once

#include <string>

namespace serwis::production {

// Coverage of `batch` units of the product mag+indeks by the stock of its
// materials, shown as the report "STARCZY_NA" (the limiting material
// first). Returns the number of batches the stock allows (the smallest
// over the materials with a norm; 0 when there is none).
double NA_ILE_STARCZY(const std::string& mag, const std::string& indeks, double batch);
void STARCZY_NA();

}  // namespace serwis::production
