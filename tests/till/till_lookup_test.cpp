// The per-file look-ups of the till import: the contractor by tax number
// (kept cheap per file without missing a contractor added meanwhile) and a
// document by kind and number.
#include "till/till_lookup.h"

#include <gtest/gtest.h>

#include "runtime/memory_table.h"
#include "runtime/work_area.h"

namespace serwis::till {
namespace {

using runtime::Value;

class TillLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::WorkAreas::Global().CloseAll();
    auto t = std::make_unique<runtime::MemoryTable>(
        std::vector<runtime::FieldInfo>{{"ODB", 'C', 8, 0}, {"REGON", 'C', 13, 0}});
    table_ = t.get();
    ASSERT_TRUE(runtime::WorkAreas::Global().Open(3, std::move(t), "ZO").ok());
  }
  void TearDown() override { runtime::WorkAreas::Global().CloseAll(); }
  // Stored as the table stores them: padded to the field's width.
  void Add(std::string odb, const char* regon) {
    odb.resize(8, ' ');
    ASSERT_TRUE(table_->AppendRecord({Value(odb), Value(regon)}).ok());
  }
  runtime::MemoryTable* table_ = nullptr;
};

TEST_F(TillLookup, TaxNumberFindsTheFirstContractorWithItsDigits) {
  Add("A001", "brak");
  Add("K001", "526-025-02-74");
  Add("K002", "PL5260250274");
  TaxNumberLookup lookup(3);
  EXPECT_EQ(lookup.Find("5260250274"), "K001    ");
  // Without the tax-number order a number with "-" is compared by digits.
  EXPECT_EQ(lookup.Find("526 025 02 74"), "K001    ");
  EXPECT_EQ(lookup.Find("1111111111"), "");
  EXPECT_EQ(lookup.Find(""), "");
  // The caller's record is kept.
  ASSERT_TRUE(table_->GoTo(1).ok());
  (void)lookup.Find("5260250274");
  EXPECT_EQ(table_->RecNo(), 1u);
}

TEST_F(TillLookup, TaxNumberSeesContractorsAddedOrChangedAfterTheFirstLookUp) {
  Add("K001", "526-025-02-74");
  TaxNumberLookup lookup(3);
  EXPECT_EQ(lookup.Find("7770001122"), "");
  // Another station adds a contractor between two files.
  Add("N001", "777-000-11-22");
  EXPECT_EQ(lookup.Find("7770001122"), "N001    ");
  // The first holder of a number is deleted: the next one is taken.
  Add("K002", "5260250274");
  EXPECT_EQ(lookup.Find("5260250274"), "K001    ");
  ASSERT_TRUE(table_->GoTo(1).ok());
  ASSERT_TRUE(table_->Delete().ok());
  EXPECT_EQ(lookup.Find("5260250274"), "K002    ");
  // A number changed on the record found is no longer its number.
  ASSERT_TRUE(table_->GoTo(2).ok());
  ASSERT_TRUE(table_->Put(1, Value("123")).ok());
  EXPECT_EQ(lookup.Find("7770001122"), "");
}

TEST_F(TillLookup, DocumentByKindAndNumberSkipsDeletedRecords) {
  runtime::WorkAreas::Global().CloseAll();
  auto t = std::make_unique<runtime::MemoryTable>(
      std::vector<runtime::FieldInfo>{{"RD", 'C', 3, 0}, {"NRD", 'C', 8, 0}});
  ASSERT_TRUE(t->AppendRecord({Value("KP "), Value("       1")}).ok());
  ASSERT_TRUE(t->AppendRecord({Value("NOU"), Value("       1")}).ok());
  ASSERT_TRUE(t->AppendRecord({Value("KP "), Value("       2")}).ok());
  runtime::MemoryTable* headers = t.get();
  ASSERT_TRUE(runtime::WorkAreas::Global().Open(6, std::move(t), "DOWOD").ok());
  EXPECT_TRUE(HasDocument(6, "NOU", "       1"));
  EXPECT_TRUE(HasDocument(6, "KP ", "       2"));
  EXPECT_FALSE(HasDocument(6, "NOU", "       2"));
  ASSERT_TRUE(headers->GoTo(3).ok());
  ASSERT_TRUE(headers->Delete().ok());
  EXPECT_FALSE(HasDocument(6, "KP ", "       2"));
}

}  // namespace
}  // namespace serwis::till
