// The settlement rebuild and the party-total jobs: the receivables and
// payables of the current period rebuilt from the document headers and the
// matching transactions, and every party's totals recomputed from the open
// settlements.
#pragma once

#include <string>

namespace serwis::settlement {

// Rebuilds the period's open settlements and party totals; false when a
// write was skipped, a document could not be booked, or the run was refused
// because other stations work.
bool ZO_FN_KOR();

// Merges the kept copy `HH`\name_.dbf into the party table of `area`; false
// when the copy cannot be opened exclusively within 10 seconds.
bool KOR_ZO(int area, const std::string& name);

// Suppliers merged into customers, then TOTAL_ALT_F2.
bool SCAL_ZO_ZD();
// Party type "D" becomes "O" in the table of `area`.
bool KTO_WITH_D(int area);
// Every party's totals recomputed from the open settlements.
bool TOTAL_ALT_F2();
// Zeroes the totals of every party of the table in `area`.
bool OBWN_OBMA_W0(int area);
// Makes the party of type + code current in its table (created when missing).
bool KTO_OBWN(const std::string& type_and_party);

// Registers the routines above for the call by name.
void RegisterSettlementRoutines();

}  // namespace serwis::settlement
