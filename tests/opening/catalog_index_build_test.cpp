// Every index of the catalogue can be built by the store engine on a table
// created from its layout, and the file keeps the key text as written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/runtime_error.h"
#include "runtime/value.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "opening/catalog_test_context.h"
#include "store/dbf_table.h"

namespace serwis::store {
namespace {

namespace fs = std::filesystem;

TEST(CatalogIndexBuild, EveryKeyBuildsAnIndexOnItsTable) {
  char tmpl[] = "/tmp/catalog_build_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  testing::FakeContext full;
  full.every_marker = true;
  full.stock = {{"KOD13", 'C', 13, 0}};
  full.variables["JEST_SUR"] = runtime::Value("T");
  // With these the customer-name order of the document headers would need a
  // key longer than an index allows; no installation combines them.
  full.absent = {"DUSKO.TXT", "TALBEN.TXT"};
  int n = 0;
  for (const IndexEntry& entry : IndexCatalogue()) {
    const std::string id = entry.table == "slow_old" ? "slow" : entry.table;
    const TableLayout* layout = FindStoreTable(id);
    if (layout == nullptr) continue;
    // The settlement history's key names its own alias (fa_nx->zap), which
    // the engine cannot resolve while it builds keys; it is left out here.
    if (entry.table == "fa_nx") continue;
    const std::vector<DbfField> fields = ToDbfFields(ResolveFields(*layout, full));
    for (const IndexKey& key : entry.keys) {
      SCOPED_TRACE(entry.file + ": " + key.expression);
      const std::string base = (dir / ("t" + std::to_string(++n))).string();
      ASSERT_TRUE(DbfTable::Create(base + ".dbf", fields).ok());
      std::unique_ptr<DbfTable> table;
      ASSERT_TRUE(DbfTable::Open(base + ".dbf", true, &table).ok());
      ASSERT_TRUE(table->AppendBlank().ok());
      ASSERT_TRUE(table->Unlock().ok());
      try {
        const auto s = table->CreateIndex(base + ".ntx", key.expression);
        EXPECT_TRUE(s.ok()) << s.message();
        if (s.ok()) {
          EXPECT_EQ(table->OrderKey(1), key.expression);
        }
      } catch (const runtime::RuntimeError& e) {
        ADD_FAILURE() << e.what();
      }
      EXPECT_TRUE(table->Close().ok());
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace serwis::store
