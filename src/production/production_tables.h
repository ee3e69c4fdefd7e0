// The product table WYR and the norm table NOR: creation from their
// layouts, the rebuild's maintenance (layout migration, duplicate merge,
// indexes) and the opening beside the store.
#pragma once

#include <string>

namespace serwis::production {

// Creates "WYR.DBF" with its layout (replacing a file of that name).
bool TWORZ_WYR();
// Creates "NOR.DBF", or with folder "rob" the station copy "rob\nor" + NN.
bool TWORZ_NOR(const std::string& folder = "");

// Inside the index rebuild: creates missing tables, migrates old layouts
// (every re-creation by the store's recorded-copy rule), merges duplicate
// norm lines on a "3" start, rebuilds both indexes. Leaves areas 42 and 43
// closed. False when a table cannot be opened exclusively.
bool INIT_NTX_RTP();

// After the store opening: WYR in area 42 and NOR in area 43, shared, with
// their indexes; the first opening after installation rolls up every
// product and leaves "HURT_RTP.AKT". False after "wyr/nor - mam problemy z
// wejsciem".
bool INIT_DBF_RTP();

// WYR and NOR open (opening them when they are not); false when they
// cannot be.
bool ProductionTablesOpen();

}  // namespace serwis::production
