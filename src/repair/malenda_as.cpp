// Stock tables packed over a range of periods: each period's as.dbf is
// copied without its deleted records and put in place of the old file by
// one rename, then its indexes are built again. A run stopped before the
// rename leaves the old table whole (the copy is made again next time);
// after it, the table is the packed one, and packing it again changes
// nothing.
#include "opening/catalog_context.h"
#include "opening/catalog_indexes.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "platform/test_stop.h"
#include "repair/repair_jobs.h"
#include "repair/repair_support.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "store/net_routines.h"
#include "store/table_utilities.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

runtime::WorkAreas& Areas() { return runtime::WorkAreas::Global(); }

bool Problem(const std::string& path) {
  CloseArea(kWorkArea);
  ui::OKNO_("Problem z " + path, 3);
  return false;
}

// Bar codes taken from the display code, raw-material codes from the index,
// when the markers ask for it (as the rebuild of the store does).
void MarkerRepairs() {
  const Record r = Record::InArea(kWorkArea);
  const bool kod13 = platform::file_exists("KOD13REP.TXT") && r.Has("KOD13") && r.Has("KOD13DISP");
  const bool sur = platform::file_exists("SUR_REP.TXT") && r.Has("SUR");
  if (!kod13 && !sur) return;
  EachRecord(kWorkArea, [&](const Record& item) {
    if (kod13) item.Put("KOD13", item.Get("KOD13DISP"));
    if (sur) item.Put("SUR", item.Get("INDEKS"));
    return true;
  });
}

bool BuildIndexes(const std::string& period) {
  store::StoreLayoutContext context(period);
  runtime::Table* t = Areas().TableAt(kWorkArea);
  const std::vector<store::FieldSpec> fields = store::FieldsOf(*t);
  const int station = static_cast<int>(runtime::nvar("STACJA"));
  for (const store::IndexPlan& plan : store::PlanIndexes("as", context, &fields, station)) {
    if (!SelectArea(kWorkArea) || !store::IndexOn(plan.expression, plan.file).ok()) return false;
  }
  return true;
}

}  // namespace

bool KOP_AS(const std::string& period) {
  const std::string table = period + "\\as";
  if (!platform::file_exists(table + ".dbf")) return true;
  const std::string copy = period + "\\as_1";
  if (!Areas().Select(kWorkArea).ok()) return false;
  try {
    if (!store::NET_USE(table, "as_kop", true, 1)) return Problem(table + ".dbf");
  } catch (const store::TableOpenError&) {
    return Problem(table + ".dbf");
  }
  store::DbfTable* t = store::DbfAt(kWorkArea);
  if (!store::CopyTo(*t, platform::to_host_path(copy + ".dbf")).ok()) return Problem(copy + ".dbf");
  CloseArea(kWorkArea);
  if (!platform::sync_file(copy + ".dbf").ok()) return Problem(copy + ".dbf");
  platform::stop_point("KOP_AS:copied");
  if (!platform::rename_file(copy + ".dbf", table + ".dbf").ok()) return Problem(table + ".dbf");
  (void)platform::sync_file(table + ".dbf");
  platform::stop_point("KOP_AS:replaced");
  try {
    if (!store::NET_USE(table, "as_kop", true, 1)) return Problem(table + ".dbf");
  } catch (const store::TableOpenError&) {
    return Problem(table + ".dbf");
  }
  MarkerRepairs();
  const bool indexed = BuildIndexes(period);
  CloseArea(kWorkArea);
  return indexed || Problem(table + ".ntx");
}

bool MALENDA_AS() {
  ui::OKNO_("Zak\x88" "adam, \xBE" "e nikogo nie ma w programie!!!!", 3);
  runtime::Value from(runtime::MakeDate(2010, 1, 1));
  runtime::Value to(runtime::dvar("M_DATA"));
  ui::Form form;
  form.Say(10, 10, "Przeorac as.dbf w okresie od:");
  form.Get(10, 40, &from);
  form.Say(10, 51, "do");
  form.Get(10, 54, &to);
  if (!form.Read() || !from.is_date() || !to.is_date()) return false;
  // Every table but the firm record (its name decides the index variants).
  for (int area = 2; area <= runtime::WorkAreas::kMaxArea; ++area) CloseArea(area);
  int y = 0, m = 0, d = 0, y2 = 0, m2 = 0;
  if (!runtime::SplitDate(from.date(), &y, &m, &d) || !runtime::SplitDate(to.date(), &y2, &m2, &d)) return false;
  bool all = true;
  for (; y * 12 + m <= y2 * 12 + m2; ++m) {
    if (m > 12) m = 1, ++y;
    all = KOP_AS(runtime::STR2(y % 100) + "\\" + runtime::STR2(m)) && all;
  }
  return all;
}

}  // namespace serwis::repair
