// The index catalogue: every index file of the store, the table and work area
// it belongs to, its key expression text (stored in the file and evaluated by
// the other programs, so it is kept exactly as written here), and the rule
// that says which installations have it. Entries are in the order the rebuild
// builds them; a table's orders are opened in the same order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "opening/catalog_rule.h"

namespace serwis::store {

// One candidate key of an index: the first whose rule holds is used.
struct IndexKey {
  Rule when;
  std::string expression;
};

struct IndexEntry {
  std::string table;  // table id of the layout catalogue (or the file's base)
  int area = 0;
  // Index file without extension ("{HH}", "{NN}" as in table files). For a
  // numbered entry this is the base name: the file is the base for the first
  // order built from it and base + n for the n-th (as, as2, as3 ...).
  std::string file;
  bool numbered = false;
  Rule built_when;  // default: always
  std::vector<IndexKey> keys;
  // The opening takes this order only when its file is there (and then
  // whatever the rule says); the table's other orders must be there.
  bool opened_when_present = false;
};

// Every index file in rebuild order.
const std::vector<IndexEntry>& IndexCatalogue();

// An index as it is built for this installation.
struct IndexPlan {
  std::string table;
  int area = 0;
  std::string file;        // resolved file name without extension
  std::string expression;  // key expression text
};

// The indexes of one table for this installation, in order: entries whose
// rule does not hold are left out, numbered files are named by their
// position, and each key is chosen among its candidates. `existing` is the
// table's current layout (rules such as "the table has KOD13" look at it).
std::vector<IndexPlan> PlanIndexes(std::string_view table, const LayoutContext& context,
                                   const std::vector<FieldSpec>* existing, int station);

// The index files (without extension) the store opening opens on a table,
// in order: the planned orders, where an order the opening takes only when
// present is taken by its file's presence instead of its rule. `existing` is
// the open table's layout. Numbered orders are not covered: the opening runs
// through their files itself.
std::vector<std::string> OpeningOrders(std::string_view table, const LayoutContext& context,
                                       const std::vector<FieldSpec>* existing, int station);

}  // namespace serwis::store
