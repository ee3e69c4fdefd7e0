// Helpers shared by the parts of the store opening inside this folder (not a
// public contract; the table steps other folders use are in table_steps.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/call_registry.h"
#include "runtime/status.h"
#include "runtime/value.h"
#include "opening/catalog_rule.h"
#include "opening/table_steps.h"
#include "store/dbf_table.h"

namespace serwis::store::init_dbf {

// Calls a routine by name when one is registered; NIL otherwise, and the
// missing routine is reported (runtime::CallHook).
runtime::Value CallIfRegistered(std::string_view name, const std::vector<runtime::Value>& args = {});
// The notice window (one second, or `seconds`).
void Notice(const std::string& text, double seconds = 1);

// Closes work areas 2 to 250 except the single-instance record's area.
void CloseStoreAreas();
void CloseAllAreas();

// Station number as two digits.
std::string Station2();

// Copies every visible record of `from` into `to` (appended), field by field
// where the names match and the types agree. `to` must be writable.
runtime::Status AppendRecords(DbfTable& from, DbfTable& to);

// Forces a file's bytes to the disk (the copy of a table is made durable
// before the table itself is replaced).
runtime::Status SyncFile(std::string_view dos_file_with_extension);

// Called at each stage of a layout upgrade ("copied", "recreated",
// "refilled", "indexed", "done") when set; lets tests stop an upgrade where a
// crash could stop it. With the table's DOS name the stage is also a stop
// point of the program ("<TABLE>:<stage>", upper case; platform/test_stop.h).
void SetUpgradeProbe(std::function<void(std::string_view stage)> probe);
void UpgradeReached(std::string_view stage, std::string_view dos_file = {});

// Outcome of the contractor lists' part of the opening.
enum class ListsResult { kOpen, kFailed, kEndProgram };

// Opens the customers and the other contractor lists (areas 3, 103, 104,
// 203, 204), upgrading their layouts first when due.
ListsResult OpenContractorLists(const LayoutContext& context, const std::string& period);

}  // namespace serwis::store::init_dbf
