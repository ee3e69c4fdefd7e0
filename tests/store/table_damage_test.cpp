// Damage that the opening of a table or the first seek in an order must
// report rather than read past: a field the layout always has gone missing,
// and an index entry left behind by a change made without its index.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "runtime/conversions.h"
#include "runtime/memory_table.h"
#include "store/catalog_test_context.h"
#include "store/dbf_table.h"
#include "store/required_fields.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using runtime::Value;
using testing::ScratchDir;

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

class StaleIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DbfTable::Create(table_, {{"NRD", 'C', 4, 0}, {"DATA", 'D', 8, 0}}).ok());
    ASSERT_TRUE(DbfTable::Open(table_, false, &reader_).ok());
    const int days[] = {4, 5, 12, 20};
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(reader_->AppendBlank().ok());
      ASSERT_TRUE(reader_->Put(0, Value("D" + std::to_string(i + 1))).ok());
      ASSERT_TRUE(reader_->Put(1, Value(runtime::MakeDate(2024, 11, days[i]))).ok());
      ASSERT_TRUE(reader_->Unlock().ok());
    }
    ASSERT_TRUE(reader_->CreateIndex(index_, "DTOS(DATA)+NRD").ok());
    // Another program changes the first document's date without the index.
    ASSERT_TRUE(DbfTable::Open(table_, false, &writer_).ok());
    ASSERT_TRUE(writer_->GoTo(1).ok());
    ASSERT_TRUE(writer_->LockRecord().ok());
    ASSERT_TRUE(writer_->Put(1, Value(runtime::MakeDate(2024, 12, 31))).ok());
    ASSERT_TRUE(writer_->Commit().ok());
  }

  ScratchDir dir_;
  const std::string table_ = dir_.File("dow.dbf");
  const std::string index_ = dir_.File("dow2.ntx");
  std::unique_ptr<DbfTable> reader_, writer_;
};

// While the writer still holds the record it may be between its write and
// its index update; once it lets go, the stale entry is damage, and a seek
// that lands elsewhere is unaffected.
TEST_F(StaleIndex, SeekLandingOnTheStaleEntryIsDamageOnceNoStationHoldsTheRecord) {
  ASSERT_TRUE(reader_->SetOrder(1).ok());
  ASSERT_TRUE(reader_->Seek(Value("20241101"), true).ok());
  EXPECT_EQ(reader_->RecNo(), 1u);

  ASSERT_TRUE(writer_->Unlock().ok());
  Status s = reader_->Seek(Value("20241101"), true);
  EXPECT_EQ(s.code(), Status::Code::kDamaged);
  EXPECT_NE(s.message().find(index_), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("record 1"), std::string::npos) << s.message();
  EXPECT_TRUE(reader_->Eof());

  ASSERT_TRUE(reader_->Seek(Value("20241110"), true).ok());
  EXPECT_EQ(reader_->RecNo(), 3u);
  EXPECT_FALSE(reader_->Found());
}

}  // namespace
}  // namespace serwis::store
