/*
 * Registers the maintenance routines with the call registry under the names callers use. Each C++
 * function is wrapped in a lambda that takes the argument list and returns a Value. Text and
 * Number read arguments leniently: a missing argument, or one of another type, becomes an empty
 * string or 0, so a wrong call runs with defaults instead of failing. Routines that return nothing
 * answer true, except ZROB_DEKRET, which answers an empty Value.
 */
#include "maintenance/maintenance_routines.h"

#include "maintenance/posting_helpers.h"
#include "maintenance/rep_dow_with_d.h"
#include "maintenance/stock_recount.h"
#include "runtime/call_registry.h"
#include "runtime/work_area.h"

namespace serwis::maintenance {
namespace {

using runtime::Value;
using Args = std::vector<Value>;

std::string Text(const Args& a, size_t i) { return i < a.size() && a[i].is_char() ? a[i].str() : std::string(); }
// The int conversion truncates toward zero; e.g. 2.9 gives 2.
int Number(const Args& a, size_t i) { return i < a.size() && a[i].is_num() ? int(a[i].num()) : 0; }

}  // namespace

void RegisterMaintenanceRoutines(std::function<void()> end_program) {
  using runtime::RegisterRoutine;
  // Callers may pass an argument to the posting; it is ignored.
  RegisterRoutine("REP_DOW_WITH_D", [](const Args&) { return Value(REP_DOW_WITH_D()); });
  RegisterRoutine("MERTA_NRD", [](const Args& a) { return Value(MERTA_NRD(Text(a, 0), Text(a, 1))); });
  RegisterRoutine("ZMIEN_ZBIOR", [](const Args& a) { return Value(ZMIEN_ZBIOR(Text(a, 0), Text(a, 1))); });
  RegisterRoutine("KASUJ_AS_", [](const Args&) {
    KASUJ_AS_();
    return Value(true);
  });
  RegisterRoutine("CZYT_KP_KW", [](const Args&) { return Value(CZYT_KP_KW()); });
  RegisterRoutine("PISZ_KP_KW", [](const Args&) { return Value(PISZ_KP_KW()); });
  RegisterRoutine("CYFRY", [](const Args& a) { return Value(CYFRY(Text(a, 0), Number(a, 1), Number(a, 2))); });
  RegisterRoutine("C_RANDOM", [](const Args& a) {
    // C_RANDOM gets 0 when the first argument is missing or not a number.
    return Value(C_RANDOM(!a.empty() && a[0].is_num() ? a[0].num() : 0));
  });
  RegisterRoutine("PELCAR", [](const Args&) { return Value(PELCAR()); });
  RegisterRoutine("KALK", [](const Args&) {
    KALK();
    return Value(true);
  });
  RegisterRoutine("AWARIA$", [end_program](const Args&) {
    // Every work area is closed before end_program runs, and with an empty end_program the closing
    // is all that happens.
    runtime::WorkAreas::Global().CloseAll();
    if (end_program) end_program();
    return Value(true);
  });
  RegisterRoutine("TWORZ_KANT", [](const Args&) { return Value(TWORZ_KANT()); });
  RegisterRoutine("ZROB_DEKRET", [](const Args&) {
    ZROB_DEKRET();
    return Value();
  });
  RegisterRoutine("USE_567", [](const Args&) { return Value(USE_567()); });
  RegisterRoutine("MOJ_ENCODE", [](const Args& a) { return Value(MOJ_ENCODE(Text(a, 0))); });
  RegisterStockRecountRoutines();
  RegisterRoutine("MOJ_DECODE", [](const Args& a) { return Value(MOJ_DECODE(Text(a, 0))); });
}

}  // namespace serwis::maintenance
