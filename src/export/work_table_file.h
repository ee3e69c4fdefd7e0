#pragma once
// Writing a whole work table in one pass: header, records, end byte. Used
// for the register work tables, which are built in memory and written once.

#include <string_view>
#include <vector>

#include "export/register_line.h"
#include "store/dbf_format.h"

namespace serwis::export_ {

// The fields of the per-document work table, in order.
const std::vector<store::DbfField>& RegisterWorkFields();

// Writes records into a new table file (DOS name without extension).
bool WriteRegisterWorkTable(std::string_view dos_file, const std::vector<WorkRecord>& records);

}  // namespace serwis::export_
