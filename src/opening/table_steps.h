// The table steps of the opening that sign-in and start-up share: opening a
// table in its work area, creating one from its layout, re-creating one
// without losing a record, and the run variables the steps read and set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "opening/catalog_rule.h"
#include "runtime/status.h"
#include "runtime/value.h"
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

// "Plik " + file + " niedostepny".
void Unavailable(std::string_view dos_file);

// Run variables: text (upper-cased is left to the caller), number.
std::string TextVar(std::string_view name);
double NumVar(std::string_view name);
// Assigns a run variable, declaring it public when it does not exist yet.
void SetRunVar(std::string_view name, runtime::Value value);

// Creates a table (replacing a file of that name) from a field list through
// the table-structure text, making its folders first.
runtime::Status CreateTable(std::string_view dos_file, const std::vector<FieldSpec>& fields);

// Re-creates the table open exclusively in `area` from `fields` by the
// recorded-copy rule (opening/recorded_copy.h): copy out and record, create,
// open exclusively again (`tries`), refill, drop the record. On success the
// new table is open in `area`; on failure the notice is shown, the area is
// closed and the records are in the table or in the recorded copy.
// `refill_notice`, when given, is shown before the refill.
bool RecreateInArea(int area, const std::string& dos_file, const std::string& alias,
                    const std::vector<FieldSpec>& fields, bool keep_deleted, int tries,
                    const char* refill_notice = nullptr);

}  // namespace serwis::store::init_dbf
