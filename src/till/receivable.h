// ILE_WPLACA: a posted document recorded against its contractor, as a debit
// and credit on the contractor's totals (OBWN/OBMA) and a settlement entry.
//
// The routine is split in what it would write (a plan, computed without
// writing) and the writes, so that the till import can journal a plan's
// totals before they are written and finish it after a stop without
// recording it twice.
#pragma once

#include <string>

#include "runtime/value.h"

namespace serwis::till {

// The document a receivable is recorded for.
struct ReceivableDocument {
  std::string rd, nrd, mag, odb, spz, odbiorca, waluta, waluta_x;
  runtime::Date data;
  double netto = 0, vat = 0;
  double wartosc = 0;  // M_WARTOSC
  double paid = 0;     // M_WPLATA (the header's KWOTA)
  double tez = 0, kurs = 0;
  bool resave = false;  // KLUCZ 2: an existing document saved again
};

// What the receivable writes.
struct ReceivablePlan {
  bool record = false;  // false: nothing is written
  bool result = false;  // ILE_WPLACA's value
  int area = 0;         // the contractor table
  std::string contractor, party, kind;
  std::string r_p, s_z;
  double value = 0, paid = 0, deduction = 0;
  double add_obwn = 0, add_obma = 0;  // on the contractor's totals
  ReceivableDocument doc;
};

// The posting's run variables (M_RD, M_NRD, M_DATA, ...) with the header's
// NETTO and VAT; the currency cleared when M_WAL is "PLN" or blank.
ReceivableDocument DocumentFromVariables();
// The posted header under the cursor of the headers area (area 6).
ReceivableDocument DocumentFromHeader();

// The plan of ILE_WPLACA([kind, party, contractor]); `with_arguments` as
// the call gave them (the contractor table is then area 203).
ReceivablePlan PlanReceivable(const ReceivableDocument& doc, bool with_arguments, const std::string& kind,
                              const std::string& party, const std::string& contractor);

// The contractor's totals (OBWN, OBMA) now; false when the record is missing.
bool ContractorTotals(const ReceivablePlan& plan, double* obwn, double* obma);

// The writes of a plan. `guarded`: a stopped run may have made some of
// them; the totals are raised only while they still show `obwn`/`obma`
// (the values before), and the settlement entry only when the document has
// none for this contractor and party. False when a write had to be skipped.
bool WriteReceivable(const ReceivablePlan& plan, bool guarded, double obwn, double obma);

// ILE_WPLACA([kind, party, contractor]) on the posting's run variables.
bool ILE_WPLACA(bool with_arguments, const std::string& kind, const std::string& party,
                const std::string& contractor);

}  // namespace serwis::till
