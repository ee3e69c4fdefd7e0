/*
 * Registers the till import's routines by name with the runtime call registry. Each lambda turns
 * the caller's runtime values into plain arguments and wraps the result back in a Value.
 */
#include "till/till_routines.h"

#include "runtime/call_registry.h"
#include "till/saved_documents.h"
#include "till/receivable.h"
#include "till/till_import.h"

namespace serwis::till {

void RegisterTillRoutines() {
  using runtime::Value;
  runtime::RegisterRoutine("WZ_KELNER", [](const std::vector<Value>& args) {
    // A non-nil first argument means one pass; no argument or nil means the repeating passes.
    return Value(WZ_KELNER(!args.empty() && !args[0].is_nil()));
  });
  runtime::RegisterRoutine("CZYT_ROB0", [](const std::vector<Value>&) { return Value(CZYT_ROB0()); });
  runtime::RegisterRoutine("ZAPISZ_ROB0", [](const std::vector<Value>&) { return Value(ZAPISZ_ROB0()); });
  // ILE_WPLACA([kind, party, contractor]) on the run variables a posting
  // leaves.
  runtime::RegisterRoutine("ILE_WPLACA", [](const std::vector<Value>& args) {
    // A missing or non-character argument becomes empty text.
    auto text = [&](size_t i) { return i < args.size() && args[i].is_char() ? args[i].str() : std::string(); };
    // The kind, party and contractor count as given only when the first argument is not nil.
    const bool given = !args.empty() && !args[0].is_nil();
    return Value(ILE_WPLACA(given, text(0), text(1), text(2)));
  });
  runtime::RegisterRoutine("FNIP", [](const std::vector<Value>& args) {
    return Value(FNIP(!args.empty() && args[0].is_char() ? args[0].str() : ""));
  });
}

}  // namespace serwis::till
