// Helpers shared by the parts of the store opening (not a public contract).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/call_registry.h"
#include "runtime/status.h"
#include "runtime/value.h"
#include "store/catalog_rule.h"
#include "store/dbf_table.h"

namespace serwis::store::init_dbf {

// Host paths of a table / index named the program's way, without extension.
std::string TablePath(std::string_view dos_file);
std::string IndexPath(std::string_view dos_file);

// Opens a table into a work area under an alias (NET_USE, `tries` attempts a
// second apart, at least one). NotFound when the file is missing. On success
// the area is current and the table is on its first record.
runtime::Status OpenInArea(int area, std::string_view dos_file, std::string_view alias,
                           bool exclusive, int tries);
// Opens index files (without extension) as the orders of the table in area.
runtime::Status OpenIndexes(int area, const std::vector<std::string>& dos_files);
// The store table open in an area, or null.
DbfTable* TableIn(int area);

bool HasField(const runtime::Table& table, std::string_view name);
int FieldWidth(const runtime::Table& table, std::string_view name);  // 0 when missing

// Calls a routine by name when one is registered; NIL otherwise, and the
// missing routine is reported (runtime::CallHook).
runtime::Value CallIfRegistered(std::string_view name, const std::vector<runtime::Value>& args = {});
// The notice window (one second, or `seconds`).
void Notice(const std::string& text, double seconds = 1);
// "Plik " + file + " niedostepny".
void Unavailable(std::string_view dos_file);

// Closes work areas 2 to 250 except the single-instance record's area.
void CloseStoreAreas();
void CloseAllAreas();

// Run variables: text (upper-cased is left to the caller), number.
std::string TextVar(std::string_view name);
double NumVar(std::string_view name);
// Assigns a run variable, declaring it public when it does not exist yet.
void SetRunVar(std::string_view name, runtime::Value value);

// Station number as two digits.
std::string Station2();

// Creates a table (replacing a file of that name) from a field list through
// the table-structure text, making its folders first.
runtime::Status CreateTable(std::string_view dos_file, const std::vector<FieldSpec>& fields);

// Copies every visible record of `from` into `to` (appended), field by field
// where the names match and the types agree. `to` must be writable.
runtime::Status AppendRecords(DbfTable& from, DbfTable& to);

// Forces a file's bytes to the disk (the copy of a table is made durable
// before the table itself is replaced).
void SyncFile(std::string_view dos_file_with_extension);

// Called at each stage of a layout upgrade ("copied", "recreated",
// "refilled", "indexed", "done") when set; lets tests stop an upgrade where a
// crash could stop it. With the table's DOS name the stage is also a stop
// point of the program ("<TABLE>:<stage>", upper case; platform/test_stop.h).
void SetUpgradeProbe(std::function<void(std::string_view stage)> probe);
void UpgradeReached(std::string_view stage, std::string_view dos_file = {});

// Re-creates the table open exclusively in `area` from `fields` by the
// recorded-copy rule (store/recorded_copy.h): copy out and record, create,
// open exclusively again (`tries`), refill, drop the record. On success the
// new table is open in `area`; on failure the notice is shown, the area is
// closed and the records are in the table or in the recorded copy.
// `refill_notice`, when given, is shown before the refill.
bool RecreateInArea(int area, const std::string& dos_file, const std::string& alias,
                    const std::vector<FieldSpec>& fields, bool keep_deleted, int tries,
                    const char* refill_notice = nullptr);

// Outcome of the contractor lists' part of the opening.
enum class ListsResult { kOpen, kFailed, kEndProgram };

// Opens the customers and the other contractor lists (areas 3, 103, 104,
// 203, 204), upgrading their layouts first when due.
ListsResult OpenContractorLists(const LayoutContext& context, const std::string& period);

}  // namespace serwis::store::init_dbf
