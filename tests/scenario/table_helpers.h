// Reading and writing the tables of a scenario's data folder from the test,
// through the store layer (another station, as far as locks go).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "opening/catalog_rule.h"
#include "store/dbf_table.h"

namespace serwis::scenario {

using Record = std::map<std::string, std::string>;  // field -> text, right-trimmed

// Every record that is not deleted, in file order.
std::vector<Record> ReadRecords(const std::filesystem::path& table);
// The table's fields.
std::vector<store::FieldSpec> ReadFields(const std::filesystem::path& table);
int WidthOf(const std::filesystem::path& table, const std::string& field);

// Creates a table with `fields` (replacing a file) and appends `records`
// (field -> value as text; numbers are written through their text).
void WriteTable(const std::filesystem::path& table, const std::vector<store::FieldSpec>& fields,
                const std::vector<Record>& records);

// Writes one field of the first record.
void PutFirst(const std::filesystem::path& table, const std::string& field, const std::string& text);

// Opens a table as another program would keep it open.
std::unique_ptr<store::DbfTable> Hold(const std::filesystem::path& table, bool exclusive);

}  // namespace serwis::scenario
