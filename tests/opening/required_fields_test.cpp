// A field the layout always has, gone missing or kept with another kind of
// value, is damage the opening of a table must report rather than read past.
#include "opening/required_fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "opening/catalog_test_context.h"
#include "runtime/memory_table.h"

namespace serwis::store {
namespace {

// The document lines' fields for an installation without marker files,
// with `change` applied.
runtime::MemoryTable LinesTable(const std::function<void(std::vector<runtime::FieldInfo>&)>& change) {
  testing::FakeContext ctx;
  std::vector<runtime::FieldInfo> fields;
  for (const FieldSpec& f : ResolveFields(*FindStoreTable("dow"), ctx))
    fields.push_back({f.name, f.type, f.width, f.decimals});
  change(fields);
  return runtime::MemoryTable(fields);
}

TEST(RequiredFields, FieldTheLayoutAlwaysHasMustBeThereWithItsKind) {
  struct Case {
    const char* what;
    std::function<void(std::vector<runtime::FieldInfo>&)> change;
    std::string missing;  // "" when the table is complete
  };
  auto rename = [](const char* from, const char* to) {
    return [=](std::vector<runtime::FieldInfo>& f) {
      for (auto& x : f)
        if (x.name == from) x.name = to;
    };
  };
  const Case cases[] = {
      {"as created", [](auto&) {}, ""},
      {"net amount renamed", rename("WARTOSC", "WARTOSX"), "brak pola WARTOSC"},
      {"two fields gone", [](auto& f) { std::erase_if(f, [](auto& x) { return x.name == "DATA" || x.name == "CENA_N"; }); },
       "brak pol DATA,CENA_N"},
      {"amount kept as text", [](auto& f) { for (auto& x : f) if (x.name == "WARTOSC") x.type = 'C'; },
       "brak pola WARTOSC"},
      {"optional field absent (its marker file is missing too)",
       [](auto& f) { std::erase_if(f, [](auto& x) { return x.name == "NAZWA1"; }); }, ""},
      {"optional field present", [](auto& f) { f.push_back({"NAZWA1", 'C', 16, 0}); }, ""},
  };
  for (const Case& c : cases) {
    runtime::MemoryTable t = LinesTable(c.change);
    Status s = CheckRequiredFields("dow", t);
    if (c.missing.empty()) {
      EXPECT_TRUE(s.ok()) << c.what << ": " << s.message();
    } else {
      EXPECT_EQ(s.message(), c.missing) << c.what;
    }
  }
  runtime::MemoryTable unknown({{"X", 'C', 1, 0}});
  EXPECT_TRUE(CheckRequiredFields("nie_ma_takiej", unknown).ok());
}

}  // namespace
}  // namespace serwis::store
