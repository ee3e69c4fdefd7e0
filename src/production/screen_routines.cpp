#include "production/screen_routines.h"

#include <string>
#include <vector>

#include "production/stock_picker.h"
#include "runtime/call_registry.h"

namespace serwis::production {
namespace {

using runtime::Value;
using Args = std::vector<Value>;

std::string Text(const Args& args, size_t i) { return i < args.size() && args[i].is_char() ? args[i].str() : ""; }

}  // namespace

void RegisterScreenRoutines() {
  runtime::RegisterRoutine("RTP_HELP", [](const Args& a) { return Value(RTP_HELP(Text(a, 0))); });
}

}  // namespace serwis::production
