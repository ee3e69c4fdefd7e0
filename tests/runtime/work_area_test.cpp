/*
 * Checks WorkAreas, which holds tables in numbered areas with aliases, and the navigation of
 * MemoryTable. The tests cover selection by number or by alias, alias uniqueness, and Select(0)
 * picking a free area. They also cover seeks on a key expression, the blank record after a failed
 * seek, skipping of deleted records, and how Put stores values in field form.
 */
#include "runtime/work_area.h"

#include <gtest/gtest.h>

#include "runtime/conversions.h"
#include "runtime/memory_table.h"

namespace serwis::runtime {
namespace {

// The three records are appended out of key order, so record 2 ("1", "A") is the first by the key
// mag+indeks.
std::unique_ptr<MemoryTable> StockTable() {
  auto t = std::make_unique<MemoryTable>(std::vector<FieldInfo>{
      {"mag", 'C', 1, 0}, {"indeks", 'C', 8, 0}, {"ilosc", 'N', 10, 3},
      {"data", 'D', 8, 0}, {"znak", 'L', 1, 0}});
  EXPECT_TRUE(t->AppendRecord({Value("1"), Value("B"), Value(2.0), Value(MakeDate(2024, 1, 2)), Value(true)}).ok());
  EXPECT_TRUE(t->AppendRecord({Value("1"), Value("A"), Value(1.0), Value(MakeDate(2024, 1, 1)), Value(true)}).ok());
  EXPECT_TRUE(t->AppendRecord({Value("2"), Value("C"), Value(3.0), Value(MakeDate(2024, 1, 3)), Value(true)}).ok());
  return t;
}

class WorkAreaTest : public ::testing::Test {
 protected:
  // Closing every area after each test keeps no tables open once the fixture is destroyed.
  void TearDown() override { areas.CloseAll(); }
  WorkAreas areas;
};

TEST_F(WorkAreaTest, SelectByNumberAndAliasIgnoringCase) {
  ASSERT_TRUE(areas.Open(2, StockTable(), "as").ok());
  ASSERT_TRUE(areas.Open(103, StockTable(), "Zd").ok());
  EXPECT_EQ(areas.FindAlias("AS"), 2);
  EXPECT_EQ(areas.FindAlias("zd"), 103);
  // The alias is stored in upper case.
  EXPECT_EQ(areas.Alias(103), "ZD");
  ASSERT_TRUE(areas.Select("ZD").ok());
  EXPECT_EQ(areas.Current(), 103);
  // A text made of digits selects the area with that number.
  ASSERT_TRUE(areas.Select("2").ok());
  EXPECT_EQ(areas.Current(), 2);
  EXPECT_EQ(areas.CurrentTable(), areas.TableAt(2));
  EXPECT_FALSE(areas.Select("nie_ma").ok());
  // A failed Select leaves the current area unchanged; 251 is outside the valid area numbers, and
  // Open refuses area 0.
  EXPECT_EQ(areas.Current(), 2);
  EXPECT_FALSE(areas.Select(251).ok());
  EXPECT_FALSE(areas.Open(0, StockTable(), "x").ok());
}

TEST_F(WorkAreaTest, AliasMayBeUsedOnceAndSelectZeroFindsFreeArea) {
  ASSERT_TRUE(areas.Open(1, StockTable(), "firma").ok());
  EXPECT_FALSE(areas.Open(2, StockTable(), "FIRMA").ok());
  // Opening the same area again with its own alias is allowed, unlike giving that alias to another
  // area.
  ASSERT_TRUE(areas.Open(1, StockTable(), "firma").ok());  // reopening the same area
  // Select(0) picks the lowest area not in use: 2 while area 1 is open, then 1 once it is closed.
  ASSERT_TRUE(areas.Select(0).ok());
  EXPECT_EQ(areas.Current(), 2);
  areas.Close(1);
  EXPECT_FALSE(areas.Used(1));
  EXPECT_EQ(areas.FindAlias("firma"), 0);
  ASSERT_TRUE(areas.Select(0).ok());
  EXPECT_EQ(areas.Current(), 1);
}

TEST_F(WorkAreaTest, FailedSeekLandsOnEndOfFileWithBlankFields) {
  ASSERT_TRUE(areas.Open(2, StockTable(), "as").ok());
  auto* t = static_cast<MemoryTable*>(areas.TableAt(2));
  // The key joins mag (width 1) and indeks (width 8), so record 2 has the key "1A" followed by
  // seven blanks.
  ASSERT_TRUE(t->SetSeekKey("mag+indeks", 2, areas).ok());

  ASSERT_TRUE(t->Seek(Value("1A"), false).ok());
  EXPECT_TRUE(t->Found());
  EXPECT_EQ(t->RecNo(), 2u);

  // The failed seek lands on the record after the last one (3 records, so RecNo 4), and every
  // field reads as the blank value of its type and width.
  ASSERT_TRUE(t->Seek(Value("1AX"), false).ok());
  EXPECT_FALSE(t->Found());
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->RecNo(), 4u);
  EXPECT_EQ(t->Get(t->FieldIndex("INDEKS")).str(), "        ");
  EXPECT_EQ(t->Get(t->FieldIndex("ilosc")).num(), 0);
  EXPECT_TRUE(t->Get(t->FieldIndex("data")).date().empty());
  EXPECT_FALSE(t->Get(t->FieldIndex("znak")).logical());

  // A soft seek stops at the next greater key, "1B" of record 1, and does not set Eof.
  ASSERT_TRUE(t->Seek(Value("1AX"), true).ok());  // soft: next greater key
  EXPECT_FALSE(t->Found());
  EXPECT_FALSE(t->Eof());
  EXPECT_EQ(t->Get(t->FieldIndex("indeks")).str(), "B       ");
}

TEST_F(WorkAreaTest, NavigationSkipsDeletedRecords) {
  auto t = StockTable();
  EXPECT_TRUE(t->GoTo(1).ok());
  // With record 1 deleted, GoTop starts at record 2.
  EXPECT_TRUE(t->Delete().ok());
  EXPECT_TRUE(t->GoTop().ok());
  EXPECT_EQ(t->RecNo(), 2u);
  EXPECT_TRUE(t->Skip(1).ok());
  EXPECT_EQ(t->RecNo(), 3u);
  EXPECT_TRUE(t->Skip(1).ok());
  EXPECT_TRUE(t->Eof());
  // Skipping back from end of file lands on the last record, and skipping past the start stops at
  // the first record that is not deleted, with Bof set.
  EXPECT_TRUE(t->Skip(-1).ok());
  EXPECT_EQ(t->RecNo(), 3u);
  EXPECT_TRUE(t->Skip(-5).ok());
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(t->RecNo(), 2u);
}

TEST_F(WorkAreaTest, PutStoresInFieldForm) {
  auto t = StockTable();
  EXPECT_TRUE(t->GoTo(1).ok());
  ASSERT_TRUE(t->Put(t->FieldIndex("ilosc"), Value(1.23456)).ok());
  ASSERT_TRUE(t->Put(t->FieldIndex("indeks"), Value("DLUGI_INDEKS")).ok());
  // 1.23456 is rounded to three decimals and right-aligned in width 10, while the text is cut to
  // the field's 8 characters.
  EXPECT_EQ(t->Raw(t->FieldIndex("ilosc")), "     1.235");
  EXPECT_EQ(t->Get(t->FieldIndex("indeks")).str(), "DLUGI_IN");
  // The date field keeps its raw form of YYYYMMDD from record 1 (2024-01-02).
  EXPECT_EQ(t->Raw(t->FieldIndex("data")), "20240102");
}

}  // namespace
}  // namespace serwis::runtime
