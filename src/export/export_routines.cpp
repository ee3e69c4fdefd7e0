/*
 * Registers each export routine under its name in the runtime's call registry. Each one is wrapped
 * in a function that takes the argument values and returns a Value.
 */
#include "export/export_routines.h"

#include "export/cash_export.h"
#include "export/contractor_nip.h"
#include "export/export_text.h"
#include "export/ksg_panwa.h"
#include "export/rej_fvksg.h"
#include "runtime/call_registry.h"

namespace serwis::export_ {

void RegisterExportRoutines() {
  using runtime::Value;
  runtime::RegisterRoutine("REJ_FVKSG", [](const std::vector<Value>& a) { return Value(REJ_FVKSG(a)); });
  runtime::RegisterRoutine("KSG_PANWA", [](const std::vector<Value>&) { return Value(KSG_PANWA()); });
  // Routines that return nothing report true to the caller.
  runtime::RegisterRoutine("DRUK_KSG_KP_KW", [](const std::vector<Value>&) {
    DRUK_KSG_KP_KW();
    return Value(true);
  });
  runtime::RegisterRoutine("KASADOKH_KSG", [](const std::vector<Value>&) { return Value(KASADOKH_KSG()); });
  runtime::RegisterRoutine("ODB_PO_NIPIE", [](const std::vector<Value>&) { return Value(ODB_PO_NIPIE()); });
  runtime::RegisterRoutine("OLD_NEW_NIP", [](const std::vector<Value>&) {
    OLD_NEW_NIP();
    return Value(true);
  });
  runtime::RegisterRoutine("USUN_PL_CCC", [](const std::vector<Value>& a) {
    // With fewer than two arguments or a non-text first one, the first argument comes back
    // unchanged, or empty text when there are none.
    if (a.size() < 2 || !a[0].is_char()) return a.empty() ? Value("") : a[0];
    // A numeric mode becomes integer text, so 3.0 gives "3"; any other type gives "0", which
    // leaves the text unconverted.
    std::string mode = a[1].is_char() ? a[1].str() : std::to_string(int(a[1].is_num() ? a[1].num() : 0));
    return Value(USUN_PL_CCC(a[0].str(), mode));
  });
}

}  // namespace serwis::export_
