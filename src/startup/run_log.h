// The run log "serwis.log" of the data folder: an unattended run appends to
// it every message window it shows, so that whoever scheduled the run can
// read afterwards what the program said.
#pragma once

#include <string_view>

namespace serwis::startup {

inline constexpr const char* kRunLogFile = "serwis.log";

// Appends one line: "dd.mm.yyyy hh:mm:ss " + text + CR LF, with line breaks
// inside the text made blanks.
void AppendRunLog(std::string_view text);

// Sends every message window to the run log (installed for headless runs).
void LogMessageWindows();

}  // namespace serwis::startup
