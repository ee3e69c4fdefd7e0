#pragma once
// The catalogue of repair and migration jobs. Each returns true when it did
// its work whole, false when it refused (a missing table or field, a
// correction table another station holds) or when a write was skipped.

#include <string>

namespace serwis::repair {

// Items corrected from an operator's table (asss, asss_cn, asss_vat).
bool REP_KOD_CN();
bool REP_VAT();
bool REP_CENA();
bool REP_CENABO();
bool REPBOCENA0();
bool AS_CENA_UZ();
bool AS_REP_PKWIU();
bool AS_REP_GRAM();
bool REP_KOD13();

// Items of the other warehouses given the values of their warehouse-2 twin.
bool TAMBIRA_KOD13();
bool REP_2_ALL();

// Whole-table sweeps.
bool REP_SWW();
bool REP_CENAM();
bool AS_CENAM();
bool WP_NA_WB();
bool CZYSC_SWW();
bool CZYSC_NIP_KRAJ();
bool ZERUJ_SPZ();

// Parties corrected from "zooo".
bool REP_ZO_W_ZOOO();
bool REP_NIP1();
bool REP_KIER();
bool REP_TEZ();

// Documents.
bool MAG_3_4();
bool UZGODNIJ_FV();
bool KOREKTY_SZU();
bool ADD_FV_ZAM_XX();
bool TIRA2_REP(std::string& first, std::string& second);
bool TIRA_REP();
bool TORVEX_REP();
bool REP_TENWAL();
bool REP0_AKCYZA();
bool DELETE_WZ();

// Stock tables packed over a range of periods.
bool MALENDA_AS();
bool KOP_AS(const std::string& period);

// Registers every job above for the call by name.
void RegisterRepairRoutines();

}  // namespace serwis::repair
