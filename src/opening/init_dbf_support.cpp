/*
 * Helpers for the store opening: table and index paths, opening a table and its indexes in a work
 * area, reading and setting run variables, creating a table with its folders, and re-creating a
 * table under a new layout. RecreateInArea ties these together: it copies the table out, closes
 * its area, creates the new table with CreateTable, reopens it exclusively with OpenInArea,
 * refills it from the copy and drops the copy. It reports each stage through UpgradeReached to the
 * test probe and to the program's stop points.
 */
#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "platform/durable_file.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/test_stop.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "opening/catalog_layout.h"
#include "opening/init_dbf_internal.h"
#include "opening/store_area_numbers.h"
#include "store/net_routines.h"
#include "opening/recorded_copy.h"
#include "ui/message_window.h"

namespace serwis::store::init_dbf {

using runtime::Status;
using runtime::Value;

namespace {

// The probe lives in a function-local static, so it is built on first use; it stays empty, and
// UpgradeReached calls nothing, until SetUpgradeProbe sets it.
std::function<void(std::string_view)>& Probe() {
  static std::function<void(std::string_view)> probe;
  return probe;
}

}  // namespace

std::string TablePath(std::string_view dos_file) {
  return platform::to_host_path(std::string(dos_file) + ".dbf");
}

std::string IndexPath(std::string_view dos_file) {
  return platform::to_host_path(std::string(dos_file) + ".ntx");
}

// The area is closed first, so any failure leaves it empty. A missing file gives NotFound, and a
// refused NET_USE gives Busy after at least one try. Callers tell a table that does not exist from
// one held by another station by that code.
Status OpenInArea(int area, std::string_view dos_file, std::string_view alias, bool exclusive,
                  int tries) {
  auto& areas = runtime::WorkAreas::Global();
  areas.Close(area);
  // A missing table is reported, not retried.
  if (!FILE_X(std::string(dos_file) + ".dbf"))
    return Status::NotFound("table " + std::string(dos_file) + " does not exist");
  Status s = areas.Select(area);
  if (!s.ok()) return s;
  if (!NET_USE(dos_file, alias, exclusive, std::max(tries, 1)))
    return Status::Busy("table " + std::string(dos_file) + " in use by another station");
  return TableIn(area)->GoTop();
}

// Indexes are opened in the order given, and the first becomes the controlling order. An empty
// list leaves the order as it was but still moves to the top. The first failure returns at once,
// with the earlier indexes still open.
Status OpenIndexes(int area, const std::vector<std::string>& dos_files) {
  DbfTable* table = TableIn(area);
  if (table == nullptr) return Status::NotFound("no table in area " + std::to_string(area));
  for (const std::string& file : dos_files) {
    Status s = table->OpenIndex(IndexPath(file));
    if (!s.ok()) return s;
  }
  if (!dos_files.empty()) {
    Status s = table->SetOrder(1);
    if (!s.ok()) return s;
  }
  return table->GoTop();
}

// Null when the area is empty or holds a table that is not a DbfTable.
DbfTable* TableIn(int area) {
  return dynamic_cast<DbfTable*>(runtime::WorkAreas::Global().TableAt(area));
}

bool HasField(const runtime::Table& table, std::string_view name) {
  return table.FieldIndex(name) >= 0;
}

// A missing field has width 0, so a check such as FieldWidth(zo, "NRBO") < 40 also holds when NRBO
// is absent.
int FieldWidth(const runtime::Table& table, std::string_view name) {
  const int index = table.FieldIndex(name);
  return index < 0 ? 0 : table.Field(index).width;
}

Value CallIfRegistered(std::string_view name, const std::vector<Value>& args) {
  return runtime::CallHook(name, args);
}

void Notice(const std::string& text, double seconds) { ui::OKNO_(text, seconds); }

void Unavailable(std::string_view dos_file) {
  Notice("Plik " + std::string(dos_file) + " niedostepny");
}

// Area 1 (the firm table) is left open here; CloseAllAreas closes it as well.
void CloseStoreAreas() {
  auto& areas = runtime::WorkAreas::Global();
  for (int area = 2; area <= runtime::WorkAreas::kMaxArea; ++area)
    if (area != kProgramArea) areas.Close(area);
}

void CloseAllAreas() {
  auto& areas = runtime::WorkAreas::Global();
  areas.Close(1);
  CloseStoreAreas();
}

// A variable that is missing or not text reads as an empty string.
std::string TextVar(std::string_view name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_char() ? v->str() : std::string();
}

// A variable that is missing or not numeric reads as 0.
double NumVar(std::string_view name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_num() ? v->num() : 0.0;
}

// An existing variable keeps its scope and only takes the new value; otherwise it is made public.
void SetRunVar(std::string_view name, Value value) {
  auto& vars = runtime::Variables::Global();
  if (vars.Exists(name))
    vars.Set(name, std::move(value));
  else
    vars.DeclarePublic(name, std::move(value));
}

// For example, STACJA 7 gives "07" and 42 gives "42". Zero, negative numbers, 100 or more, or a
// missing value give "00".
std::string Station2() {
  const int n = static_cast<int>(NumVar("STACJA"));
  if (n < 1 || n > 99) return "00";
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// The search starts at position 1, so a leading backslash is not taken as a folder. For "24\05\zo"
// the folders "24" and then "24\05" are made when absent, and a prefix like "C:" is skipped.
Status CreateTable(std::string_view dos_file, const std::vector<FieldSpec>& fields) {
  // The folders of a period or of the station files may not exist yet.
  for (size_t at = dos_file.find('\\', 1); at != std::string_view::npos;
       at = dos_file.find('\\', at + 1)) {
    const std::string_view folder = dos_file.substr(0, at);
    if (folder.size() == 2 && folder[1] == ':') continue;  // a drive
    if (!platform::folder_exists(folder)) {
      const platform::Status made = platform::make_folder(folder);
      if (!made.ok()) return Status::IoError(made.message());
    }
  }
  // Table creation may close the current area (to clear a leftover work
  // file), so it runs from a free one.
  auto& areas = runtime::WorkAreas::Global();
  const int previous = areas.Current();
  Status s = areas.Select(0);
  if (!s.ok()) return s;
  const int station = static_cast<int>(NumVar("STACJA"));
  const bool created = TWORZ(StructureText(dos_file, fields), true, station);
  (void)areas.Select(previous);
  if (!created) return Status::Busy("table " + std::string(dos_file) + " could not be created");
  platform::stop_point(runtime::Upper(dos_file) + ":created");
  return Status::Ok();
}

Status SyncFile(std::string_view dos_file_with_extension) {
  return platform::sync_file(dos_file_with_extension);
}

void SetUpgradeProbe(std::function<void(std::string_view stage)> probe) {
  Probe() = std::move(probe);
}

void UpgradeReached(std::string_view stage, std::string_view dos_file) {
  if (Probe()) Probe()(stage);
  if (!dos_file.empty()) platform::stop_point(runtime::Upper(dos_file) + ":" + std::string(stage));
}

// Any failure shows a notice, closes the area and returns false. A failure before the copy changes
// nothing; a failure after it leaves the recorded copy in place.
bool RecreateInArea(int area, const std::string& dos_file, const std::string& alias,
                    const std::vector<FieldSpec>& fields, bool keep_deleted, int tries,
                    const char* refill_notice) {
  auto& areas = runtime::WorkAreas::Global();
  auto fail = [&](const std::string& notice) {
    Notice(notice);
    areas.Close(area);
    return false;
  };
  // A write that failed (a full disk, say) is named with its reason before
  // the table is called unavailable: the station must free space, not wait.
  auto write_failed = [&](const Status& s) {
    if (s.code() == Status::Code::kIoError) Notice("Blad zapisu: " + s.message(), 3);
    return fail("Plik " + dos_file + " niedostepny");
  };
  DbfTable* table = TableIn(area);
  if (table == nullptr) return fail("Plik " + dos_file + " niedostepny");
  const Status copied =
      CopyOutForRecreation(*table, dos_file, keep_deleted ? DeletedRecords::kKeep : DeletedRecords::kDrop);
  if (!copied.ok()) {
    // Nothing was changed; a copy still waiting is never overwritten.
    if (copied.code() == Status::Code::kBusy) Notice(copied.message());
    return write_failed(copied);
  }
  UpgradeReached("copied", dos_file);
  // The old table must be closed before its file is created again.
  areas.Close(area);
  if (const Status created = CreateTable(dos_file, fields); !created.ok()) return write_failed(created);
  UpgradeReached("recreated", dos_file);
  if (refill_notice != nullptr) Notice(refill_notice);
  if (!OpenInArea(area, dos_file, alias, true, tries).ok()) return fail("Plik " + dos_file + " niedostepny");
  // A refill cut short leaves the recorded copy for the next start.
  if (const Status refilled = RefillFromCopy(*TableIn(area)); !refilled.ok()) return write_failed(refilled);
  UpgradeReached("refilled", dos_file);
  // The copy is dropped only after the refill has succeeded, so a stop at any earlier point still
  // finds it.
  if (!DropRecordedCopy().ok()) return fail("Plik xxx.txt niedostepny");
  return true;
}

// A target field with no same-named source field, or with a different type, stays blank. For
// example, a numeric RABAT in `to` and a character RABAT in `from` are not paired.
Status AppendRecords(DbfTable& from, DbfTable& to) {
  // Target field -> source field, where the copy is meaningful.
  std::vector<std::pair<int, int>> pairs;
  for (int t = 0; t < to.FieldCount(); ++t) {
    const int s = from.FieldIndex(to.Field(t).name);
    if (s >= 0 && from.Field(s).type == to.Field(t).type) pairs.emplace_back(t, s);
  }
  const int saved_order = from.Order();
  // Order 0 walks the records in their physical order, whatever index was controlling `from`.
  Status st = from.SetOrder(0);
  if (!st.ok()) return st;
  for (st = from.GoTop(); st.ok() && !from.Eof(); st = from.Skip(1)) {
    Status s = to.AppendBlank();
    if (!s.ok()) return s;
    for (const auto& [t, f] : pairs) {
      s = to.Put(t, from.Get(f));
      if (!s.ok()) return s;
    }
  }
  if (!st.ok()) return st;
  // The unlock is reached only after every record is appended. An early failure returns before it,
  // and `from` is then left in order 0 rather than its saved order.
  Status s = to.Unlock();
  if (!s.ok()) return s;
  return from.SetOrder(saved_order);
}

}  // namespace serwis::store::init_dbf
