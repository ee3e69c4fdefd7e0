// The month close: the next period opened with the master tables and their
// balances carried forward, the open delivery notes moved into it, the cash
// balance and counters rolled, then its indexes, stock and settlements
// rebuilt. Restartable: see close_journal.h.
#pragma once

#include <string>

#include "close/close_journal.h"

namespace serwis::close {

bool M_CLOSE(bool silent);
bool M_CLOSE_FA_N();
// Computes the next period, creates its folders and sets HH_NEW.
bool CREATE_M_NEW(const std::string& hh);
// The cash balance to carry; fills SK_WN of every account of `hh`\pk.
double NEW_KASA(const std::string& hh);
// Whether the delivery note of that party and number is carried.
bool POMIN_WZ(const std::string& party, const std::string& number);
bool COP_DOW();
bool COP_DOWOD();

void RegisterCloseRoutines();

}  // namespace serwis::close
