// Whole-table jobs on open tables: copying records into a new table,
// appending from another table, totals on a key, and the filters and
// relations of work areas.
#pragma once

#include <string>
#include <string_view>

#include "store/dbf_table.h"

namespace serwis::store {

// COPY TO: the records of `source` that navigation shows (current order,
// deleted records hidden, filter applied), from the top, for which
// `condition` holds ("" = all), written into a new table file at `path`
// (host path) with the same fields.  Leaves `source` at end of file.
Status CopyTo(DbfTable& source, const std::string& path, std::string_view condition = {});

// APPEND FROM: every record of the table file `source_path` (host path)
// that is not deleted and satisfies `condition` (evaluated on the source,
// "" = all) is appended to `target`, copying the fields whose name and type
// both tables share.  Each new record is committed and released.
Status AppendFrom(DbfTable& target, const std::string& source_path,
                  std::string_view condition = {});

// TOTAL ON: walks `source` in its current order and writes one record per
// run of equal `key` values into a new table at `path`: the run's first
// record, with every numeric field replaced by the run's sum (asterisks
// when the sum does not fit, as any stored number).
Status TotalOn(DbfTable& source, std::string_view key, const std::string& path);

// The filter of a work area: navigation in that area skips the records for
// which `condition` is false.  "" removes it.  The text is kept in the work
// area registry as given.
Status SetAreaFilter(int area, std::string_view condition);

// A relation: whenever the parent area's record moves, the child area seeks
// `key` (evaluated in the parent) in its current order.
Status SetRelation(int parent_area, std::string_view key, int child_area);
void ClearRelations(int parent_area);

}  // namespace serwis::store
