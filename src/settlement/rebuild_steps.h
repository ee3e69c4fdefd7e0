// The steps of the settlement rebuild, one file per group; zo_fn_kor.cpp
// strings them together in the order of the algorithm.
#pragma once

#include <map>
#include <string>

#include "settlement/ledger.h"

namespace serwis::settlement {

// Waits (seconds) of the rebuild.
inline constexpr double kPartyWait = 15;
inline constexpr double kMarkWait = 10;
inline constexpr double kCopyOpenTries = 10;

// One document header as the settlement reads it.
struct Header {
  std::string r_p, s_z, rd, nrd, mag, kto, odb, spz, odbiorca, nodb, waluta, waluta_x;
  runtime::Date data;
  double netto = 0, vat = 0, reszta = 0, kwota = 0, tez = 0, kurs = 0;
  double r_bm = 0, x_bm = 0, y_bm = 0;
  bool has_bonus = false;
  bool second_payment = false;  // a cash sale with KWOTA2 > 0
  std::string spz2;
  double tez2 = 0, kwota2 = 0;

  bool Goods() const { return mag != "0"; }
  bool Sale() const { return s_z == "S"; }
  bool Purchase() const { return s_z == "Z"; }
  std::string Direction() const { return r_p + s_z; }
  // Goods issues for the party totals: "R" or "KS".
  bool Issue() const { return r_p == "R" || Direction() == "KS"; }
  // Issues for the settlement's debit side: "R", "M" or "KS".
  bool DebitSide() const { return r_p == "R" || r_p == "M" || Direction() == "KS"; }
  // Receipts: "P" or "KZ".
  bool Receipt() const { return r_p == "P" || Direction() == "KZ"; }
};

// The amounts of a document: its value, what was paid, the farmer's levy.
struct Booking {
  double value = 0, paid = 0, levy = 0;
};

// Reads the current header of the headers area.
Header ReadHeader(const RecordFields& headers);

// Step 1: the kept party copies merged.
void KeptPartyCopies(RunReport& report);
// KOR_ZO: one kept copy `HH`\name_.dbf merged into the table of `area`.
bool MergePartyCopy(int area, const std::string& name, RunReport& report);
// Step 2: every header booked.
void BookDocuments(RunReport& report);
// 2a-2b.
Booking DocumentAmounts(const Header& h);
// 2c: false for a document that cannot be settled.
bool DocumentSettlement(const Header& h, const Booking& b, RunReport& report);
// 2d: the party (current in its area) and the settlement record.
void BookParty(const Header& h, const Booking& b, RunReport& report);
// The farmer's levy of a purchase (0 when none applies).
double FarmerLevy(const Header& h, double value);
// Step 3: the work marks.
void ResetMarks(RunReport& report);
// Steps 4-5: true when any settlement was matched.
bool CheckPackages(RunReport& report);
// Step 6.
void SettleMatched(RunReport& report);

}  // namespace serwis::settlement
