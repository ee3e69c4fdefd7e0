// The delivery notes carried into the new month: which notes, their copies
// in the new period (dow_wz, dowod_wz), and their removal from the closed
// month with the stock they return to it.
#pragma once

#include <set>
#include <string>

#include "close/close_journal.h"
#include "maintenance/record_fields.h"

namespace serwis::close {

struct CarryRule {
  bool all = false;             // J_WZ_PRZEN "T"
  bool list_present = false;    // "WZ_yy_mm.DBF"
  std::set<std::string> list;   // party (8) + number (8); a party with a blank number carries all its notes
  std::string extra_kinds;      // ",K1,K2," from "WZ_PLUS.WZ"
  bool Active() const { return all || list_present; }
  bool Carries(const maintenance::RecordFields& r) const;
};

CarryRule LoadCarryRule(const Period& closed);
bool CarryRuleSelects(const CarryRule& rule, const std::string& party, const std::string& number);

// The steps; each can be run again after a stop.
bool CopyCarriedLines(const CarryRule& rule, const Period& closed, const Period& next);
bool CopyCarriedHeaders(const CarryRule& rule, const Period& closed, const Period& next);
bool DeleteCarriedLines(const CarryRule& rule, const Period& closed);
bool DeleteCarriedHeaders(const CarryRule& rule, const Period& closed);
bool ReturnCarriedStock(const CloseJournal& journal, const Period& closed, const Period& next);

}  // namespace serwis::close
