#pragma once
// Registration of the export's routines in the call-by-name registry, so
// that the dispatch (REJ_FVKSG) and reports (KSG_Panwa, ...) reach them.

namespace serwis::export_ {

void RegisterExportRoutines();

}  // namespace serwis::export_
