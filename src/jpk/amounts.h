#pragma once
// Amounts of the tax file in whole grosz: the register's amounts are rounded
// once to two decimals and from then on only added as integers, so the
// control sums equal the rows' sums to the grosz.

#include <cstdint>
#include <string>

namespace serwis::jpk {

using Grosz = int64_t;

// An amount of the register rounded to the grosz (half away from zero).
Grosz ToGrosz(double amount);
// "1234.50", "-0.05": two decimals with a point, as the schema's amounts.
std::string GroszText(Grosz amount);
// Whole złoty of the declaration, rounded half away from zero.
int64_t WholeZloty(Grosz amount);

}  // namespace serwis::jpk
