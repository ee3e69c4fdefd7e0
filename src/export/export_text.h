#pragma once
// Text helpers of the register and cash exports: conversion of Polish
// letters between the code pages the accounting programs read, the digit and
// character filters used on tax numbers, and the number and date forms of
// the export lines.

#include <string>
#include <string_view>

#include "runtime/conversions.h"
#include "runtime/value.h"

namespace serwis::export_ {

// USUN_PL_CCC: converts the Polish letters of `text` by mode (the numeric
// value of the setting text):
//   1 Mazovia -> plain upper-case ASCII letters, 2 code page 852 -> plain,
//   3 Mazovia -> upper-case letters of 852, 4 852 -> upper-case Mazovia,
//   5 and 6 852 -> Windows 1250 keeping the case; 0 and anything else
//   (the internal 7 included) leave the text as it is.
std::string USUN_PL_CCC(std::string_view text, std::string_view mode);
std::string USUN_PL_CCC(std::string_view text, int mode);

// ULECZ_ZOREN on bytes: a Windows-1250 text as UTF-16 big-endian with a
// byte-order mark. The Polish letters become their code points, every
// other byte b becomes 00 b.
std::string Utf16FromWindows1250(std::string_view text);
// ULECZ_ZOREN(source, target) on files (DOS names). False when the source
// cannot be read or the target cannot be written.
bool ULECZ_ZOREN(std::string_view source, std::string_view target);

// TYLKO_CYFRY: keeps the characters 0-9 and A-Z, in order.
std::string TYLKO_CYFRY(std::string_view text);
// CYFRY: keeps the digits (shared with the maintenance jobs).
using runtime::CYFRY;
// ZMIEN_ZN: every character a replaced by b.
std::string ZMIEN_ZN(std::string_view text, char a, char b);
// USUN_ZN: every character occurring in `set` removed.
std::string USUN_ZN(std::string_view text, std::string_view set);
// PLUSMINUS: y - tol <= x <= y + tol (with a small allowance for the
// binary representation of two-decimal amounts).
bool PLUSMINUS(double x, double y, double tol);

// Trimming of blanks.
std::string RTrim(std::string_view text);
std::string LTrim(std::string_view text);
std::string AllTrim(std::string_view text);
bool IsBlank(std::string_view text);
// Text cut or padded with blanks to width.
std::string PadRight(std::string_view text, size_t width);

// An amount with two decimals, no leading blanks, minus sign for
// negatives; an amount that rounds to zero is "0.00".
std::string Amount(double value);
// A number rounded half away from zero to `decimals` places, right-aligned
// in `width` characters (0: no padding); asterisks when it does not fit.
// Same text as STR for the amounts of the exports, made without printf.
std::string Fixed(double value, int width, int decimals);

// A date as YY/MM/DD; the empty date as "  /  /  ".
std::string YyMmDd(runtime::Date date);
// Text between two double quotes.
std::string Quoted(std::string_view text);
// One line of an export file ended by CR LF. Control characters (CR, LF,
// tab, ...) that a text field of the data brought along become blanks, so
// that no field can split the line or end it early.
std::string ExportLine(std::string_view text);

// A receipt kind: the kind trimmed, framed by commas, occurs in the list
// framed by commas with its blanks removed, and the kind begins with "S".
bool IsListedReceiptKind(std::string_view kind, std::string_view receipt_kinds);

// Day number of the cash files: days since 28.12.1800.
long DayNumber(runtime::Date date);

}  // namespace serwis::export_
