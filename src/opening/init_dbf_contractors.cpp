// The contractor lists of the opening: customers (zo) and the lists zd, zp,
// zf, zn. A list whose layout is out of date is re-created from the catalogue
// while this station is alone, by the recorded-copy rule
// (opening/recorded_copy.h), then indexed.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "opening/catalog_context.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "opening/init_dbf_internal.h"
#include "opening/store_area_numbers.h"
#include "store/net_routines.h"
#include "opening/recorded_copy.h"

namespace serwis::store::init_dbf {

using runtime::Status;

namespace {

struct ListSpec {
  const char* id;     // layout and index catalogue id; also the alias
  int area;
  bool in_period;     // false: kept in the working folder
  bool has_merge;     // "<name>_2" is merged in under "3"
};

const ListSpec kLists[] = {
    {"zo", 3, true, true},     {"zd", 103, true, true}, {"zp", 104, true, true},
    {"zf", 203, true, false},  {"zn", 204, false, false},
};

using runtime::Upper;

bool Missing(const runtime::Table& t, const char* field) { return !HasField(t, field); }

// The customers table asks for a new layout (the check that may make the
// station take the firm table exclusively).
bool CustomersOutOfDate(const runtime::Table& zo, const LayoutContext& ctx) {
  if (FieldWidth(zo, "NRBO") < 40) return true;
  for (const char* f : {"KOMU", "STOPA", "NIP_KRAJ"})
    if (Missing(zo, f)) return true;
  struct Ask {
    const char* field;
    std::vector<const char*> markers;
  };
  const Ask asks[] = {
      {"KOPIE", {"KOPIE.TXT", "FAPI.TXT"}}, {"GAL1", {"GAL1.TXT"}},
      {"ILOSC", {"MOD11.TXT"}},             {"KOD_POD", {"KOD_QR.TXT"}},
      {"RD", {"FAKTURY.TXT"}},              {"KOMU_ZAM", {"PELCAR.TXT"}},
      {"PLATNIK", {"PLATNIK.TXT"}},         {"REGION", {"REGION.TXT"}},
      {"DOSTAWA", {"PELCAR.TXT"}},          {"TRASA", {"TRASA.TXT"}},
      {"TARGET", {"TARGET.TXT"}},           {"NIP1", {"NIP1.TXT"}},
      {"DATA_KON", {"KONCESJA.TXT"}},       {"DATA_KO2", {"KONCESJA.TXT"}},
      {"RABAT3", {"RABAT2ZO.TXT"}},
  };
  for (const Ask& ask : asks) {
    if (!Missing(zo, ask.field)) continue;
    for (const char* m : ask.markers)
      if (ctx.HasMarker(m)) return true;
  }
  if (Missing(zo, "NIP1") && FirmTextContains(ctx.Firm(), FirmText::kNameLines, "KELSAN"))
    return true;
  if (Missing(zo, "MIEJSCE2") && !ctx.HasMarker("MIEJSCE.---")) return true;
  if (HasField(zo, "MIEJSCE") && FieldWidth(zo, "MIEJSCE") < 60) return true;
  if (HasField(zo, "E_MAIL") && FieldWidth(zo, "E_MAIL") < 40 && ctx.HasMarker("E_MAIL40.TXT"))
    return true;
  return FieldWidth(zo, "RABAT") <= 5;
}

// Whether a list is re-created now.
bool UpgradeDue(const ListSpec& list, const runtime::Table& t, const LayoutContext& ctx,
                bool alone, const std::string& www) {
  if (alone || www.starts_with("3") || Missing(t, "E_MAIL")) return true;
  const std::string id = list.id;
  if (id == "zo") {
    return (ctx.HasMarker("NODB2.TXT") && Missing(t, "NODB2")) ||
           (ctx.HasMarker("PELCAR.TXT") && Missing(t, "KOMU_ZAM")) ||
           (ctx.HasMarker("UODB35.TXT") && FieldWidth(t, "UODB") == 25);
  }
  if (id == "zp") return ctx.HasMarker("URLOP.TXT") && Missing(t, "URLOP");
  if (id == "zf") return ctx.HasMarker("KOD_QR.TXT") && Missing(t, "KOD_POD");
  return false;
}

// Takes the firm table exclusively when possible. Returns false only when
// the firm table could not even be reopened shared afterwards.
bool TryToBeAlone(bool* alone) {
  Status s = OpenInArea(kFirmArea, "firma", "firma", true, 1);
  if (s.ok()) {
    *alone = true;
    return true;
  }
  s = OpenInArea(kFirmArea, "firma", "firma", false, 1);
  if (!s.ok()) {
    Notice("Mam problemy z wejsciem");
    CloseAllAreas();
    return false;
  }
  return true;
}

ListsResult EndWith(const std::string& file) {
  Unavailable(file);
  CloseAllAreas();
  return ListsResult::kEndProgram;
}

// Re-creates one list from its layout, keeping its records (deleted ones
// as deleted records) by the recorded-copy rule.
ListsResult Upgrade(const ListSpec& list, const std::string& file, const LayoutContext& ctx,
                    const std::string& www) {
  auto& areas = runtime::WorkAreas::Global();
  // Only a table this station holds alone may be replaced.
  if (!OpenInArea(list.area, file, list.id, true, 1).ok()) return EndWith(file);
  const std::vector<FieldSpec> old_fields = FieldsOf(*TableIn(list.area));
  const TableLayout* layout = FindStoreTable(list.id);
  const std::vector<FieldSpec> fields = ResolveFields(*layout, ctx, &old_fields);
  if (!RecreateInArea(list.area, file, list.id, fields, true, 1)) {
    CloseAllAreas();
    return ListsResult::kEndProgram;
  }
  DbfTable* fresh = TableIn(list.area);
  Status s;

  const std::string merge = file + "_2";
  if (list.has_merge && www.starts_with("3") && FILE_X(merge + ".DBF")) {
    std::unique_ptr<DbfTable> extra;
    s = DbfTable::Open(TablePath(merge), true, &extra);
    if (s.ok()) s = AppendRecords(*extra, *fresh);
    if (extra) (void)extra->Close();
    extra.reset();
    if (!s.ok()) return EndWith(merge);
    // Merged once: the new extension keeps a second run from merging again.
    const std::string done = merge + ".DB_";
    if (platform::file_exists(done)) (void)platform::delete_file(done);
    (void)platform::rename_file(merge + ".DBF", done);
  }

  for (const IndexPlan& plan : PlanIndexes(list.id, ctx, &fields, 0)) {
    s = fresh->CreateIndex(IndexPath(plan.file), plan.expression);
    if (!s.ok()) return EndWith(plan.file);
  }
  UpgradeReached("indexed", file);
  UpgradeReached("done", file);
  areas.Close(list.area);
  if (!OpenInArea(list.area, file, list.id, false, 1).ok()) return EndWith(file);
  return ListsResult::kOpen;
}

// Creates a missing list from the catalogue with its indexes. The context's
// period is the period being opened, so planned index names are complete.
Status CreateList(const ListSpec& list, const std::string& file, const LayoutContext& ctx) {
  const std::vector<FieldSpec> fields = ResolveFields(*FindStoreTable(list.id), ctx);
  Status s = CreateTable(file, fields);
  if (!s.ok()) return s;
  std::unique_ptr<DbfTable> table;
  s = DbfTable::Open(TablePath(file), true, &table);
  if (!s.ok()) return s;
  for (const IndexPlan& plan : PlanIndexes(list.id, ctx, &fields, 0)) {
    s = table->CreateIndex(IndexPath(plan.file), plan.expression);
    if (!s.ok()) return s;
  }
  return table->Close();
}

}  // namespace

ListsResult OpenContractorLists(const LayoutContext& ctx, const std::string& period) {
  // Index names come from the catalogue resolved with ctx.Period() == period.
  const std::string www = Upper(TextVar("WWW"));
  bool alone = false;
  bool asked = false;
  for (const ListSpec& list : kLists) {
    const std::string file = list.in_period ? period + "\\" + list.id : list.id;
    if (TableFileEmpty(file)) {
      if (!CreateList(list, file, ctx).ok()) {
        Unavailable(file);
        return ListsResult::kFailed;
      }
    }
    if (!OpenInArea(list.area, file, list.id, false, 1).ok()) {
      Unavailable(file);
      return ListsResult::kFailed;
    }
    const runtime::Table& t = *TableIn(list.area);
    const std::string id = list.id;
    bool wants_alone = false;
    if (id == "zo") wants_alone = CustomersOutOfDate(t, ctx);
    if (id == "zf")
      wants_alone = Missing(t, "KOMU") &&
                    Upper(TextVar("J_NAZWA")).find("OPAKOWANIA") != std::string::npos &&
                    IsPelcarVariant(ctx);
    if (wants_alone && !asked && !alone) {
      const runtime::Table* firm = TableIn(kFirmArea);
      const int bmr = firm ? firm->FieldIndex("BMR") : -1;
      const std::string bmr_text = bmr >= 0 ? firm->Get(bmr).str() : std::string();
      const std::string firm_period = bmr_text.size() >= 5
                                          ? bmr_text.substr(3, 2) + "\\" + bmr_text.substr(0, 2)
                                          : std::string();
      if (firm_period == period && !www.starts_with("CD")) {
        asked = true;
        if (!TryToBeAlone(&alone)) return ListsResult::kEndProgram;
      }
    }
    if (UpgradeDue(list, t, ctx, alone, www)) {
      const ListsResult r = Upgrade(list, file, ctx, www);
      if (r != ListsResult::kOpen) return r;
    }
    std::vector<std::string> indexes;
    for (const IndexPlan& plan : PlanIndexes(list.id, ctx, nullptr, 0)) {
      // The tax-number order of the customers is opened only when built.
      if (plan.file.ends_with("zo_nip") && !FILE_X(plan.file + ".ntx")) continue;
      indexes.push_back(plan.file);
    }
    if (!OpenIndexes(list.area, indexes).ok()) {
      Unavailable(file);
      return ListsResult::kFailed;
    }
    if (id == "zo") SetRunVar("JEST_ZO_NODB1", runtime::Value(HasField(*TableIn(3), "NODB1") ? "T" : "N"));
  }
  if (alone) {
    if (!OpenInArea(kFirmArea, "firma", "firma", false, 1).ok()) {
      Notice("Mam problemy z wejsciem");
      CloseAllAreas();
      return ListsResult::kEndProgram;
    }
  }
  return ListsResult::kOpen;
}

}  // namespace serwis::store::init_dbf
