// Tables written from start to end: records beyond one write block land in
// order under a header that counts them, and a table written whole replaces
// the old file only when every byte reached the disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fault_file_system.h"
#include "runtime/value.h"
#include "store/dbf_table.h"
#include "store/dbf_writer.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using platform::FaultFileSystem;
using platform::FaultPlan;
using runtime::Value;
using testing::ScratchDir;

// Three fields: records are 1 + 8 + 10 + 8 = 27 bytes and the header 32 + 96 + 1 = 129.
DbfHeader Layout() {
  DbfHeader h;
  EXPECT_TRUE(MakeHeader({{"NRD", 'C', 8, 0}, {"ILOSC", 'N', 10, 3}, {"DATA", 'D', 8, 0}}, &h).ok());
  return h;
}

std::string Record(const DbfHeader& h, int i) {
  // The record starts as all spaces, so its deletion flag is blank and the date field stays blank.
  std::string rec(size_t(h.record_length), ' ');
  EncodeValue(h.fields[0], Value("N" + std::to_string(i)), rec.data());
  EncodeValue(h.fields[1], Value(i * 0.5), rec.data());
  // A value of another kind leaves the field blank.
  EncodeValue(h.fields[2], Value("not a date"), rec.data());
  return rec;
}

// Writes `rows` records through a writer; the first failure is returned.
Status WriteRows(const std::string& path, DbfWriter::Mode mode, int rows) {
  const DbfHeader h = Layout();
  std::unique_ptr<DbfWriter> w;
  Status s = DbfWriter::Start(path, h, mode, &w);
  // Each Append runs only while every earlier step succeeded, and Finish is skipped after any
  // failure.
  for (int i = 0; s.ok() && i < rows; ++i) s = w->Append(Record(h, i));
  if (s.ok()) s = w->Finish();
  return s;
}

// Any .new file left in the folder counts as a leftover work file.
bool HasTemporaryFiles(const std::string& folder) {
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".new") return true;
  return false;
}

TEST(DbfWriter, RecordsOverSeveralBlocksComeOutInOrderUnderTheirCount) {
  // Enough records for several write blocks, and none at all.
  for (int rows : {0, 1, 9000}) {
    // 9000 records of 27 bytes, 243000 in all, span several write blocks; 0 leaves the header and
    // end mark alone.
    SCOPED_TRACE(rows);
    for (DbfWriter::Mode mode : {DbfWriter::Mode::kPlain, DbfWriter::Mode::kWhole}) {
      ScratchDir dir;
      const std::string path = dir.File("copy.dbf");
      ASSERT_TRUE(WriteRows(path, mode, rows).ok());
      const std::string bytes = testing::ReadFileBytes(path);
      DbfHeader read;
      ASSERT_TRUE(DecodeHeader(bytes, &read).ok());
      EXPECT_EQ(read.record_count, std::uint32_t(rows));
      // The expected file is the decoded header encoded again, every record in order, then the end
      // mark.
      std::string expected = EncodeHeader(read);
      for (int i = 0; i < rows; ++i) expected += Record(read, i);
      expected.push_back(kEndOfFile);
      ASSERT_EQ(bytes.size(), expected.size());
      EXPECT_TRUE(bytes == expected) << "records out of place";

      std::unique_ptr<DbfTable> t;
      ASSERT_TRUE(DbfTable::Open(path, false, &t).ok());
      EXPECT_EQ(t->RecCount(), std::uint32_t(rows));
      if (rows > 0) {
        ASSERT_TRUE(t->GoBottom().ok());
        // NRD reads back padded to 8: for 9000 rows, N8999 plus three spaces.
        EXPECT_EQ(t->Get(0).str(), "N" + std::to_string(rows - 1) + std::string(8 - 1 - std::to_string(rows - 1).size(), ' '));
        EXPECT_DOUBLE_EQ(t->Get(1).num(), (rows - 1) * 0.5);
      }
      ASSERT_TRUE(t->Close().ok());
      EXPECT_FALSE(HasTemporaryFiles(dir.path()));
    }
  }
}

TEST(DbfWriter, WholeTableThatFailsLeavesTheOldFileAndNoTemporary) {
  std::vector<FaultPlan> plans;
  // The plan fields, as the trace below names them, are filter, failing write, short write, space
  // left, failing sync and failing rename; space is -1 wherever another fault is the one under
  // test.
  plans.push_back({".dbf", 0, 0, 0, false, false});
  // 70000 bytes lets the first writes through but not the 243000-byte table.
  plans.push_back({".dbf", 0, 0, 70000, false, false});
  for (std::uint64_t n = 1; n <= 3; ++n) {
    plans.push_back({".dbf", n, 0, -1, false, false});
    plans.push_back({".dbf", 0, n, -1, false, false});
  }
  plans.push_back({".dbf", 0, 0, -1, true, false});
  plans.push_back({".dbf", 0, 0, -1, false, true});
  for (const FaultPlan& plan : plans) {
    SCOPED_TRACE("fail " + std::to_string(plan.fail_write) + " short " + std::to_string(plan.short_write) +
                 " space " + std::to_string(plan.space_left) + " sync " + std::to_string(plan.fail_sync) +
                 " rename " + std::to_string(plan.fail_rename));
    ScratchDir dir;
    const std::string path = dir.File("table.dbf");
    // A good three-record table that the failed write must leave untouched.
    ASSERT_TRUE(WriteRows(path, DbfWriter::Mode::kWhole, 3).ok());
    const std::string before = testing::ReadFileBytes(path);
    Status s;
    {
      FaultFileSystem faulty(platform::HostFiles(), plan);
      platform::ScopedFileSystem use(faulty);
      s = WriteRows(path, DbfWriter::Mode::kWhole, 9000);
      // The plan must have fired, or the failure below would have another cause.
      EXPECT_GT(faulty.faults(), 0u);
    }
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("table.dbf"), std::string::npos) << s.message();
    // The old table survives byte for byte.
    EXPECT_EQ(testing::ReadFileBytes(path), before);
    EXPECT_FALSE(HasTemporaryFiles(dir.path()));
  }
}

}  // namespace
}  // namespace serwis::store
