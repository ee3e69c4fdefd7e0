// What the product forms compute: the margin and price of a product, the
// line numbers of repeated materials, a code proposed between two records.
#pragma once

#include <functional>
#include <string>

namespace serwis::production {

// V_RR. Cost c, net price p, gross price g, percentage r (1-99): in the
// margin view r is the margin on cost, otherwise the cost's share of the
// price. `field` is the field entered: 'R' the percentage, 'P' the net
// price, 'G' the gross price (margin view only).
struct MarginPrice {
  double cost = 0, price = 0, gross = 0, rate = 0;
};
double RateOf(double cost, double price, bool margin_view);
MarginPrice EnterMarginPrice(const MarginPrice& before, char field, double entered, bool margin_view);

// The line number LP (4 right-aligned digits) of a norm line with an empty
// LP: n = the lines of the copy (+1 for a new line); when key+n is taken,
// the first free of n+1 ... n+100.
std::string NormLineNumber(int lines, bool new_line, const std::function<bool(const std::string&)>& taken);

// AS_DOP_INDEKS: a code that sorts between c1 (the previous record) and c2
// (the record under the cursor), 8 characters.
std::string ProposeCode(const std::string& c1, const std::string& c2);

}  // namespace serwis::production
