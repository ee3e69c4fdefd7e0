// Putting a recorded copy back: the record written after a complete copy
// makes the copy the truth; a one-line record left by an earlier version of
// the program (written before its copy was complete) only counts when the
// copy holds more than the table.
#include "opening/recorded_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

namespace fs = std::filesystem;

void Table(const std::string& path, int records) {
  ASSERT_TRUE(DbfTable::Create(path, {{"NRD", 'C', 8, 0}}).ok());
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(path, true, &t).ok());
  for (int i = 0; i < records; ++i) {
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->Put(0, runtime::Value("N" + std::to_string(i))).ok());
  }
  ASSERT_TRUE(t->Close().ok());
}

unsigned Count(const std::string& path) {
  std::unique_ptr<DbfTable> t;
  EXPECT_TRUE(DbfTable::Open(path, false, &t).ok());
  return t ? t->RecCount() : 0;
}

TEST(RecordedCopy, RestoreTrustsOnlyACompleteCopy) {
  testing::ScratchDir dir;
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  const struct {
    const char* record;
    unsigned after;
  } cases[] = {{"DOW\r\nKEEP\r\n", 1}, {"DOW\r\n", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    Table("dow.dbf", 3);
    Table("xxx.dbf", 1);
    testing::WriteFileBytes("xxx.txt", c.record);
    std::string said;
    (void)RestoreRecordedCopy(&said);
    EXPECT_EQ(Count("dow.dbf"), c.after) << said;
    EXPECT_FALSE(fs::exists("xxx.txt"));
    EXPECT_FALSE(fs::exists("xxx.dbf"));
  }
  fs::current_path(old);
}

}  // namespace
}  // namespace serwis::store
