/*
 * Rounds register amounts to whole grosz, prints them with two decimals and rounds them to whole
 * złoty.
 */
#include "jpk/amounts.h"

#include <cmath>

#include "runtime/conversions.h"

namespace serwis::jpk {

Grosz ToGrosz(double amount) { return std::llround(runtime::NEWROUND(amount, 2) * 100.0); }

std::string GroszText(Grosz amount) {
  const bool negative = amount < 0;
  // The magnitude is taken as -(amount+1)+1 so that the most negative value does not overflow.
  const uint64_t a = negative ? uint64_t(-(amount + 1)) + 1 : uint64_t(amount);
  std::string cents = std::to_string(a % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(a / 100) + "." + cents;
}

int64_t WholeZloty(Grosz amount) {
  return amount >= 0 ? (amount + 50) / 100 : -((-amount + 50) / 100);
}

}  // namespace serwis::jpk
