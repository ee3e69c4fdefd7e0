// Every index key of the catalogue is a valid expression of the runtime and,
// evaluated on its table's layout, a character key of one fixed length (the
// index file stores keys of a single size).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/expression.h"
#include "runtime/memory_table.h"
#include "runtime/runtime_error.h"
#include "runtime/work_area.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "opening/catalog_test_context.h"

namespace serwis::store {
namespace {

using runtime::Value;

// Every marker, a 13-wide KOD13 and JEST_SUR make every optional field exist, so any field a key
// names is present in the table built below.
TEST(CatalogKeys, EveryKeyCompilesAndEvaluatesToAFixedLengthText) {
  testing::FakeContext full;
  full.every_marker = true;
  full.stock = {{"KOD13", 'C', 13, 0}};
  full.variables["JEST_SUR"] = Value("T");  // the raw-material field
  for (const IndexEntry& entry : IndexCatalogue()) {
    for (const IndexKey& key : entry.keys) {
      SCOPED_TRACE(entry.file + ": " + key.expression);
      runtime::Expression expr;
      size_t at = 0;
      const runtime::Status parsed = runtime::Expression::Compile(key.expression, &expr, &at);
      ASSERT_TRUE(parsed.ok()) << parsed.message();
      // The compiled expression must keep the key text exactly as written.
      EXPECT_EQ(expr.text(), key.expression);

      const std::string id = entry.table == "slow_old" ? "slow" : entry.table;
      const TableLayout* layout = FindStoreTable(id);
      if (layout == nullptr) continue;  // tables only ever opened here
      std::vector<runtime::FieldInfo> info;
      std::vector<Value> sample;
      // One field per resolved layout field, with a sample value of its type. Record 1 is appended
      // empty and record 2 filled, so a key must give the same length on a blank record as on a
      // filled one.
      for (const FieldSpec& f : ResolveFields(*layout, full)) {
        info.push_back({f.name, f.type, f.width, f.decimals});
        switch (f.type) {
          case 'C': sample.emplace_back(std::string("Ab")); break;
          case 'N': sample.emplace_back(12.5); break;
          case 'D': sample.emplace_back(runtime::Date{739000}); break;
          default: sample.emplace_back(true); break;
        }
      }
      runtime::WorkAreas areas;
      auto table = std::make_unique<runtime::MemoryTable>(info);
      runtime::MemoryTable* raw = table.get();
      ASSERT_TRUE(raw->AppendRecord({}).ok());
      ASSERT_TRUE(raw->AppendRecord(sample).ok());
      // The table is opened in the entry's own area under the layout's alias, so keys that name an
      // alias or depend on the area bind.
      ASSERT_TRUE(areas.Open(entry.area, std::move(table), layout->alias).ok());
      ASSERT_TRUE(areas.Select(entry.area).ok());
      ASSERT_TRUE(expr.Bind(entry.area, areas).ok());
      std::vector<size_t> lengths;
      // Each key is evaluated on the blank record and then on the filled one.
      for (uint32_t recno : {1u, 2u}) {
        ASSERT_TRUE(raw->GoTo(recno).ok());
        try {
          const Value v = expr.Evaluate();
          ASSERT_TRUE(v.is_char());
          lengths.push_back(v.str().size());
        } catch (const runtime::RuntimeError& e) {
          FAIL() << e.what();
        }
      }
      // An empty key fails, as does any difference in length between the two records.
      EXPECT_GT(lengths[0], 0u);
      EXPECT_EQ(lengths[0], lengths[1]);
    }
  }
}

}  // namespace
}  // namespace serwis::store
