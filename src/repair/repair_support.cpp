/*
 * Helpers the repair jobs share, all working on the global work areas: opening tables, walking and
 * seeking records, writing a record under its lock, counting skipped writes and flushing tables to
 * disk. WriteLocked and AppendLocked select the area, take the lock, run the caller's writer on
 * the current record and unlock. A lock that fails is counted in SkippedWrites, and Finish later
 * turns that count into a false result for the job.
 */
#include "repair/repair_support.h"

#include "platform/durable_file.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::repair {

namespace {
runtime::WorkAreas& Areas() { return runtime::WorkAreas::Global(); }
}  // namespace

// Each skipped write raises the count that none() and Finish read; it is written to the error log
// under the job's name and shown for two seconds.
void SkippedWrites::Add(const std::string& record, const std::string& what) {
  ++count_;
  const std::string text = job_ + ": nie zapisano " + record + " (" + what + ") - rekord zajety";
  runtime::AppendErrorLog(text, job_);
  ui::OKNO_(text, 2);
}

bool SelectArea(int area) { return Areas().Select(area).ok() && Areas().CurrentTable() != nullptr; }

bool WriteLocked(int area, double seconds, SkippedWrites& skipped, const std::string& record,
                 const std::string& what, const std::function<void(const Record&)>& write) {
  if (!SelectArea(area)) return false;
  if (!store::REC_LOCK(seconds)) {
    skipped.Add(record, what);
    return false;
  }
  write(Record(Areas().CurrentTable()));
  store::UNLOCK();
  return true;
}

bool AppendLocked(int area, double seconds, SkippedWrites& skipped, const std::string& record,
                  const std::string& what, const std::function<void(const Record&)>& write) {
  if (!SelectArea(area)) return false;
  // A failed append means that no record was added for the writer to fill, so the write counts as
  // skipped.
  if (!store::ADD_REC(seconds)) {
    skipped.Add(record, what);
    return false;
  }
  write(Record(Areas().CurrentTable()));
  store::UNLOCK();
  return true;
}

bool OpenCorrectionTable(int area, std::string_view file, std::string_view alias) {
  const std::string name = std::string(file) + ".dbf";
  bool open = false;
  if (platform::file_exists(name) && Areas().Select(area).ok()) {
    try {
      // Unlike OpenShared, this passes true and waits one second; a missing file, a failed open or
      // an open error all close the area and show the file's name.
      open = store::NET_USE(file, alias, true, 1);
    } catch (const store::TableOpenError&) {
      open = false;
    }
  }
  if (!open) {
    CloseArea(area);
    ui::OKNO_("Problem z " + name, 3);
  }
  return open;
}

bool OpenShared(int area, std::string_view file, std::string_view alias) {
  bool open = false;
  if (platform::file_exists(std::string(file) + ".dbf") && Areas().Select(area).ok()) {
    try {
      open = store::NET_USE(file, alias, false, 5);
    } catch (const store::TableOpenError&) {
      open = false;
    }
  }
  if (!open) {
    CloseArea(area);
    ui::OKNO_("Brak " + std::string(file) + ".dbf", 5);
  }
  return open;
}

void CloseArea(int area) { Areas().Close(area); }

bool IndexInRob(int area, std::string_view expression, std::string_view name) {
  if (!SelectArea(area)) return false;
  return store::IndexOn(expression, "rob\\" + std::string(name) + StationCode()).ok();
}

void EachRecord(int area, const std::function<bool(const Record&)>& visit) {
  runtime::Table* t = Areas().TableAt(area);
  if (t == nullptr) return;
  // The walk starts at the top in the table's current order; a visit that returns false ends it
  // early.
  for (Status s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1)) {
    if (!visit(Record(t))) return;
  }
}

bool SeekIn(int area, const std::string& key) {
  runtime::Table* t = Areas().TableAt(area);
  if (t == nullptr) return false;
  return t->Seek(runtime::Value(key), false).ok() && t->Found();
}

std::string PeriodFile(std::string_view name) { return runtime::cvar("HH") + "\\" + std::string(name); }

std::string StationCode() { return runtime::STR2(static_cast<int>(runtime::nvar("STACJA"))); }

std::string Count(long n) { return std::to_string(n); }

void CommitTables(const std::vector<int>& areas) {
  for (int area : areas) {
    store::DbfTable* t = store::DbfAt(area);
    if (t == nullptr) continue;
    (void)t->Commit();
    (void)platform::sync_file(t->path());
  }
}

void RemoveFile(std::string_view dos_name) {
  if (platform::file_exists(dos_name)) (void)platform::delete_file(dos_name);
}

bool RenameFile(std::string_view from, std::string_view to) {
  if (!platform::file_exists(from)) return false;
  // The target goes first, so a zooo_.dbf left by an earlier run does not stop the rename; a
  // missing source returns false and leaves the target alone.
  RemoveFile(to);
  return platform::rename_file(from, to).ok();
}

bool Finish(const SkippedWrites& skipped, const std::string& message, double seconds) {
  if (!message.empty()) ui::OKNO_(message, seconds);
  // The message is shown either way; any skipped write then adds a summary and makes the result
  // false.
  if (skipped.none()) return true;
  ui::OKNO_("Nie zapisano " + Count(skipped.count()) + " zmian - zobacz error.log", 3);
  return false;
}

bool NeedFields(int area, const std::vector<std::string>& fields, const std::string& message) {
  const Record r = Record::InArea(area);
  for (const std::string& f : fields) {
    if (!r.Has(f)) {
      ui::OKNO_(message, 3);
      return false;
    }
  }
  return true;
}

}  // namespace serwis::repair

namespace serwis::repair {
bool KeyContinues(int area, const std::string& key) {
  store::DbfTable* t = store::DbfAt(area);
  // Order 0 has no key, so there is nothing to continue; then the current key must begin with key:
  // "3B" continues over "3B1" and "3B2".
  if (t == nullptr || t->Eof() || t->Order() == 0) return false;
  std::string current;
  if (!t->KeyOf(t->Order(), &current).ok()) return false;
  return current.compare(0, key.size(), key) == 0;
}
}  // namespace serwis::repair
