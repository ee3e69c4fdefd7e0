// Items corrected from an operator's table: each job names the table, the
// key by which a row finds its item, and the fields the item takes.
#include "platform/paths.h"
#include "repair/document_prices.h"
#include "repair/field_copier.h"
#include "repair/repair_jobs.h"
#include "repair/stock_key.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

using When = Take::When;

// A row keyed by warehouse + index, walked in the correction table; the
// stock is sought in order 1.
CopyPlan ByItem(std::string job, int correction_area, std::vector<Take> takes) {
  CopyPlan plan;
  plan.job = std::move(job);
  plan.walk_area = correction_area;
  plan.seek_area = kStockArea;
  plan.key = StockKey;
  plan.takes = std::move(takes);
  return plan;
}

// Runs a plan over "asss" (or another correction table) and ends with the
// job's message; the table is closed again.
struct CorrectionJob {
  std::string job;
  std::string table = "asss";
  int area = kAssArea;
  std::string alias = "asss";
};

// The cost a correction row gives: its CENA0, its CENA_PZ when that is 0.
runtime::Value RowCost(const Record& row) {
  const double cost = row.Num("CENA0");
  return runtime::Value(cost != 0 ? cost : row.Num("CENA_PZ"));
}

// The item's prices are taken only when its sale price is below the row's.
bool PriceBelowRow(const Record& row, const Record& item) { return item.Num("CENA") < row.Num("CENA"); }

std::vector<Take> CostAndPrices() {
  std::vector<Take> takes = {{"CENA0", "", When::kNonEmptyDifferent, RowCost, nullptr}};
  for (const char* f : {"CENA", "CENA2", "CENAM", "CENA2M", "PODATEK0"})
    takes.push_back({f, "", When::kDifferent, nullptr, PriceBelowRow});
  return takes;
}

bool Simple(const char* job, std::vector<Take> takes, const std::string& message, double seconds) {
  SkippedWrites skipped(job);
  if (!OpenCorrectionTable(kAssArea, "asss", "asss")) return false;
  if (!StockByWarehouseAndIndex()) return false;
  const CopyResult r = CopyFields(ByItem(job, kAssArea, std::move(takes)), skipped);
  (void)r;
  CommitTables({kStockArea});
  CloseArea(kAssArea);
  return Finish(skipped, message, seconds);
}

}  // namespace

bool REP_KOD_CN() {
  SkippedWrites skipped("REP_KOD_CN");
  if (!OpenCorrectionTable(kAs2Area, "asss_cn", "as2")) return false;
  if (!IndexInRob(kAs2Area, "indeks+kod_cn", "asscn")) {
    CloseArea(kAs2Area);
    return false;
  }
  // Every item is sought by its index alone: all warehouses take the code.
  CopyPlan plan;
  plan.job = "REP_KOD_CN";
  plan.walk_area = kStockArea;
  plan.seek_area = kAs2Area;
  plan.row_is_walked = false;
  plan.key = [](const Record& item) { return Fit(item.Raw("INDEKS"), 8); };
  plan.takes = {{"KOD_CN"}};
  const CopyResult r = CopyFields(plan, skipped);
  CommitTables({kStockArea});
  CloseArea(kAs2Area);
  return Finish(skipped, "Zrobilem " + Count(r.changed) + " zmian kodu_cn", 20);
}

bool REP_VAT() {
  SkippedWrites skipped("REP_VAT");
  if (!OpenCorrectionTable(kAs2Area, "asss_vat", "as2")) return false;
  if (!StockByWarehouseAndIndex()) return false;
  const CopyResult r = CopyFields(ByItem("REP_VAT", kAs2Area, {{"PODATEK0"}}), skipped);
  CommitTables({kStockArea});
  CloseArea(kAs2Area);
  return Finish(skipped, "Zrobilem " + Count(r.changed) + " zmian vat", 20);
}

bool REP_CENA() {
  SkippedWrites skipped("REP_CENA");
  if (!OpenCorrectionTable(kAssArea, "asss", "asss")) return false;
  if (!StockByWarehouseAndIndex()) return false;
  std::vector<Take> takes = CostAndPrices();
  takes.push_back({"NAZWA"});
  const CopyResult r = CopyFields(ByItem("REP_CENA", kAssArea, takes), skipped);
  CommitTables({kStockArea});
  CloseArea(kAssArea);
  return Finish(skipped, Count(r.changed) + " zmian cen", 3);
}

// The opening balance's correction table is its trigger "asss_bo" when
// present, else "asss".
bool REP_CENABO() {
  SkippedWrites skipped("REP_CENABO");
  const char* table = platform::file_exists("asss_bo.dbf") ? "asss_bo" : "asss";
  if (!OpenCorrectionTable(kAssArea, table, "asss")) return false;
  if (!StockByWarehouseAndIndex()) return false;
  const CopyResult r = CopyFields(ByItem("REP_CENABO", kAssArea, CostAndPrices()), skipped);
  CloseArea(kAssArea);
  ui::OKNO_(Count(r.changed) + " zmian cen", 3);
  RepriceAtItemCost({"BO "}, skipped);
  CommitTables({kStockArea, kLinesArea, kHeadersArea});
  return Finish(skipped, "Koniec", 3);
}

bool REPBOCENA0() {
  SkippedWrites skipped("REPBOCENA0");
  if (!OpenCorrectionTable(kAssArea, "asss", "asss")) return false;
  if (!StockByWarehouseAndIndex()) return false;
  CopyFields(ByItem("REPBOCENA0", kAssArea,
                    {{"CENA0", "", When::kNonEmptyDifferent, RowCost, nullptr}, {"CENA_PZ"}}),
             skipped);
  CloseArea(kAssArea);
  RepriceAtItemCost({"BO ", "ZB "}, skipped);
  MarkKindsNotRepriced({"BO ", "ZB "}, skipped);
  CommitTables({kStockArea, kLinesArea, kHeadersArea, kKindsArea});
  return Finish(skipped, "Koniec RepBOcena0", 3);
}

bool AS_CENA_UZ() {
  std::vector<Take> takes;
  for (const char* f : {"CENA", "CENA2", "CENAM", "CENA2M", "CENA_UZ"}) takes.push_back({f});
  return Simple("AS_CENA_UZ", takes, "Koniec uzgadniania cen", 3);
}

bool AS_REP_PKWIU() { return Simple("AS_REP_PKWIU", {{"PKWIU"}}, "Koniec AS_rep_pkwiu", 3); }

bool REP_KOD13() { return Simple("REP_KOD13", {{"KOD13"}}, "Koniec AS_rep_kod13", 3); }

// The stock keeps the unit of a weight in TOW_JM; the row gives it in
// JM_GRAM (or TOW_JM).
bool AS_REP_GRAM() {
  SkippedWrites skipped("AS_REP_GRAM");
  if (!OpenCorrectionTable(kAssArea, "asss", "asss")) return false;
  const Record row = Record::InArea(kAssArea);
  const std::string unit = row.Has("JM_GRAM") ? "JM_GRAM" : "TOW_JM";
  const Record item = Record::InArea(kStockArea);
  if (!row.Has("TOW_GRAM") || !row.Has(unit) || !item.Has("TOW_GRAM") || !item.Has("TOW_JM")) {
    CloseArea(kAssArea);
    ui::OKNO_("W as lub w asss brak pol _GRAM", 3);
    return false;
  }
  if (!StockByWarehouseAndIndex()) return false;
  CopyPlan plan = ByItem("AS_REP_GRAM", kAssArea,
                         {{"TOW_GRAM", "", When::kDifferent}, {"TOW_JM", unit, When::kDifferent}});
  plan.walk_if = [](const Record& r) { return r.Num("TOW_GRAM") != 0; };
  CopyFields(plan, skipped);
  CommitTables({kStockArea});
  CloseArea(kAssArea);
  return Finish(skipped, "Koniec AS_rep_GRAM", 3);
}

}  // namespace serwis::repair
