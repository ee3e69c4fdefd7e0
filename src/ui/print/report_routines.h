// Registers the report service, the viewer and the small text routines in
// the call-by-name registry, for code that names them as data (dispatch
// rows, hooks, report routines given by name).
#pragma once

namespace serwis::ui {

// READTEXT, VIEW_DRUK, VIEW_DRUK2, VIEW5_DRUK, INITDRUK, CLOSEDRUK, KOP_TXT,
// TWORZ_TXT, L, DRUK, KONIEC, T_N, SPR. Arguments are taken as the routines
// take them; missing ones count as empty texts.
void RegisterReportRoutines();

}  // namespace serwis::ui
