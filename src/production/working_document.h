// The station's working document (area 4) as the document explosion and
// the internal receipt fill it: the kind taken from the dictionary, the
// materials added line by line, the lines finished for posting.
#pragma once

#include <cstdint>
#include <string>

#include "production/production_support.h"

namespace serwis::production {

// The dictionary record of a document kind as the lines take it.
struct KindFields {
  std::string rd, r_p = "R", s_z = "D", kto = "F", nb = "N", opis;
  bool found = false;
};

// The kind in the dictionary: added when missing (text, R_P, MAG given,
// S_Z "D", CUV "C", KTO "F", counter 0), else its text kept; UZGODNIC and
// NB set to "N" either way. `take_number` adds 1 to the counter under the
// kind's lock and returns it in `number`. False (reported) without the lock.
bool PrepareKind(const std::string& rd, const std::string& opis, const std::string& r_p, const std::string& mag,
                 bool take_number, bool renew_text, ChangeReport& report, double* number = nullptr);
KindFields ReadKind(const std::string& rd);

// Recreates the working document empty (under its file lock).
bool ClearWorkingDocument(ChangeReport& report);

// Every character field the stock record `item` and the document line
// `line` share, copied from the item onto the line.
void CopyCharacterFields(const RecordFields& item, const RecordFields& line);

// The opening relates the working document to the stock table, so every
// move of area 4 re-seeks area 2 to the line it lands on (end of file on a
// new blank line). A routine that reads a stock record after moving the
// document goes back to the record it had first.
void ReturnToStockRecord(uint32_t recno);

// ADD_SUR_DD: q of the stock item positioned in area 2 added to its line of
// the working document (appended from the stock record when missing). On
// an issue document (R_P "R") the line's quantity grows by q and the value
// round2(q x CENA0) is returned; otherwise it shrinks by q and the negated
// value is returned.
double AddMaterial(double q, const std::string& r_p, ChangeReport& report);

// Step that finishes the lines for posting, in record order.
struct FinishOptions {
  KindFields kind;
  std::string nrd;       // blank: the posting numbers the document
  runtime::Date date;
  int decimals = 3;      // ILOSC rounded to
  bool reserve = false;  // each quantity added to the stock's REZERWA0
};
void FinishLines(const FinishOptions& options, ChangeReport& report);

// JAKA_WARTOSC: the working document's total (sum of WARTOSC).
double DocumentTotal();
int DocumentLineCount();

}  // namespace serwis::production
