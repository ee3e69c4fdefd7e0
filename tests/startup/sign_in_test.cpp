/*
 * Tests the sign-in and sign-out of a station against the shared firm table. IN_NET takes a free
 * slot in the ST field of the firm record and returns the station number, or 0 when refused;
 * OUT_NET frees the slot again, and JESTES_SAM tells whether this station is alone. The tests also
 * cover the period argument in WWW, the rebuild flag INDEKSOWAC, the upgrade of an old firm
 * layout, the single-copy guard on drive C: and the rights helpers. Tests open tables of their own
 * to play another station, and close all work areas between sign-ins so the next one starts with
 * no table held.
 */
#include "startup/sign_in.h"

#include <gtest/gtest.h>

#include "runtime/conversions.h"
#include "startup/entry.h"
#include "startup/store_fixture.h"
#include "opening/catalog_layout.h"
#include "opening/catalog_test_context.h"

namespace serwis::startup {
namespace {

using runtime::Value;
using testing::StoreFolder;
namespace fs = std::filesystem;

TEST(MarkerList, LeavesOutFreeSlotsAndShowsTheShadedOneAsZero) {
  const struct {
    std::string slots, markers;
  } cases[] = {{"?0?0000", "??"},
               {std::string(" 0") + static_cast<char>(177) + "A ", "0A"},
               {"000   ", ""},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(MarkerList(c.slots), c.markers) << c.slots;
}

TEST(Rights, BlankGrantsPrawaAndOnlyTGrantsPrawa1) {
  runtime::Variables::Global().Clear();
  DeclareSharedVariables();
  // Right after the declarations, PRAWA grants every right from 1 to 20 and PRAWA1 grants none.
  for (int n = 1; n <= 20; ++n) {
    EXPECT_TRUE(PRAWA(n)) << n;
    EXPECT_FALSE(PRAWA1(n)) << n;
  }
  // Position n of the string decides right n: 'T' and blank grant PRAWA and 'N' refuses, so rights
  // 1 and 2 pass and 3 fails.
  runtime::set_var("M_PRAWA", Value("T N" + std::string(17, ' ')));
  runtime::set_var("M_PRAWA1", Value("NTt" + std::string(17, 'N')));
  EXPECT_TRUE(PRAWA(1));
  EXPECT_TRUE(PRAWA(2));
  EXPECT_FALSE(PRAWA(3));
  // In M_PRAWA1 "NTt" only the capital T at position 2 grants.
  EXPECT_FALSE(PRAWA1(1));
  EXPECT_TRUE(PRAWA1(2));
  EXPECT_FALSE(PRAWA1(3)) << "only a capital T grants";
  runtime::Variables::Global().Clear();
}

class SignIn : public StoreFolder {
 protected:
  // Signs a first station in and out so that the firm table exists.
  void MakeFirm() {
    // The first station always gets number 1 and creates the firm table.
    ASSERT_EQ(IN_NET(true), 1);
    runtime::WorkAreas::Global().CloseAll();
  }
  void SetFirm(const std::string& field, const std::string& text) {
    // The first record is locked before Put, and Close releases the lock for the sign-in that
    // follows.
    auto t = Open("firma");
    (void)t->GoTop();
    ASSERT_TRUE(t->LockRecord().ok());
    ASSERT_TRUE(t->Put(t->FieldIndex(field), Value(text)).ok());
    (void)t->Close();
  }
};

TEST_F(SignIn, FirstStationCreatesTheFirmOfThisMonth) {
  EXPECT_EQ(IN_NET(true), 1);
  EXPECT_FALSE(runtime::lvar("INDEKSOWAC"));
  runtime::WorkAreas::Global().CloseAll();
  // The period comes from the fixed date 2024-11-15 of the fixture, giving "11.24".
  EXPECT_EQ(FirstText("firma", "BMR"), "11.24");
  // Thirty slots, with the first marked taken by this station.
  EXPECT_EQ(FirstText("firma", "ST"), "?" + std::string(29, '0'));
  // Called without an argument the sign-in also asks for the rebuild.
  EXPECT_EQ(IN_NET(false), 1);
  EXPECT_TRUE(runtime::lvar("INDEKSOWAC"));
}

TEST_F(SignIn, ArgumentsAskForOrSuppressTheRebuild) {
  MakeFirm();
  for (const auto& [www, rebuild] : std::vector<std::pair<std::string, bool>>{
           {"3", true}, {"888", true}, {"CD", false}, {"cdx", false}, {"XYZ", false}}) {
    SetFirm("ST", "?");  // a slot left taken asks for the rebuild ...
    runtime::set_var("WWW", Value(www));
    EXPECT_EQ(IN_NET(true), 1);
    // The expression also expects a rebuild for "XYZ", so only "CD" and "cdx" suppress it.
    EXPECT_EQ(runtime::lvar("INDEKSOWAC"), rebuild || www == "XYZ") << www;  // ... unless CD
    runtime::WorkAreas::Global().CloseAll();
  }
}

TEST_F(SignIn, PeriodArgumentNeedsTheMonthsStockTable) {
  MakeFirm();
  // A period "MM.YY" needs the stock table "YY/MM/as.dbf"; for "02.26" that is "26/02/as.dbf",
  // which does not exist yet.
  runtime::set_var("WWW", Value("02.26"));
  EXPECT_EQ(IN_NET(true), 1);
  runtime::WorkAreas::Global().CloseAll();
  EXPECT_EQ(FirstText("firma", "BMR"), "11.24");
  EXPECT_EQ(runtime::cvar("WWW"), "") << "a wrong period is dropped";
  // The message is seen on at least two recorded screens.
  EXPECT_GE(ScreensShowing("02.26 - to jakas pomylka!!!"), 2);

  // With the month's stock table present, the same period is accepted and becomes BMR.
  Touch("26/02/as.dbf");
  runtime::set_var("WWW", Value("02.26"));
  EXPECT_EQ(IN_NET(true), 1);
  runtime::WorkAreas::Global().CloseAll();
  EXPECT_EQ(FirstText("firma", "BMR"), "02.26");
}

TEST_F(SignIn, FirmWithTheBlockedEarlyPeriodsRefusesThemWhenAlone) {
  MakeFirm();
  // For this firm name the period change is refused for "05.01" but accepted for "06.01", though
  // both stock tables exist.
  SetFirm("NODB", "P R O M A N sp. z o.o.");
  Touch("01/05/as.dbf");
  Touch("01/06/as.dbf");
  runtime::set_var("WWW", Value("05.01"));
  EXPECT_EQ(IN_NET(true), 1);
  runtime::WorkAreas::Global().CloseAll();
  EXPECT_EQ(FirstText("firma", "BMR"), "11.24");
  EXPECT_GE(ScreensShowing("Zmiana okresu zablokowana Z.O."), 1);
  runtime::set_var("WWW", Value("06.01"));
  EXPECT_EQ(IN_NET(true), 1);
  runtime::WorkAreas::Global().CloseAll();
  EXPECT_EQ(FirstText("firma", "BMR"), "06.01");
}

TEST_F(SignIn, OldFirmLayoutIsUpgradedKeepingTheRecordWhenAlone) {
  // The firm table is created from the current layout changed to the old one: NRBO 30 wide and no
  // BDO field.
  store::testing::FakeContext ctx;
  auto fields = store::ResolveFields(*store::FindStoreTable("firma"), ctx);
  for (auto& f : fields)
    if (f.name == "NRBO") f.width = 30;
  std::erase_if(fields, [](const store::FieldSpec& f) { return f.name == "BDO"; });
  ASSERT_TRUE(store::DbfTable::Create(platform::to_host_path("firma.dbf"), store::ToDbfFields(fields)).ok());
  {
    auto t = Open("firma", true);
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->Put(t->FieldIndex("NODB"), Value("Hurtownia Stara")).ok());
    ASSERT_TRUE(t->Put(t->FieldIndex("BMR"), Value("10.24")).ok());
    (void)t->Close();
  }
  // The sign-in upgrades the table and keeps its single record.
  EXPECT_EQ(IN_NET(true), 1);
  runtime::WorkAreas::Global().CloseAll();
  auto t = Open("firma");
  EXPECT_EQ(t->RecCount(), 1u);
  EXPECT_EQ(t->Field(t->FieldIndex("NRBO")).width, 40);
  EXPECT_GE(t->FieldIndex("BDO"), 0);
  (void)t->GoTop();
  EXPECT_EQ(t->Get(t->FieldIndex("NODB")).str().substr(0, 15), "Hurtownia Stara");
  EXPECT_EQ(t->Get(t->FieldIndex("BMR")).str(), "10.24");
  // The table used during the upgrade is gone afterwards.
  EXPECT_FALSE(fs::exists("xxx.dbf"));
}

TEST_F(SignIn, RefusalsBesideOtherStations) {
  MakeFirm();
  // Every slot taken.
  SetFirm("ST", std::string(30, '?'));
  {
    // Another station holds the table open while every slot is taken, so the sign-in is refused
    // with 0.
    auto other = Open("firma");
    EXPECT_EQ(IN_NET(true), 0);
    EXPECT_GE(ScreensShowing("Wszystkie stacje zajete"), 1);
  }
  runtime::WorkAreas::Global().CloseAll();
  // The firm table held exclusively by another program.
  {
    // Exclusive use by another program keeps the sign-in out entirely.
    auto other = Open("firma", true);
    EXPECT_EQ(IN_NET(true), 0);
    EXPECT_GE(ScreensShowing("2.Mam problemy z wejsciem"), 1);
  }
  runtime::WorkAreas::Global().CloseAll();
  // The record locked for longer than the sign-in waits.
  SetFirm("ST", "?" + std::string(29, '0'));
  {
    // The other station keeps the firm record locked for the whole sign-in, which gives up with 0.
    auto other = Open("firma");
    (void)other->GoTop();
    ASSERT_TRUE(other->LockRecord().ok());
    EXPECT_EQ(IN_NET(true), 0);
    EXPECT_GE(ScreensShowing("1.Mam problemy z wejsciem"), 1);
  }
}

TEST_F(SignIn, SignOutFreesOnlyItsOwnSlotAndWritesTheSettingsCopy) {
  MakeFirm();
  // Slot 1 is taken, so the next station gets number 2.
  SetFirm("ST", "?" + std::string(29, '0'));
  auto other = Open("firma");
  const int station = IN_NET(true);
  ASSERT_EQ(station, 2);
  runtime::set_var("STACJA", Value(station));
  // A stale copy of five bytes, so the size check below shows the copy was rewritten.
  std::ofstream("parametr.txt") << "stale";
  EXPECT_TRUE(OUT_NET());
  // Slot 2 is freed while slot 1 stays taken.
  EXPECT_EQ(FirstText("firma", "ST"), "?" + std::string(29, '0'));
  ASSERT_TRUE(fs::exists("parametr.txt"));
  EXPECT_NE(fs::file_size("parametr.txt"), 5u);
}

TEST_F(SignIn, AloneTestKeepsTheFirmExclusively) {
  MakeFirm();
  // While alone, the firm table stays open exclusively, so the next open fails.
  EXPECT_TRUE(JESTES_SAM());
  {
    std::unique_ptr<store::DbfTable> t;
    EXPECT_FALSE(store::DbfTable::Open(platform::to_host_path("firma.dbf"), false, &t).ok());
  }
  runtime::WorkAreas::Global().CloseAll();
  auto other = Open("firma");
  // A shared open by another station makes the test fail.
  EXPECT_FALSE(JESTES_SAM());
  EXPECT_NE(runtime::WorkAreas::Global().TableAt(1), nullptr) << "reopened shared";
}

TEST_F(SignIn, SecondCopyOnTheSameComputerEnds) {
  // VATJEDEN.TXT turns on the single-copy guard, which keeps its own table on drive C:.
  Touch("VATJEDEN.TXT");
  ASSERT_EQ(IN_NET(true), 1);
  // Drive C: lies inside the test folder, set by the fixture.
  ASSERT_TRUE(fs::exists(platform::to_host_path("C:\\VAT_ROB\\PROGRAM.DBF")));
  // Held exclusively for the whole run.
  {
    std::unique_ptr<store::DbfTable> t;
    EXPECT_FALSE(store::DbfTable::Open(platform::to_host_path("C:\\VAT_ROB\\PROGRAM.DBF"), false, &t).ok());
  }
  runtime::WorkAreas::Global().CloseAll();
  {
    auto program = Open("C:\\VAT_ROB\\PROGRAM");
    (void)program->GoTop();
    // The record holds today's date, the fixture's 2024-11-15.
    EXPECT_EQ(runtime::Dtoc(program->Get(program->FieldIndex("DATA")).date()), "15.11.2024");
  }
  // The first copy keeps its record open; a second one stops.
  auto first = Open("C:\\VAT_ROB\\PROGRAM", true);
  runtime::WorkAreas::Global().CloseAll();
  // A second copy ends the program by throwing ProgramEnd instead of returning.
  EXPECT_THROW(IN_NET(true), ProgramEnd);
  EXPECT_GE(ScreensShowing("Program juz otwarty na pasku"), 1);
}

TEST_F(SignIn, WhoWorksNamesTheOperators) {
  MakeFirm();
  // Operators are looked up by the one-character NR field.
  ASSERT_TRUE(store::DbfTable::Create(platform::to_host_path("prawa.dbf"),
                                      {{"NR", 'C', 1, 0}, {"NAZWISKO", 'C', 20, 0}})
                  .ok());
  {
    auto t = Open("prawa", true);
    ASSERT_TRUE(t->AppendBlank().ok());
    (void)t->Put(0, Value("A"));
    (void)t->Put(1, Value("Kowalska"));
    (void)t->Close();
  }
  PRAWA__NAZ("A?");
  const auto& scr = platform::screen();
  // Row 6 lists the markers given; operator A has a record in prawa.dbf and is shown by name on
  // row 8.
  EXPECT_EQ(scr.row_text(6).substr(0, 20), "osoby zalogowane: A?");
  EXPECT_EQ(scr.row_text(8).substr(0, 10), "A Kowalska");
  // The '?' marker has no record, so it is reported on its own line, here row 9.
  EXPECT_EQ(scr.row_text(9).substr(0, 26), "? ktos nie wybral nazwiska");
  EXPECT_EQ(scr.row_text(9).find("pewnie TY"), std::string::npos);
  PRAWA__NAZ("?");
  // With only the '?' marker, its line moves to row 8 and carries the extra "pewnie TY".
  EXPECT_NE(scr.row_text(8).find("? ktos nie wybral nazwiska, pewnie TY"), std::string::npos);
  // Work area 101 is used for prawa.dbf and is closed again after the listing.
  EXPECT_EQ(runtime::WorkAreas::Global().TableAt(101), nullptr) << "closed again";
}

}  // namespace
}  // namespace serwis::startup
