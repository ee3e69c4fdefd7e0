// Rules shared by several layouts of the catalogues (internal to them).
#pragma once

#include "opening/catalog_rule.h"

namespace serwis::store::catalog_rules {

// Firms that print a delivery address and order number on documents.
inline Rule AddressFirms() {
  return Any({FirmWord(FirmText::kName, "MIRDAN"), FirmWord(FirmText::kName, "WARNOTY"),
              FirmWord(FirmText::kStreet, "ZIELARSKA")});
}

// Returnable-packaging tracking on the stock table: added while the table
// does not have it yet, and each field kept, with its data, while the table
// being replaced has it.
inline Rule PackagingReturns(const char* field) {
  return Any({ExistingHas(field), All({Not(ExistingHas("KOMU_WO")), VariableContains("J_NAZWA", "OPAKOWANIA"),
                                       PelcarVariant()})});
}

// Export descriptions of the document-kind dictionary.
inline Rule ExportDescriptions() {
  return Any({Not(ExistingHas("KSG_OPIS")), ExistingNarrower("KSG_OPIS", 50),
              VariableAbove("ILE_KSG", 0)});
}

}  // namespace serwis::store::catalog_rules
