// A full disk or a failing write in the middle of a table append or an index
// build leaves every file readable as it was, and says why it failed.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fault_file_system.h"
#include "runtime/value.h"
#include "runtime/variables.h"
#include "store/dbf_table.h"
#include "store/mem_file.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using platform::FaultFileSystem;
using platform::FaultPlan;
using runtime::Value;
using testing::ScratchDir;

// Record count of every fixture table.
constexpr int kRows = 40;

std::vector<DbfField> Fields() { return {{"NRD", 'C', 8, 0}, {"ILOSC", 'N', 10, 3}}; }

// Eight characters, the NRD width: Nrd(40) is D1040 plus three spaces.
std::string Nrd(int i) { return "D" + std::to_string(1000 + i) + "   "; }

// A table of kRows records with an index on NRD.
void MakeTable(const std::string& table, const std::string& index) {
  ASSERT_TRUE(DbfTable::Create(table, Fields()).ok());
  std::unique_ptr<DbfTable> t;
  // Exclusive, so Put below works without taking a record lock.
  ASSERT_TRUE(DbfTable::Open(table, true, &t).ok());
  for (int i = 0; i < kRows; ++i) {
    ASSERT_TRUE(t->AppendBlank().ok());
    // Keys go in descending, D1040 down to D1001, so the index has to sort them.
    ASSERT_TRUE(t->Put(0, Value(Nrd(kRows - i))).ok());
    ASSERT_TRUE(t->Put(1, Value(double(i))).ok());
  }
  ASSERT_TRUE(t->CreateIndex(index, "NRD").ok());
  ASSERT_TRUE(t->Close().ok());
}

// Opens the table shared with its index and checks that it holds `rows`
// records, each filed under its key in order.
void ExpectIntact(const std::string& table, const std::string& index, int rows) {
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::Open(table, false, &t);
  ASSERT_TRUE(s.ok()) << s.message();
  s = t->OpenIndex(index);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(t->RecCount(), std::uint32_t(rows));
  // The index file must pass its own consistency check before the walk.
  s = t->IndexAt(1)->Verify();
  EXPECT_TRUE(s.ok()) << s.message();
  ASSERT_TRUE(t->SetOrder(1).ok());
  int seen = 0;
  std::string last;
  // Keys are distinct, so in key order each must be strictly greater than the one before, starting
  // from the empty string.
  for (s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1)) {
    EXPECT_LT(last, t->Get(0).str());
    last = t->Get(0).str();
    ++seen;
  }
  EXPECT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(seen, rows);
  ASSERT_TRUE(t->Close().ok());
}

bool HasTemporaryFiles(const std::string& folder) {
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".new") return true;
  return false;
}

struct Fault {
  const char* what;
  FaultPlan plan;
};

// Every way for one of the first `writes` writes to fail.
std::vector<Fault> Faults(const std::string& filter, std::uint64_t writes) {
  std::vector<Fault> out;
  // Every fault hits only files matching filter.
  out.push_back({"no space at all", {filter, 0, 0, 0, false, false}});
  // The disk fills after differing byte counts, so the failure lands at different points of the
  // write.
  for (std::int64_t space : {1, 7, 15, 33, 1024, 1500})
    out.push_back({"disk full after a few bytes", {filter, 0, 0, space, false, false}});
  // For each of the first writes, one plan fails it outright and another writes it short.
  for (std::uint64_t n = 1; n <= writes; ++n) {
    out.push_back({"write fails", {filter, n, 0, -1, false, false}});
    out.push_back({"short write", {filter, 0, n, -1, false, false}});
  }
  out.push_back({"sync fails", {filter, 0, 0, -1, true, false}});
  out.push_back({"rename fails", {filter, 0, 0, -1, false, true}});
  return out;
}

TEST(DiskFull, AppendLeavesTheTableAsItWasAndSaysWhy) {
  for (const Fault& f : Faults(".dbf", 2)) {
    SCOPED_TRACE(std::string(f.what) + " / space " + std::to_string(f.plan.space_left));
    ScratchDir dir;
    const std::string table = dir.File("doc.dbf"), index = dir.File("doc.ntx");
    MakeTable(table, index);
    std::unique_ptr<DbfTable> t;
    // t stays open through the faulty append, as a second station sharing the table.
    ASSERT_TRUE(DbfTable::Open(table, false, &t).ok());
    ASSERT_TRUE(t->OpenIndex(index).ok());
    // appended keeps the result of AppendBlank alone, apart from a later failure in Unlock.
    Status s, appended;
    {
      FaultFileSystem faulty(platform::HostFiles(), f.plan);
      platform::ScopedFileSystem use(faulty);
      std::unique_ptr<DbfTable> t2;
      ASSERT_TRUE(DbfTable::Open(table, false, &t2).ok());
      ASSERT_TRUE(t2->OpenIndex(index).ok());
      s = appended = t2->AppendBlank();
      if (s.ok()) {
        // The append went through (the record is counted); writing its
        // data may still fail, which leaves it blank.
        ASSERT_TRUE(t2->Put(0, Value(Nrd(0))).ok());
        s = t2->Unlock();
      }
      if (!s.ok()) {
        // Either failure must be an I/O error naming the table file and caused by an injected
        // fault.
        EXPECT_EQ(s.code(), Status::Code::kIoError);
        EXPECT_NE(s.message().find("doc.dbf"), std::string::npos) << s.message();
        EXPECT_GT(faulty.faults(), 0u);
      }
      (void)t2->Close();
    }
    (void)t->Close();
    // A counted append stays even if writing its data failed, giving 41 records; a failed append
    // leaves 40.
    const int rows = appended.ok() ? kRows + 1 : kRows;
    ExpectIntact(table, index, rows);
    // With room again the next append lands where the failed one would have.
    ASSERT_TRUE(DbfTable::Open(table, false, &t).ok());
    ASSERT_TRUE(t->OpenIndex(index).ok());
    // The fault scope has ended and the host file system is back, so this append must succeed.
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->Put(0, Value("Z0000000")).ok());
    ASSERT_TRUE(t->Close().ok());
    ExpectIntact(table, index, rows + 1);
  }
}

TEST(DiskFull, IndexRebuildKeepsTheOldIndexAndSaysWhy) {
  // Only .ntx files fail, so the table is read normally while the index is rebuilt over the old
  // one.
  for (const Fault& f : Faults(".ntx", 2)) {
    SCOPED_TRACE(std::string(f.what) + " / space " + std::to_string(f.plan.space_left));
    ScratchDir dir;
    const std::string table = dir.File("doc.dbf"), index = dir.File("doc.ntx");
    MakeTable(table, index);
    const std::string before = testing::ReadFileBytes(index);
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(table, true, &t).ok());
    Status s;
    {
      FaultFileSystem faulty(platform::HostFiles(), f.plan);
      platform::ScopedFileSystem use(faulty);
      s = t->CreateIndex(index, "NRD");
      EXPECT_GT(faulty.faults(), 0u);
    }
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.code(), Status::Code::kIoError);
    EXPECT_NE(s.message().find("doc.ntx"), std::string::npos) << s.message();
    ASSERT_TRUE(t->Close().ok());
    // The old index must also stay valid for reading with the table.
    EXPECT_EQ(testing::ReadFileBytes(index), before) << "the old index was touched";
    EXPECT_FALSE(HasTemporaryFiles(dir.path()));
    ExpectIntact(table, index, kRows);
  }
}

TEST(DiskFull, IndexBuiltFromNothingLeavesNoFileBehind) {
  ScratchDir dir;
  const std::string table = dir.File("doc.dbf"), index = dir.File("doc.ntx");
  MakeTable(table, index);
  // No index file exists before the failing build.
  std::filesystem::remove(index);
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(table, true, &t).ok());
  // Only 100 bytes of room for .ntx files.
  FaultFileSystem faulty(platform::HostFiles(), {".ntx", 0, 0, 100, false, false});
  platform::ScopedFileSystem use(faulty);
  Status s = t->CreateIndex(index, "NRD");
  EXPECT_FALSE(s.ok());
  // The message carries the system's text for a full disk.
  EXPECT_NE(s.message().find("No space left"), std::string::npos) << s.message();
  EXPECT_FALSE(std::filesystem::exists(index));
  EXPECT_FALSE(HasTemporaryFiles(dir.path()));
  ASSERT_TRUE(t->Close().ok());
}

TEST(DiskFull, SettingsSaveKeepsTheOldFileAndSaysWhy) {
  // Settings files end in .mem, and one write is enough to cover a save.
  for (const Fault& f : Faults(".mem", 1)) {
    SCOPED_TRACE(std::string(f.what) + " / space " + std::to_string(f.plan.space_left));
    ScratchDir dir;
    const std::string file = dir.File("parametr");
    runtime::Variables vars;
    vars.DeclarePublic("J_VAT", Value("23"));
    // A 2000-character value makes the file big enough to outrun the small space limits.
    vars.DeclarePublic("J_FIRMA", Value(std::string(2000, 'F')));
    // The first save runs on the real file system, giving old bytes to compare against.
    ASSERT_TRUE(SaveMem(file, "J_*", true, vars).ok());
    const std::string before = testing::ReadFileBytes(file + ".mem");
    // A changed value means a successful save would alter the file.
    vars.Set("J_VAT", Value("8"));
    Status s;
    {
      FaultFileSystem faulty(platform::HostFiles(), f.plan);
      platform::ScopedFileSystem use(faulty);
      s = SaveMem(file, "J_*", true, vars);
      EXPECT_GT(faulty.faults(), 0u);
    }
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.code(), Status::Code::kIoError);
    EXPECT_NE(s.message().find("parametr"), std::string::npos) << s.message();
    EXPECT_EQ(testing::ReadFileBytes(file + ".mem"), before);
    // Settings saves leave .tmp files rather than .new ones when something goes wrong.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_NE(e.path().extension(), ".tmp") << "temporary file left: " << e.path();
  }
}

}  // namespace
}  // namespace serwis::store
