/*
 * Binds the production screen routines to names in the runtime call registry, so that a call by
 * name reaches them with the runtime argument list turned into the typed parameters each routine
 * takes.
 */
#include "production/screen_routines.h"

#include <string>
#include <vector>

#include "production/norm_browse.h"
#include "production/product_browse.h"
#include "production/stock_picker.h"
#include "runtime/call_registry.h"

namespace serwis::production {
namespace {

using runtime::Value;
using Args = std::vector<Value>;

// Reads argument i as text; a missing argument or one that is not character gives an empty string,
// so shorter calls still work.
std::string Text(const Args& args, size_t i) { return i < args.size() && args[i].is_char() ? args[i].str() : ""; }

}  // namespace

void RegisterScreenRoutines() {
  runtime::RegisterRoutine("RTP_HELP", [](const Args& a) { return Value(RTP_HELP(Text(a, 0))); });
  runtime::RegisterRoutine("DBU_WYROBY", [](const Args& a) {
    return Value(DBU_WYROBY({Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3)}));
  });
  // Any argument selects the "N/W" colour.
  runtime::RegisterRoutine("DBU_NORMY", [](const Args& a) { return Value(DBU_NORMY(!a.empty() && !a[0].is_nil())); });
}

}  // namespace serwis::production
