// Index files whose key expression was planted or damaged: the key is read
// from the file, so opening the index may compute with it but never call a
// routine or build an unbounded text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/call_registry.h"
#include "runtime/runtime_error.h"
#include "store/dbf_table.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using runtime::Value;
using testing::ScratchDir;

class PlantedKey : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DbfTable::Create(table_, {{"NRD", 'C', 8, 0}, {"ILOSC", 'N', 10, 3}}).ok());
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(table_, true, &t).ok());
    for (const char* nrd : {"00000002", "99999999", "00000001"}) {
      ASSERT_TRUE(t->AppendBlank().ok());
      ASSERT_TRUE(t->Put(0, Value(nrd)).ok());
    }
    ASSERT_TRUE(t->CreateIndex(index_, "NRD").ok());
    ASSERT_TRUE(t->Close().ok());
    runtime::RegisterRoutine("TWORZ_TXT", [this](const std::vector<Value>&) {
      ++calls_;
      return Value(true);
    });
  }
  void TearDown() override { runtime::ClearRoutines(); }

  // Replaces the key expression kept in the index header.
  void PlantKey(const std::string& text) {
    std::string bytes = testing::ReadFileBytes(index_);
    ASSERT_LT(text.size(), 256u);
    bytes.replace(22, 256, text + std::string(256 - text.size(), '\0'));
    testing::WriteFileBytes(index_, bytes);
  }

  ScratchDir dir_;
  const std::string table_ = dir_.File("dow.dbf");
  const std::string index_ = dir_.File("dow1.ntx");
  int calls_ = 0;
};

TEST_F(PlantedKey, KeyNamingARoutineOrAnUnboundedTextIsDamageNotACall) {
  const char* planted[] = {
      "TWORZ_TXT(\"x\",\"/tmp/planted\")",
      "LEFT(NRD+IIF(TWORZ_TXT(\"x\",\"y\"),\"\",\"\"),8)",
      "IIF(.F.,NRD,LEFT(STR(LEN(TWORZ_TXT(\"x\",\"y\")),8),8))",
      "LEFT(SPACE(2000000000),8)",
      "LEFT(REPLICATE(NRD,2000000000),8)",
      "DTOS(DATE())",
      "NIE_MA(NRD)",
  };
  for (const char* text : planted) {
    PlantKey(text);
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(table_, false, &t).ok());
    Status s = t->OpenIndex(index_);
    EXPECT_EQ(s.code(), Status::Code::kInvalid) << text;
    EXPECT_NE(s.message().find(index_), std::string::npos) << s.message();
    EXPECT_EQ(t->OrderCount(), 0) << text;
  }
  EXPECT_EQ(calls_, 0);
}

// A key of the right size on the blank record that would grow with the data
// opens, but computing it for a record stops at the bound with an error.
TEST_F(PlantedKey, KeyGrowingWithTheDataStopsAtTheBound) {
  PlantKey("LEFT(NRD+SPACE(VAL(NRD)),8)");
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(table_, false, &t).ok());
  ASSERT_TRUE(t->OpenIndex(index_).ok());
  std::string key;
  ASSERT_TRUE(t->GoTo(1).ok());
  ASSERT_TRUE(t->KeyOf(1, &key).ok());
  EXPECT_EQ(key, "00000002");
  ASSERT_TRUE(t->GoTo(2).ok());
  EXPECT_THROW((void)t->KeyOf(1, &key), runtime::RuntimeError);
}

// The program's own keys, rebuilt from the texts kept in their files, open
// again under the same rules.
TEST_F(PlantedKey, RebuiltIndexKeepsItsKeyAndOpens) {
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(table_, true, &t).ok());
  ASSERT_TRUE(t->OpenIndex(index_).ok());
  ASSERT_TRUE(t->Pack().ok());
  ASSERT_TRUE(t->Close().ok());
  ASSERT_TRUE(DbfTable::Open(table_, false, &t).ok());
  ASSERT_TRUE(t->OpenIndex(index_).ok());
  EXPECT_EQ(t->OrderKey(1), "NRD");
  ASSERT_TRUE(t->GoTop().ok());
  EXPECT_EQ(t->Get(0).str(), "00000001");
}

}  // namespace
}  // namespace serwis::store
