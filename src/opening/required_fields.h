// Fields a table must have before any job reads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/status.h"
#include "runtime/work_area.h"
#include "opening/catalog_layout.h"

namespace serwis::store {

// The fields the layout gives every installation (no rule) that the table
// lacks, or holds with another kind of value, in layout order. Reading such
// a field by name would give blank or 0 for every record.
std::vector<std::string> MissingRequiredFields(const TableLayout& layout, const runtime::Table& table);

// Invalid, naming the fields, when the store table `id` (a catalogue id such
// as "dow") open in `table` lacks a field its layout always has; Ok for a
// table the catalogue does not know.
runtime::Status CheckRequiredFields(std::string_view id, const runtime::Table& table);

}  // namespace serwis::store
