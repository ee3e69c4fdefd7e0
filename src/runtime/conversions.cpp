/*
 * Converts numbers, dates and their texts in the fixed formats the jobs use, rounding half away
 * from zero throughout. Dates are Julian day numbers: MakeDate and SplitDate convert to and from
 * the calendar. The text forms Dtoc/Ctod and Dtos/Stod go through those two, so any invalid input
 * becomes the empty date. Str prints through Fixed, which formats already-rounded values from
 * their integer count of units before falling back to snprintf. Period codes "yy\mm" are split by
 * SplitPeriod to give the first and last day of a month.
 */
#include "runtime/conversions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ascii.h"

namespace serwis::runtime {

namespace {

double Pow10(int n) {
  static const double kTable[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // Exponents 0 to 15 come exactly from the table; others from pow.
  if (n >= 0 && n < 16) return kTable[n];
  return std::pow(10.0, n);
}

// The decimal text of a value that is a whole number of 10^-decimals
// units, built from that integer; nullopt-like empty result when the value
// is out of the exactly representable range.
std::string FixedFromUnits(double value, int decimals) {
  // Empty for more than nine decimals or for 1e15 units or more, which sends the caller to
  // snprintf.
  if (decimals > 9) return {};
  const double units = value * Pow10(decimals);
  // The negated test also rejects NaN.
  if (!(std::fabs(units) < 1e15)) return {};
  long long n = std::llround(units);
  const bool negative = n < 0;
  // The magnitude is below 1e15 here, so negating it cannot overflow.
  unsigned long long u = negative ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
  char buf[32];
  char* end = buf + sizeof buf;
  char* p = end;
  // Example: 12.5 with 2 decimals is 1250 units; the loop writes "50", then ".", then "12", giving
  // "12.50".
  for (int i = 0; i < decimals; ++i, u /= 10) *--p = static_cast<char>('0' + u % 10);
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative) *--p = '-';
  return std::string(p, end);
}

std::string Fixed(double value, int decimals) {
  // Values already rounded to their decimals (every Str) print exactly from
  // their integer count of units, without the general formatter.
  if (decimals >= 0 && RoundHalfAway(value, decimals) == value) {
    std::string s = FixedFromUnits(value, decimals);
    if (!s.empty()) return s;
  }
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, value);
  // A formatting error, or a result that does not fit 512 bytes, gives 40 asterisks.
  if (n < 0 || n >= static_cast<int>(sizeof buf)) return std::string(40, '*');
  std::string s(buf, static_cast<size_t>(n));
  // A rounded negative zero prints without its sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; MakeDate and SplitPeriod check it before this is reached.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Four-digit year of a two-digit year code: "9x" is 199x, others 20xx.
int YearOfCode(std::string_view code) {
  int yy = std::atoi(std::string(code).c_str());
  // Example: "95" gives 1995, "07" gives 2007.
  return (!code.empty() && code[0] == '9' ? 1900 : 2000) + yy;
}

// Two-digit year and month of a period code "yy\mm".
bool SplitPeriod(std::string_view period, int* year, int* month) {
  // The year comes from the first two characters and the month from the two after the separator;
  // the separator itself is not examined.
  if (period.size() < 5) return false;
  *year = YearOfCode(period.substr(0, 2));
  *month = std::atoi(std::string(period.substr(3, 2)).c_str());
  return *month >= 1 && *month <= 12;
}

std::string Two(int n) {
  char buf[8];
  // Only the last two digits are printed: 2024 gives "24".
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

}  // namespace

double RoundHalfAway(double value, int decimals) {
  // Negative decimals divide instead: -2 rounds 1250 to 1300.
  const double scale = Pow10(decimals < 0 ? -decimals : decimals);
  double scaled = decimals >= 0 ? value * scale : value / scale;
  double r = std::round(scaled);  // std::round is half away from zero
  double out = decimals >= 0 ? r / scale : r * scale;
  // Folds a negative zero result, such as -0.004 at two decimals, into plain zero.
  return out == 0.0 ? 0.0 : out;
}

std::string Str(double value, int width, int decimals) {
  if (width <= 0) width = 10;
  if (decimals < 0) decimals = 0;
  std::string s = Fixed(RoundHalfAway(value, decimals), decimals);
  // Example: 12345.6 with width 5 and 1 decimal is "12345.6", 7 characters, so the result is
  // "*****".
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

std::string Str(double value) {
  // Whole values print without decimals: 5 gives "5" and 5.5 gives "5.50", each right-aligned in
  // ten places.
  return Str(value, 10, value == std::floor(value) ? 0 : 2);
}

std::string CYFRY(std::string_view text, int count, int width) {
  std::string digits;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    digits += c;
    // A count of zero or less takes every digit.
    if (count > 0 && int(digits.size()) >= count) break;
  }
  if (width > 0 && int(digits.size()) < width) digits.resize(size_t(width), ' ');
  return digits;
}

double Val(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string digits;
  // A sign is accepted only right after the leading blanks.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits.push_back(text[i++]);
  bool point = false;
  bool any = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      any = true;
    } else if (c == '.' && !point) {
      digits.push_back(c);
      point = true;
    } else {
      break;
    }
  }
  // A text without digits gives 0 even when it has a sign or point; "-.5" gives -0.5.
  if (!any) return 0.0;
  return std::strtod(digits.c_str(), nullptr);
}

Date MakeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return Date{};
  }
  // Gregorian date to Julian day, with March as the first month of the shifted year; for example,
  // 1 January 2000 gives day 2451545.
  const int a = (14 - month) / 12;
  const int64_t y = year + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  const int64_t jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  return Date{static_cast<int32_t>(jdn)};
}

bool SplitDate(Date d, int* year, int* month, int* day) {
  if (d.empty()) return false;
  // The inverse of MakeDate's arithmetic, starting from the stored Julian day number.
  const int64_t a = d.day + 32044;
  const int64_t b = (4 * a + 3) / 146097;
  const int64_t c = a - 146097 * b / 4;
  const int64_t dd = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * dd / 4;
  const int64_t m = (5 * e + 2) / 153;
  *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m + 3 - 12 * (m / 10));
  *year = static_cast<int>(100 * b + dd - 4800 + m / 10);
  return true;
}

int64_t ToJulianDayNumber(Date d) { return d.day; }
Date FromJulianDayNumber(int64_t jdn) {
  // Zero and below, and numbers past the int32 range, give the empty date.
  if (jdn <= 0 || jdn > INT32_MAX) return Date{};
  return Date{static_cast<int32_t>(jdn)};
}

std::string Dtoc(Date d) {
  int y, m, day;
  if (!SplitDate(d, &y, &m, &day)) return "  .  .    ";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, m, y % 10000);
  return buf;
}

Date Ctod(std::string_view text) {
  // Three runs of digits separated by single non-digits: day, month, year.
  int parts[3] = {0, 0, 0};
  int lengths[3] = {0, 0, 0};
  int k = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size() && k < 3; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      parts[k] = parts[k] * 10 + (c - '0');
      // A run of more than four digits makes the whole text invalid.
      if (++lengths[k] > 4) return Date{};
    } else if (c == '.' || c == '/' || c == '-') {
      // A leading separator, or two in a row, is invalid.
      if (lengths[k] == 0) return Date{};
      ++k;
    } else if (c == ' ' && k == 2 && lengths[2] > 0) {
      break;
    } else {
      return Date{};
    }
  }
  if (k < 2 || lengths[0] == 0 || lengths[1] == 0 || lengths[2] == 0) return Date{};
  int year = parts[2];
  // Only one- and two-digit years are widened: 90-99 become 19xx and the rest 20xx, so "01.02.05"
  // is 1 February 2005.
  if (lengths[2] <= 2) year += (year >= 90 ? 1900 : 2000);
  return MakeDate(year, parts[1], parts[0]);
}

std::string Dtos(Date d) {
  int y, m, day;
  if (!SplitDate(d, &y, &m, &day)) return "        ";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, day);
  return buf;
}

Date Stod(std::string_view text) {
  // Shorter texts give the empty date; only the first eight characters are read.
  if (text.size() < 8) return Date{};
  int v[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < widths[k]; ++j, ++pos) {
      char c = text[pos];
      if (c < '0' || c > '9') return Date{};
      v[k] = v[k] * 10 + (c - '0');
    }
  }
  return MakeDate(v[0], v[1], v[2]);
}

double NEWROUND(double value, int decimals) {
  // The small addition lifts values stored just below a half. For example, 1.005 is held slightly
  // below 1.005, so plain rounding to two places gives 1.00, while this gives 1.01.
  return RoundHalfAway(value + 0.00000001, decimals);
}

std::string P_MIES(std::string_view period) {
  int year, month;
  if (!SplitPeriod(period, &year, &month)) return "  .  .    ";
  // Example: "24\03" gives "01.03.2024".
  return "01." + Two(month) + "." + std::to_string(year);
}

std::string K_MIES_FK(std::string_view period) {
  int year, month;
  if (!SplitPeriod(period, &year, &month)) return "  .  .    ";
  // February follows the every-fourth-year rule of the period helpers.
  int last = month == 2 ? (year % 4 == 0 ? 29 : 28) : DaysInMonth(year, month);
  return Two(last) + "." + Two(month) + "." + std::to_string(year);
}

std::string STR2(int n) {
  // Station numbers and months: two digits, and "00" for anything that does
  // not fit them (a file name never gets a sign or a third digit).
  if (n < 0 || n > 99) return "00";
  std::string text = Str(n, 2);
  if (text[0] == ' ') text[0] = '0';
  return text;
}

std::string STR3(int n) {
  // STR(n,3) with every blank made "0": asterisks when the number does not
  // fit three characters.
  std::string text = Str(n, 3);
  for (char& c : text)
    if (c == ' ') c = '0';
  return text;
}

std::string Upper(std::string_view text) { return platform::AsciiUpper(text); }

std::string Lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string DescendText(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    unsigned char b = static_cast<unsigned char>(c);
    // Example: "A" (65) becomes byte 191, so larger bytes turn into smaller ones.
    c = static_cast<char>(b == 0 ? 0 : 256 - b);
  }
  return s;
}

}  // namespace serwis::runtime
