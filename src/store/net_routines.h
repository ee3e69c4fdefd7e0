// The routines every job opens, locks and appends through, with bounded
// retries, and the small file helpers the whole system shares.
//
// They act on the program's work areas (runtime::WorkAreas::Global()) and
// the current area, as the job code expects.  Waits between retries last
// their full time (so a station really gives another the time it asked for)
// and a key press ends a wait early when a keyboard is attached.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime_error.h"
#include "runtime/status.h"
#include "runtime/value.h"
#include "store/dbf_table.h"

namespace serwis::store {

// The flag an open or append sets when it failed because another station
// holds the file exclusively or the append lock is taken.
bool NETERR();
void SetNetErr(bool value);

// How the store shows its progress notice ("Otwieram plik ...") and its
// failure notices.  The message-window layer installs its own; the default
// writes the text on the notice row of the platform screen.
struct StoreNotices {
  std::function<void(std::string_view text)> progress;  // stays until the region is restored
  std::function<void(std::string_view text)> notice;    // shown for a moment
};
void SetStoreNotices(StoreNotices notices);

// The wait between retries: `seconds` long, ended early by a key press when
// a keyboard is attached.  Replaceable for tests.
void SetRetryWait(std::function<void(double seconds)> wait);
// One such wait (for retries of the store's own, such as re-reading a file
// another station is writing).
void RetryWait(double seconds);

// Opens a table (DOS name, ".dbf" implied) in a work area under an alias
// (the file's base name when empty).  Busy when another station holds it in
// a conflicting mode; other failures are NotFound / Invalid / IoError.
Status UseTable(int area, std::string_view file, std::string_view alias, bool exclusive);
// Opens index files (DOS names, ".ntx" implied) on the table of the current
// area; the first becomes the controlling order.
Status SetIndex(const std::vector<std::string>& files);
// Builds an index file over the current area's table and makes it current.
Status IndexOn(std::string_view expression, std::string_view file);

// The store table of the current area (or of an area), null when the area
// is free or holds another kind of table.
DbfTable* CurrentDbf();
DbfTable* DbfAt(int area);

// Opens a table in the current work area. Another station holding it is
// the one failure that is retried: about once a second for `tries` tries
// (for ever when 0), then false. A table that is missing, damaged or cannot
// be read is no matter of waiting: TableOpenError at once, saying which.
bool NET_USE(std::string_view file, std::string_view alias, bool exclusive, int tries);

// A table NET_USE cannot open for a reason other than another station:
// the message names the file and says whether it is missing or damaged.
class TableOpenError : public runtime::RuntimeError {
 public:
  TableOpenError(std::string_view file, const Status& status);
  const Status& status() const { return status_; }

 private:
  Status status_;
};

bool REC_LOCK(double seconds);
bool REC_LOCK();  // one attempt
bool FIL_LOCK(double seconds);
bool ADD_REC(double seconds);
void UNLOCK();

// The same on a given work area, the current area kept: what job code uses
// to lock, append and release records of the tables it holds open.
bool LockIn(int area, double seconds);
bool AppendIn(int area, double seconds);
void ReleaseIn(int area);

// True when the table or index file (DOS name) is open through the store
// anywhere, this process's other openings included.  Deleting or renaming
// an open file succeeds on this host, so this is the test to make first.
bool FileInUse(std::string_view file);

bool TWORZ(std::string_view structure, bool replace = true, int n = 0);
bool FILE_X(std::string_view name);
std::string USUN_SPACJE(std::string_view text);
bool DOKLEJ_TXT(std::string_view file, std::string_view line);
void FDOKLEJ(std::string_view target, std::string_view source, int limit = 0);
// Areas are given by alias or number written as text.
bool APPEND_X_FROM_Y(std::string_view target, std::string_view source, const runtime::Value& key,
                     std::string_view condition, bool keep = false);
bool UPDATE_X_FROM_Y(std::string_view target, std::string_view source, std::string_view key);

// Parses a table-structure text: "file,NAME,T,width,dec,NAME,..." into the
// file name and the fields.  False when there is no field.
bool ParseStructure(std::string_view structure, std::string* file, std::vector<DbfField>* fields);

}  // namespace serwis::store
