// ADD_FV_ZAM_XX: headers of fv_zam\xx1902xx that the period's headers lack
// are appended with their lines from fv_zam\xx1902.
//
// A document is lines and a header, appended one after another. The
// journal HH\add_fv_zam.jrn announces each document with the line table's
// record count before its first line; the next run takes away the lines of
// an announced document whose header never came, and copies it again. The
// trigger files stay: every start runs the job again and finds the
// documents there.
#include <map>

#include "platform/paths.h"
#include "platform/test_stop.h"
#include "repair/change_journal.h"
#include "repair/document_prices.h"
#include "repair/document_transfer.h"
#include "repair/repair_jobs.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

constexpr const char* kJob = "ADD_FV_ZAM_XX";
constexpr int kOrderHeaders = kWorkArea, kOrderLines = kWorkArea2;

runtime::Table* TableAt(int area) { return runtime::WorkAreas::Global().TableAt(area); }

// Whether the period holds the order's header: party + kind + number +
// date (without the date with "PELCAR.TXT").
bool InPeriod(const Record& order, bool with_date) {
  const std::string key = order.Raw("RD") + order.Raw("NRD");
  bool found = false;
  EachUnderKey(kHeadersArea, key, [&](const Record& h) {
    found = found || (h.Raw("ODB") == order.Raw("ODB") && (!with_date || h.DateOf("DATA") == order.DateOf("DATA")));
  });
  return found;
}

std::string LineKey(const Record& r) { return r.Raw("RD") + r.Raw("NRD") + r.Raw("ODB"); }

}  // namespace

bool ADD_FV_ZAM_XX() {
  SkippedWrites skipped(kJob);
  if (!OpenShared(kOrderHeaders, "fv_zam\\xx1902xx", "xx_dowod")) return false;
  if (!OpenShared(kOrderLines, "fv_zam\\xx1902", "xx_dow")) {
    CloseArea(kOrderHeaders);
    return false;
  }
  (void)TableAt(kHeadersArea)->SetOrder(1);
  const bool with_date = !platform::file_exists("PELCAR.TXT");
  ChangeJournal journal(PeriodFile("add_fv_zam.jrn"));
  runtime::Table* orders = TableAt(kOrderHeaders);
  runtime::Table* lines = TableAt(kLinesArea);

  // Documents a stopped run began: their lines go when the header never came.
  std::map<uint32_t, uint32_t> begun;  // order record -> dow record count
  for (const auto& e : journal.Load()) {
    if (e[0] == "H" && e.size() >= 3) begun[std::stoul(e[1])] = std::stoul(e[2]);
    if (e[0] == "D" && e.size() >= 2) begun.erase(std::stoul(e[1]));
  }
  bool complete = true;
  for (const auto& [order, count] : begun) {
    if (!orders->GoTo(order).ok() || orders->Eof()) continue;
    const Record o(orders);
    if (InPeriod(o, with_date)) continue;
    const std::string key = LineKey(o);
    for (uint32_t rec : RecordsWhere(kLinesArea, [&](const Record& l) { return LineKey(l) == key; })) {
      if (rec <= count || !lines->GoTo(rec).ok()) continue;
      complete = DeleteLocked(kLinesArea, skipped, LineName(Record(lines))) && complete;
    }
  }

  std::multimap<std::string, uint32_t> lines_of;
  runtime::Table* order_lines = TableAt(kOrderLines);
  for (uint32_t rec : RecordsWhere(kOrderLines, [](const Record&) { return true; })) {
    (void)order_lines->GoTo(rec);
    lines_of.emplace(LineKey(Record(order_lines)), rec);
  }
  long headers_added = 0, lines_added = 0;
  for (uint32_t rec : RecordsWhere(kOrderHeaders, [](const Record&) { return true; })) {
    if (!complete) break;
    (void)orders->GoTo(rec);
    const Record o(orders);
    if (InPeriod(o, with_date)) continue;
    if (!journal.Write({"H", std::to_string(rec), std::to_string(lines->RecCount())}))
      throw runtime::RuntimeError("zapis dziennika " + PeriodFile("add_fv_zam.jrn"));
    const auto range = lines_of.equal_range(LineKey(o));
    for (auto it = range.first; complete && it != range.second; ++it) {
      (void)order_lines->GoTo(it->second);
      const Record l(order_lines);
      complete = AppendLocked(kLinesArea, 15, skipped, LineName(l), "dopisanie",
                              [&](const Record& added) { CopyCommonFields(l, added); });
      if (complete) ++lines_added;
      platform::stop_point("ADD_FV_ZAM_XX:line");
    }
    if (!complete) break;
    complete = AppendLocked(kHeadersArea, 15, skipped, HeaderName(o), "dopisanie",
                            [&](const Record& added) { CopyCommonFields(o, added); });
    if (!complete) break;
    ++headers_added;
    platform::stop_point("ADD_FV_ZAM_XX:header");
    (void)journal.Write({"D", std::to_string(rec)});
  }
  CloseArea(kOrderHeaders);
  CloseArea(kOrderLines);
  CommitTables({kLinesArea, kHeadersArea});
  if (complete && skipped.none()) journal.Remove();
  return Finish(skipped, "i_=" + Count(headers_added) + ", iii_:=" + Count(lines_added), 9) && complete;
}

}  // namespace serwis::repair
