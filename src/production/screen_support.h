// What the production screens share: calls of routines that another part
// of the program may provide, the printouts through the viewer, the right
// to see costs, and the extra values of row 15.
#pragma once

#include <string>
#include <vector>

#include "runtime/value.h"

namespace serwis::production {

// Calls a routine by name when this program has it; NIL when not.
runtime::Value CallIfPresent(const std::string& name, const std::vector<runtime::Value>& args = {});
// True when the routine returned true.
bool CalledTrue(const std::string& name, const std::vector<runtime::Value>& args = {});

// PRAWA(9): may see costs and margins and set prices (true when the rights
// routine is not part of the program).
bool MaySeeCosts();

// The station's print file (PLIK, else "rob\wydruk" + station + ".prn").
std::string PrintFile();
// A printout routine run by name into the print file and shown in the
// viewer (VIEW_DRUK); nothing when the routine is not part of the program.
void ShowPrintout(const std::string& routine, const std::vector<runtime::Value>& args = {});

// Row 15 under the norm window: cleared, then the extra values of the
// highlighted record of the product table (dimension variant: its net
// price) or of the norm copy (with ILOSC_XYZ: its dimensions and count).
void ShowProductExtras();
void ShowNormLineExtras();

}  // namespace serwis::production
