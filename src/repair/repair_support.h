#pragma once
// What every repair job shares: opening an operator's correction table
// exclusively, writing a record under its lock (and keeping a trace of every
// write the lock did not allow), walking and seeking work areas, the end
// message, and removing trigger and correction files once the changes are
// on the disk.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "opening/store_area_numbers.h"
#include "repair/record.h"

namespace serwis::repair {

// Work areas the correction tables are opened in.
inline constexpr int kAssArea = 92;    // alias asss
inline constexpr int kAs2Area = 52;    // alias as2
inline constexpr int kZoooArea = 93;   // alias zooo
// Store areas the jobs work on.
using store::kCustomerArea;
using store::kFirmArea;
using store::kHeadersArea;
using store::kKindsArea;
using store::kLedgerArea;
using store::kLinesArea;
using store::kStockArea;
// A work area of the jobs' own (copies of other tables).
inline constexpr int kWorkArea = 95, kWorkArea2 = 96;

// The writes a job could not make because another station held the record.
// Each is reported on the screen and in error.log as it happens; the job's
// result is false when any was skipped.
class SkippedWrites {
 public:
  explicit SkippedWrites(std::string job) : job_(std::move(job)) {}
  // `record`: which record ("as 1 A1", "dow FV 00000012 1"); `what`: what
  // was not written.
  void Add(const std::string& record, const std::string& what);
  int count() const { return count_; }
  bool none() const { return count_ == 0; }

 private:
  std::string job_;
  int count_ = 0;
};

// Locks the current record of `area` (trying for `seconds`), lets `write`
// change it, commits and unlocks. When the lock cannot be had the write is
// skipped and reported as `record` / `what`. Returns whether it was written.
bool WriteLocked(int area, double seconds, SkippedWrites& skipped, const std::string& record,
                 const std::string& what, const std::function<void(const Record&)>& write);

// Appends a record to `area` (trying for `seconds`), lets `write` fill it,
// commits and unlocks; reported like WriteLocked when the append fails.
bool AppendLocked(int area, double seconds, SkippedWrites& skipped, const std::string& record,
                  const std::string& what, const std::function<void(const Record&)>& write);

// Opens an operator's correction table (DOS name without ".dbf") exclusively
// in `area` under `alias`, trying for one second. On failure (another station
// has it, or it is missing or damaged) shows "Problem z <file>.dbf" and
// returns false; nothing has been changed then.
bool OpenCorrectionTable(int area, std::string_view file, std::string_view alias);
// Opens a table shared (a copy the job made, another installation's table);
// false with "Brak <path>" (5 s) when it cannot.
bool OpenShared(int area, std::string_view file, std::string_view alias);
void CloseArea(int area);

// Builds an index over the table of `area` into the station's work folder
// ("rob\<name><NN>.ntx") and makes it the order.
bool IndexInRob(int area, std::string_view expression, std::string_view name);

// Walks `area` from the top in its current order; `visit` returns false to stop.
void EachRecord(int area, const std::function<bool(const Record&)>& visit);
// Seeks `key` in the current order of `area`; true when found (positioned).
bool SeekIn(int area, const std::string& key);
bool SelectArea(int area);

// The period folder's file: HH + "\" + name.
std::string PeriodFile(std::string_view name);
// The station's two-digit number.
std::string StationCode();

// A count as written in the end messages.
std::string Count(long n);

// Forces the tables of these areas to the disk, then deletes (or renames to
// `rename_to` when given) the trigger or correction file. Called only after
// every change of the job is committed.
void CommitTables(const std::vector<int>& areas);
void RemoveFile(std::string_view dos_name);
bool RenameFile(std::string_view from, std::string_view to);

// The end: the job's message for `seconds`; returns true unless writes were
// skipped (then also a notice that the job is incomplete).
bool Finish(const SkippedWrites& skipped, const std::string& message, double seconds);

// Whether the table of `area` has every field named; when not, shows
// `message` (3 s) and returns false.
bool NeedFields(int area, const std::vector<std::string>& fields, const std::string& message);

}  // namespace serwis::repair

namespace serwis::repair {
// Whether the current record of `area` (not at end of file) is filed under a
// key that begins with `key` in the area's current order.
bool KeyContinues(int area, const std::string& key);
}  // namespace serwis::repair
