#include <gtest/gtest.h>

#include <string>

#include "opening/catalog_areas.h"
#include "opening/store_area_numbers.h"

namespace serwis::store {
namespace {

// Each area the jobs name must be the one the opening leaves that table in:
// a job works on whatever is open in the number it uses.
TEST(StoreAreaNumbers, NameTheAreasTheOpeningLeavesTheTablesIn) {
  struct Case {
    const char* name;
    int area;
    std::string table;
    std::string alias;
  };
  const Case cases[] = {
      {"kFirmArea", kFirmArea, "firma", "firma"},
      {"kStockArea", kStockArea, "as", "as"},
      {"kCustomerArea", kCustomerArea, "zo", "zo"},
      {"kBufferArea", kBufferArea, "dd", "dd"},
      {"kLinesArea", kLinesArea, "dow", "dow"},
      {"kHeadersArea", kHeadersArea, "dowod", "dowod"},
      {"kLedgerArea", kLedgerArea, "fa_n", "fa_N"},
      {"kKindsArea", kKindsArea, "slow", "slow"},
      {"kProgramArea", kProgramArea, "program", "program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StoreArea* entry = FindStoreArea(c.area);
    ASSERT_NE(entry, nullptr) << "area " << c.area << " is not in the catalogue";
    EXPECT_EQ(entry->table, c.table);
    EXPECT_EQ(entry->alias, c.alias);
    const StoreArea* of_table = FindAreaOfTable(c.table);
    ASSERT_NE(of_table, nullptr);
    EXPECT_EQ(of_table->area, c.area);
  }
}

// The operators' table is opened by the jobs that read it, never by the
// opening, so its area must stay free of every catalogued table.
TEST(StoreAreaNumbers, OperatorAreaIsNotTakenByTheOpening) {
  EXPECT_EQ(FindStoreArea(kOperatorArea), nullptr);
  EXPECT_EQ(FindAreaOfTable("prawa"), nullptr);
}

}  // namespace
}  // namespace serwis::store
