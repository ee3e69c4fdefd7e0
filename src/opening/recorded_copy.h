// Re-creating a table without ever losing its records.
//
// A table whose layout changes is re-created from its new layout and filled
// again from a copy of its records. One rule holds for every re-creation
// (the firm table, the contractor lists, every table of the rebuild):
//   1. copy out: the table's file, deleted records and all, into "xxx.dbf",
//      forced to the disk;
//   2. record: "xxx.txt" names the table (and whether its deleted records
//      survive); written only once the copy is complete;
//   3. re-create the table;
//   4. refill it from the copy, forced to the disk;
//   5. drop the record, then the copy.
// While the record exists the copy may hold the table's only complete
// content, so nothing deletes or overwrites it: the next start puts it back
// into its table (RestoreRecordedCopy) before anything else runs, whatever
// state a stop left the table in (missing, empty, half refilled, 0 bytes, a
// damaged header), and a re-creation refuses while a record is waiting.
#pragma once

#include <string>
#include <string_view>

#include "runtime/status.h"
#include "store/dbf_table.h"

namespace serwis::store {

// Whether deleted records survive the re-creation (as deleted records).
enum class DeletedRecords { kKeep, kDrop };

// Steps 1-2 for `table`, open in this process exclusively; `dos_file` is its
// DOS name without extension. Busy, with nothing written, when a record of
// an earlier re-creation is still waiting to be put back.
Status CopyOutForRecreation(DbfTable& table, std::string_view dos_file, DeletedRecords deleted);

// Step 4: appends the recorded copy's records to `fresh` (field by field
// where name and type agree; deleted records as the record says), commits
// and forces the table to the disk.
Status RefillFromCopy(DbfTable& fresh);

// Step 5.
Status DropRecordedCopy();

// The DOS name of the table whose copy is recorded, "" when none is.
std::string RecordedCopyTable();

enum class RestoreResult {
  kNothing,   // no record (or a record whose copy is gone: dropped)
  kRestored,  // the table holds the copy's records again; its indexes are stale
  kBusy,      // another station has the table open: left for a later start
  kFailed,    // the copy cannot be read or the table cannot be written
};

// Puts a recorded copy back into its table: a table that is missing, 0 bytes
// long or has a damaged header is created with the copy's layout first; then
// the table is emptied and refilled from the copy, and the record and the
// copy are dropped. `message` (when given) says what was done or why not.
RestoreResult RestoreRecordedCopy(std::string* message = nullptr);

// A table file that holds nothing: missing, or 0 bytes long (a creation cut
// short by another program). Such a file is created anew.
bool TableFileEmpty(std::string_view dos_file);

}  // namespace serwis::store
