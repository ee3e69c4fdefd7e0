// The station's copy of a product's norm lines ("rob\nor" + station, area
// 13), on which the norm browse edits: opened with its index, filled from
// NOR for the product under the cursor, written back to NOR on leaving.
// Deletions reach NOR at once.
#pragma once

#include <string>

#include "production/production_support.h"

namespace serwis::production {

// Creates the copy (replacing an old one), opens it alone in area 13 and
// indexes it on the norm key. False when it cannot be made or opened.
bool OpenStationCopy();
void CloseStationCopy();

// The copy emptied and filled with the NOR lines of the product under the
// cursor of area 42.
void CopyNormsIn();

// UPDATE_X_FROM_Y(43, 13, key): every line of the copy sought in NOR by the
// norm key, appended when absent, locked (10 s) and given every field both
// tables have. A line whose lock (or append) is not had is skipped and
// reported. True when every line was written.
bool WriteBackNorms(ChangeReport& report);

// The NOR line of the copy's current line (in the dimension variant also
// matching X, Y, Z and ILOSC_XYZ) and the copy's line deleted, each under
// its lock. False (reported) when a lock was not had.
bool DeleteNormLine(ChangeReport& report);

// What a report names for the copy's current line.
std::string NormLineName();

}  // namespace serwis::production
