// What the store side gives the stock recount: the balances it starts from
// (the rebuild's "BO miesiaca na as" and the header totals), the pass
// sequence a caller runs through the recount by name, and the opening of a
// period table in its work area when the caller left it closed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/dbf_table.h"

namespace serwis::store {

// Every item starts from its opening balance: ILOSC := B_BO_I; CENA0 :=
// CENA_01, except that CENA0 is kept when B_BO_I is 0 (at 3 decimals) or
// `keep_cost`; B_BO_W := B_BO_I x that cost; the received and issued totals
// (B_P_I, B_P_W, B_R_I, B_R_W, B_R_I_SD) := 0. The table must be writable
// (open exclusively or locked). Fields the table lacks are skipped.
void PrepareStockBalances(DbfTable& as, bool keep_cost);
// The cost is kept through the preparation in January when J_ODCH is "T".
bool KeepCostAtOpening(const std::string& hh);
// Every header's WARTOSC0, NETTO, VAT (and OPA) := 0; the recount totals
// them again.
void ZeroHeaderTotals(DbfTable& dowod);

// One call of the recount: no arguments, or a kind list and the exclude flag.
struct RecountPass {
  std::string kinds;
  bool with_arguments = false;
  bool exclude = false;
};

// The sequence being run: the recount prepares the balances (and clears its
// line marks) before the first pass, and clears the marks after the last.
// Outside a sequence one call of the recount is a sequence of its own.
struct RecountSequenceState {
  bool open = false;
  int pass = 0;    // 0-based index of the pass being run
  int passes = 0;
};
const RecountSequenceState& CurrentRecountSequence();

// Runs the passes through KOREKTA_AS by name as one sequence; a pass that
// returns false shows "REORGANIZACJA NIEUDANA" and the rest still run.
// False when a pass failed or nobody registered the recount.
bool RunRecountPasses(const std::vector<RecountPass>& passes);

// The pass sequence the rebuild (and the month close) runs by the markers
// and J_ODCH: pairs for ",BO,ZB," ("BO_ZB.KOR", or J_ODCH "T"), ",ZB,BO,"
// ("ZB_BO.GAL") and "WZ " ("WERANT.TXT"), else one call without arguments.
std::vector<RecountPass> RebuildRecountPasses();

// Opens a period table (catalogue id: "as", "dow", "dowod", "slow", "zo",
// "zd", "zp", "zf") in its store area with the orders the opening takes
// (the stock with every order it has on file). False when it cannot be had.
bool OpenPeriodTable(std::string_view table, bool exclusive);

}  // namespace serwis::store
