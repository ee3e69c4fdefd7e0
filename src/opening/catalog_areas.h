// The store's work areas: which table the opening leaves in which numbered
// area under which alias. The index files of each are those of the index
// catalogue for the same table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "opening/catalog_rule.h"
#include "opening/store_area_numbers.h"

namespace serwis::store {

struct StoreArea {
  int area = 0;
  std::string alias;
  std::string table;  // table id of the layout and index catalogues
  std::string file;   // "{HH}", "{NN}" as in the layouts
  Rule opened_when;   // default: always opened
};

// By area number.
const std::vector<StoreArea>& StoreAreas();

// The entry of an area number; null when the store does not use it.
const StoreArea* FindStoreArea(int area);
// The area a table (id of the layout and index catalogues) is opened in;
// null when the opening does not open it.
const StoreArea* FindAreaOfTable(std::string_view table);

}  // namespace serwis::store
