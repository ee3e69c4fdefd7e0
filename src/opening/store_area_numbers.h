// The numbered work areas the jobs share: each is the area the opening
// leaves a store table in (see StoreAreas() in catalog_areas.h), so a job
// that finds the table already open works on it there.
#pragma once

namespace serwis::store {

inline constexpr int kFirmArea = 1;      // firma: the firm's settings record
inline constexpr int kStockArea = 2;     // as: stock items
inline constexpr int kCustomerArea = 3;  // zo: customers (party type "O")
inline constexpr int kBufferArea = 4;    // dd: the station's working document
inline constexpr int kLinesArea = 5;     // dow: document lines
inline constexpr int kHeadersArea = 6;   // dowod: document headers
inline constexpr int kLedgerArea = 7;    // fa_N: the settlements (open items)
inline constexpr int kKindsArea = 9;     // slow: document kinds
// Operators and their rights (prawa); the opening does not open it, the
// jobs that read it open it here.
inline constexpr int kOperatorArea = 101;
// program: left open by the loops that close every other area.
inline constexpr int kProgramArea = 149;

}  // namespace serwis::store
