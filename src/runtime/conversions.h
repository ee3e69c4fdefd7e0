#pragma once
// Value-to-text conversions and the shared period helpers.

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace serwis::runtime {

// Rounds half away from zero to decimals places (negative: tens, hundreds).
double RoundHalfAway(double value, int decimals);

// STR: the number rounded half away from zero to decimals places, right-
// aligned in width characters; width asterisks when it does not fit. Without
// a width: 10 characters, and 0 decimals for whole numbers, 2 otherwise.
std::string Str(double value, int width, int decimals = 0);

// CYFRY: the digits of the text in order; after `count` digits when
// positive; right-padded with blanks to `width` when positive.
std::string CYFRY(std::string_view text, int count = 0, int width = 0);
std::string Str(double value);

// TRANSFORM with the pictures the jobs use: a "9"/"#" template with an
// optional "." (right-aligned number, asterisks when it does not fit; commas
// in the template are kept), function prefixes "@Z" (blank for zero), "@!"
// (upper case), "@D" (date in the date format), "@S<n>" (only the first n
// characters); "!" in a template upper-cases that position of a text.
std::string Transform(const Value& value, std::string_view picture);

// VAL: leading blanks, optional sign, digits and one decimal point; stops at
// the first other character; 0 for none.
double Val(std::string_view text);

// Calendar.
Date MakeDate(int year, int month, int day);  // empty date when invalid
bool SplitDate(Date d, int* year, int* month, int* day);  // false for empty
int64_t ToJulianDayNumber(Date d);   // 0 for the empty date
Date FromJulianDayNumber(int64_t jdn);

// "dd.mm.yyyy"; the empty date is "  .  .    ".
std::string Dtoc(Date d);
// Reads "dd.mm.yyyy" (also with a two-digit year: 9x -> 19xx, else 20xx);
// anything that is not a valid date gives the empty date.
Date Ctod(std::string_view text);
// "YYYYMMDD", eight blanks for the empty date.
std::string Dtos(Date d);
// Reads "YYYYMMDD"; blanks or an invalid text give the empty date.
Date Stod(std::string_view text);

// NEWROUND: value + 0.00000001 rounded half away from zero.
double NEWROUND(double value, int decimals = 0);
// Period code "yy\mm": first day "01.mm.yyyy", last day "dd.mm.yyyy".
std::string P_MIES(std::string_view period);
std::string K_MIES_FK(std::string_view period);
// A small whole number as two or three digits with leading zeros. STR2
// gives "00" outside 0-99; STR3 is STR(n,3) with blanks made "0", so a
// number that does not fit gives "***".
std::string STR2(int n);
std::string STR3(int n);

// Case folding of the letters a-z only; other bytes (the national letters of
// code page 852 included) stay as they are, so index keys built with UPPER
// match those the other programs build.
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
// DESCEND of a text: each byte b becomes 256 - b (0 stays 0), so that the
// texts sort in reverse.
std::string DescendText(std::string_view text);

}  // namespace serwis::runtime
