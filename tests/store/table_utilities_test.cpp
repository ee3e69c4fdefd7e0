/*
 * Tests the table utilities on one six-record table, dow.dbf, made afresh for each test in a
 * scratch folder that is also the working folder, so relative file names land there. The tests
 * cover copying records out, appending records from another file, totalling by key, and filter and
 * relation between work areas. Results are read back through Rows or the table's own fields, with
 * numbers compared as their stored text.
 */
#include "store/table_utilities.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using runtime::Value;

class TableUtilities : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    // Closes any work areas left open by an earlier test, so area numbers 1 and 2 start empty.
    runtime::WorkAreas::Global().CloseAll();
    ASSERT_TRUE(DbfTable::Create("dow.dbf", {{"NRD", 'C', 4, 0}, {"ILOSC", 'N', 6, 1}, {"ZN", 'C', 1, 0}}).ok());
    ASSERT_TRUE(DbfTable::Open("dow.dbf", false, &t_).ok());
    // Keys run A, B, A, C, C, B. The 9999 makes the C total 10000.0, which needs 7 characters and
    // does not fit ILOSC's width of 6.
    struct Row { const char* nrd; double ilosc; const char* zn; } rows[] = {
        {"A", 1.5, "X"}, {"B", 2, "Y"}, {"A", 3, "Z"}, {"C", 9999, "X"}, {"C", 1, "Y"}, {"B", 4, "X"}};
    for (const Row& r : rows) {
      ASSERT_TRUE(t_->AppendBlank().ok());
      ASSERT_TRUE(t_->Put(0, Value(r.nrd)).ok());
      ASSERT_TRUE(t_->Put(1, Value(r.ilosc)).ok());
      ASSERT_TRUE(t_->Put(2, Value(r.zn)).ok());
    }
    ASSERT_TRUE(t_->Unlock().ok());
  }
  void TearDown() override {
    runtime::WorkAreas::Global().CloseAll();
    std::filesystem::current_path(old_);
  }
  // Field 0 and 1 of every record of a table file, in record order.
  static std::vector<std::string> Rows(const std::string& path) {
    std::unique_ptr<DbfTable> t;
    EXPECT_TRUE(DbfTable::Open(path, false, &t).ok());
    std::vector<std::string> out;
    // Raw gives ILOSC as stored, so "A" padded to 4 followed by "   1.5" reads "A      1.5".
    for ((void)t->GoTop(); !t->Eof(); (void)t->Skip(1)) out.push_back(t->Get(0).str() + std::string(t->Raw(1)));
    return out;
  }
  testing::ScratchDir dir_;
  std::filesystem::path old_;
  std::unique_ptr<DbfTable> t_;
};

TEST_F(TableUtilities, CopyAllOrByConditionInCurrentOrder) {
  // Record 2 (B, 2) is deleted, which is why B appears in the copy only through record 6.
  ASSERT_TRUE(t_->GoTo(2).ok());
  ASSERT_TRUE(t_->LockRecord().ok());
  ASSERT_TRUE(t_->Delete().ok());
  ASSERT_TRUE(t_->Unlock().ok());
  ASSERT_TRUE(CopyTo(*t_, "all.dbf").ok());
  EXPECT_EQ(Rows("all.dbf"), (std::vector<std::string>{"A      1.5", "A      3.0", "C   9999.0", "C      1.0", "B      4.0"}))
      << "deleted records are not copied";
  // With the NRD index active, the copy follows key order: A 1.5 and B 4.0 pass the condition, and
  // C 9999 fails ILOSC < 100.
  ASSERT_TRUE(t_->CreateIndex("nrd.ntx", "NRD").ok());
  ASSERT_TRUE(CopyTo(*t_, "x.dbf", "ZN = \"X\" .AND. ILOSC < 100").ok());
  EXPECT_EQ(Rows("x.dbf"), (std::vector<std::string>{"A      1.5", "B      4.0"}));
  // An expression cut off after the operator is reported as kInvalid.
  EXPECT_EQ(CopyTo(*t_, "bad.dbf", "ZN = ").code(), Status::Code::kInvalid);
}

TEST_F(TableUtilities, AppendFromMatchesNamesAndTypes) {
  // The fields differ in order, width and, for ZN, type from dow.dbf, so matching is by name:
  // records 4 and 5 (NRD C) are appended, 9999 is rewritten as " 9999.00" in width 8, and "C" is
  // padded to width 2.
  ASSERT_TRUE(DbfTable::Create("t2.dbf", {{"ILOSC", 'N', 8, 2}, {"NRD", 'C', 2, 0}, {"ZN", 'N', 1, 0}}).ok());
  std::unique_ptr<DbfTable> t2;
  ASSERT_TRUE(DbfTable::Open("t2.dbf", false, &t2).ok());
  ASSERT_TRUE(AppendFrom(*t2, "dow.dbf", "NRD = \"C\"").ok());
  ASSERT_EQ(t2->RecCount(), 2u);
  ASSERT_TRUE(t2->GoTo(1).ok());
  EXPECT_EQ(std::string(t2->Raw(0)), " 9999.00");
  EXPECT_EQ(t2->Get(1).str(), "C ");
  EXPECT_EQ(std::string(t2->Raw(2)), " ") << "ZN differs in type: left blank";
}

TEST_F(TableUtilities, TotalOnSumsNumbersPerKeyRun) {
  // Runs are taken in index order: A is 1.5+3=4.5, B is 2+4=6.0, and C is 9999+1=10000.0. Each row
  // keeps ZN from the first record of its run.
  ASSERT_TRUE(t_->CreateIndex("nrd.ntx", "NRD").ok());
  ASSERT_TRUE(TotalOn(*t_, "NRD", "tot.dbf").ok());
  std::unique_ptr<DbfTable> tot;
  ASSERT_TRUE(DbfTable::Open("tot.dbf", false, &tot).ok());
  std::vector<std::string> got;
  for ((void)tot->GoTop(); !tot->Eof(); (void)tot->Skip(1))
    got.push_back(tot->Get(0).str() + std::string(tot->Raw(1)) + tot->Get(2).str());
  EXPECT_EQ(got, (std::vector<std::string>{"A      4.5X", "B      6.0Y", "C   ******X"}))
      << "first record's other fields; a sum too wide is stored as asterisks";
}

TEST_F(TableUtilities, FilterAndRelationOfWorkAreas) {
  // Drops the fixture's handle before the same file is opened through a work area.
  t_.reset();
  ASSERT_TRUE(DbfTable::Create("kli.dbf", {{"NRD", 'C', 4, 0}, {"NAZWA", 'C', 10, 0}}).ok());
  {
    std::unique_ptr<DbfTable> k;
    ASSERT_TRUE(DbfTable::Open("kli.dbf", false, &k).ok());
    for (const char* n : {"C", "A"}) {
      ASSERT_TRUE(k->AppendBlank().ok());
      ASSERT_TRUE(k->Put(0, Value(n)).ok());
      ASSERT_TRUE(k->Put(1, Value(std::string("name ") + n)).ok());
    }
  }
  ASSERT_TRUE(UseTable(1, "dow", "DOW", false).ok());
  ASSERT_TRUE(UseTable(2, "kli", "KLI", false).ok());
  ASSERT_TRUE(runtime::WorkAreas::Global().Select(2).ok());
  ASSERT_TRUE(IndexOn("NRD", "kli").ok());
  // Of the six records, only 2 (2, Y), 4 (9999, X) and 6 (4, X) pass the filter. The walk below
  // therefore visits just those.
  ASSERT_TRUE(SetAreaFilter(1, "ILOSC > 1.5 .AND. ZN # \"Z\"").ok());
  EXPECT_EQ(runtime::WorkAreas::Global().Filter(1), "ILOSC > 1.5 .AND. ZN # \"Z\"");
  // Each move in area 1 seeks its NRD in area 2's index: C finds "name C" padded to 10, and B has
  // no match, so the child is at end of file.
  ASSERT_TRUE(SetRelation(1, "NRD", 2).ok());
  DbfTable* dow = DbfAt(1);
  DbfTable* kli = DbfAt(2);
  std::vector<std::string> seen;
  for ((void)dow->GoTop(); !dow->Eof(); (void)dow->Skip(1))
    seen.push_back(std::to_string(dow->RecNo()) + ":" + (kli->Eof() ? std::string("-") : kli->Get(1).str()));
  EXPECT_EQ(seen, (std::vector<std::string>{"2:-", "4:name C    ", "6:-"}));
  EXPECT_TRUE(kli->Eof()) << "the child follows the parent to end of file";
  ASSERT_TRUE(SetAreaFilter(1, "").ok());
  // With the filter cleared, the top record is record 1 (NRD A), and the child follows it to "name
  // A".
  ASSERT_TRUE(dow->GoTop().ok());
  EXPECT_EQ(kli->Get(1).str(), "name A    ");
}

}  // namespace
}  // namespace serwis::store
