/*
 * Exercises the dBASE table class through its public calls: creating and opening a file, writing
 * records with Put under a record lock, reading them back with Get and Raw, and moving with GoTop,
 * Skip, GoTo and Seek. Several tests read or patch the raw file bytes to pin the header and record
 * layout and to check how damaged files are reported. Two openings of one path stand for two
 * stations, so record, file and append locks are checked between them. Index tests build .ntx
 * orders with CreateIndex or OpenIndex and compare navigation, seeks and Verify output with
 * hand-sorted expectations.
 */
#include "store/dbf_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/file_lock.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using runtime::Value;
using testing::ScratchDir;

// Six fields of every kind; a record is one deletion-flag byte plus the widths, 1+8+8+10+3+1+1 =
// 32 bytes, a length later tests hard-code.
std::vector<DbfField> DocFields() {
  return {{"NRD", 'C', 8, 0}, {"DATA", 'D', 8, 0}, {"ILOSC", 'N', 10, 3},
          {"LP", 'N', 3, 0},  {"R_P", 'C', 1, 0},  {"ZAKSIEG", 'L', 1, 0}};
}

// Creates the file with the given fields, then opens it shared unless exclusive is set; if either
// step fails the returned pointer is null.
std::unique_ptr<DbfTable> MakeTable(const std::string& path, bool exclusive = false,
                                    std::vector<DbfField> fields = DocFields()) {
  Status s = DbfTable::Create(path, fields);
  EXPECT_TRUE(s.ok()) << s.message();
  std::unique_ptr<DbfTable> t;
  s = DbfTable::Open(path, exclusive, &t);
  EXPECT_TRUE(s.ok()) << s.message();
  return t;
}

// Appends a record with the given values (in field order) and releases it.
void AddRow(DbfTable& t, const std::vector<Value>& values) {
  ASSERT_TRUE(t.AppendBlank().ok());
  // Value i goes to field i, so passing fewer values than fields leaves the trailing fields blank;
  // Put relies on the record lock AppendBlank leaves held, and Unlock drops it.
  for (size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(t.Put(int(i), values[i]).ok());
  ASSERT_TRUE(t.Unlock().ok());
}

// Record numbers met from GoTop forward to EOF in the current order, showing both which records
// navigation hides and which order it follows.
std::vector<std::uint32_t> Walk(DbfTable& t) {
  std::vector<std::uint32_t> out;
  EXPECT_TRUE(t.GoTop().ok());
  while (!t.Eof()) {
    out.push_back(t.RecNo());
    EXPECT_TRUE(t.Skip(1).ok());
  }
  return out;
}

// The backward walk must also stop on Bof, because Skip(-1) from the first visible record sets Bof
// and stays on that record instead of reaching Eof.
std::vector<std::uint32_t> WalkBack(DbfTable& t) {
  std::vector<std::uint32_t> out;
  EXPECT_TRUE(t.GoBottom().ok());
  while (!t.Eof() && !t.Bof()) {
    out.push_back(t.RecNo());
    EXPECT_TRUE(t.Skip(-1).ok());
  }
  return out;
}

TEST(DbfTable, HeaderAndRecordBytesOnDisk) {
  ScratchDir dir;
  std::string path = dir.File("dow.dbf");
  // Fixes the day written into the header's last-update bytes, so the expected bytes below do not
  // depend on the real date.
  setenv("SERWIS_TODAY", "2025-03-04", 1);
  {
    auto t = MakeTable(path);
    AddRow(*t, {Value("FV 1"), Value(runtime::MakeDate(2024, 11, 5)), Value(12.5), Value(7), Value("P"),
                Value(true)});
    ASSERT_TRUE(t->Close().ok());
  }
  std::string b = testing::ReadFileBytes(path);
  // Header is 32 bytes plus 32 per field plus a terminator, 32 + 192 + 1 = 225; a record is 32;
  // the file is header, one record and one end mark, 258 bytes.
  const int fields = 6, hlen = 32 + 32 * fields + 1, rlen = 1 + 8 + 8 + 10 + 3 + 1 + 1;
  ASSERT_EQ(b.size(), size_t(hlen + rlen + 1));
  unsetenv("SERWIS_TODAY");
  EXPECT_EQ(b[0], 0x03);
  // The year is stored as its offset from 1900 (2025 - 1900 = 125), followed by month and day.
  EXPECT_EQ(std::string(b.data() + 1, 3), std::string("\x7D\x03\x04")) << "last update 2025-03-04";
  // Byte 4 is the low byte of the little-endian record count.
  EXPECT_EQ(std::uint8_t(b[4]), 1) << "record count";
  // Bytes 8-9 hold the header length and bytes 10-11 the record length, both little endian.
  EXPECT_EQ(std::uint8_t(b[8]) | std::uint8_t(b[9]) << 8, hlen);
  EXPECT_EQ(std::uint8_t(b[10]) | std::uint8_t(b[11]) << 8, rlen);
  // The first field descriptor starts at 32: an 11-byte zero-padded name, the type at +11, the
  // width at +16 and the decimals at +17.
  EXPECT_EQ(std::string(b.data() + 32, 11), std::string("NRD\0\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(b[32 + 11], 'C');
  EXPECT_EQ(b[32 + 16], 8);
  // ILOSC is the third descriptor, at 32 + 64.
  EXPECT_EQ(b[64 + 32 + 16], 10) << "ILOSC width";
  EXPECT_EQ(b[64 + 32 + 17], 3) << "ILOSC decimals";
  EXPECT_EQ(b[hlen - 1], 0x0D);
  // A blank deletion flag, NRD space-padded to 8, the date as YYYYMMDD, 12.5 right-aligned with 3
  // decimals in 10, 7 right-aligned in 3, then P and T.
  EXPECT_EQ(b.substr(size_t(hlen), size_t(rlen)), " FV 1    20241105    12.500  7PT");
  EXPECT_EQ(b.back(), 0x1A);
  // The twenty bytes between the record length and the first descriptor are written as zeros.
  EXPECT_EQ(b.substr(12, 20), std::string(20, '\0'));
}

TEST(DbfTable, FieldRoundTripsForEveryKindAndWidth) {
  ScratchDir dir;
  auto t = MakeTable(dir.File("t.dbf"), false,
                     {{"C1", 'C', 1, 0}, {"C300", 'C', 300, 0}, {"N5", 'N', 5, 0}, {"N8_2", 'N', 8, 2},
                      {"N3_1", 'N', 3, 1}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}});
  ASSERT_EQ(t->Field(1).width, 300);
  struct Case {
    int field;
    Value in;
    std::string raw;  // bytes stored
    Value back;       // value read back
  };
  std::string long_text(310, 'x');
  // Text is cut or space-padded to the width and kept byte for byte; numbers are rounded to the
  // field's decimals half away from zero, right-aligned, and become asterisks that read back as 0
  // when the rounded text is wider than the field: for N8_2, 99999.996 rounds to 100000.00, nine
  // characters, and for N3_1, -1.0 needs four.
  std::vector<Case> cases = {
      {0, Value("AB"), "A", Value("A")},
      {1, Value(long_text), std::string(300, 'x'), Value(std::string(300, 'x'))},
      {1, Value("\x85\xa5"), "\x85\xa5" + std::string(298, ' '), Value("\x85\xa5" + std::string(298, ' '))},
      {2, Value(-1234), "-1234", Value(-1234.0)},
      {2, Value(123456), "*****", Value(0.0)},  // does not fit: asterisks, read as 0
      {2, Value(2.5), "    3", Value(3.0)},     // rounded half away from zero
      {3, Value(-0.005), "   -0.01", Value(-0.01)},
      {3, Value(99999.994), "99999.99", Value(99999.99)},
      {3, Value(99999.996), "********", Value(0.0)},
      {4, Value(9.94), "9.9", Value(9.9)},
      {4, Value(-1.0), "***", Value(0.0)},
      {5, Value(runtime::MakeDate(1999, 12, 31)), "19991231", Value(runtime::MakeDate(1999, 12, 31))},
      {5, Value(runtime::Date{}), "        ", Value(runtime::Date{})},
      {6, Value(true), "T", Value(true)},
      {6, Value(false), "F", Value(false)},
  };
  // Each case appends a record of its own and writes a single field, so the other fields stay
  // blank and cases cannot disturb one another.
  for (const Case& c : cases) {
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->Put(c.field, c.in).ok());
    ASSERT_TRUE(t->Unlock().ok());
    // After Unlock the table still sits on the record just appended.
    std::uint32_t n = t->RecNo();
    ASSERT_TRUE(t->GoTo(n).ok());  // read back from the file
    EXPECT_EQ(std::string(t->Raw(c.field)), c.raw) << "field " << c.field;
    EXPECT_TRUE(runtime::ExactEquals(t->Get(c.field), c.back)) << "field " << c.field << " raw " << c.raw;
  }
}

TEST(DbfTable, LogicalFieldReadsTheLettersOtherProgramsWrite) {
  ScratchDir dir;
  std::string path = dir.File("l.dbf");
  {
    auto t = MakeTable(path, false, {{"L", 'L', 1, 0}});
    // Six blank records whose L bytes are overwritten below once the scope has ended.
    for (int i = 0; i < 6; ++i) AddRow(*t, {});
  }
  std::string b = testing::ReadFileBytes(path);
  // One field: header 32 + 32 + 1 = 65, record 2 bytes (flag plus L).
  const size_t hlen = 32 + 32 + 1;
  const char letters[] = {'T', 't', 'Y', 'y', 'N', '?'};
  // Byte hlen + i*2 + 1 is the L field of record i+1, just past its deletion flag.
  for (size_t i = 0; i < 6; ++i) b[hlen + i * 2 + 1] = letters[i];
  testing::WriteFileBytes(path, b);
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(path, false, &t).ok());
  std::vector<bool> got;
  for (std::uint32_t n = 1; n <= 6; ++n) {
    ASSERT_TRUE(t->GoTo(n).ok());
    got.push_back(t->Get(0).logical());
  }
  // T, t, Y and y read true; N and any other byte read false.
  EXPECT_EQ(got, (std::vector<bool>{true, true, true, true, false, false}));
}

TEST(DbfTable, NavigationHidesDeletedRecordsAndEofReadsBlank) {
  ScratchDir dir;
  auto t = MakeTable(dir.File("n.dbf"));
  // Records 1-6 hold N1..N6, 1-6 January 2024 and ILOSC in steps of 1.5; fields past the third
  // stay blank.
  for (int i = 1; i <= 6; ++i) AddRow(*t, {Value("N" + std::to_string(i)), Value(runtime::MakeDate(2024, 1, i)), Value(i * 1.5)});
  // Delete needs the lock on the current record; each LockRecord moves the single lock held, and
  // Unlock drops the last one.
  for (std::uint32_t n : {1u, 4u, 6u}) {
    ASSERT_TRUE(t->GoTo(n).ok());
    ASSERT_TRUE(t->LockRecord().ok());
    ASSERT_TRUE(t->Delete().ok());
  }
  ASSERT_TRUE(t->Unlock().ok());
  // With no order active, navigation follows record numbers and passes over 1, 4 and 6.
  EXPECT_EQ(Walk(*t), (std::vector<std::uint32_t>{2, 3, 5}));
  EXPECT_EQ(WalkBack(*t), (std::vector<std::uint32_t>{5, 3, 2}));
  // GOTO reaches a deleted record; it reports itself deleted.
  ASSERT_TRUE(t->GoTo(4).ok());
  EXPECT_TRUE(t->Deleted());
  // Skipping back before the first visible record: BOF, staying on it.
  ASSERT_TRUE(t->GoTop().ok());
  ASSERT_TRUE(t->Skip(-1).ok());
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(t->RecNo(), 2u);
  // Past the last visible record: EOF, record count + 1, blank fields.
  ASSERT_TRUE(t->GoTo(5).ok());
  // From 5 the next record, 6, is deleted, so Skip has nothing visible left to land on.
  ASSERT_TRUE(t->Skip(1).ok());
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->RecNo(), 7u);
  // A blank character field reads back as eight spaces, not an empty string.
  EXPECT_EQ(t->Get(0).str(), "        ");
  EXPECT_EQ(t->Get(2).num(), 0.0);
  EXPECT_TRUE(t->Get(1).date().empty());
  EXPECT_FALSE(t->Get(5).logical());
  // Recall brings a record back into navigation; with hiding off all show.
  ASSERT_TRUE(t->GoTo(4).ok());
  ASSERT_TRUE(t->LockRecord().ok());
  ASSERT_TRUE(t->Recall().ok());
  ASSERT_TRUE(t->Unlock().ok());
  EXPECT_EQ(Walk(*t), (std::vector<std::uint32_t>{2, 3, 4, 5}));
  t->SetDeletedHidden(false);
  // With hiding off, the still-deleted records 1 and 6 are walked too.
  EXPECT_EQ(Walk(*t), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(DbfTable, WritingWithoutTheRecordLockIsARuntimeError) {
  ScratchDir dir;
  std::string path = dir.File("w.dbf");
  auto a = MakeTable(path);
  AddRow(*a, {Value("A")});
  AddRow(*a, {Value("B")});
  ASSERT_TRUE(a->GoTo(1).ok());
  // A missing lock is an exception thrown from the call, not a Status returned by it.
  EXPECT_THROW(a->Put(0, Value("X")), runtime::RuntimeError);
  EXPECT_THROW(a->Delete(), runtime::RuntimeError);
  ASSERT_TRUE(a->LockRecord().ok());
  ASSERT_TRUE(a->GoTo(2).ok());
  EXPECT_THROW(a->Put(0, Value("X")), runtime::RuntimeError) << "the lock is on record 1";

  // A second opening of the table is another station.
  std::unique_ptr<DbfTable> b;
  ASSERT_TRUE(DbfTable::Open(path, false, &b).ok());
  ASSERT_TRUE(b->GoTo(1).ok());
  // b can neither lock the record a holds nor lock the whole table while a holds any record lock.
  EXPECT_EQ(b->LockRecord().code(), Status::Code::kBusy);
  EXPECT_EQ(b->LockFile().code(), Status::Code::kBusy);
  ASSERT_TRUE(b->GoTo(2).ok());
  ASSERT_TRUE(b->LockRecord().ok());
  ASSERT_TRUE(b->Put(0, Value("Z")).ok());
  // Locking record 2 in a releases its lock on record 1.
  EXPECT_EQ(a->LockRecord(2).code(), Status::Code::kBusy);
  ASSERT_TRUE(b->Unlock().ok());
  ASSERT_TRUE(a->GoTo(2).ok());
  ASSERT_TRUE(a->LockRecord().ok());
  EXPECT_EQ(a->Get(0).str(), "Z       ") << "the lock re-reads what the other station wrote";
  ASSERT_TRUE(b->GoTo(1).ok());
  EXPECT_TRUE(b->LockRecord().ok()) << "a's lock on record 1 went with its lock on record 2";
  // Appending works while other stations hold only record locks.
  EXPECT_EQ(b->AppendBlank().code(), Status::Code::kOk);
  ASSERT_TRUE(b->Unlock().ok());
  ASSERT_TRUE(a->Unlock().ok());
  ASSERT_TRUE(a->LockFile().ok());
  EXPECT_EQ(b->AppendBlank().code(), Status::Code::kBusy) << "the table lock blocks appends";
  ASSERT_TRUE(a->Unlock().ok());
  // Two rows added through a plus b's blank append make 3.
  EXPECT_EQ(a->RecCount(), 3u) << "sees the other station's append";
}

TEST(DbfTable, ExclusiveAndSharedOpensExcludeEachOther) {
  ScratchDir dir;
  std::string path = dir.File("x.dbf");
  ASSERT_TRUE(DbfTable::Create(path, DocFields()).ok());
  std::unique_ptr<DbfTable> s1, s2, x;
  ASSERT_TRUE(DbfTable::Open(path, false, &s1).ok());
  ASSERT_TRUE(DbfTable::Open(path, false, &s2).ok());
  // Any shared opening blocks an exclusive one.
  EXPECT_EQ(DbfTable::Open(path, true, &x).code(), Status::Code::kBusy);
  // Destroying the openings releases what they hold, so the exclusive open then succeeds.
  s1.reset();
  s2.reset();
  ASSERT_TRUE(DbfTable::Open(path, true, &x).ok());
  // An exclusive opening blocks shared ones in turn.
  EXPECT_EQ(DbfTable::Open(path, false, &s1).code(), Status::Code::kBusy);
  // A missing file is kNotFound, not kDamaged.
  EXPECT_EQ(DbfTable::Open(dir.File("none.dbf"), false, &s1).code(), Status::Code::kNotFound);
}

TEST(DbfTable, DamagedTablesGiveClearErrors) {
  ScratchDir dir;
  std::string path = dir.File("g.dbf");
  {
    auto t = MakeTable(path);
    for (int i = 0; i < 5; ++i) AddRow(*t, {Value("R" + std::to_string(i))});
  }
  const std::string good = testing::ReadFileBytes(path);
  // rlen is 32 for the six DocFields; record k, counted from 0, starts at hlen + k*rlen.
  const size_t hlen = 32 + 32 * 6 + 1, rlen = 32;
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string error_part;  // expected in the error; "" means it opens
    std::uint32_t records;   // records readable when it opens
  };
  // Writes a header length into bytes 8-9, little endian.
  auto set_header_length = [](std::string& b, size_t n) {
    b[8] = char(n & 0xFF);
    b[9] = char(n >> 8);
  };
  // The count must equal the whole records in the file unless an end mark follows the counted ones
  // or a single blank record trails them; the header length must point just past the terminator,
  // with one pad byte allowed there. Worked numbers: 4 records plus 10 bytes holds 4, and hlen +
  // 32 = 257 against fields ending at 225.
  std::vector<Case> cases = {
      {"header count above the file size", [](std::string& b) { b[4] = 9; },
       "counts 9 records, the file holds 5", 0},
      {"truncated last record", [&](std::string& b) { b.resize(hlen + 4 * rlen + 10); },
       "counts 5 records, the file holds 4", 0},
      {"count below the data", [](std::string& b) { b[4] = 3; }, "counts 3 records, the file holds 5", 0},
      {"count below the data, end mark behind the counted records",
       [&](std::string& b) { b[4] = 3; b[hlen + 3 * rlen] = kEndOfFile; }, "", 3},
      {"one blank record past the count (append cut off)",
       [&](std::string& b) { b[4] = 4; b.replace(hlen + 4 * rlen, rlen, std::string(rlen, ' ')); }, "", 4},
      {"header length past the field list",
       [&](std::string& b) { set_header_length(b, hlen + 32); }, "header length 257 but the 6 fields end at 225", 0},
      {"header length one past the terminator onto a record",
       [&](std::string& b) { set_header_length(b, hlen + 1); }, "header length 226", 0},
      {"header length one past the terminator onto a pad byte",
       [&](std::string& b) { b.insert(hlen, 1, '\0'); set_header_length(b, hlen + 1); }, "", 5},
      {"header length beyond the file", [](std::string& b) { b[8] = char(0xFF); b[9] = char(0x7F); }, "beyond the end", 0},
      {"field list without its terminator", [&](std::string& b) { b[hlen - 1] = 'X'; }, "terminator", 0},
      {"record length not the sum of the widths", [](std::string& b) { b[10] = 40; }, "record length", 0},
      {"not a table", [](std::string& b) { b[0] = 'P'; }, "dBASE", 0},
      {"shorter than a header", [](std::string& b) { b.resize(20); }, "shorter", 0},
      {"empty file", [](std::string& b) { b.clear(); }, "shorter", 0},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    // Every case damages a fresh copy of the good bytes, written over the same d.dbf.
    c.damage(bytes);
    std::string p = dir.File("d.dbf");
    testing::WriteFileBytes(p, bytes);
    // Damage must be judged the same way for shared and exclusive opens.
    for (bool exclusive : {false, true}) {
      std::unique_ptr<DbfTable> t;
      Status s = DbfTable::Open(p, exclusive, &t);
      if (!c.error_part.empty()) {
        EXPECT_EQ(s.code(), Status::Code::kDamaged) << c.what;
        EXPECT_NE(s.message().find(c.error_part), std::string::npos) << c.what << ": " << s.message();
        // A refused open leaves no table to walk.
        continue;
      }
      ASSERT_TRUE(s.ok()) << c.what << ": " << s.message();
      EXPECT_EQ(Walk(*t).size(), c.records) << c.what;
      ASSERT_TRUE(t->GoTop().ok());
      // The surviving tables still start with R0, padded to NRD's width of 8.
      EXPECT_EQ(t->Get(0).str(), "R0      ") << c.what;
    }
  }
}

// A record written past the count by a station that is still appending (it
// holds the append lock) is not damage; once the lock is gone and the count
// still lags, it is.
TEST(DbfTable, RecordPastTheCountIsDamageOnlyWhenNoAppendIsUnderWay) {
  ScratchDir dir;
  std::string path = dir.File("a.dbf");
  {
    auto t = MakeTable(path);
    for (int i = 0; i < 3; ++i) AddRow(*t, {Value("R" + std::to_string(i))});
  }
  // A raw second handle stands for a station mid-append: it holds the one-byte exclusive range at
  // kLockBase, which Open must take as an append under way.
  const int appender = platform::OpenLocked(path.c_str(), false);
  ASSERT_GE(appender, 0);
  ASSERT_EQ(platform::TryLockRange(appender, kLockBase, 1, platform::LockMode::kExclusive),
            platform::LockResult::kLocked);
  std::string bytes = testing::ReadFileBytes(path);
  const size_t hlen = 32 + 32 * 6 + 1, rlen = 32;
  std::string record(rlen, ' ');
  // Offset 0 is the deletion flag, so R3 goes into NRD.
  record.replace(1, 2, "R3");
  // Writes a fourth record into slot 3 while the header count stays 3.
  ASSERT_EQ(::pwrite(appender, record.data(), rlen, off_t(hlen + 3 * rlen)), ssize_t(rlen));
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(path, false, &t).ok());
  // While the range is held, Open accepts the extra record and navigation still sees only the
  // counted 3.
  EXPECT_EQ(Walk(*t).size(), 3u);
  t.reset();
  // With the range released the same bytes count as damage.
  platform::UnlockRange(appender, kLockBase, 1);
  Status s = DbfTable::Open(path, false, &t);
  EXPECT_EQ(s.code(), Status::Code::kDamaged);
  EXPECT_NE(s.message().find("counts 3 records, the file holds 4"), std::string::npos) << s.message();
  ::close(appender);
}

// --- Orders -------------------------------------------------------------------

class IndexedTable : public ::testing::Test {
 protected:
  // Records 1-6 hold B2/5/-2.5, A1/3/10, C3/9/0, A1/3/7.25, B1/1/-100 and D4/7/3 (day of November
  // 2024), with LP equal to the record number; records 2 and 4 tie on NRD and date.
  void SetUp() override {
    t_ = MakeTable(dir_.File("dow.dbf"));
    // Keys of every kind: character, date, numeric and descending.
    const char* nrd[] = {"B2", "A1", "C3", "A1", "B1", "D4"};
    int day[] = {5, 3, 9, 3, 1, 7};
    double qty[] = {-2.5, 10, 0, 7.25, -100, 3};
    for (int i = 0; i < 6; ++i)
      AddRow(*t_, {Value(nrd[i]), Value(runtime::MakeDate(2024, 11, day[i])), Value(qty[i]), Value(i + 1)});
  }
  // The walk follows the new index, so CreateIndex makes it the active order; orders are numbered
  // 1, 2, ... in creation order, as SetOrder uses them below.
  std::vector<std::uint32_t> Order(const std::string& file, const std::string& expr) {
    Status s = t_->CreateIndex(dir_.File(file), expr);
    EXPECT_TRUE(s.ok()) << s.message();
    return Walk(*t_);
  }
  ScratchDir dir_;
  std::unique_ptr<DbfTable> t_;
};

TEST_F(IndexedTable, KeysOfEveryKindSortAndSeek) {
  // Records 2 and 4 tie on A1 and come out in record order.
  EXPECT_EQ(Order("nrd.ntx", "NRD"), (std::vector<std::uint32_t>{2, 4, 5, 1, 3, 6}))
      << "equal keys in record order";
  EXPECT_EQ(Order("data.ntx", "DATA"), (std::vector<std::uint32_t>{5, 2, 4, 1, 6, 3}));
  // Numeric keys sort by value, negatives included: -100, -2.5, 0, 3, 7.25, 10.
  EXPECT_EQ(Order("ilosc.ntx", "ILOSC"), (std::vector<std::uint32_t>{5, 1, 3, 6, 4, 2}));
  // DESCEND reverses the text order, D4 down to A1, yet the tied A1 records still keep record
  // order 2, 4.
  EXPECT_EQ(Order("desc.ntx", "DESCEND(NRD)"), (std::vector<std::uint32_t>{6, 3, 1, 5, 2, 4}));
  // The date part decides; the two 3 November records also tie on NRD, so 2 precedes 4.
  EXPECT_EQ(Order("mix.ntx", "DTOS(DATA)+NRD"), (std::vector<std::uint32_t>{5, 2, 4, 1, 6, 3}));

  struct SeekCase {
    int order;
    Value key;
    bool soft;
    bool found;
    std::uint32_t recno;  // 0: end of file
  };
  // A key shorter than the index key matches as a prefix; a soft seek that misses lands on the
  // next greater key, or on EOF when there is none, with Found false either way. On ILOSC, -3
  // lands on -2.5 (record 1), 1 on 3 (record 6), -1000 on -100 (record 5); on DATA, 4 November
  // lands on 5 November (record 1).
  std::vector<SeekCase> cases = {
      {1, Value("A1"), false, true, 2},
      {1, Value("B"), false, true, 5},          // prefix
      {1, Value("A2"), false, false, 0},        // hard seek fails to end of file
      {1, Value("A2"), true, false, 5},         // soft seek: next greater key
      {1, Value("Z"), true, false, 0},          // nothing greater
      {2, Value(runtime::MakeDate(2024, 11, 7)), false, true, 6},
      {2, Value(runtime::MakeDate(2024, 11, 4)), true, false, 1},
      {3, Value(-2.5), false, true, 1},
      {3, Value(-3), true, false, 1},
      {3, Value(7.25), false, true, 4},
      {3, Value(1), true, false, 6},
      {3, Value(-1000), true, false, 5},
      {4, Value(runtime::DescendText("C3")), false, true, 3},
      {4, Value(runtime::DescendText("C")), false, true, 3},   // prefix
      {4, Value(runtime::DescendText("C5")), true, false, 3},  // C5 would come just before C3
      {5, Value("20241103A1"), false, true, 2},
      {5, Value("20241103"), false, true, 2},
  };
  for (const SeekCase& c : cases) {
    ASSERT_TRUE(t_->SetOrder(c.order).ok());
    ASSERT_TRUE(t_->Seek(c.key, c.soft).ok());
    // &c - cases.data() is the index of the case, shown in failure messages.
    EXPECT_EQ(t_->Found(), c.found) << "order " << c.order << " case " << (&c - cases.data());
    if (c.recno == 0) {
      EXPECT_TRUE(t_->Eof()) << "order " << c.order << " case " << (&c - cases.data());
      EXPECT_EQ(t_->Get(0).str(), "        ") << "blank fields after a failed seek";
    } else {
      EXPECT_FALSE(t_->Eof());
      EXPECT_EQ(t_->RecNo(), c.recno) << "order " << c.order << " case " << (&c - cases.data());
    }
  }
}

TEST_F(IndexedTable, BackwardsInKeyOrderStopsAtTheFirstKeyWithBof) {
  // The NRD order is 2, 4, 5, 1, 3, 6.
  Order("nrd.ntx", "NRD");
  ASSERT_TRUE(t_->GoTo(5).ok());  // B1, in the middle of the order
  // Record 5 is third in that order, so two steps back reach the first, record 2.
  ASSERT_TRUE(t_->Skip(-2).ok());
  EXPECT_EQ(t_->RecNo(), 2u);
  EXPECT_FALSE(t_->Bof());
  // Five steps back from the first key run past the start.
  ASSERT_TRUE(t_->Skip(-5).ok());
  EXPECT_TRUE(t_->Bof());
  EXPECT_EQ(t_->RecNo(), 2u) << "stays on the first key";
  // From the first key, three steps forward pass 4 and 5 and stop on 1.
  ASSERT_TRUE(t_->Skip(3).ok());
  EXPECT_EQ(t_->RecNo(), 1u);
  EXPECT_EQ(WalkBack(*t_), (std::vector<std::uint32_t>{6, 3, 1, 5, 4, 2}));
}

TEST_F(IndexedTable, SeekSkipsDeletedRecordsAndKeysFollowWrites) {
  Order("nrd.ntx", "NRD");
  ASSERT_TRUE(t_->GoTo(2).ok());
  ASSERT_TRUE(t_->LockRecord().ok());
  ASSERT_TRUE(t_->Delete().ok());
  ASSERT_TRUE(t_->Unlock().ok());
  // Seek passes over the deleted A1 on record 2 and stops on the live A1 on record 4.
  ASSERT_TRUE(t_->Seek(Value("A1"), false).ok());
  EXPECT_TRUE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 4u) << "the deleted A1 is passed over";
  // Changing the key moves the record in the order.
  ASSERT_TRUE(t_->LockRecord().ok());
  // Writing the key field updates the index entry, so record 4 moves from the front to after D4.
  ASSERT_TRUE(t_->Put(0, Value("E9")).ok());
  ASSERT_TRUE(t_->Unlock().ok());
  EXPECT_EQ(Walk(*t_), (std::vector<std::uint32_t>{5, 1, 3, 6, 4}));
  ASSERT_TRUE(t_->Seek(Value("A1"), false).ok());
  EXPECT_FALSE(t_->Found());
  EXPECT_TRUE(t_->Eof());
  // Skipping backwards from the end of file reaches the last key.
  ASSERT_TRUE(t_->Skip(-1).ok());
  EXPECT_EQ(t_->RecNo(), 4u);
}

TEST_F(IndexedTable, IndexFileIsReadByAnotherOpening) {
  Order("nrd.ntx", "NRD");
  std::unique_ptr<DbfTable> other;
  // A separate opening of the same table, with no order until OpenIndex is called.
  ASSERT_TRUE(DbfTable::Open(dir_.File("dow.dbf"), false, &other).ok());
  ASSERT_TRUE(other->OpenIndex(dir_.File("nrd.ntx")).ok());
  EXPECT_EQ(Walk(*other), (std::vector<std::uint32_t>{2, 4, 5, 1, 3, 6}));
  // The first opening appends; the second one sees the new key in order.
  AddRow(*t_, {Value("A5")});
  // A5 sorts between A1 and B1, so the new record 7 comes third.
  EXPECT_EQ(Walk(*other), (std::vector<std::uint32_t>{2, 4, 7, 5, 1, 3, 6}));
  // An index whose expression names a field the table lacks is refused.
  ASSERT_TRUE(DbfTable::Create(dir_.File("other.dbf"), {{"X", 'C', 3, 0}}).ok());
  std::unique_ptr<DbfTable> wrong;
  ASSERT_TRUE(DbfTable::Open(dir_.File("other.dbf"), false, &wrong).ok());
  // The index's key expression names NRD, which other.dbf lacks.
  EXPECT_EQ(wrong->OpenIndex(dir_.File("nrd.ntx")).code(), Status::Code::kInvalid);
  // A key expression that does not parse is reported, not guessed at.
  std::string bytes = testing::ReadFileBytes(dir_.File("nrd.ntx"));
  // Overwrites six bytes from offset 22 with the unbalanced expression NRD+( and a terminating
  // zero, giving an index file whose key expression cannot be parsed.
  bytes.replace(22, 6, std::string("NRD+(\0", 6));
  testing::WriteFileBytes(dir_.File("bad.ntx"), bytes);
  Status s = other->OpenIndex(dir_.File("bad.ntx"));
  EXPECT_EQ(s.code(), Status::Code::kInvalid);
  EXPECT_NE(s.message().find("does not parse"), std::string::npos) << s.message();
  EXPECT_EQ(other->OrderCount(), 1) << "the damaged index is not added";
}

TEST_F(IndexedTable, PackAndZapRebuildTheOrders) {
  Order("nrd.ntx", "NRD");
  // The table lock covers every record, so Delete on 1 and 2 needs no LockRecord, and Pack and Zap
  // run under it.
  ASSERT_TRUE(t_->LockFile().ok());
  for (std::uint32_t n : {1u, 2u}) {
    ASSERT_TRUE(t_->GoTo(n).ok());
    ASSERT_TRUE(t_->Delete().ok());
  }
  // Pack drops records 1 (B2) and 2 (A1), leaving 4, and the NRD order is rebuilt over what
  // remains.
  ASSERT_TRUE(t_->Pack().ok());
  EXPECT_EQ(t_->RecCount(), 4u);
  std::vector<std::string> keys;
  ASSERT_TRUE(t_->GoTop().ok());
  // The first two characters of NRD are the key without its padding.
  for (; !t_->Eof(); (void)t_->Skip(1)) keys.push_back(t_->Get(0).str().substr(0, 2));
  EXPECT_EQ(keys, (std::vector<std::string>{"A1", "B1", "C3", "D4"}));
  ASSERT_TRUE(t_->Zap().ok());
  EXPECT_EQ(t_->RecCount(), 0u);
  EXPECT_TRUE(Walk(*t_).empty());
  ASSERT_TRUE(t_->Unlock().ok());
  std::string b = testing::ReadFileBytes(dir_.File("dow.dbf"));
  // An empty table is its header plus the end mark: 225 + 1 = 226 bytes.
  EXPECT_EQ(b.size(), size_t(32 + 32 * 6 + 2));
  EXPECT_EQ(b.back(), 0x1A);
}

// Random appends, key changes, deletes and recalls on a table with two
// orders; after every step both indexes must equal the brute-force sorted
// list of (key, record) over all records.
TEST(DbfTableProperty, IndexesMatchSortedRecordsAfterEveryStep) {
  ScratchDir dir;
  auto t = MakeTable(dir.File("p.dbf"), false,
                     {{"KOD", 'C', 40, 0}, {"DATA", 'D', 8, 0}, {"LP", 'N', 4, 0}});
  ASSERT_TRUE(t->CreateIndex(dir.File("kod.ntx"), "KOD+STR(LP,4)").ok());
  // The second order puts the newest date first through DESCEND and breaks ties on KOD.
  ASSERT_TRUE(t->CreateIndex(dir.File("dat.ntx"), "DESCEND(DTOS(DATA))+KOD").ok());
  // A fixed seed replays the same 2500 steps on every run.
  std::mt19937 rng(4242);
  // Entry i models record i+1; deleted records stay in the model because Verify lists their keys
  // too.
  std::vector<std::string> kod;   // model of the table
  std::vector<runtime::Date> dat;
  std::vector<int> lp;
  auto random_kod = [&] { return "K" + std::to_string(rng() % 60); };
  // Builds each index's expected (key, record) pairs from the model, with KOD padded to its stored
  // width of 40 and LP as STR of width 4; sorting the pairs puts equal keys in record order, as
  // the index keeps them.
  auto check = [&](int step) {
    std::vector<std::pair<std::string, std::uint32_t>> want1, want2, got;
    for (size_t i = 0; i < kod.size(); ++i) {
      std::string k = kod[i];
      k.resize(40, ' ');
      want1.emplace_back(k + runtime::Str(lp[i], 4), std::uint32_t(i + 1));
      want2.emplace_back(runtime::DescendText(runtime::Dtos(dat[i])) + k, std::uint32_t(i + 1));
    }
    std::sort(want1.begin(), want1.end());
    std::sort(want2.begin(), want2.end());
    // Verify fills got with the index's pairs in stored order.
    ASSERT_TRUE(t->IndexAt(1)->Verify(&got).ok());
    ASSERT_EQ(got, want1) << "step " << step;
    ASSERT_TRUE(t->IndexAt(2)->Verify(&got).ok());
    ASSERT_EQ(got, want2) << "step " << step;
  };
  std::set<std::uint32_t> deleted;
  for (int step = 0; step < 2500; ++step) {
    // op 0-3 appends (also forced while the table is empty), 4-7 change KOD, 7 also changes DATA,
    // 8 deletes and 9 recalls.
    int op = int(rng() % 10);
    if (kod.empty() || op < 4) {
      kod.push_back(random_kod());
      // Days stop at 28 so every month gives a valid date.
      dat.push_back(runtime::MakeDate(2024, 1 + int(rng() % 12), 1 + int(rng() % 28)));
      lp.push_back(int(rng() % 50));
      AddRow(*t, {Value(kod.back()), Value(dat.back()), Value(lp.back())});
    } else {
      std::uint32_t n = 1 + std::uint32_t(rng() % kod.size());
      ASSERT_TRUE(t->GoTo(n).ok());
      ASSERT_TRUE(t->LockRecord().ok());
      if (op < 8) {
        kod[n - 1] = random_kod();
        ASSERT_TRUE(t->Put(0, Value(kod[n - 1])).ok());
        if (op == 7) {
          dat[n - 1] = runtime::MakeDate(2025, 1, 1 + int(rng() % 28));
          ASSERT_TRUE(t->Put(1, Value(dat[n - 1])).ok());
        }
      } else if (op == 8) {
        ASSERT_TRUE(t->Delete().ok());
        // A set, so deleting or recalling one record twice still leaves at most one entry.
        deleted.insert(n);
      } else {
        ASSERT_TRUE(t->Recall().ok());
        deleted.erase(n);
      }
      ASSERT_TRUE(t->Unlock().ok());
    }
    check(step);
    // A failed ASSERT inside check only returns from the lambda, so the loop has to stop here
    // itself.
    if (HasFatalFailure()) return;
  }
  // Navigation in the first order visits exactly the live records, in key order.
  ASSERT_TRUE(t->SetOrder(1).ok());
  std::vector<std::uint32_t> walked = Walk(*t);
  // Every record ever appended minus those left deleted at the end.
  EXPECT_EQ(walked.size(), kod.size() - deleted.size());
  for (std::uint32_t n : walked) EXPECT_EQ(deleted.count(n), 0u);
  // A bulk build of the same expression equals the maintained index key by key.
  std::vector<std::pair<std::string, std::uint32_t>> maintained, rebuilt;
  ASSERT_TRUE(t->IndexAt(1)->Verify(&maintained).ok());
  // The rebuilt index becomes order 3.
  ASSERT_TRUE(t->CreateIndex(dir.File("kod2.ntx"), "KOD+STR(LP,4)").ok());
  ASSERT_TRUE(t->IndexAt(3)->Verify(&rebuilt).ok());
  EXPECT_EQ(maintained, rebuilt);
}

}  // namespace
}  // namespace serwis::store
