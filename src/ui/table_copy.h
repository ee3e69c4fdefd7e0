// Copying the records of an open table into a new table file.
#pragma once

#include <string_view>

#include "runtime/status.h"
#include "runtime/work_area.h"

namespace serwis::ui {

// Writes a new table file (DOS path) with the fields of `table` and every
// record that navigation reaches (deleted records are skipped), from the top
// in the current order. The table is left on the record it was on.
runtime::Status CopyTableRecords(runtime::Table& table, std::string_view dos_file);

}  // namespace serwis::ui
