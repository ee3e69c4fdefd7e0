// Items of the other warehouses given a value of their warehouse-2 twin:
// the warehouse-2 items are copied into the station's work folder, indexed
// by index, and every other item seeks its twin there.
#include "platform/paths.h"
#include "repair/field_copier.h"
#include "repair/repair_jobs.h"
#include "repair/stock_key.h"
#include "store/net_routines.h"
#include "store/table_utilities.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

// Copies the stock records for which `condition` holds into `copy` (DOS
// name without ".dbf") and opens it in the work area indexed by index.
bool OpenTwins(const std::string& copy, const std::string& condition) {
  store::DbfTable* stock = store::DbfAt(kStockArea);
  if (stock == nullptr) return false;
  const std::string path = platform::to_host_path(copy + ".dbf");
  if (!store::CopyTo(*stock, path, condition).ok()) {
    ui::OKNO_("Problem z " + copy + ".dbf", 3);
    return false;
  }
  if (!OpenShared(kWorkArea, copy, "mag2")) return false;
  return IndexInRob(kWorkArea, "indeks", "mag2_");
}

struct TwinCounts {
  long walked = 0;
  CopyResult copied;
};

TwinCounts TakeFromTwins(const char* job, const char* field, SkippedWrites& skipped) {
  TwinCounts counts;
  CopyPlan plan;
  plan.job = job;
  plan.walk_area = kStockArea;
  plan.seek_area = kWorkArea;
  plan.row_is_walked = false;
  plan.walk_if = [&counts](const Record& item) {
    if (item.Raw("MAG") == "2") return false;
    ++counts.walked;
    return true;
  };
  plan.key = [](const Record& item) { return Fit(item.Raw("INDEKS"), 8); };
  plan.takes = {{field}};
  counts.copied = CopyFields(plan, skipped);
  return counts;
}

}  // namespace

bool TAMBIRA_KOD13() {
  SkippedWrites skipped("TAMBIRA_KOD13");
  if (!NeedFields(kStockArea, {"KOD13"}, "Brak pola KOD13 w as.dbf")) return false;
  long without_code = 0;
  EachRecord(kStockArea, [&](const Record& item) {
    if (item.Raw("MAG") == "2" && Trim(item.Raw("KOD13")).empty()) ++without_code;
    return true;
  });
  if (!OpenTwins("ROB\\MAG2", "mag=\"2\" .AND. .NOT. EMPTY(kod13)")) return false;
  const TwinCounts c = TakeFromTwins("TAMBIRA_KOD13", "KOD13", skipped);
  CommitTables({kStockArea});
  CloseArea(kWorkArea);
  return Finish(skipped,
                "zmienino: " + Count(c.copied.changed) + ", nie zmienino: " +
                    Count(c.walked - c.copied.changed) + ", brak kodu na mag2: " + Count(without_code),
                10);
}

bool REP_2_ALL() {
  SkippedWrites skipped("REP_2_ALL");
  if (!NeedFields(kStockArea, {"KOD_CN"}, "Brak pola KOD_CN w as.dbf")) return false;
  if (!OpenTwins("ROB\\as" + StationCode(), "mag=\"2\"")) return false;
  const TwinCounts c = TakeFromTwins("REP_2_ALL", "KOD_CN", skipped);
  CommitTables({kStockArea});
  CloseArea(kWorkArea);
  return Finish(skipped, "Zrobilem " + Count(c.copied.changed) + " zmian kodu_cn", 3);
}

}  // namespace serwis::repair
