#pragma once
// Contractors identified by tax number: one code per tax number for the
// accounting program, and the lookup of that program's own codes.

#include <string>
#include <string_view>

namespace serwis::export_ {

inline constexpr int kUnifiedArea = 153;   // alias zooo
inline constexpr int kKsgCodesArea = 143;  // alias vat_ksg

// ODB_PO_NIPIE: builds "rob\zooo_NN" from the customers (area 3), the
// suppliers (area 103) and the zf table (area 203): every contractor with a
// tax number maps to the code of the first contractor added with the same
// digits. Leaves it open in area 153 in code order; keeps the caller's area
// and the contractor tables' positions. True (also when it cannot be built:
// the codes then stay as they are).
bool ODB_PO_NIPIE();

// NIP_ODB: the unified code of a contractor code; the code itself when the
// table is not open or does not hold the code.
std::string NIP_ODB(std::string_view code);

// OLD_NEW_NIP: prints the report of changed codes to the print output.
void OLD_NEW_NIP();

// USTAL_ODB_PO_NIPIE: replaces the contractor codes of the cash-document
// work table (area 66) by the accounting program's codes from
// "vat_ksg\vat_ksg", found by tax number. False when that table is missing,
// busy or lacks ODB, ODB_KSG or NIP.
bool USTAL_ODB_PO_NIPIE();

}  // namespace serwis::export_
