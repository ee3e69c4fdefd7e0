// The period settlement of production: quantities of products received or
// sold in a date range, exploded through the norms into raw-material
// consumption, priced and costed, reported, and turned into the RT (issue
// of materials) and PW (receipt of products) documents.
#pragma once

#include <string>

#include "runtime/value.h"

namespace serwis::production {

struct SettlementOptions {
  runtime::Date from, to;
  std::string basis = "2";  // "1" receipts PW, "2" sales
  double loss = 0;          // JJ_UBYTEK, percent added to all consumption
  std::string mag = " ", indeks = "        ";  // one product; blank: all
  bool OneProduct() const;
};

// The dialog, the work files, the menu. `propose_current` proposes the
// product under the cursor of area 42 (Shift-F1). False on Esc or when a
// work file cannot be made.
bool ROZLICZ(bool propose_current = false);

// The work without the dialog and the menu: the period work files filled
// (quantities, consumption, prices, costs). False when a work file could
// not be made. Used by ROZLICZ and by tests.
bool SettlePeriod(const SettlementOptions& options);
// Closes the settlement's work areas.
void CloseSettlement();

// Reports on the work files, printed to the printer channel.
void ARKUSZ();
void SUROWCE();
void ZYSK();

// The RT document of the consumption and the PW document of the products,
// posted through the posting routine. False when refused or incomplete.
bool ROZLICZENIE();
bool PRZYJECIE();

// "param_rt.mem": JJ_P_S and JJ_UBYTEK restored (created with the
// defaults when missing) and saved.
void LoadSettlementSettings();
bool SaveSettlementSettings();

}  // namespace serwis::production
