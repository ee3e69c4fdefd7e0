// The rebuild's repair of a record count the file does not bear out: the
// count becomes the complete records the file holds, and nothing else of the
// file changes; a table held by another station is left alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unistd.h>

#include "platform/file_lock.h"
#include "store/dbf_record_count.h"
#include "store/dbf_table.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using runtime::Value;
using testing::ReadFileBytes;
using testing::ScratchDir;
using testing::WriteFileBytes;

std::uint32_t CountInHeader(const std::string& bytes) {
  const auto b = [&](int i) { return std::uint32_t(static_cast<unsigned char>(bytes[size_t(i)])); };
  return b(4) | (b(5) << 8) | (b(6) << 16) | (b(7) << 24);
}

void SetCountInHeader(std::string* bytes, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) (*bytes)[size_t(4 + i)] = char((n >> (8 * i)) & 0xFF);
}

// A table of five records "R1".."R5" at `path`; returns its bytes.
std::string FiveRecords(const std::string& path) {
  EXPECT_TRUE(DbfTable::Create(path, {{"NAZWA", 'C', 8, 0}}).ok());
  std::unique_ptr<DbfTable> t;
  EXPECT_TRUE(DbfTable::Open(path, true, &t).ok());
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(t->AppendBlank().ok());
    EXPECT_TRUE(t->Put(0, Value("R" + std::to_string(i))).ok());
    EXPECT_TRUE(t->Unlock().ok());
  }
  EXPECT_TRUE(t->Close().ok());
  return ReadFileBytes(path);
}

TEST(RecordCountRepair, CountBecomesTheCompleteRecordsTheFileHolds) {
  struct Case {
    const char* what;
    std::uint32_t count;  // written into the header
    size_t cut;           // bytes cut off the end of the file
    std::uint32_t want;   // count after the repair
    bool repaired;
  };
  const Case cases[] = {
      {"count one too high, last record cut short", 5, 1 + 4, 4, true},
      {"count two too high, file whole", 7, 0, 5, true},
      {"records past a count left behind by a stop", 3, 0, 5, true},
      {"count right", 5, 0, 5, false},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string path = dir.File("dowod.dbf");
    std::string bytes = FiveRecords(path);
    SetCountInHeader(&bytes, c.count);
    bytes.resize(bytes.size() - c.cut);
    WriteFileBytes(path, bytes);
    std::unique_ptr<DbfTable> t;
    EXPECT_EQ(DbfTable::Open(path, false, &t).ok(), !c.repaired) << c.what;
    t.reset();

    bool repaired = false;
    std::string note;
    ASSERT_TRUE(RepairRecordCount(path, &repaired, &note).ok()) << c.what;
    EXPECT_EQ(repaired, c.repaired) << c.what;
    const std::string after = ReadFileBytes(path);
    EXPECT_EQ(CountInHeader(after), c.want) << c.what;
    EXPECT_EQ(after.substr(8), bytes.substr(8)) << c.what << ": only the count changes";
    if (c.repaired) {
      EXPECT_NE(note.find(std::to_string(c.count) + " -> " + std::to_string(c.want)), std::string::npos) << note;
    }

    ASSERT_TRUE(DbfTable::Open(path, false, &t).ok()) << c.what;
    ASSERT_TRUE(t->GoTo(c.want).ok());
    EXPECT_EQ(t->Get(0).str(), "R" + std::to_string(c.want) + std::string(6, ' ')) << c.what;
  }
}

TEST(RecordCountRepair, TableHeldByAnotherStationIsLeftAlone) {
  ScratchDir dir;
  const std::string path = dir.File("dow.dbf");
  std::string bytes = FiveRecords(path);
  SetCountInHeader(&bytes, 9);
  WriteFileBytes(path, bytes);
  const int held = platform::OpenLocked(path.c_str(), /*exclusive=*/false);
  ASSERT_GE(held, 0);
  bool repaired = true;
  std::string note;
  EXPECT_TRUE(RepairRecordCount(path, &repaired, &note).ok());
  EXPECT_FALSE(repaired);
  EXPECT_EQ(ReadFileBytes(path), bytes);
  ::close(held);
}

}  // namespace
}  // namespace serwis::store
