/*
 * Prepares the stock and header tables for the stock recount, runs the recount routine KOREKTA_AS
 * by name over a list of passes, and opens a period table in its store area when it is closed. The
 * two preparation walks go through their table in natural order, write only values that change,
 * commit, then restore the caller's order. RunRecountPasses keeps its progress in g_sequence,
 * which CurrentRecountSequence exposes to the routine, and resets it after the last pass or when a
 * pass throws.
 */
#include "opening/recount_entry.h"

#include <cmath>

#include "opening/catalog_areas.h"
#include "opening/catalog_context.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "opening/init_dbf_internal.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"

namespace serwis::store {

using runtime::Status;
using runtime::Value;

namespace {

RecountSequenceState g_sequence;

// Writes a number only when the stored value differs at the field's decimals.
void PutNumber(DbfTable& t, int field, double value) {
  if (field < 0) return;
  // Half a unit of the field's last decimal. With 2 decimals the step is 0.005, so a stored 12.34
  // is left alone for 12.3449 but is rewritten for 12.346.
  const double step = std::pow(10.0, -t.Field(field).decimals) / 2;
  if (std::fabs(t.Get(field).num() - value) < step) return;
  (void)t.Put(field, Value(value));
}

}  // namespace

void PrepareStockBalances(DbfTable& as, bool keep_cost) {
  const int ilosc = as.FieldIndex("ILOSC"), bo_i = as.FieldIndex("B_BO_I"), bo_w = as.FieldIndex("B_BO_W");
  const int cena0 = as.FieldIndex("CENA0"), cena01 = as.FieldIndex("CENA_01");
  const int zeroed[] = {as.FieldIndex("B_P_I"), as.FieldIndex("B_P_W"), as.FieldIndex("B_R_I"),
                        as.FieldIndex("B_R_W"), as.FieldIndex("B_R_I_SD")};
  const int order = as.Order();
  (void)as.SetOrder(0);
  for (Status s = as.GoTop(); s.ok() && !as.Eof(); s = as.Skip(1)) {
    const double opening = bo_i < 0 ? 0 : as.Get(bo_i).num();
    PutNumber(as, ilosc, opening);
    double cost = cena0 < 0 ? 0 : as.Get(cena0).num();
    // Only a nonzero opening quantity takes CENA_01, and only without keep_cost. With B_BO_I 10,
    // CENA0 4 and CENA_01 5 the cost is 5 and B_BO_W is 50.00. With B_BO_I 0 the cost stays 4 and
    // B_BO_W is 0.
    if (runtime::NEWROUND(opening, 3) != 0 && !keep_cost && cena01 >= 0) cost = as.Get(cena01).num();
    PutNumber(as, cena0, cost);
    PutNumber(as, bo_w, runtime::NEWROUND(opening * cost, 2));
    for (int f : zeroed) PutNumber(as, f, 0);
  }
  (void)as.Commit();
  (void)as.SetOrder(order);
}

bool KeepCostAtOpening(const std::string& hh) {
  // HH must be at least five characters long, with characters 3 and 4 (counting from 0) equal to
  // "01".
  return init_dbf::TextVar("J_ODCH") == "T" && hh.size() >= 5 && hh.substr(3, 2) == "01";
}

void ZeroHeaderTotals(DbfTable& dowod) {
  const int fields[] = {dowod.FieldIndex("WARTOSC0"), dowod.FieldIndex("NETTO"), dowod.FieldIndex("VAT"),
                        dowod.FieldIndex("OPA")};
  const int order = dowod.Order();
  (void)dowod.SetOrder(0);
  for (Status s = dowod.GoTop(); s.ok() && !dowod.Eof(); s = dowod.Skip(1))
    for (int f : fields) PutNumber(dowod, f, 0);
  (void)dowod.Commit();
  (void)dowod.SetOrder(order);
}

const RecountSequenceState& CurrentRecountSequence() { return g_sequence; }

bool RunRecountPasses(const std::vector<RecountPass>& passes) {
  if (passes.empty()) return true;
  // With no routine registered, no pass runs and the state stays closed; the CallIfRegistered call
  // only produces the report.
  if (!runtime::HasRoutine("KOREKTA_AS")) {
    (void)init_dbf::CallIfRegistered("KOREKTA_AS");  // reported as missing
    return false;
  }
  bool all_done = true;
  g_sequence = {true, 0, static_cast<int>(passes.size())};
  for (const RecountPass& pass : passes) {
    std::vector<Value> args;
    if (pass.with_arguments) args = {Value(pass.kinds), Value(pass.exclude)};
    Value done;
    try {
      done = runtime::CallByName("KOREKTA_AS", args);
    } catch (...) {
      // The state is cleared before rethrowing, so a later lone call is not taken as part of this
      // sequence.
      g_sequence = {};
      throw;
    }
    // Anything but a logical true counts as a failure; the pass counter still advances and the
    // remaining passes run.
    if (!done.is_logical() || !done.logical()) {
      init_dbf::Notice("REORGANIZACJA NIEUDANA", 1);
      all_done = false;
    }
    ++g_sequence.pass;
  }
  g_sequence = {};
  return all_done;
}

std::vector<RecountPass> RebuildRecountPasses() {
  const StoreLayoutContext ctx(init_dbf::TextVar("HH"));
  auto pair = [](const char* kinds) {
    return std::vector<RecountPass>{{kinds, true, true}, {kinds, true, false}};
  };
  // The markers are tried in this order and the first one found wins. Each gives two passes with
  // the same kinds: first exclude true, then false.
  if (ctx.HasMarker("BO_ZB.KOR")) return pair(",BO,ZB,");
  if (ctx.HasMarker("ZB_BO.GAL")) return pair(",ZB,BO,");
  if (ctx.HasMarker("WERANT.TXT")) return pair("WZ ");
  if (init_dbf::TextVar("J_ODCH") == "T") return pair(",BO,ZB,");
  return {RecountPass{}};
}

bool OpenPeriodTable(std::string_view table, bool exclusive) {
  const StoreArea* area = FindAreaOfTable(table);
  if (area == nullptr) return false;
  const std::string hh = init_dbf::TextVar("HH");
  const StoreLayoutContext ctx(hh);
  const int station = static_cast<int>(init_dbf::NumVar("STACJA"));
  const std::string file = ResolveFileName(area->file, hh, station);
  if (!FILE_X(file + ".dbf")) return false;
  if (!init_dbf::OpenInArea(area->area, file, area->alias, exclusive, exclusive ? 20 : 1).ok()) return false;
  std::vector<std::string> orders;
  if (table == "as") {
    orders.push_back(hh + "\\as");
    // The stock's orders stop at the first missing numbered index: with as2 and as4 on file, only
    // as and as2 are opened.
    for (int n = 2; n <= 5 && FILE_X(hh + "\\as" + std::to_string(n) + ".ntx"); ++n)
      orders.push_back(hh + "\\as" + std::to_string(n));
  } else {
    const std::vector<FieldSpec> fields = FieldsOf(*init_dbf::TableIn(area->area));
    orders = OpeningOrders(table, ctx, &fields, station);
  }
  if (!init_dbf::OpenIndexes(area->area, orders).ok()) {
    runtime::WorkAreas::Global().Close(area->area);
    return false;
  }
  return true;
}

}  // namespace serwis::store
