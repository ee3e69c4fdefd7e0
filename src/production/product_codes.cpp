/*
 * Works out prices, margins, norm-line numbers and proposed product codes without touching any
 * table. EnterMarginPrice rebuilds the other fields of a MarginPrice from the one entered, using
 * RateOf. NormLineNumber asks the caller's predicate which numbers are taken, and ProposeCode
 * builds an 8-character code from two neighbouring codes.
 */
#include "production/product_codes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "runtime/conversions.h"

namespace serwis::production {
namespace {

// Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
double Round0(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }
double Round2(double v) { return runtime::NEWROUND(v, 2); }
// The factor from net to gross price, the same one the product browse's gross column uses.
constexpr double kGross = 1.23;

std::string TrimmedRight(const std::string& s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

bool AllDigits(const std::string& s) {
  // An empty text does not count as all digits.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string ZeroPadded(long long value, size_t width) {
  std::string s = std::to_string(value);
  // Only pads, never cuts: a value wider than width is kept whole.
  return s.size() >= width ? s : std::string(width - s.size(), '0') + s;
}

}  // namespace

double RateOf(double cost, double price, bool margin_view) {
  // Margin view: cost 80 and price 100 give 25, while the share view gives 80. A zero divisor
  // gives 0.
  if (margin_view) return cost == 0 ? 0 : Round0((price - cost) / cost * 100);
  return price == 0 ? 0 : Round0(cost / price * 100);
}

MarginPrice EnterMarginPrice(const MarginPrice& before, char field, double entered, bool margin_view) {
  MarginPrice after = before;
  const double c = before.cost;
  switch (field) {
    case 'R':
      // 0 or 100 leave the previous values, and so does the percentage shown
      // accepted as it is (it is rounded, so the price is not worked out
      // from it again).
      if (entered <= 0 || entered >= 100 || entered == before.rate) return before;
      after.rate = entered;
      if (margin_view) {
        // Cost 80 at 25 gives price 100 and gross 123.
        after.price = Round2(c * (1 + entered / 100));
        after.gross = Round2(after.price * kGross);
      } else {
        // Share view: cost 80 at 80 gives price 100, and the gross is left as it was.
        after.price = Round2(c * 100 / entered);
      }
      return after;
    case 'P':
      if (entered <= 0 || entered == before.price) return before;
      after.price = entered;
      if (margin_view) after.gross = Round2(entered * kGross);
      after.rate = RateOf(c, entered, margin_view);
      return after;
    case 'G':
      // Outside the margin view a gross entry changes nothing.
      if (!margin_view || entered <= 0 || entered == before.gross) return before;
      after.gross = entered;
      after.price = Round2(entered / kGross);
      // With a cost of 0 or less, the rate keeps its previous value.
      if (c > 0) after.rate = RateOf(c, after.price, true);
      return after;
  }
  // An unknown field letter leaves everything unchanged.
  return before;
}

std::string NormLineNumber(int lines, bool new_line, const std::function<bool(const std::string&)>& taken) {
  const int n = lines + (new_line ? 1 : 0);
  auto lp = [](int v) { return runtime::Str(v, 4); };
  // Example: 5 lines plus a new one try "   6", then "   7" through " 106"; when all are taken, "
  // 6" is returned anyway.
  if (!taken(lp(n))) return lp(n);
  for (int k = n + 1; k <= n + 100; ++k)
    if (!taken(lp(k))) return lp(k);
  return lp(n);
}

std::string ProposeCode(const std::string& c1_in, const std::string& c2_in) {
  const std::string c1 = (c1_in + std::string(8, ' ')).substr(0, 8);
  const std::string c2 = (c2_in + std::string(8, ' ')).substr(0, 8);
  size_t p = 0;
  while (p < 8 && c1[p] == c2[p]) ++p;
  const std::string t1 = TrimmedRight(c1), t2 = TrimmedRight(c2);
  const std::string prefix = c1.substr(0, p);
  std::string code;
  // Numeric case: both trimmed codes are the same length and all digits after the prefix. "A10"
  // and "A20" give m 15, written in 2 digits as "A15".
  if (t1.size() == t2.size() && p < t1.size() && AllDigits(t1.substr(p)) && AllDigits(t2.substr(p))) {
    const double r1 = std::stod(t1.substr(p)), r2 = std::stod(t2.substr(p));
    const long long m = static_cast<long long>((r1 + r2) / 2);
    const size_t n = t1.size() - p;
    // A mean that would repeat c1's digit gets one more digit: "A1" and "A2" give m 1, so 15 is
    // written in 2 digits as "A15".
    if (m >= 10 || char('0' + m) != t1[p])
      code = prefix + ZeroPadded(m, n);
    else
      code = prefix + ZeroPadded(static_cast<long long>(10 * (r1 + r2) / 2), n + 1);
  } else {
    code = prefix;
    for (size_t i = p; i < 8; ++i) {
      // Other codes take, character by character, the mean of the two but never less than c1's:
      // "AB" and "AD" give "AC".
      const int mean = (static_cast<unsigned char>(c1[i]) + static_cast<unsigned char>(c2[i])) / 2;
      code += char(std::max(mean, int(static_cast<unsigned char>(c1[i]))));
    }
    // When that reproduces c1, a "5" is appended: "AB" and "AC" give "AB5".
    if (TrimmedRight(code) == t1) code = TrimmedRight(code) + "5";
  }
  // The result is padded or cut to 8 characters.
  return (code + std::string(8, ' ')).substr(0, 8);
}

}  // namespace serwis::production
