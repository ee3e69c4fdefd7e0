// Damage that the first seek in an order must report rather than read past:
// an index entry left behind by a change made without its index.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "runtime/conversions.h"
#include "store/dbf_table.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using runtime::Value;
using testing::ScratchDir;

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
