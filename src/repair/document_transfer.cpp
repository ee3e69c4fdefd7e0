/*
 * Helpers shared by the jobs that bring documents over from another table. CopyCommonFields and
 * the record names feed the write steps, and DeleteLocked reports a failed lock into the caller's
 * SkippedWrites trace. RecordsWhere collects record numbers before any change is made, so a caller
 * can move the table freely while working through them. The console helpers send each report line
 * to the printer channel and, in a headless run, also to standard output.
 */
#include "repair/document_transfer.h"

#include <cstdio>

#include "opening/table_steps.h"
#include "platform/screen.h"
#include "runtime/printer.h"
#include "runtime/variables.h"

namespace serwis::repair {

// The destination's layout drives the copy. A field is taken only when the source has one of the
// same name and type and it is not in `except`. Nothing happens when either record has no table.
void CopyCommonFields(const Record& from, const Record& to, const std::vector<std::string>& except) {
  runtime::Table* src = from.table();
  runtime::Table* dst = to.table();
  if (src == nullptr || dst == nullptr) return;
  for (int i = 0; i < dst->FieldCount(); ++i) {
    const runtime::FieldInfo& f = dst->Field(i);
    bool skip = false;
    // Both names are upper-cased, so an exception written as "nazwa" also excludes "NAZWA".
    for (const std::string& e : except) skip = skip || runtime::UpperName(e) == runtime::UpperName(f.name);
    const int j = src->FieldIndex(f.name);
    // Values are never converted: a field that is character in one table and numeric in the other
    // is left as it is.
    if (skip || j < 0 || src->Field(j).type != f.type) continue;
    to.Put(f.name, src->Get(j));
  }
}

bool DeleteLocked(int area, SkippedWrites& skipped, const std::string& record) {
  return WriteLocked(area, 1, skipped, record, "usuniecie", [](const Record& r) { (void)r.table()->Delete(); });
}

bool OpenDocumentTables() {
  namespace sd = store::init_dbf;
  const std::string hh = runtime::cvar("HH");
  struct Open {
    int area;
    std::string table, alias;
    std::vector<std::string> indexes;
  };
  for (const Open& o : {Open{kLinesArea, hh + "\\dow", "dow", {hh + "\\dow1", hh + "\\dow2", hh + "\\dow3"}},
                        Open{kHeadersArea, hh + "\\dowod", "dowod", {hh + "\\dowod1", hh + "\\dowod2"}},
                        Open{kKindsArea, hh + "\\slow", "slow", {hh + "\\slow"}}}) {
    // A table already open in its area is kept, and only its order is set to 1. The first table
    // that fails to open ends the loop, so the tables after it stay unopened.
    if (runtime::WorkAreas::Global().TableAt(o.area) == nullptr) {
      if (!sd::OpenInArea(o.area, o.table, o.alias, false, 20).ok() || !sd::OpenIndexes(o.area, o.indexes).ok()) {
        sd::Unavailable(o.table);
        return false;
      }
    }
    (void)runtime::WorkAreas::Global().TableAt(o.area)->SetOrder(1);
  }
  return true;
}

void ConsoleLine(const std::string& text) {
  runtime::PrinterChannel::Global().Line(text);
  // The printer channel always gets the line. Standard output gets it only when the screen is
  // headless, and it is flushed at once.
  if (platform::screen().headless()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

void ConsoleFormFeed() {
  runtime::PrinterChannel::Global().Eject();
  if (platform::screen().headless()) {
    std::fputc('\f', stdout);
    std::fflush(stdout);
  }
}

std::vector<uint32_t> RecordsWhere(int area, const std::function<bool(const Record&)>& take) {
  std::vector<uint32_t> out;
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(area);
  if (t == nullptr) return out;
  // Order 0 walks the records in physical order, and the saved order is put back afterwards. The
  // callback returns true so that every record is visited.
  const int order = t->Order();
  (void)t->SetOrder(0);
  EachRecord(area, [&](const Record& r) {
    if (take(r)) out.push_back(t->RecNo());
    return true;
  });
  (void)t->SetOrder(order);
  return out;
}

std::string LineName(const Record& line) {
  return "dow " + line.Raw("RD") + line.Raw("NRD") + " poz." + line.Raw("LP");
}

std::string HeaderName(const Record& header) { return "dowod " + header.Raw("RD") + header.Raw("NRD"); }

}  // namespace serwis::repair
