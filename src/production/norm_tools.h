// Small operations on norms and products: the dimension computation, the
// subgroup marking of products in the stock.
#pragma once

namespace serwis::production {

// NORMA from the dimensions X, Y, Z and the count ILOSC_XYZ of the current
// record of the current area: nothing when all three dimensions are 0 or
// less; otherwise each of them and the count that is 0 or less counts as 1.
// Returns the norm (the record keeps its old one when nothing is computed).
double FunNorma(double x, double y, double z, double count, double old_norma);
bool FUN_NORMA();

// Every stock item: a subgroup "W" is cleared; a product with norm lines
// whose subgroup is not "P" is marked "W" with cost CENA0 and CENA_01 0.
// True when every change was written.
bool ZROB_RTP_W();

}  // namespace serwis::production
