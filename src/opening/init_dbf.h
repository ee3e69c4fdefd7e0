// Opening the store at start-up (INIT_DBF): the firm table in area 1, then
// every table of the period in its fixed work area with its indexes, missing
// tables created, and the contractor lists brought up to their current layout
// while this station is the only one signed in.
#pragma once

#include <string_view>

namespace serwis::store {

enum class InitDbfResult {
  kOpen,        // every required table is open
  kFailed,      // a table could not be opened; a notice was shown
  kEndProgram,  // the routine has signed out or closed what it had to; the
                // caller ends the program without signing out again
};

// Opens the store for the period in the firm record, or for `period`
// ("yy\mm") when given. Reads the run variables STACJA, WWW and the saved
// settings it honours, and sets the variables the jobs rely on (HH, PLIK,
// JEST_KOD13, LEN_KOD13, ...). Notices are message windows; sign-out, the
// index rebuild and the installation hooks are reached by name (OUT_NET,
// INIT_NTX, ...), so a name nobody registered is skipped.
InitDbfResult INIT_DBF(std::string_view period = {});

}  // namespace serwis::store
