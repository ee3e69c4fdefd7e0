// The table passes of the rebuild: re-creation by the upgrade triggers with
// every record kept, the orders of the index catalogue, and the stock merge.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "opening/catalog_context.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "opening/init_dbf_internal.h"
#include "opening/init_ntx.h"
#include "opening/init_ntx_internal.h"
#include "store/net_routines.h"
#include "opening/recorded_copy.h"
#include "store/table_utilities.h"

namespace serwis::store::init_ntx {

using runtime::Status;
using runtime::Value;
using namespace init_dbf;

namespace {

// The station number from the STACJA variable, cut to int; it picks the file names and index plans
// that differ per station.
int Station() { return static_cast<int>(NumVar("STACJA")); }

// The triggers are checked in a fixed order and the first that holds decides, so old_content, the
// only check that reads records, runs only when every field check has passed.
bool Due(const Triggers& t, DbfTable& table, const std::vector<FieldSpec>& existing,
         const std::vector<FieldSpec>& required) {
  if (t.when_three && ArgumentThree()) return true;
  if (t.when_empty && table.RecCount() == 0) return true;
  if (t.missing_fields && !MissingFields(required, existing).empty()) return true;
  if (t.old_form && t.old_form(existing)) return true;
  return t.old_content && t.old_content(table);
}

}  // namespace

bool ArgumentThree() { return TextVar("WWW").starts_with("3"); }

// Each planned order's file is deleted and built again from the catalogue, planned against this
// table's own fields. A failed order that is not optional stops the loop at once, so the orders
// after it stay unbuilt. An optional order matches by the end of the file name: "_K" matches
// "AS_K".
bool BuildOrders(std::string_view id, int area, const LayoutContext& context,
                 const std::vector<std::string>& optional_orders) {
  DbfTable* table = TableIn(area);
  if (table == nullptr) return false;
  const std::vector<FieldSpec> fields = FieldsOf(*table);
  // The table lets go of its index files before they are deleted and rebuilt below.
  table->CloseIndexes();
  for (const IndexPlan& plan : PlanIndexes(id, context, &fields, Station())) {
    // An index another station has open is not deleted under it.
    if (FileInUse(plan.file + ".ntx")) {
      Unavailable(plan.file + ".ntx");
      return false;
    }
    (void)platform::delete_file(plan.file + ".ntx");
    Status s;
    // An expression that throws becomes a failed Status, so it goes through the same
    // optional-or-stop handling as any other failure.
    try {
      s = table->CreateIndex(IndexPath(plan.file), plan.expression);
    } catch (const runtime::RuntimeError& e) {
      s = Status::Invalid(e.what());
    }
    if (s.ok()) continue;
    (void)platform::delete_file(plan.file + ".ntx");
    const bool optional = std::any_of(optional_orders.begin(), optional_orders.end(),
                                      [&](const std::string& o) {
                                        return plan.file.ends_with(o);
                                      });
    Unavailable(plan.file + ".ntx");
    if (!optional) return false;
  }
  return true;
}

// The steps run in a fixed order. The file is resolved, a missing or 0-byte file is created when
// the pass asks for it, and the table is opened exclusively with 20 tries. The triggers are then
// checked, the before_indexes hook runs and the orders are built. kAbsent means a missing table
// that the pass leaves alone.
PassResult RunTablePass(const TablePass& pass, const LayoutContext& context,
                        const std::string& hh) {
  auto& areas = runtime::WorkAreas::Global();
  const TableLayout* layout = FindStoreTable(pass.id);
  // An unknown id throws instead of returning kFailed.
  if (layout == nullptr) throw runtime::RuntimeError("no layout for table " + pass.id);
  const std::string file = ResolveFileName(layout->file, hh, Station());
  const std::string alias = layout->alias.empty() ? pass.id : layout->alias;
  // A missing or 0-byte file counts as empty; a file that exists but cannot be opened does not.
  if (TableFileEmpty(file)) {
    if (!pass.create_missing) return PassResult::kAbsent;
    if (!CreateTable(file, ResolveFields(*layout, context)).ok()) {
      Unavailable(file);
      return PassResult::kFailed;
    }
  }
  if (!OpenInArea(pass.area, file, alias, true, 20).ok()) {
    Unavailable(file);
    return PassResult::kFailed;
  }
  const std::vector<FieldSpec> existing = FieldsOf(*TableIn(pass.area));
  const std::vector<FieldSpec> required = ResolveFields(*layout, context, &existing);
  if (Due(pass.triggers, *TableIn(pass.area), existing, required)) {
    if (pass.triggers.message != nullptr) Notice(pass.triggers.message, 1);
    // With purge_deleted false, deleted records are carried into the new table still marked
    // deleted.
    if (!RecreateInArea(pass.area, file, alias, required, !pass.purge_deleted, 20,
                        pass.triggers.refill_message))
      return PassResult::kFailed;
  }
  if (pass.before_indexes && !pass.before_indexes()) {
    areas.Close(pass.area);
    return PassResult::kFailed;
  }
  const bool built =
      !pass.build_indexes || BuildOrders(pass.id, pass.area, context, pass.optional_orders);
  // The marker is written even when building failed; only the returned result shows the failure.
  UpgradeReached("indexed", file);
  areas.Close(pass.area);
  return built ? PassResult::kDone : PassResult::kFailed;
}

}  // namespace serwis::store::init_ntx

namespace serwis::store {

using runtime::Status;
using runtime::Value;

// Records are grouped by the raw bytes of MAG and INDEKS, so case and padding must match exactly.
// Each group becomes one record in ass. That record keeps the first record's values and the sums
// of the listed numeric fields. Two records with ILOSC 3 and 5 give one with ILOSC 8.
bool MergeDuplicateStock(std::string_view hh_view) {
  const std::string hh(hh_view);
  const std::string stock = init_dbf::TablePath(hh + "\\as");
  const std::string merged = init_dbf::TablePath(hh + "\\ass");
  std::unique_ptr<DbfTable> as;
  if (!DbfTable::Open(stock, true, &as).ok()) return false;
  // Keys in MAG+INDEKS order, first record of each key kept.
  const int mag = as->FieldIndex("MAG");
  const int indeks = as->FieldIndex("INDEKS");
  if (mag < 0 || indeks < 0) return false;
  std::vector<int> summed;
  for (const char* name : {"N_BO_I", "N_BO_W", "N_P_I", "N_R_I", "B_BO_I", "B_BO_W", "B_P_I",
                           "B_R_I", "B_R_I_SD", "ILOSC"}) {
    const int i = as->FieldIndex(name);
    // Only numeric fields the table actually has are summed; a missing field, or one of another
    // type, is copied from the first record.
    if (i >= 0 && as->Field(i).type == 'N') summed.push_back(i);
  }
  std::map<std::string, std::vector<std::uint32_t>> runs;
  for (Status s = as->GoTop(); s.ok() && !as->Eof(); s = as->Skip(1))
    runs[std::string(as->Raw(mag)) + std::string(as->Raw(indeks))].push_back(as->RecNo());
  std::vector<DbfField> fields = as->header().fields;
  // ass is written in sorted key order, because runs is a std::map.
  if (!DbfTable::Create(merged, fields).ok()) return false;
  std::unique_ptr<DbfTable> out;
  if (!DbfTable::Open(merged, true, &out).ok()) return false;
  for (const auto& [key, records] : runs) {
    std::vector<double> sums(summed.size(), 0.0);
    for (std::uint32_t r : records) {
      (void)as->GoTo(r);
      for (size_t k = 0; k < summed.size(); ++k) sums[k] += as->Get(summed[k]).num();
    }
    (void)as->GoTo(records.front());
    if (!out->AppendBlank().ok()) return false;
    for (int f = 0; f < as->FieldCount(); ++f) (void)out->Put(f, as->Get(f));
    for (size_t k = 0; k < summed.size(); ++k) (void)out->Put(summed[k], Value(sums[k]));
  }
  // The stock is closed before the rename, so its file is free to be replaced.
  if (!out->Unlock().ok() || !out->Close().ok()) return false;
  (void)as->Close();
  // The merged stock replaces the old one only once it is on the disk.
  if (!init_dbf::SyncFile(hh + "\\ass.dbf").ok()) {
    (void)platform::delete_file(hh + "\\ass.dbf");
    return false;
  }
  init_dbf::UpgradeReached("merged", hh + "\\as");
  // The rename replaces the stock under any station that opened it since.
  if (FileInUse(hh + "\\as.dbf")) {
    (void)platform::delete_file(hh + "\\ass.dbf");
    return false;
  }
  // The rename is the single step that swaps the merged stock in.
  return platform::rename_file(hh + "\\ass.dbf", hh + "\\as.dbf").ok();
}

}  // namespace serwis::store
