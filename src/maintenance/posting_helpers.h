// The small shared routines that live with the posting: free document
// numbers, kept-copy handling, the firm's cash-document counters, digits of
// a text, a pseudo-random number, the firm variant test, the calculator,
// the reopening of the document tables, and the text scrambler.
#pragma once

#include <string>
#include <string_view>

#include "runtime/conversions.h"

namespace serwis::maintenance {

// A free document number of the kind: `number` when no header of kind +
// number exists, else the first number above it with no header (at most
// 90000000 tries); the kind's counter is raised to it when lower (record
// lock 1 second). The number is 8 characters wide.
std::string MERTA_NRD(const std::string& kind, const std::string& number);

// When folder\name_.DBF exists, it replaces folder\name.DBF (the kept copy
// is restored). True when a copy was restored.
bool ZMIEN_ZBIOR(const std::string& folder, const std::string& name);

// Deletes the period's kept copies (as_, zo_, zd_, zp_, zf_, fa_n_, fa_r_
// tables and as_, zo_, zd_, zp_, zf_, fa_r_ indexes) when present.
void KASUJ_AS_();

// The firm record's cash-document counters into / from JF_KW, JF_KP, JF_NO,
// JF_WE (and JF_KP_KW, JF_KP_ when the fields exist), under a 30-second
// record lock; writing commits the record. False when the lock was not had.
bool CZYT_KP_KW();
bool PISZ_KP_KW();

using runtime::CYFRY;

// A pseudo-random number as text as wide as n is written: s starts at the
// seconds since midnight, s := (s * 31415621 + 1) mod 100000000, result =
// integer part of n * s / 100000000; drawn again while it begins with a
// blank.
std::string C_RANDOM(double n);
// The same from a given start state (for tests).
std::string C_RANDOM(double n, long long seed);

// "PELCAR" (or letter-spaced) in the firm's name, or "PELCAR2.TXT" exists.
bool PELCAR();

// The pop-up calculator.
void KALK();

// Kept entry points: TWORZ_KANT returns true, ZROB_DEKRET does nothing.
bool TWORZ_KANT();
void ZROB_DEKRET();

// Reopens the document lines (dow1-dow3) and headers (dowod1, dowod2) of
// the period shared with 20 tries, and, when the settlements have a field
// MAG, the settlements of the accounting folder with 5 tries. False with
// "Plik " + name + " niedostepny" when one cannot be opened.
bool USE_567();

// The text XOR-ed character by character with the program's 10-character
// key (held scrambled); decoding is the same operation.
std::string MOJ_ENCODE(std::string_view text);
std::string MOJ_DECODE(std::string_view text);

}  // namespace serwis::maintenance
