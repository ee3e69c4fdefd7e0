#include "production/production_routines.h"

#include "production/costing.h"
#include "production/norm_tools.h"
#include "production/production_tables.h"
#include "production/settlement.h"
#include "runtime/call_registry.h"

namespace serwis::production {
namespace {

using runtime::Value;
using Args = std::vector<Value>;

std::string Text(const Args& args, size_t i) { return i < args.size() && args[i].is_char() ? args[i].str() : ""; }

}  // namespace

void RegisterProductionRoutines() {
  runtime::RegisterRoutine("INIT_NTX_RTP", [](const Args&) { return Value(INIT_NTX_RTP()); });
  runtime::RegisterRoutine("INIT_DBF_RTP", [](const Args&) { return Value(INIT_DBF_RTP()); });
  runtime::RegisterRoutine("TWORZ_WYR", [](const Args&) { return Value(TWORZ_WYR()); });
  runtime::RegisterRoutine("TWORZ_NOR", [](const Args& a) { return Value(TWORZ_NOR(Text(a, 0))); });
  runtime::RegisterRoutine("AKT_WYR", [](const Args&) { return Value(AKT_WYR()); });
  runtime::RegisterRoutine("AKT_WYR_TOTAL", [](const Args&) { return Value(AKT_WYR_TOTAL()); });
  runtime::RegisterRoutine("AKT_WYR_AS", [](const Args& a) { return Value(AKT_WYR_AS(Text(a, 0))); });
  runtime::RegisterRoutine("AKT_WYR_23456789", [](const Args&) { return Value(AKT_WYR_23456789()); });
  runtime::RegisterRoutine("ROZLICZ", [](const Args& a) {
    return Value(ROZLICZ(!a.empty() && a[0].is_logical() && a[0].logical()));
  });
  runtime::RegisterRoutine("ARKUSZ", [](const Args&) { ARKUSZ(); return Value(true); });
  runtime::RegisterRoutine("SUROWCE", [](const Args&) { SUROWCE(); return Value(true); });
  runtime::RegisterRoutine("ZYSK", [](const Args&) { ZYSK(); return Value(true); });
  runtime::RegisterRoutine("ROZLICZENIE", [](const Args&) { return Value(ROZLICZENIE()); });
  runtime::RegisterRoutine("PRZYJECIE", [](const Args&) { return Value(PRZYJECIE()); });
  runtime::RegisterRoutine("FUN_NORMA", [](const Args&) { return Value(FUN_NORMA()); });
  runtime::RegisterRoutine("ZROB_RTP_W", [](const Args&) { return Value(ZROB_RTP_W()); });
  runtime::RegisterRoutine("NOR_WAR0", [](const Args&) { return Value(NOR_WAR0()); });
}

}  // namespace serwis::production
