/*
 * Tests the network table routines against real files in a scratch folder that is made the current
 * directory. The routines covered are parsing structure text, creating tables with TWORZ and its
 * audit log, FileInUse, opening with NET_USE, record and file locks with timed retries, ADD_REC,
 * text-file helpers, and copying between work areas. The fixture swaps the retry wait for a
 * recorder, so retries cost no time and can be counted, and it captures store notices. A second
 * DbfTable opened on the same file acts as another station that holds handles and locks.
 */
#include "store/net_routines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/runtime_error.h"
#include "runtime/work_area.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using runtime::Value;

class NetRoutines : public ::testing::Test {
 protected:
  // The routines take relative paths, so each test runs inside its own scratch folder. TearDown
  // restores the old directory.
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    // Each wait is recorded in seconds instead of sleeping.
    SetRetryWait([this](double s) { waits_.push_back(s); });
    // Both kinds of notice go to one list, and the tests look at its last entry.
    SetStoreNotices({[this](std::string_view t) { notices_.emplace_back(t); },
                     [this](std::string_view t) { notices_.emplace_back(t); }});
    // The global work areas outlive a test, so they are closed and area 1 is selected to start
    // clean.
    runtime::WorkAreas::Global().CloseAll();
    (void)runtime::WorkAreas::Global().Select(1);
  }
  void TearDown() override {
    // Areas are closed before the hooks are reset and the directory is restored, so no open table
    // points into the scratch folder once it is gone.
    runtime::WorkAreas::Global().CloseAll();
    SetRetryWait(nullptr);
    SetStoreNotices({});
    std::filesystem::current_path(old_);
  }
  testing::ScratchDir dir_;
  std::filesystem::path old_;
  std::vector<double> waits_;
  std::vector<std::string> notices_;
};

TEST_F(NetRoutines, StructureTextParsing) {
  std::string file;
  std::vector<DbfField> f;
  // Structure text is the file name followed by groups of name, type, width and decimals. Padding
  // is trimmed ("NRD       " becomes NRD, "  8" becomes 8), and the backslash in the file name is
  // kept as given.
  ASSERT_TRUE(ParseStructure("rob\\dow01,NRD       ,C,  8,0,ILOSC,N,12, 3,DATA,D,8,0,OK,L,1,0", &file, &f));
  EXPECT_EQ(file, "rob\\dow01");
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].name, "NRD");
  EXPECT_EQ(f[0].width, 8);
  EXPECT_EQ(f[1].type, 'N');
  EXPECT_EQ(f[1].width, 12);
  EXPECT_EQ(f[1].decimals, 3);
  // The last decimals may end the text without a comma; or be missing.
  ASSERT_TRUE(ParseStructure("x,A,C,3,0,B,N,5", &file, &f));
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[1].decimals, 0);
  // A name with no field groups is rejected.
  EXPECT_FALSE(ParseStructure("only_a_name", &file, &f));
}

TEST_F(NetRoutines, TworzReplacesTablesAndKeepsTheAudit) {
  std::filesystem::create_directories("24/11");
  // The backslash path is created as 24/11/dowod.dbf. Together with the later check for
  // strukt03.dbf and the strukt07 test, the third argument numbers the work file.
  ASSERT_TRUE(TWORZ("24\\11\\dowod,NRD,C,8,0,ILOSC,N,10,2", true, 3));
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open("24/11/dowod.dbf", false, &t).ok());
  ASSERT_EQ(t->FieldCount(), 2);
  EXPECT_EQ(t->Field(1).decimals, 2);
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->Put(0, Value("X")).ok());
  t.reset();
  // Again with another layout: an empty table of the new layout.
  ASSERT_TRUE(TWORZ("24\\11\\dowod,KOD,C,5,0", true, 3));
  ASSERT_TRUE(DbfTable::Open("24/11/dowod.dbf", false, &t).ok());
  EXPECT_EQ(t->FieldCount(), 1);
  EXPECT_EQ(t->RecCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists("strukt03.dbf")) << "the work file is removed";
  // Two creations of a period's document headers: newest line first.
  std::string log = testing::ReadFileBytes("DOWOD.LOG");
  size_t first = log.find("plik: 24\\11\\dowod");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("\r\n\r\n"), log.find("\r\n")) << "an empty line after the newest";
  EXPECT_NE(log.find("plik: 24\\11\\dowod", first + 1), std::string::npos);
  // A work table of the station folder is not audited.
  std::filesystem::create_directories("rob");
  std::string before = testing::ReadFileBytes("DOWOD.LOG");
  ASSERT_TRUE(TWORZ("rob\\dowod01,KOD,C,5,0", true, 3));
  EXPECT_EQ(testing::ReadFileBytes("DOWOD.LOG"), before);
}

TEST_F(NetRoutines, TworzSkipsAWorkFileInUseByAnotherStation) {
  // The work file numbered 7 is held open by another handle. FileInUse finds it under an
  // upper-case name and reports an unopened file as free.
  ASSERT_TRUE(DbfTable::Create("strukt07.dbf", {{"A", 'C', 1, 0}}).ok());
  std::unique_ptr<DbfTable> other;
  ASSERT_TRUE(DbfTable::Open("strukt07.dbf", false, &other).ok());
  EXPECT_TRUE(FileInUse("STRUKT07.DBF"));
  EXPECT_FALSE(FileInUse("nowa.dbf"));
  ASSERT_TRUE(TWORZ("nowa,KOD,C,5,0", true, 7));
  EXPECT_TRUE(std::filesystem::exists("strukt07.dbf")) << "the busy work file is left alone";
  EXPECT_TRUE(std::filesystem::exists("nowa.dbf"));
}

// A table another station has open is never deleted under it (deleting an
// open file succeeds on this host): TWORZ says so and leaves it.
TEST_F(NetRoutines, TworzLeavesATableInUseByAnotherStation) {
  ASSERT_TRUE(TWORZ("nowa,KOD,C,5,0", true, 3));
  std::unique_ptr<DbfTable> other;
  ASSERT_TRUE(DbfTable::Open("nowa.dbf", false, &other).ok());
  ASSERT_TRUE(other->AppendBlank().ok());
  ASSERT_TRUE(other->Put(0, Value("AB")).ok());
  ASSERT_TRUE(other->Unlock().ok());
  // The widened layout is refused with a notice, and the old file keeps its width of 5 and its one
  // record.
  EXPECT_FALSE(TWORZ("nowa,KOD,C,9,0", true, 3));
  EXPECT_EQ(notices_.back(), "Plik nowa niedostepny");
  other.reset();
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open("nowa.dbf", false, &t).ok());
  EXPECT_EQ(t->Field(0).width, 5) << "the old table stays";
  EXPECT_EQ(t->RecCount(), 1u);
}

TEST_F(NetRoutines, NetUseRetriesOnceASecondWhileBusy) {
  ASSERT_TRUE(DbfTable::Create("firma.dbf", {{"NODB", 'C', 20, 0}}).ok());
  std::unique_ptr<DbfTable> other;
  ASSERT_TRUE(DbfTable::Open("firma.dbf", true, &other).ok());
  // The other handle holds the file, and the last argument is the number of attempts: each failed
  // attempt is followed by one one-second wait, so 1 gives one wait and 3 give three.
  EXPECT_FALSE(NET_USE("firma", "firma", false, 1));
  EXPECT_TRUE(NETERR());
  EXPECT_EQ(waits_, std::vector<double>{1.0}) << "one attempt, then one second";
  waits_.clear();
  EXPECT_FALSE(NET_USE("FIRMA", "", true, 3));
  EXPECT_EQ(waits_.size(), 3u);
  EXPECT_EQ(notices_.back(), "Otwieram plik FIRMA.dbf");
  other.reset();
  EXPECT_TRUE(NET_USE("FIRMA", "", false, 1));
  EXPECT_FALSE(NETERR());
  // Once the file is free, the open succeeds, NETERR clears, and area 1 carries the name FIRMA
  // after an empty alias.
  EXPECT_EQ(runtime::WorkAreas::Global().Alias(1), "FIRMA");
}

// A table that is missing or damaged is no matter of waiting: NET_USE says
// which at once, without a retry and without calling it busy.
TEST_F(NetRoutines, NetUseReportsAMissingOrDamagedTableAtOnce) {
  ASSERT_TRUE(DbfTable::Create("zla.dbf", {{"NODB", 'C', 20, 0}}).ok());
  std::string bytes = testing::ReadFileBytes("zla.dbf");
  // Bytes 8 and 9 are the header length, low byte first, here set to 1.
  bytes[8] = '\x01';  // a header length that leaves no room for the fields
  bytes[9] = '\0';
  testing::WriteFileBytes("zla.dbf", bytes);
  const struct {
    const char* file;
    Status::Code code;
    const char* says;
  } cases[] = {{"brak", Status::Code::kNotFound, "Plik brak nie istnieje"},
               {"zla", Status::Code::kDamaged, "Plik zla uszkodzony"}};
  // Each case must throw TableOpenError with its own code and a description that starts with its
  // message. No wait may be recorded, and area 1 stays unused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    waits_.clear();
    try {
      (void)NET_USE(c.file, "", false, 5);
      ADD_FAILURE() << "opened";
    } catch (const TableOpenError& e) {
      EXPECT_EQ(e.status().code(), c.code) << e.status().message();
      EXPECT_EQ(e.description().rfind(c.says, 0), 0u) << e.description();
      EXPECT_EQ(e.description().find("niedostepny"), std::string::npos);
    }
    EXPECT_TRUE(waits_.empty());
    EXPECT_FALSE(runtime::WorkAreas::Global().Used(1));
  }
}

TEST_F(NetRoutines, LockRetriesFollowTheirTimes) {
  ASSERT_TRUE(DbfTable::Create("as.dbf", {{"KOD", 'C', 5, 0}}).ok());
  ASSERT_TRUE(NET_USE("as", "", false, 1));
  ASSERT_TRUE(ADD_REC(1));
  UNLOCK();
  std::unique_ptr<DbfTable> other;
  ASSERT_TRUE(DbfTable::Open("as.dbf", false, &other).ok());
  ASSERT_TRUE(other->GoTo(1).ok());
  ASSERT_TRUE(other->LockRecord().ok());
  DbfTable* t = CurrentDbf();
  ASSERT_TRUE(t->GoTo(1).ok());

  struct Case {
    const char* what;
    std::function<bool()> call;
    size_t waits;
  };
  // The number of waits is twice the argument: REC_LOCK(1) tries three times and waits twice,
  // REC_LOCK(10) tries twenty-one times. Without an argument there is a single attempt.
  std::vector<Case> cases = {
      {"REC_LOCK(1)", [] { return REC_LOCK(1); }, 2},     // three attempts
      {"REC_LOCK(10)", [] { return REC_LOCK(10); }, 20},  // twenty-one attempts
      {"REC_LOCK()", [] { return REC_LOCK(); }, 0},
      {"FIL_LOCK(1)", [] { return FIL_LOCK(1); }, 2},
  };
  for (const Case& c : cases) {
    waits_.clear();
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(waits_.size(), c.waits) << c.what;
  }
  // REC_LOCK(0) waits until the other station lets go.
  int rounds = 0;
  // The fifth wait releases the other station's lock, so REC_LOCK(0), which retries without limit,
  // succeeds on the next attempt.
  SetRetryWait([&](double) {
    if (++rounds == 5) (void)other->Unlock();
  });
  EXPECT_TRUE(REC_LOCK(0));
  EXPECT_EQ(rounds, 5);
  // The other station's table lock blocks appends; ADD_REC gives up in time.
  UNLOCK();
  ASSERT_TRUE(other->LockFile().ok());
  rounds = 0;
  SetRetryWait([&](double) { ++rounds; });
  // The other station's file lock blocks the append. ADD_REC(2) waits four times, twice its
  // argument, then fails and sets NETERR.
  EXPECT_FALSE(ADD_REC(2));
  EXPECT_TRUE(NETERR());
  EXPECT_EQ(rounds, 4);
}

// Another station holds the lock of the record number the next append
// takes: the append happens once and the retries only wait for that lock.
TEST_F(NetRoutines, AddRecAppendsOnceWhenTheNewRecordsLockIsBusy) {
  ASSERT_TRUE(DbfTable::Create("dow.dbf", {{"NRD", 'C', 8, 0}}).ok());
  ASSERT_TRUE(NET_USE("dow", "", false, 1));
  ASSERT_TRUE(ADD_REC(1));
  UNLOCK();
  std::unique_ptr<DbfTable> other;
  ASSERT_TRUE(DbfTable::Open("dow.dbf", false, &other).ok());
  ASSERT_TRUE(other->LockRecord(2).ok());
  int rounds = 0;
  SetRetryWait([&](double) {
    if (++rounds == 3) (void)other->Unlock();
  });
  // Record 2 is locked elsewhere. After three waits the lock frees, and the single appended record
  // is current and locked by this station.
  ASSERT_TRUE(ADD_REC(5));
  DbfTable* t = CurrentDbf();
  EXPECT_EQ(t->RecCount(), 2u) << "one blank record for one call";
  EXPECT_EQ(t->RecNo(), 2u);
  EXPECT_TRUE(t->RecordLocked(2));
  ASSERT_TRUE(t->Put(0, Value("FV000001")).ok());
  UNLOCK();
  // Given up in time, it still leaves one record, never a second.
  ASSERT_TRUE(other->LockRecord(3).ok());
  rounds = 0;
  SetRetryWait([&](double) { ++rounds; });
  // Giving up still leaves the one blank record that was appended, so the count rises from 2 to 3.
  EXPECT_FALSE(ADD_REC(1));
  EXPECT_TRUE(NETERR());
  EXPECT_EQ(CurrentDbf()->RecCount(), 3u);
}

TEST_F(NetRoutines, FileHelpers) {
  testing::WriteFileBytes("pack_as.txt", "");
  // FILE_X removes spaces and finds pack_as.txt under an upper-case name.
  EXPECT_TRUE(FILE_X("PACK_AS.TXT"));
  EXPECT_TRUE(FILE_X("PACK _AS.TXT")) << "spaces removed";
  EXPECT_FALSE(FILE_X("MAG_3_4.TXT"));
  EXPECT_EQ(USUN_SPACJE(" a b  c "), "abc");

  // DOKLEJ_TXT creates the logi folder and appends each text as a line ending in CRLF.
  EXPECT_TRUE(DOKLEJ_TXT("logi\\a.txt", "one"));
  EXPECT_TRUE(DOKLEJ_TXT("logi\\a.txt", "two"));
  EXPECT_EQ(testing::ReadFileBytes("logi/a.txt"), "one\r\ntwo\r\n");

  testing::WriteFileBytes("src.txt", "l1\r\n\r\nl2\nl3\r\n");
  testing::WriteFileBytes("dst.txt", "x\r\n");
  // Of src's lines l1, empty, l2 and l3, the result holds l1 and l2, each ending in CRLF: the
  // empty line is dropped and two lines are copied.
  FDOKLEJ("dst.txt", "src.txt", 2);
  EXPECT_EQ(testing::ReadFileBytes("dst.txt"), "x\r\nl1\r\nl2\r\n");
  FDOKLEJ("missing.txt", "src.txt");
  // A missing destination is not created.
  EXPECT_FALSE(std::filesystem::exists("missing.txt"));
}

TEST_F(NetRoutines, AppendAndUpdateBetweenAreas) {
  ASSERT_TRUE(DbfTable::Create("y.dbf", {{"KOD", 'C', 4, 0}, {"ILE", 'N', 5, 0}, {"OPIS", 'C', 6, 0}}).ok());
  ASSERT_TRUE(DbfTable::Create("x.dbf", {{"KOD", 'C', 4, 0}, {"ILE", 'N', 5, 0}, {"OPIS", 'N', 3, 0},
                                         {"RECNO_Y", 'N', 6, 0}}).ok());
  auto& areas = runtime::WorkAreas::Global();
  ASSERT_TRUE(areas.Select(2).ok());
  ASSERT_TRUE(NET_USE("y", "Y", false, 1));
  const char* kody[] = {"A1", "B1", "B2", "C1"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(ADD_REC(1));
    DbfTable* y = CurrentDbf();
    ASSERT_TRUE(y->Put(0, Value(kody[i])).ok());
    ASSERT_TRUE(y->Put(1, Value(i + 1)).ok());
    ASSERT_TRUE(y->Put(2, Value("o")).ok());
    UNLOCK();
  }
  ASSERT_TRUE(IndexOn("KOD", "y").ok());
  ASSERT_TRUE(areas.Select(3).ok());
  ASSERT_TRUE(NET_USE("x", "X", true, 1));
  ASSERT_TRUE(IndexOn("KOD", "x").ok());
  // Only Y's records with KOD "B" are appended, in KOD order. Fields are copied by matching name
  // and type, so OPIS, a number in X, stays 0. RECNO_Y takes the source record number, 3 for B2,
  // and area 3 stays selected.
  ASSERT_TRUE(APPEND_X_FROM_Y("X", "Y", Value("B"), "KOD = \"B\""));
  EXPECT_EQ(areas.Current(), 3);
  DbfTable* x = CurrentDbf();
  ASSERT_EQ(x->RecCount(), 2u);
  ASSERT_TRUE(x->GoTo(2).ok());
  EXPECT_EQ(x->Get(0).str(), "B2  ");
  EXPECT_EQ(x->Get(1).num(), 3.0);
  EXPECT_EQ(x->Get(2).num(), 0.0) << "OPIS differs in type and is not copied";
  EXPECT_EQ(x->Get(3).num(), 3.0) << "RECNO_Y";

  // Update: B1 and B2 exist, A1 and C1 are added; quantities copied.
  ASSERT_TRUE(x->GoTo(1).ok());
  ASSERT_TRUE(x->LockRecord().ok());
  ASSERT_TRUE(x->Put(1, Value(99)).ok());
  ASSERT_TRUE(x->Unlock().ok());
  // Matching is by KOD: B1's changed quantity 99 is overwritten with Y's 2, and A1 and C1 are
  // appended.
  ASSERT_TRUE(UPDATE_X_FROM_Y("X", "Y", "KOD"));
  EXPECT_EQ(x->RecCount(), 4u);
  std::vector<std::string> got;
  ASSERT_TRUE(x->SetOrder(1).ok());
  // The walk follows index order 1, so the results are sorted by KOD.
  for ((void)x->GoTop(); !x->Eof(); (void)x->Skip(1)) got.push_back(x->Get(0).str() + std::to_string(int(x->Get(1).num())));
  EXPECT_EQ(got, (std::vector<std::string>{"A1  1", "B1  2", "B2  3", "C1  4"}));
}

}  // namespace
}  // namespace serwis::store
