#include "opening/init_dbf.h"
#include "opening/recorded_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/fault_file_system.h"
#include "platform/paths.h"
#include "runtime/call_registry.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "opening/catalog_test_context.h"
#include "store/dbf_table.h"
#include "opening/init_dbf_internal.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::store {
namespace {

namespace fs = std::filesystem;
using runtime::Value;

std::string Host(const std::string& dos, const char* ext) {
  return platform::to_host_path(dos + ext);
}

// A firm's data folder with a complete store for period 24\11, as the
// rebuild leaves it: every table of the period with its indexes, the firm
// record, no settlement history and no station buffer yet.
class InitDbf : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/init_dbf_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    fs::create_directories("24/11");
    fs::create_directories("rob");
    runtime::WorkAreas::Global().CloseAll();
    runtime::Variables::Global().Clear();
    runtime::Variables::Global().DeclarePublic("STACJA", Value(1));
    runtime::Variables::Global().DeclarePublic("WWW", Value(""));
    runtime::ClearRoutines();
    SetRetryWait([](double) {});  // a busy table is reported without waiting
    ui::SetMessageWindowLog([this](std::string_view text) { notices_.emplace_back(text); });
    runtime::RegisterRoutine("OUT_NET", [this](const std::vector<Value>&) {
      ++sign_outs_;
      return Value(true);
    });
    runtime::RegisterRoutine("INIT_NTX", [this](const std::vector<Value>&) {
      ++rebuilds_;
      return Value(true);
    });
    MakeTable("firma", "firma", {{Value("1"), Value("Hurtownia Testowa")}});
    SetFirmPeriod("11.24");
    for (const char* id : {"as", "zo", "zd", "zp", "zf", "dow", "dow_qr", "dowod", "fa_n", "slow",
                           "pk"})
      MakeTable(FindStoreTable(id)->file, id);
    MakeTable("zn", "zn");
  }
  void TearDown() override {
    ui::SetMessageWindowLog({});
    runtime::WorkAreas::Global().CloseAll();
    runtime::ClearRoutines();
    runtime::Variables::Global().Clear();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // Creates a table from the catalogue (file pattern resolved for 24\11 and
  // station 1), with its indexes, optionally replacing fields and adding
  // records given in field order.
  void MakeTable(const std::string& pattern, const std::string& id,
                 const std::vector<std::vector<Value>>& records = {},
                 const std::vector<FieldSpec>& changed = {}) {
    const std::string file = ResolveFileName(pattern, "24\\11", 1);
    std::vector<FieldSpec> fields = ResolveFields(*FindStoreTable(id), ctx_);
    for (const FieldSpec& c : changed)
      for (FieldSpec& f : fields)
        if (f.name == c.name) f = c;
    ASSERT_TRUE(DbfTable::Create(Host(file, ".dbf"), ToDbfFields(fields)).ok()) << file;
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(Host(file, ".dbf"), true, &t).ok());
    for (const auto& values : records) {
      ASSERT_TRUE(t->AppendBlank().ok());
      for (size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(t->Put(int(i), values[i]).ok());
      ASSERT_TRUE(t->Unlock().ok());
    }
    for (const IndexPlan& p : PlanIndexes(id, ctx_, &fields, 1)) {
      const auto s = t->CreateIndex(Host(p.file, ".ntx"), p.expression);
      ASSERT_TRUE(s.ok()) << p.file << ": " << s.message();
    }
    ASSERT_TRUE(t->Close().ok());
  }

  void SetFirmPeriod(const std::string& bmr) {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(Host("firma", ".dbf"), true, &t).ok());
    ASSERT_TRUE(t->GoTop().ok());
    ASSERT_TRUE(t->LockRecord().ok());
    ASSERT_TRUE(t->Put(t->FieldIndex("BMR"), Value(bmr)).ok());
    ASSERT_TRUE(t->Close().ok());
  }

  // Another station holding a table open.
  std::unique_ptr<DbfTable> Hold(const std::string& dos, bool exclusive) {
    std::unique_ptr<DbfTable> t;
    EXPECT_TRUE(DbfTable::Open(Host(dos, ".dbf"), exclusive, &t).ok()) << dos;
    return t;
  }

  static void Touch(const std::string& name) { std::ofstream(name).put('\n'); }

  static runtime::Table* Area(int n) { return runtime::WorkAreas::Global().TableAt(n); }
  static DbfTable* Dbf(int n) { return dynamic_cast<DbfTable*>(Area(n)); }

  static std::string Text(const std::string& name) {
    const Value* v = runtime::Variables::Global().Find(name);
    return v && v->is_char() ? v->str() : "?";
  }

  testing::FakeContext ctx_;
  std::vector<std::string> notices_;
  int sign_outs_ = 0;
  int rebuilds_ = 0;
  fs::path old_, dir_;
};

TEST_F(InitDbf, OpensEveryStoreTableInItsAreaWithItsOrders) {
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
  auto& areas = runtime::WorkAreas::Global();
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "FIRMA"}, {2, "AS"},   {3, "ZO"},   {4, "DD"},     {5, "DOW"},  {6, "DOWOD"},
      {7, "FA_N"},  {8, "FA_NX"}, {9, "SLOW"}, {10, "PK"},   {15, "DOW_QR"},
      {103, "ZD"},  {104, "ZP"}, {203, "ZF"}, {204, "ZN"}};
  for (const auto& [area, alias] : expected) EXPECT_EQ(areas.Alias(area), alias) << area;
  EXPECT_EQ(Area(2)->OrderCount(), 2);
  EXPECT_EQ(Area(2)->OrderKey(2), "nazwa");
  EXPECT_EQ(Area(3)->OrderCount(), 2);
  EXPECT_EQ(Area(5)->OrderCount(), 3);
  EXPECT_EQ(Area(6)->OrderCount(), 2);
  EXPECT_EQ(Area(7)->OrderKey(2),
            "kto+odb+IIF(mag<>\"0\",rd+\"-\"+nrd,SUBSTR(tresc,1,12))+STR(obwn+obma,15,2)+"
            "STR(RECNO(),6)");
  // Created by the opening: the settlement history and the station buffer.
  EXPECT_TRUE(fs::exists("24/11/fa_nx.dbf"));
  EXPECT_EQ(Area(8)->OrderKey(1), "DTOS(R_DATA) + R_CZAS + ZAP + STR(RECNO(),6)");
  EXPECT_TRUE(fs::exists("rob/d01.dbf"));
  EXPECT_EQ(Area(4)->OrderKey(1), "mag+indeks+lp");
  // The chart of accounts is never empty.
  EXPECT_EQ(Area(10)->RecCount(), 1u);
  EXPECT_FALSE(Dbf(1)->exclusive());
  EXPECT_FALSE(Dbf(3)->exclusive());
  EXPECT_EQ(Text("HH"), "24\\11");
  EXPECT_EQ(Text("PLIK"), "rob\\wydruk01.prn");
  EXPECT_EQ(runtime::Variables::Global().Get("LEN_KOD13").num(), 13);
  EXPECT_FALSE(runtime::Variables::Global().Get("JEST_KOD13").logical());
  EXPECT_EQ(rebuilds_, 0);
  EXPECT_TRUE(notices_.empty()) << ::testing::PrintToString(notices_);
}

// The station's QR-code buffer is opened in area 14, created when missing;
// with "KOD_QR.TXT" it is ordered by item, and an order missing from an
// existing buffer is built without losing its lines.
TEST_F(InitDbf, StationQrBufferIsCreatedOpenedAndOrdered) {
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
  auto& areas = runtime::WorkAreas::Global();
  EXPECT_EQ(areas.Alias(14), "DD_QR");
  ASSERT_NE(Dbf(14), nullptr);
  EXPECT_FALSE(Dbf(14)->exclusive());
  EXPECT_EQ(Area(14)->OrderCount(), 0);
  EXPECT_TRUE(fs::exists("rob/dd_qr01.dbf"));
  EXPECT_FALSE(fs::exists("rob/dd_qr01.ntx"));
  const std::vector<std::string> names = {"RD", "NRD", "MAG", "INDEKS", "KOD_QR", "X"};
  ASSERT_EQ(Area(14)->FieldCount(), static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Area(14)->Field(int(i)).name, names[i]);
  // The opening leaves the station buffer selected.
  EXPECT_EQ(areas.Current(), 4);

  // A line written into the buffer survives the order being added later.
  ASSERT_TRUE(Dbf(14)->AppendBlank().ok());
  ASSERT_TRUE(Dbf(14)->Put(Area(14)->FieldIndex("INDEKS"), Value("QR1")).ok());
  ASSERT_TRUE(Dbf(14)->Unlock().ok());
  areas.CloseAll();
  Touch("KOD_QR.TXT");
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
  EXPECT_TRUE(fs::exists("rob/dd_qr01.ntx"));
  ASSERT_EQ(Area(14)->OrderCount(), 1);
  EXPECT_EQ(Area(14)->OrderKey(1), "mag+indeks+STR(RECNO(),4)");
  EXPECT_EQ(Area(14)->RecCount(), 1u);

  // Station 2 gets its own buffer, created with the order.
  areas.CloseAll();
  runtime::Variables::Global().Set("STACJA", Value(2));
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
  EXPECT_TRUE(fs::exists("rob/dd_qr02.dbf"));
  EXPECT_TRUE(fs::exists("rob/dd_qr02.ntx"));
  EXPECT_EQ(Area(14)->RecCount(), 0u);
  EXPECT_EQ(Area(14)->OrderKey(1), "mag+indeks+STR(RECNO(),4)");
}

TEST_F(InitDbf, StationQrBufferHeldElsewhereIsUnavailable) {
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen);
  runtime::WorkAreas::Global().CloseAll();
  auto other = Hold("rob\\dd_qr01", true);
  notices_.clear();
  EXPECT_EQ(INIT_DBF(), InitDbfResult::kFailed);
  EXPECT_EQ(notices_, std::vector<std::string>{"Plik rob\\dd_qr01 niedostepny"});
}

TEST_F(InitDbf, FailuresNoticeAndReturnOrEnd) {
  {
    // Another program holds the firm table alone: wait, sign out, end.
    auto other = Hold("firma", true);
    EXPECT_EQ(INIT_DBF(), InitDbfResult::kEndProgram);
    EXPECT_EQ(notices_, std::vector<std::string>{"Musisz zaczekac"});
    EXPECT_EQ(sign_outs_, 1);
  }
  notices_.clear();
  fs::remove("24/11/dow.dbf");
  EXPECT_EQ(INIT_DBF(), InitDbfResult::kFailed);
  EXPECT_EQ(notices_, std::vector<std::string>{"Plik 24\\11\\dow niedostepny"});
  EXPECT_EQ(sign_outs_, 1);
}

TEST_F(InitDbf, MissingStockIndexOrNarrowBarCodeHandsOverToTheRebuild) {
  fs::remove("24/11/as.ntx");
  EXPECT_EQ(INIT_DBF(), InitDbfResult::kOpen);
  EXPECT_EQ(rebuilds_, 1);
  EXPECT_FALSE(runtime::WorkAreas::Global().Used(5));  // nothing opened after it

  MakeTable("{HH}\\as", "as", {}, {});
  Touch("KOD20.TXT");  // the stock table has no bar code at all
  {
    // With another station on the stock table the store opens as it is.
    auto other = Hold("24\\11\\as", false);
    EXPECT_EQ(INIT_DBF(), InitDbfResult::kOpen);
    EXPECT_EQ(rebuilds_, 1);
    EXPECT_TRUE(runtime::WorkAreas::Global().Used(5));
  }
  runtime::WorkAreas::Global().CloseAll();
  EXPECT_EQ(INIT_DBF(), InitDbfResult::kOpen);
  EXPECT_EQ(rebuilds_, 2);

  // Without a rebuild to hand over to, the stock counts as unavailable.
  runtime::WorkAreas::Global().CloseAll();
  runtime::ClearRoutines();
  EXPECT_EQ(INIT_DBF(), InitDbfResult::kFailed);
  EXPECT_EQ(notices_, std::vector<std::string>{"Plik 24\\11\\as niedostepny"});
}

TEST_F(InitDbf, BusyBatchTableIsNoticedAndOpeningGoesOn) {
  Touch("PARTIA20.TXT");
  ctx_.markers.insert("PARTIA20.TXT");
  MakeTable("partia20", "partia20");
  {
    auto other = Hold("partia20", true);
    EXPECT_EQ(INIT_DBF(), InitDbfResult::kOpen);
    EXPECT_EQ(notices_, std::vector<std::string>{"2.Ktos uzywa PARTIA20.DBF"});
    EXPECT_FALSE(runtime::WorkAreas::Global().Used(202));
  }
  notices_.clear();
  EXPECT_EQ(INIT_DBF(), InitDbfResult::kOpen);
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(Area(202)->OrderCount(), 2);
}

// Customers with the old 30-character account number and two records.
class InitDbfUpgrade : public InitDbf {
 protected:
  void SetUp() override {
    InitDbf::SetUp();
    const FieldSpec narrow{"NRBO", 'C', 30, 0};
    MakeTable("{HH}\\zo", "zo",
              {{Value("K001"), Value("Pierwszy Klient")}, {Value("K002"), Value("Drugi Klient")}},
              {narrow});
  }
  static int ZoWidth(const std::string& field) {
    std::unique_ptr<DbfTable> t;
    EXPECT_TRUE(DbfTable::Open(Host("24\\11\\zo", ".dbf"), false, &t).ok());
    const int i = t->FieldIndex(field);
    return i < 0 ? 0 : t->Field(i).width;
  }
  static std::vector<std::string> ZoCodes() {
    std::vector<std::string> codes;
    runtime::Table* zo = Area(3);
    EXPECT_TRUE(zo->SetOrder(1).ok());
    for ((void)zo->GoTop(); !zo->Eof(); (void)zo->Skip(1)) codes.push_back(zo->Get(zo->FieldIndex("ODB")).str());
    return codes;
  }
};

TEST_F(InitDbfUpgrade, StationAloneRecreatesCustomersKeepingEveryRecord) {
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
  EXPECT_EQ(Area(3)->Field(Area(3)->FieldIndex("NRBO")).width, 40);
  EXPECT_EQ(ZoCodes(), (std::vector<std::string>{"K001    ", "K002    "}));
  EXPECT_TRUE(Area(3)->GoTop().ok());
  EXPECT_EQ(Area(3)->Get(Area(3)->FieldIndex("NODB")).str().substr(0, 15), "Pierwszy Klient");
  EXPECT_FALSE(fs::exists("xxx.dbf"));
  EXPECT_TRUE(platform::list_folder(".", "STRUKT*.DBF").empty());
  EXPECT_FALSE(Dbf(3)->exclusive());
  EXPECT_FALSE(Dbf(1)->exclusive());  // the firm table is shared again
  EXPECT_EQ(Area(3)->OrderCount(), 2);
  // A second opening finds nothing to do.
  runtime::WorkAreas::Global().CloseAll();
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen);
  EXPECT_EQ(ZoCodes().size(), 2u);
}

TEST_F(InitDbfUpgrade, AnotherStationSignedInLeavesTheLayoutAlone) {
  auto other = Hold("firma", false);
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
  EXPECT_EQ(Area(3)->Field(Area(3)->FieldIndex("NRBO")).width, 30);
  EXPECT_EQ(ZoCodes().size(), 2u);
}

TEST_F(InitDbfUpgrade, AnUpgradeThatCannotHaveTheTableEndsWithoutTouchingIt) {
  // The customers lack E_MAIL: due even with other stations signed in, but
  // another station has the table open.
  std::vector<FieldSpec> fields = ResolveFields(*FindStoreTable("zo"), ctx_);
  std::erase_if(fields, [](const FieldSpec& f) { return f.name == "E_MAIL"; });
  ASSERT_TRUE(DbfTable::Create(Host("24\\11\\zo", ".dbf"), ToDbfFields(fields)).ok());
  auto firm_user = Hold("firma", false);
  auto zo_user = Hold("24\\11\\zo", false);
  EXPECT_EQ(INIT_DBF(), InitDbfResult::kEndProgram);
  EXPECT_EQ(notices_, std::vector<std::string>{"Plik 24\\11\\zo niedostepny"});
  EXPECT_EQ(ZoWidth("E_MAIL"), 0);
  EXPECT_FALSE(fs::exists("xxx.dbf"));
  EXPECT_FALSE(runtime::WorkAreas::Global().Used(1));
}

TEST_F(InitDbfUpgrade, ArgumentThreeMergesTheSecondFileOnce) {
  runtime::Variables::Global().Set("WWW", Value("3"));
  auto firm_user = Hold("firma", false);  // not alone: "3" alone asks for it
  MakeTable("{HH}\\zo_2", "zo", {{Value("K003"), Value("Trzeci")}});
  fs::rename("24/11/zo_2.dbf", "24/11/ZO_2.DBF");
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
  EXPECT_EQ(ZoCodes(), (std::vector<std::string>{"K001    ", "K002    ", "K003    "}));
  EXPECT_TRUE(platform::file_exists("24\\11\\ZO_2.DB_"));
  EXPECT_FALSE(platform::file_exists("24\\11\\ZO_2.DBF"));
  EXPECT_EQ(Area(3)->Field(Area(3)->FieldIndex("NRBO")).width, 40);
  runtime::WorkAreas::Global().CloseAll();
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen);
  EXPECT_EQ(ZoCodes().size(), 3u);
}

}  // namespace
}  // namespace serwis::store

namespace serwis::store {
namespace {

// Installation hooks and the jobs the opening starts are reached by name.
class InitDbfHooks : public InitDbf {
 protected:
  void SetUp() override {
    InitDbf::SetUp();
    for (const char* name : {"WZ_WEDAK", "RR_KROWA", "INIT_DBF_RTP", "INIT_DBF_AKC", "HELVAN_ZAM",
                             "OTB_RWZ_N", "VIEW_DRUK", "UZGODNIJ_FA_N", "GAZETKA1"}) {
      runtime::RegisterRoutine(name, [this, name](const std::vector<Value>& args) {
        std::string call = name;
        for (const Value& a : args) call += " " + (a.is_char() ? a.str() : std::to_string(int(a.num())));
        calls_.push_back(call + " @" + std::to_string(runtime::WorkAreas::Global().Current()));
        return Value(true);
      });
    }
    // The month's rates land in the station table while it is open.
    runtime::RegisterRoutine("MIESIAC_WAL", [this](const std::vector<Value>&) {
      calls_.push_back("MIESIAC_WAL " + Text("M_SZ") + " @" +
                       std::to_string(runtime::WorkAreas::Global().Current()));
      DbfTable* rates = Dbf(132);
      EXPECT_TRUE(rates != nullptr && rates->AppendBlank().ok() && rates->Unlock().ok());
      return Value(true);
    });
  }
  std::vector<std::string> calls_;
};

TEST_F(InitDbfHooks, MarkersAndFirmNameStartTheirHooks) {
  EXPECT_EQ(INIT_DBF(), InitDbfResult::kOpen);
  EXPECT_TRUE(calls_.empty()) << ::testing::PrintToString(calls_);

  for (const char* m : {"KROWA.TXT", "HURT_RTP.TXT", "AKCYZANR.TXT", "WAL.INI", "GAZETKA1.TXT"})
    Touch(m);
  fs::create_directories("ROB0");
  Touch("ROB0/GAZETKA1.DBF");
  MakeTable("wal", "wal");
  runtime::WorkAreas::Global().CloseAll();
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
  // Each runs with the area current that the opening had just used.
  EXPECT_EQ(calls_, (std::vector<std::string>{
                        "RR_KROWA 1 @10", "INIT_DBF_RTP @10", "INIT_DBF_AKC @10",
                        "MIESIAC_WAL SZ @32", "VIEW_DRUK WAL_INI_DRUK rob\\wydruk01.prn @132",
                        "UZGODNIJ_FA_N @132", "GAZETKA1 @4"}));
  EXPECT_TRUE(fs::exists("rob/wal01.dbf"));
  EXPECT_FALSE(runtime::WorkAreas::Global().Used(132));
  EXPECT_FALSE(runtime::WorkAreas::Global().Used(32));
}

TEST_F(InitDbfHooks, HandHeldExportEndsTheProgramAfterSigningOut) {
  runtime::Variables::Global().Set("WWW", Value("888"));
  EXPECT_EQ(INIT_DBF(), InitDbfResult::kEndProgram);
  EXPECT_EQ(calls_, (std::vector<std::string>{"HELVAN_ZAM WEDAK @2"}));
  EXPECT_EQ(sign_outs_, 1);
  EXPECT_EQ(notices_, std::vector<std::string>{"ZROBILEM EXPORT DO PALMY"});
  EXPECT_FALSE(runtime::WorkAreas::Global().Used(1));
  EXPECT_FALSE(runtime::WorkAreas::Global().Used(5));
}

TEST_F(InitDbf, GivenPeriodAndStockGroupOrder) {
  // A stock table with a group field and the group order as3.
  Touch("AS_GRUPA.TXT");
  MakeTable("{HH}\\as", "as", {{Value("1"), Value("IND1")}});
  {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(Host("24\\11\\as", ".dbf"), true, &t).ok());
    ASSERT_TRUE(t->CreateIndex(Host("24\\11\\as3", ".ntx"), "t_w_o_k+mag+indeks").ok());
  }
  fs::create_directories("24/10");
  fs::copy("24/11", "24/10", fs::copy_options::recursive);
  fs::remove("24/10/as3.ntx");
  runtime::Variables::Global().DeclarePublic("J_POZIOM", Value(3));
  ASSERT_EQ(INIT_DBF("24\\10"), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
  EXPECT_EQ(Text("HH"), "24\\10");
  EXPECT_EQ(Dbf(5)->path(), platform::to_host_path("24\\10\\dow.dbf"));
  EXPECT_EQ(Area(2)->OrderCount(), 2);
  EXPECT_EQ(runtime::Variables::Global().Get("I_AS_GRUPA").num(), 0);
  EXPECT_EQ(runtime::Variables::Global().Get("J_POZIOM").num(), 3);  // the stock has CENAM

  runtime::WorkAreas::Global().CloseAll();
  ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen);
  EXPECT_EQ(Text("HH"), "24\\11");
  EXPECT_EQ(Area(2)->OrderCount(), 3);
  EXPECT_EQ(runtime::Variables::Global().Get("I_AS_GRUPA").num(), 3);
}

}  // namespace
}  // namespace serwis::store

namespace serwis::store {
namespace {

// A crash at any stage of an upgrade leaves every record either in the
// customers table or in the copy "xxx.dbf".
TEST_F(InitDbfUpgrade, AnInterruptedUpgradeLeavesTheTableOrTheCopy) {
  struct Interrupted {};
  auto records = [](const std::string& dos) -> int {
    std::unique_ptr<DbfTable> t;
    if (!platform::file_exists(dos) || !DbfTable::Open(platform::to_host_path(dos), false, &t).ok())
      return -1;
    return static_cast<int>(t->RecCount());
  };
  for (const char* stage : {"copied", "recreated", "refilled", "indexed", "done"}) {
    SCOPED_TRACE(stage);
    const std::string wanted = stage;
    init_dbf::SetUpgradeProbe([&](std::string_view reached) {
      if (reached == wanted) throw Interrupted{};
    });
    EXPECT_THROW(INIT_DBF(), Interrupted);
    init_dbf::SetUpgradeProbe(nullptr);
    runtime::WorkAreas::Global().CloseAll();
    const int in_table = records("24\\11\\zo.dbf");
    const int in_copy = records("xxx.dbf");
    EXPECT_TRUE(in_table == 2 || in_copy == 2) << in_table << " / " << in_copy;
    // The next start puts a recorded copy back; afterwards the table holds
    // every record and no copy is left.
    (void)RestoreRecordedCopy();
    EXPECT_EQ(records("24\\11\\zo.dbf"), 2);
    EXPECT_FALSE(fs::exists("xxx.dbf"));
    EXPECT_FALSE(fs::exists("xxx.txt"));
    // Start again from the old layout for the next stage.
    MakeTable("{HH}\\zo", "zo", {{Value("K001")}, {Value("K002")}}, {{"NRBO", 'C', 30, 0}});
  }
}

}  // namespace
}  // namespace serwis::store

namespace serwis::store {
namespace {

// With other stations signed in, a list is still re-created when a marker
// asks for a field it lacks (or it has no e-mail field), keeping its records.
TEST_F(InitDbf, ListsMissingAFieldTheirMarkerAsksForAreRecreated) {
  struct Case {
    const char* id;
    const char* marker;
    const char* field;
  };
  const Case cases[] = {{"zp", "URLOP.TXT", "URLOP"},
                        {"zf", "KOD_QR.TXT", "KOD_POD"},
                        {"zd", "", "E_MAIL"},
                        {"zn", "", "E_MAIL"}};
  auto other_station = Hold("firma", false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    runtime::WorkAreas::Global().CloseAll();
    if (*c.marker) {
      Touch(c.marker);
      ctx_.markers.insert(c.marker);
    }
    const std::string file = ResolveFileName(FindStoreTable(c.id)->file, "24\\11", 1);
    std::vector<FieldSpec> fields = ResolveFields(*FindStoreTable(c.id), ctx_);
    std::erase_if(fields, [&](const FieldSpec& f) { return f.name == c.field; });
    {
      std::unique_ptr<DbfTable> t;
      ASSERT_TRUE(DbfTable::Create(Host(file, ".dbf"), ToDbfFields(fields)).ok());
      ASSERT_TRUE(DbfTable::Open(Host(file, ".dbf"), true, &t).ok());
      ASSERT_TRUE(t->AppendBlank().ok());
      ASSERT_TRUE(t->Put(t->FieldIndex("ODB"), Value("D001")).ok());
      ASSERT_TRUE(t->Unlock().ok());
      ASSERT_TRUE(t->CreateIndex(Host(file, ".ntx"), "odb").ok());
    }
    ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
    runtime::Table* list = Area(FindStoreTable(c.id)->area);
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->FieldIndex(c.field), 0);
    ASSERT_EQ(list->RecCount(), 1u);
    EXPECT_TRUE(list->GoTop().ok());
    EXPECT_EQ(list->Get(list->FieldIndex("ODB")).str(), "D001    ");
  }
}

}  // namespace
}  // namespace serwis::store

namespace serwis::store {
namespace {

// A full disk or a failing write anywhere in an upgrade of the customers
// loses no record: they stay in the table or in the recorded copy the next
// start puts back, the station is told why the upgrade stopped, and the next
// opening with room on the disk finishes the upgrade with every record.
TEST_F(InitDbfUpgrade, AFailingDiskDuringAnUpgradeLosesNoRecord) {
  auto records = [](const std::string& dos) -> int {
    std::unique_ptr<DbfTable> t;
    if (!platform::file_exists(dos) || !DbfTable::Open(platform::to_host_path(dos), false, &t).ok())
      return -1;
    return static_cast<int>(t->RecCount());
  };
  auto old_customers = [&] {
    MakeTable("{HH}\\zo", "zo", {{Value("K001")}, {Value("K002")}}, {{"NRBO", 'C', 30, 0}});
  };
  // The files an upgrade of the customers writes: the copy and its record,
  // the table and its indexes. Each of their writes fails once below.
  std::vector<std::pair<std::string, platform::FaultPlan>> faults;
  for (const char* filter : {"xxx", "zo"}) {
    old_customers();
    platform::FaultFileSystem counting(platform::HostFiles(), {filter, 0, 0, -1, false, false});
    platform::ScopedFileSystem use(counting);
    ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen);
    runtime::WorkAreas::Global().CloseAll();
    ASSERT_GT(counting.writes(), 2u) << filter;
    for (std::uint64_t n = 1; n <= counting.writes(); ++n) {
      const std::string at = std::string(filter) + " write " + std::to_string(n);
      faults.push_back({at + " fails", {filter, n, 0, -1, false, false}});
      faults.push_back({at + " stops half-way", {filter, 0, n, -1, false, false}});
    }
    faults.push_back({std::string(filter) + " sync fails", {filter, 0, 0, -1, true, false}});
    faults.push_back({std::string(filter) + " rename fails", {filter, 0, 0, -1, false, true}});
  }
  for (std::int64_t space : {0, 500, 2000, 4000})
    faults.push_back({"disk full after " + std::to_string(space), {"", 0, 0, space, false, false}});

  for (const auto& [what, plan] : faults) {
    SCOPED_TRACE(what);
    old_customers();
    notices_.clear();
    std::string stopped;
    {
      platform::FaultFileSystem faulty(platform::HostFiles(), plan);
      platform::ScopedFileSystem use(faulty);
      try {
        if (INIT_DBF() != InitDbfResult::kOpen) stopped = ::testing::PrintToString(notices_);
      } catch (const runtime::RuntimeError& e) {
        // The table could not be created: the program stops with the reason.
        stopped = e.what();
      }
      runtime::WorkAreas::Global().CloseAll();
      if (faulty.faults() == 0) continue;
    }
    if (!stopped.empty() && records("24\\11\\zo.dbf") != 2) {
      // Stopped before the table was whole again: the station was told that
      // the disk failed, and the records wait in the recorded copy.
      EXPECT_TRUE(stopped.find("No space left") != std::string::npos ||
                  stopped.find("Input/output error") != std::string::npos)
          << stopped;
    }
    const int in_table = records("24\\11\\zo.dbf");
    const int in_copy = fs::exists("xxx.txt") ? records("xxx.dbf") : -1;
    EXPECT_TRUE(in_table == 2 || in_copy == 2) << in_table << " / " << in_copy;
    // A copy without its record is no copy: none is left lying about.
    EXPECT_TRUE(fs::exists("xxx.txt") || !fs::exists("xxx.dbf"));
    // The next start: the recorded copy goes back, the upgrade runs again.
    (void)RestoreRecordedCopy();
    notices_.clear();
    ASSERT_EQ(INIT_DBF(), InitDbfResult::kOpen) << ::testing::PrintToString(notices_);
    EXPECT_EQ(Area(3)->Field(Area(3)->FieldIndex("NRBO")).width, 40);
    EXPECT_EQ(ZoCodes(), (std::vector<std::string>{"K001    ", "K002    "}));
    EXPECT_FALSE(fs::exists("xxx.dbf"));
    EXPECT_FALSE(fs::exists("xxx.txt"));
    runtime::WorkAreas::Global().CloseAll();
  }
}

}  // namespace
}  // namespace serwis::store
