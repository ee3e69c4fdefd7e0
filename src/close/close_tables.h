// Table-file helpers of the month close. Every table the close writes into
// the new period is built under a work name and renamed over the target in
// one step, so a stop leaves the old file or the complete new one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "maintenance/record_fields.h"
#include "store/dbf_table.h"

namespace serwis::close {

std::string Dbf(const std::string& dos);  // host path of dos + ".dbf"
bool Exists(const std::string& dos);      // dos + ".dbf" exists
std::unique_ptr<store::DbfTable> OpenDbf(const std::string& dos, bool exclusive);

// Writes the records of `source` that are not deleted and for which
// `keep` holds into a new table `target` (same fields); -1 on failure,
// else the number of records written.
long CopyRecords(const std::string& source, const std::string& target,
                 const std::function<bool(const maintenance::RecordFields&)>& keep = {});
// Calls `change` on every record of `dos` (opened exclusively).
bool ForEachRecord(const std::string& dos, const std::function<void(const maintenance::RecordFields&)>& change);
// Renames the work table over the target (with ".dbf").
bool Replace(const std::string& work, const std::string& target);
// The table of a repeated close kept as "name_" (with its index) unless such
// a copy exists already.
bool KeepOldCopy(const std::string& dos);
long CountRecords(const std::string& dos);

}  // namespace serwis::close
