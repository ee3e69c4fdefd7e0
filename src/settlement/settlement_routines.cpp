#include "settlement/settlement_routines.h"

#include <functional>

#include "runtime/call_registry.h"
#include "settlement/entry_state.h"
#include "ui/message_window.h"

namespace serwis::settlement {
namespace {

using runtime::Value;
using Args = std::vector<Value>;

// A job that rewrites every party's totals runs only while this station is
// alone in the firm.
Value WhenAlone(const std::function<bool()>& job) {
  AloneInFirm firm;
  if (!firm.alone()) {
    ui::OKNO_("Wszyscy musza wyjsc z programu", 3.0);
    return Value(false);
  }
  return Value(job());
}

// The steps of the jobs take an argument; named alone as a job (no
// argument) they refuse.
bool Refuse(const char* name) {
  ui::OKNO_(std::string(name) + " jest krokiem SCAL_ZO_ZD / TOTAL_ALT_F2 - nie uruchamia sie samodzielnie", 3.0);
  return false;
}

int Area(const Args& a) { return !a.empty() && a[0].is_num() ? int(a[0].num()) : 0; }

}  // namespace

void RegisterSettlementRoutines() {
  using runtime::RegisterRoutine;
  RegisterRoutine("ZO_FN_KOR", [](const Args&) { return Value(ZO_FN_KOR()); });
  RegisterRoutine("SCAL_ZO_ZD", [](const Args&) { return WhenAlone(SCAL_ZO_ZD); });
  RegisterRoutine("TOTAL_ALT_F2", [](const Args&) { return WhenAlone(TOTAL_ALT_F2); });
  RegisterRoutine("KOR_ZO", [](const Args& a) {
    if (Area(a) == 0 || a.size() < 2 || !a[1].is_char()) return Value(Refuse("KOR_ZO"));
    return Value(KOR_ZO(Area(a), a[1].str()));
  });
  RegisterRoutine("KTO_WITH_D", [](const Args& a) {
    return Value(Area(a) == 0 ? Refuse("KTO_WITH_D") : KTO_WITH_D(Area(a)));
  });
  RegisterRoutine("OBWN_OBMA_W0", [](const Args& a) {
    return Value(Area(a) == 0 ? Refuse("OBWN_OBMA_W0") : OBWN_OBMA_W0(Area(a)));
  });
  RegisterRoutine("KTO_OBWN", [](const Args& a) {
    if (a.empty() || !a[0].is_char()) return Value(Refuse("KTO_OBWN"));
    return Value(KTO_OBWN(a[0].str()));
  });
}

}  // namespace serwis::settlement
