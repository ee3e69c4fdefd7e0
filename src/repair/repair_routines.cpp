/*
 * Registers each repair job under its name so that it can be called by name with a list of Values.
 * Jobs without arguments go through Job, whose wrapper ignores the list, holds a RoutineFrame
 * named after the job for the length of the call and wraps the job's bool in a Value. TIRA2_REP
 * and KOP_AS take arguments, so they are registered by hand at the end.
 */
#include "repair/repair_jobs.h"
#include "runtime/call_registry.h"
#include "runtime/runtime_error.h"

namespace serwis::repair {
namespace {

using runtime::Value;

// A job without arguments, marked as running for error reports.
void Job(const char* name, bool (*job)()) {
  // The lambda keeps the name pointer, not a copy of the text; every name passed below is a string
  // literal, so it outlives the registration.
  runtime::RegisterRoutine(name, [name, job](const std::vector<Value>&) {
    runtime::RoutineFrame frame(name);
    return Value(job());
  });
}

std::string CodeArgument(const std::vector<Value>& args, size_t i) {
  // A missing or non-character argument becomes three blanks, the width of a code.
  return i < args.size() && args[i].is_char() ? args[i].str() : std::string("   ");
}

}  // namespace

void RegisterRepairRoutines() {
  Job("REP_KOD_CN", REP_KOD_CN);
  Job("REP_VAT", REP_VAT);
  Job("REP_CENA", REP_CENA);
  Job("REP_CENABO", REP_CENABO);
  Job("REPBOCENA0", REPBOCENA0);
  Job("AS_CENA_UZ", AS_CENA_UZ);
  Job("AS_REP_PKWIU", AS_REP_PKWIU);
  Job("AS_REP_GRAM", AS_REP_GRAM);
  Job("REP_KOD13", REP_KOD13);
  Job("TAMBIRA_KOD13", TAMBIRA_KOD13);
  Job("REP_2_ALL", REP_2_ALL);
  Job("REP_SWW", REP_SWW);
  Job("REP_CENAM", REP_CENAM);
  Job("AS_CENAM", AS_CENAM);
  Job("WP_NA_WB", WP_NA_WB);
  Job("CZYSC_SWW", CZYSC_SWW);
  Job("CZYSC_NIP_KRAJ", CZYSC_NIP_KRAJ);
  Job("ZERUJ_SPZ", ZERUJ_SPZ);
  Job("REP_ZO_W_ZOOO", REP_ZO_W_ZOOO);
  Job("REP_NIP1", REP_NIP1);
  Job("REP_KIER", REP_KIER);
  Job("REP_TEZ", REP_TEZ);
  Job("MAG_3_4", MAG_3_4);
  Job("MALENDA_AS", MALENDA_AS);
  Job("UZGODNIJ_FV", UZGODNIJ_FV);
  Job("KOREKTY_SZU", KOREKTY_SZU);
  Job("ADD_FV_ZAM_XX", ADD_FV_ZAM_XX);
  Job("TIRA_REP", TIRA_REP);
  Job("TORVEX_REP", TORVEX_REP);
  Job("REP_TENWAL", REP_TENWAL);
  Job("REP0_AKCYZA", REP0_AKCYZA);
  Job("DELETE_WZ", DELETE_WZ);
  // Two codes; the job may change them (padded to three characters).
  runtime::RegisterRoutine("TIRA2_REP", [](const std::vector<Value>& args) {
    runtime::RoutineFrame frame("TIRA2_REP");
    // The codes are locals, so any change TIRA2_REP makes to them stays inside this call and does
    // not reach the caller's Values.
    std::string first = CodeArgument(args, 0), second = CodeArgument(args, 1);
    return Value(TIRA2_REP(first, second));
  });
  runtime::RegisterRoutine("KOP_AS", [](const std::vector<Value>& args) {
    runtime::RoutineFrame frame("KOP_AS");
    // A missing or non-text argument is passed as an empty period.
    return Value(KOP_AS(!args.empty() && args[0].is_char() ? args[0].str() : ""));
  });
}

}  // namespace serwis::repair
