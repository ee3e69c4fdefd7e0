#include "opening/init_ntx.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "startup/sign_in.h"
#include "startup/store_fixture.h"
#include "opening/catalog_context.h"
#include "opening/catalog_layout.h"
#include "opening/init_dbf_internal.h"
#include "store/ntx_index.h"
#include "opening/catalog_test_context.h"
#include "runtime/conversions.h"

namespace serwis::startup {
namespace {

using runtime::Value;
using testing::StoreFolder;
namespace fs = std::filesystem;

class Rebuild : public StoreFolder {
 protected:
  void SetUp() override {
    StoreFolder::SetUp();
    ASSERT_EQ(IN_NET(true), 1);
  }
  void TearDown() override {
    store::init_dbf::SetUpgradeProbe({});
    StoreFolder::TearDown();
  }
  static bool Run(const std::string& mode = "BEZ_INIT_DBF") { return store::INIT_NTX(mode); }
  // Key expressions of the period's stock orders as, as2, as3 ... in order.
  static std::vector<std::string> StockKeys() {
    std::vector<std::string> keys;
    auto t = Open("24\\11\\as");
    for (int n = 1; n <= 6; ++n) {
      const std::string file = n == 1 ? "24/11/as.ntx" : "24/11/as" + std::to_string(n) + ".ntx";
      if (!fs::exists(file)) break;
      if (!t->OpenIndex(file).ok()) break;
      keys.push_back(t->OrderKey(n));
    }
    return keys;
  }
  static void AddStock(const std::vector<std::pair<std::string, double>>& items) {
    auto t = Open("24\\11\\as", true);
    ASSERT_TRUE(t);
    for (const auto& [indeks, ilosc] : items) {
      ASSERT_TRUE(t->AppendBlank().ok());
      (void)t->Put(t->FieldIndex("MAG"), Value("1"));
      (void)t->Put(t->FieldIndex("INDEKS"), Value(indeks));
      (void)t->Put(t->FieldIndex("ILOSC"), Value(ilosc));
      // The opening balance too: the rebuild without opening prepares the
      // quantities from it.
      (void)t->Put(t->FieldIndex("B_BO_I"), Value(ilosc));
    }
    (void)t->Close();
  }
  // The questions asked, each with the answer given ("... [T/N] N").
  std::vector<std::string> Asked() const {
    std::vector<std::string> out;
    for (const auto& n : notices_)
      if (n.find(" [T/N] ") != std::string::npos) out.push_back(n);
    return out;
  }
  static std::vector<std::string> StockItems() {
    std::vector<std::string> out;
    auto t = Open("24\\11\\as");
    for (auto s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1)) {
      std::string indeks = t->Get(t->FieldIndex("INDEKS")).str();
      out.push_back(indeks.substr(0, indeks.find(' ')));
    }
    return out;
  }
};

TEST_F(Rebuild, StockOrdersFollowTheMarkers) {
  const struct {
    std::vector<std::string> markers;
    std::vector<std::string> keys;
  } cases[] = {
      {{}, {"mag+indeks", "nazwa"}},
      {{"BUTY.TXT"}, {"mag+indeks", "indeks+mag"}},
      {{"AS_CENA.TXT"}, {"mag+indeks", "nazwa", "mag+STR(cena2,7,2)"}},
      // From here on the stock has the bar code (a marker taken away later
      // does not take the field away).
      {{"KOD13.TXT"}, {"mag+indeks", "DESCEND(kod13)", "nazwa"}},
      {{"KOD13.TXT", "KOD13.PIC"}, {"mag+indeks", "DESCEND(kod13)+mag+indeks", "nazwa"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markers.empty() ? "none" : c.markers[0]);
    for (const auto& m : {"BUTY.TXT", "KOD13.TXT", "KOD13.PIC", "AS_CENA.TXT"}) fs::remove(m);
    for (const auto& m : c.markers) Touch(m);
    ASSERT_TRUE(Run()) << ::testing::PrintToString(notices_);
    EXPECT_EQ(StockKeys(), c.keys);
  }
}

// "SUR.TXT" asks for the raw-material code: a stock without it is re-created
// with the field, keeps its items and gets the order on it.
TEST_F(Rebuild, RawMaterialMarkerAddsTheFieldAndItsOrder) {
  ASSERT_TRUE(Run());
  AddStock({{"A", 1}, {"B", 2}});
  EXPECT_LT(Open("24\\11\\as")->FieldIndex("SUR"), 0);
  Touch("SUR.TXT");
  ASSERT_TRUE(Run()) << ::testing::PrintToString(notices_);
  EXPECT_GE(Open("24\\11\\as")->FieldIndex("SUR"), 0);
  EXPECT_EQ(StockItems(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(StockKeys(), (std::vector<std::string>{"mag+indeks", "nazwa", "mag+sur+DTOS(data_pz)+STR(RECNO(),6)"}));
  // The field stays once the marker is gone.
  fs::remove("SUR.TXT");
  Touch("KOD13.TXT");  // forces one more re-creation
  ASSERT_TRUE(Run());
  EXPECT_GE(Open("24\\11\\as")->FieldIndex("SUR"), 0);
  EXPECT_EQ(StockItems(), (std::vector<std::string>{"A", "B"}));
}

// The packaging-return fields are added only while the stock lacks them;
// once there, every re-creation ("3") keeps them with their data.
TEST_F(Rebuild, PackagingReturnFieldsKeepTheirDataThroughArgumentThree) {
  Touch("PELCAR2.TXT");
  runtime::Variables::Global().Set("J_NAZWA", Value("HURTOWNIA OPAKOWANIA"));
  ASSERT_TRUE(Run());
  AddStock({{"A", 1}});
  {
    auto t = Open("24\\11\\as", true);
    ASSERT_GE(t->FieldIndex("KOMU_WO"), 0);
    ASSERT_TRUE(t->GoTop().ok());
    ASSERT_TRUE(t->Put(t->FieldIndex("KOMU_WO"), Value("K0001")).ok());
    ASSERT_TRUE(t->Put(t->FieldIndex("ILOSC_WO"), Value(12.5)).ok());
    ASSERT_TRUE(t->Close().ok());
  }
  runtime::Variables::Global().Set("WWW", Value("3"));
  ASSERT_TRUE(Run()) << ::testing::PrintToString(notices_);
  EXPECT_EQ(FirstText("24\\11\\as", "KOMU_WO"), "K0001   ");
  auto t = Open("24\\11\\as");
  ASSERT_GE(t->FieldIndex("ILOSC_WO"), 0);
  ASSERT_TRUE(t->GoTop().ok());
  EXPECT_EQ(t->Get(t->FieldIndex("ILOSC_WO")).num(), 12.5);
}

// I_SUR names the order on the raw-material code when that order is built
// (4 with the bar-code order before it, 3 without), and the one-off repairs
// of the bar code and the raw-material code run only where their order is
// built; elsewhere their marker waits.
TEST_F(Rebuild, StockRepairsAndTheRawMaterialOrderNumber) {
  auto first = [](const char* field) { return FirstText("24\\11\\as", field).substr(0, 4); };
  auto fill = [&] {
    AddStock({{"A001", 1}});
    auto t = Open("24\\11\\as", true);
    ASSERT_TRUE(t->GoTop().ok());
    if (t->FieldIndex("SUR") >= 0) (void)t->Put(t->FieldIndex("SUR"), Value("OLD"));
    if (t->FieldIndex("KOD13DISP") >= 0) (void)t->Put(t->FieldIndex("KOD13DISP"), Value("5900"));
    (void)t->Close();
  };
  Touch("SUR.TXT");
  ASSERT_TRUE(Run());
  EXPECT_EQ(runtime::Variables::Global().Get("I_SUR").num(), 3);
  fill();
  Touch("SUR_REP.TXT");
  Touch("KOD13REP.TXT");
  ASSERT_TRUE(Run());
  EXPECT_EQ(first("SUR"), "A001") << "the raw-material repair belongs to its order";
  EXPECT_FALSE(fs::exists("SUR_REP.TXT") || fs::exists("sur_rep.txt"));
  EXPECT_TRUE(fs::exists("KOD13REP.TXT")) << "no bar code: its repair waits";

  Touch("KOD13.TXT");
  Touch("KOD13DIS.TXT");
  ASSERT_TRUE(Run());
  EXPECT_EQ(runtime::Variables::Global().Get("I_SUR").num(), 4) << "after the bar-code order";
  fill();
  ASSERT_TRUE(Run());
  EXPECT_TRUE(fs::exists("KOD13REP.TXT")) << "the plain bar-code order is not its branch";
  Touch("BORLAN.TXT");  // orders the bar code with the warehouse
  ASSERT_TRUE(Run());
  EXPECT_FALSE(fs::exists("KOD13REP.TXT") || fs::exists("kod13rep.txt"));
  EXPECT_EQ(first("KOD13"), "5900");

  fs::remove("SUR.TXT");
  Touch("SUR_REP.TXT");
  runtime::Variables::Global().Set("I_SUR", Value(0));
  ASSERT_TRUE(Run());
  EXPECT_TRUE(fs::exists("SUR_REP.TXT")) << "no order on the raw-material code";
  EXPECT_EQ(runtime::Variables::Global().Get("I_SUR").num(), 0);
}

// The chart of accounts whose first account number is one character long is
// re-created; one with longer numbers is left as it is.
TEST_F(Rebuild, ChartOfAccountsWithOneCharacterNumbersIsRecreated) {
  ASSERT_TRUE(Run());
  for (const auto& [number, recreated] : {std::pair{"1", true}, std::pair{"201", false}}) {
    SCOPED_TRACE(number);
    {
      auto pk = Open("24\\11\\pk", true);
      ASSERT_TRUE(pk->GoTop().ok());
      ASSERT_TRUE(pk->Put(pk->FieldIndex("NRKON"), Value(number)).ok());
      (void)pk->Close();
    }
    // Bytes after the end-of-file mark survive only while the file is the
    // same one (an inode number may be reused by the re-created file).
    { std::ofstream("24/11/pk.dbf", std::ios::binary | std::ios::app) << "UNTOUCHED"; }
    ASSERT_TRUE(Run());
    std::ifstream in("24/11/pk.dbf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(!bytes.ends_with("UNTOUCHED"), recreated);
    EXPECT_EQ(FirstText("24\\11\\pk", "NRKON").substr(0, 3), std::string(number) + std::string(3 - std::strlen(number), ' '));
  }
}

// The rebuild for the month close ("BEZ_INIT_DBF") prepares the opening
// balances and still rotates the operator log and asks its questions.
TEST_F(Rebuild, ModeWithoutOpeningKeepsTheBalanceNoticeAndTheQuestions) {
  Touch("SCAL_O_D.TXT");
  platform::keyboard_push("N");
  ASSERT_TRUE(Run("BEZ_INIT_DBF"));
  EXPECT_TRUE(Noticed("BO miesiaca na as"));
  EXPECT_EQ(Asked(), (std::vector<std::string>{"24\\11: scalic zo, zd ? [T/N] N"}));
  EXPECT_TRUE(fs::exists("SCAL_O_D.TX_"));
  notices_.clear();
  ASSERT_TRUE(Run(""));
  EXPECT_FALSE(Noticed("BO miesiaca na as")) << "without a recount asked for";
}

// The notices of the order and settlement steps, "zaciagam" while the order
// headers are filled again, and the station's settlement work copy.
TEST_F(Rebuild, OrderAndSettlementStepsShowTheirNoticesAndMakeTheWorkCopy) {
  Touch("PELCAR.TXT");  // the order headers' second order needs their WW field
  store::testing::FakeContext ctx;
  ctx.With("PELCAR.TXT");
  for (const auto& [id, file] : {std::pair{"dowzam", "fv_zam/dow.dbf"}, std::pair{"dowodzam", "fv_zam/dowod.dbf"}}) {
    fs::create_directories("fv_zam");
    ASSERT_TRUE(store::DbfTable::Create(file, store::ToDbfFields(store::ResolveFields(*store::FindStoreTable(id), ctx))).ok());
  }
  runtime::set_var("WWW", Value("3"));
  ASSERT_TRUE(Run()) << ::testing::PrintToString(std::vector<std::string>(notices_.end() - std::min<size_t>(notices_.size(), 6), notices_.end()));
  for (const char* text : {"Indeksuje 11/24/dow - prosze czekac", "Indeksuje 11/24/dowod - prosze czekac", "Kopiuje",
                           "zaciagam", "Uzgadniam rozrachunki ..."})
    EXPECT_TRUE(Noticed(text)) << text << " " << ::testing::PrintToString(notices_);
  ASSERT_TRUE(fs::exists("rob/fa_n01.dbf"));
  auto work = Open("rob\\fa_n01");
  EXPECT_EQ(work->FieldCount(), 14);
  EXPECT_EQ(work->Field(work->FieldIndex("OBWN")).width, 14);
}

TEST_F(Rebuild, EveryTableOfThePeriodGetsItsOrders) {
  Touch("KELNER.TXT");
  ASSERT_TRUE(Run("")) << ::testing::PrintToString(notices_);
  for (const char* file : {"dow1", "dow2", "dow3", "dow_qr1", "dowod1", "dowod2", "dowod3", "fa_N", "fa_N_", "fa_nx",
                           "slow", "pk", "zo", "zo_nip", "zd", "zp", "zf"})
    EXPECT_TRUE(fs::exists(std::string("24/11/") + file + ".ntx")) << file;
  // The settlement history's key names its own alias and is kept as written.
  auto history = Open("24\\11\\fa_nx");
  ASSERT_TRUE(history->OpenIndex("24/11/fa_nx.ntx").ok());
  EXPECT_EQ(history->OrderKey(1), "DTOS(r_data)+r_czas+fa_nx->zap+STR(RECNO(),6)");
  // The store is open afterwards, as the opening leaves it.
  ASSERT_NE(runtime::WorkAreas::Global().TableAt(6), nullptr);
  EXPECT_EQ(runtime::WorkAreas::Global().TableAt(6)->OrderCount(), 3);
}

TEST_F(Rebuild, MissingPeriodFolderIsLookedForBackwards) {
  auto set_period = [](const std::string& bmr) {
    auto* firm = store::init_dbf::TableIn(1);
    (void)firm->GoTop();
    ASSERT_TRUE(firm->Put(firm->FieldIndex("BMR"), Value(bmr)).ok());
    (void)firm->Commit();
  };
  fs::create_directories("24/08");
  fs::create_directories("23/12");
  ASSERT_TRUE(Run());
  fs::rename("24/11/as.dbf", "23/12/as.dbf");
  fs::copy_file("23/12/as.dbf", "24/08/as.dbf");
  set_period("10.24");  // no folder: the latest month found backwards
  ASSERT_TRUE(Run());
  EXPECT_EQ(runtime::cvar("HH"), "24\\08");
  EXPECT_EQ(store::init_dbf::TableIn(1)->Get(store::init_dbf::TableIn(1)->FieldIndex("BMR")).str(), "08.24");
  EXPECT_TRUE(Noticed("szukam 24\\09\\as.dbf"));
  // This month's folder wins over the search.
  fs::copy_file("24/08/as.dbf", "24/11/as.dbf");
  set_period("10.24");
  ASSERT_TRUE(Run());
  EXPECT_EQ(runtime::cvar("HH"), "24\\11");
}

TEST_F(Rebuild, TillFilesOfTheDayArePackedIntoAZipArchive) {
  Touch("PELMO_O.TXT");
  fs::create_directories("PELMO_O");
  std::ofstream("PELMO_O/KASA1.TXT") << "paragon 1\r\n";
  std::ofstream("PELMO_O/KASA2.TXT") << "paragon 2\r\n";
  Touch("PELMO_O/inne.dat");
  ASSERT_TRUE(Run());
  ASSERT_TRUE(fs::exists("PELMO_O/20241115.ZIP"));
  EXPECT_FALSE(fs::exists("PELMO_O/KASA1.TXT"));
  EXPECT_TRUE(fs::exists("PELMO_O/inne.dat"));
  int error = 0;
  zip_t* zip = zip_open("PELMO_O/20241115.ZIP", ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(zip_get_num_entries(zip, 0), 2);
  zip_file_t* f = zip_fopen(zip, "KASA2.TXT", 0);
  ASSERT_NE(f, nullptr);
  char buf[32] = {};
  EXPECT_EQ(zip_fread(f, buf, sizeof buf), 11);
  EXPECT_EQ(std::string(buf), "paragon 2\r\n");
  zip_fclose(f);
  zip_close(zip);
  // Today's archive exists: later files wait for tomorrow's.
  std::ofstream("PELMO_O/KASA3.TXT") << "x";
  ASSERT_TRUE(Run());
  EXPECT_TRUE(fs::exists("PELMO_O/KASA3.TXT"));
}

TEST_F(Rebuild, OldWorkFilesAreCleared) {
  Touch("ROB/wydruk01.prn");
  Touch("ROB/d07.dbf");
  Touch("PRN_W/dzis.prn");
  Touch("PRN_W/wczoraj.prn");
  Touch("PDF/stary.pdf");
  Touch("PDF/nowy.pdf");
  Touch("BEZ1");
  Touch("BEZ2");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time("PRN_W/wczoraj.prn", now - std::chrono::hours(24 * 400));
  fs::last_write_time("PDF/stary.pdf", now - std::chrono::hours(24 * 400));
  fs::last_write_time("PRN_W/dzis.prn", now);
  setenv("SERWIS_TODAY", "", 1);  // file dates are compared with the real today
  ASSERT_TRUE(Run());
  EXPECT_TRUE(fs::exists("ROB/wydruk01.prn"));
  EXPECT_FALSE(fs::exists("ROB/d07.dbf"));
  EXPECT_TRUE(fs::exists("PRN_W/dzis.prn"));
  EXPECT_FALSE(fs::exists("PRN_W/wczoraj.prn"));
  EXPECT_FALSE(fs::exists("PDF/stary.pdf"));
  EXPECT_TRUE(fs::exists("PDF/nowy.pdf"));
  EXPECT_FALSE(fs::exists("BEZ1"));
  EXPECT_FALSE(fs::exists("BEZ2"));
}

TEST_F(Rebuild, OperatorNamesLoseLeadingBlanksAndNumbersFollowTheOldDictionary) {
  ASSERT_TRUE(store::DbfTable::Create("prawa.dbf", {{"NR", 'C', 1, 0}, {"NAZWISKO", 'C', 20, 0}}).ok());
  {
    auto t = Open("prawa", true);
    ASSERT_TRUE(t->AppendBlank().ok());
    (void)t->Put(1, Value("   Nowak"));
    (void)t->Close();
  }
  ASSERT_TRUE(Run());
  EXPECT_EQ(FirstText("prawa", "NAZWISKO").substr(0, 6), "Nowak ");

  auto fill = [](const std::string& table, const std::vector<std::tuple<std::string, double, std::string>>& rows) {
    auto t = Open(table, true);
    for (const auto& [rd, nrd, opis] : rows) {
      ASSERT_TRUE(t->AppendBlank().ok());
      (void)t->Put(t->FieldIndex("RD"), Value(rd));
      (void)t->Put(t->FieldIndex("NRD"), Value(nrd));
      (void)t->Put(t->FieldIndex("OPIS"), Value(opis));
    }
    (void)t->Close();
  };
  fill("24\\11\\slow", {{"FV ", 3, "Faktura"}, {"PZ ", 9, "Przyjecie"}, {"WZ ", 1, "Wydanie ZERUJ1.NRD"}});
  fs::copy_file("24/11/slow.dbf", "24/11/slow_old.dbf");
  {
    auto old_dictionary = Open("24\\11\\slow_old", true);
    for (auto s = old_dictionary->GoTop(); s.ok() && !old_dictionary->Eof(); s = old_dictionary->Skip(1))
      (void)old_dictionary->Put(old_dictionary->FieldIndex("NRD"), Value(7));
    (void)old_dictionary->Close();
  }
  ASSERT_TRUE(Run());
  auto slow = Open("24\\11\\slow");
  std::vector<double> numbers;
  for (auto s = slow->GoTop(); s.ok() && !slow->Eof(); s = slow->Skip(1)) numbers.push_back(slow->Get(slow->FieldIndex("NRD")).num());
  EXPECT_EQ(numbers, (std::vector<double>{7, 9, 1}));
  EXPECT_TRUE(Noticed("Sprawdzam nrd w slow"));
}

// The previous dictionary sits in the period folder beside the current one;
// the rebuild gives it its order on the document kind unless the numbers are
// being reset.
TEST_F(Rebuild, PreviousDictionaryInThePeriodGetsItsOrder) {
  const struct {
    const char* name;
    bool in_period;
    const char* zer_nrd;
    bool indexed;
  } cases[] = {
      {"previous dictionary in the period", true, "N", true},
      {"numbers reset", true, "T", false},
      {"only a stray copy in the working folder", false, "N", false},
  };
  ASSERT_TRUE(Run());  // the period's dictionary exists from here on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("24/11/slow_old.dbf");
    fs::remove("24/11/slow_old.ntx");
    fs::remove("slow_old.dbf");
    fs::copy_file("24/11/slow.dbf", c.in_period ? "24/11/slow_old.dbf" : "slow_old.dbf");
    runtime::Variables::Global().Set("J_ZER_NRD", Value(c.zer_nrd));
    ASSERT_TRUE(Run());
    ASSERT_EQ(fs::exists("24/11/slow_old.ntx"), c.indexed);
    EXPECT_FALSE(fs::exists("slow_old.ntx"));
    if (!c.indexed) continue;
    auto old_dictionary = Open("24\\11\\slow_old");
    ASSERT_TRUE(old_dictionary->OpenIndex("24/11/slow_old.ntx").ok());
    EXPECT_EQ(old_dictionary->OrderKey(1), "rd");
  }
}

// A stop at any point of a stock re-creation: the next rebuild finds every
// record in the table or puts them back from the copy.
TEST_F(Rebuild, InterruptedStockUpgradeLosesNoRecord) {
  for (const char* stage : {"copied", "recreated", "refilled"}) {
    SCOPED_TRACE(stage);
    fs::remove("KOD13.TXT");
    ASSERT_TRUE(Run());
    AddStock({{"A", 1}, {"B", 2}, {"C", 3}});
    Touch("KOD13.TXT");  // the stock must be re-created with the bar code
    const std::string at = stage;
    store::init_dbf::SetUpgradeProbe([at](std::string_view s) {
      if (s == at) throw std::runtime_error("stopped");
    });
    EXPECT_THROW(Run(), std::runtime_error);
    store::init_dbf::SetUpgradeProbe({});
    runtime::WorkAreas::Global().CloseAll();
    ASSERT_TRUE(store::init_dbf::OpenInArea(1, "firma", "firma", true, 1).ok());
    ASSERT_TRUE(Run()) << ::testing::PrintToString(notices_);
    EXPECT_EQ(StockItems(), (std::vector<std::string>{"A", "B", "C"}));
    auto as = Open("24\\11\\as");
    EXPECT_GE(as->FieldIndex("KOD13"), 0);
    as.reset();
    EXPECT_FALSE(fs::exists("xxx.dbf"));
    // Empty the stock again for the next stage.
    auto t = Open("24\\11\\as", true);
    ASSERT_TRUE(t->Zap().ok());
  }
}

TEST_F(Rebuild, UnfinishedMonthClosesAreShownBeforeTheRebuild) {
  Touch("ZAMKNIJ/X2024_10.TXT");
  ASSERT_TRUE(Run(""));
  EXPECT_GE(ScreensShowing("MASZ ZLE ZAMKNIETY MIESIAC"), 1);
  EXPECT_GE(ScreensShowing("Rok 2024  miesiac 10"), 1);
  EXPECT_GE(ScreensShowing("Zmien biezacy okres i jeszcze raz zamknij"), 1);
  // Not when the caller reopens the tables itself (the first display is
  // wiped, as the rebuild's notices would otherwise still show it).
  screens_.clear();
  platform::screen().clear();
  ASSERT_TRUE(Run());
  EXPECT_EQ(ScreensShowing("MASZ ZLE ZAMKNIETY MIESIAC"), 0);
}

// A stopped close keeps its journal (.KRK) and stock record (.STN) beside
// the marker: each month is still listed once.
TEST_F(Rebuild, UnfinishedMonthClosesAreListedOncePerMonth) {
  for (const char* f : {"ZAMKNIJ/R2024M10.TXT", "ZAMKNIJ/R2024M10.KRK", "ZAMKNIJ/R2024M10.STN",
                        "ZAMKNIJ/R2024M11.TXT", "ZAMKNIJ/R2024M11.KRK"})
    Touch(f);
  ASSERT_TRUE(Run(""));
  const std::string* warning = nullptr;
  for (const auto& s : screens_)
    if (s.find("MASZ ZLE ZAMKNIETY MIESIAC") != std::string::npos) warning = &s;
  ASSERT_NE(warning, nullptr);
  auto count = [&](const std::string& text) {
    int n = 0;
    for (size_t at = warning->find(text); at != std::string::npos; at = warning->find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Rok 2024  miesiac 10"), 1) << *warning;
  EXPECT_EQ(count("Rok 2024  miesiac 11"), 1) << *warning;
  EXPECT_EQ(count("Rok "), 2) << *warning;
}

TEST_F(Rebuild, ReconciliationQuestionsRunTheirJobOrPutTheMarkerAside) {
  std::vector<std::string> ran;
  runtime::RegisterRoutine("SCAL_ZO_ZD", [&](const std::vector<Value>&) {
    ran.push_back("SCAL_ZO_ZD");
    return Value(true);
  });
  Touch("SCAL_O_D.TXT");
  Touch("SCAL_O_D.TX_");
  platform::keyboard_push("N");
  ASSERT_TRUE(Run(""));
  EXPECT_EQ(Asked(), (std::vector<std::string>{"24\\11: scalic zo, zd ? [T/N] N"}));
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(fs::exists("SCAL_O_D.TXT"));
  EXPECT_TRUE(fs::exists("SCAL_O_D.TX_"));
  Touch("SCAL_O_D.TXT");
  platform::keyboard_push("T");
  ASSERT_TRUE(Run(""));
  EXPECT_EQ(ran, (std::vector<std::string>{"SCAL_ZO_ZD"}));
  EXPECT_TRUE(fs::exists("SCAL_O_D.TXT"));
}

TEST_F(Rebuild, ArgumentThreeKeepsExportDescriptionsOnlyWhereTheDictionaryHasThem) {
  ASSERT_TRUE(Run());
  runtime::set_var("WWW", Value("3"));
  ASSERT_TRUE(Run());
  EXPECT_LT(Open("24\\11\\slow")->FieldIndex("KSG_OPIS"), 0) << "no kind had one";
  runtime::set_var("WWW", Value(""));
  ASSERT_TRUE(Run());  // a dictionary without them gets them back, blank
  {
    auto slow = Open("24\\11\\slow", true);
    ASSERT_GE(slow->FieldIndex("KSG_OPIS"), 0);
    ASSERT_TRUE(slow->AppendBlank().ok());
    (void)slow->Put(slow->FieldIndex("RD"), Value("FV "));
    (void)slow->Put(slow->FieldIndex("KSG_OPIS"), Value("Sprzedaz towarow"));
    (void)slow->Close();
  }
  runtime::set_var("WWW", Value("3"));
  ASSERT_TRUE(Run());
  EXPECT_EQ(FirstText("24\\11\\slow", "KSG_OPIS").substr(0, 16), "Sprzedaz towarow");
}

TEST_F(Rebuild, DatesOfTheWrongCenturyAreMovedForward) {
  ASSERT_TRUE(Run());
  {
    auto dow = Open("24\\11\\dow", true);
    for (const char* date : {"19241105", "20241106", "19501107"}) {
      ASSERT_TRUE(dow->AppendBlank().ok());
      (void)dow->Put(dow->FieldIndex("DATA"), Value(runtime::Stod(date)));
    }
    (void)dow->Close();
  }
  ASSERT_TRUE(Run());
  auto dow = Open("24\\11\\dow");
  std::vector<std::string> dates;
  for (auto s = dow->GoTop(); s.ok() && !dow->Eof(); s = dow->Skip(1))
    dates.push_back(runtime::Dtos(dow->Get(dow->FieldIndex("DATA")).date()));
  EXPECT_EQ(dates, (std::vector<std::string>{"20241105", "20241106", "19501107"}));
  EXPECT_TRUE(Noticed("Konwertuje daty w pliku 24\\11\\dow"));
}

TEST_F(Rebuild, DiscountsGetTheirCustomersOwnerAndAnIndex) {
  ASSERT_TRUE(Run());
  {
    auto zo = Open("24\\11\\zo", true);
    ASSERT_TRUE(zo->AppendBlank().ok());
    (void)zo->Put(zo->FieldIndex("ODB"), Value("K1"));
    (void)zo->Put(zo->FieldIndex("KOMU"), Value("HANDL1"));
    (void)zo->Close();
  }
  fs::create_directories("hlp");
  ASSERT_TRUE(store::DbfTable::Create("hlp/rabat.dbf", {{"ODB", 'C', 8, 0}, {"MAG", 'C', 1, 0},
                                                        {"INDEKS", 'C', 8, 0}, {"KOMU", 'C', 8, 0}})
                  .ok());
  {
    auto rabat = Open("hlp\\rabat", true);
    for (const char* odb : {"K1", "K9"}) {
      ASSERT_TRUE(rabat->AppendBlank().ok());
      (void)rabat->Put(0, Value(odb));
      (void)rabat->Put(3, Value("STARY"));
    }
    (void)rabat->Close();
  }
  ASSERT_TRUE(Run());
  auto rabat = Open("hlp\\rabat");
  std::vector<std::string> owners;
  for (auto s = rabat->GoTop(); s.ok() && !rabat->Eof(); s = rabat->Skip(1)) owners.push_back(rabat->Get(3).str());
  EXPECT_EQ(owners, (std::vector<std::string>{"HANDL1  ", "STARY   "}));
  ASSERT_TRUE(rabat->OpenIndex("hlp/rabat.ntx").ok());
  EXPECT_EQ(rabat->OrderKey(1), "odb+mag+indeks");
}

TEST_F(Rebuild, OldTransferOrdersMoveToTheYearArchiveOnceThereAreMany) {
  store::testing::FakeContext ctx;
  ASSERT_TRUE(store::DbfTable::Create("PP.DBF", store::ToDbfFields(store::ResolveFields(*store::FindStoreTable("pp"), ctx)))
                  .ok());
  auto fill = [](int old_orders, int recent_orders) {
    auto pp = Open("PP.DBF", true);
    (void)pp->Zap();
    for (int i = 0; i < old_orders + recent_orders; ++i) {
      ASSERT_TRUE(pp->AppendBlank().ok());
      (void)pp->Put(pp->FieldIndex("DATA"), Value(runtime::Stod(i < old_orders ? "20240901" : "20241110")));
      (void)pp->Put(pp->FieldIndex("ODB"), Value(std::to_string(i)));
    }
    (void)pp->Close();
  };
  fill(10, 190);  // 200 orders: not yet
  ASSERT_TRUE(Run());
  EXPECT_EQ(Open("PP.DBF")->RecCount(), 200u);
  EXPECT_FALSE(fs::exists("PP2024.dbf"));
  fill(10, 191);
  runtime::set_var("J_PP_PLIK", Value("PACZKA    "));  // orders kept elsewhere
  ASSERT_TRUE(Run());
  EXPECT_EQ(Open("PP.DBF")->RecCount(), 201u);
  runtime::set_var("J_PP_PLIK", Value(std::string(10, ' ')));
  ASSERT_TRUE(Run());
  EXPECT_EQ(Open("PP.DBF")->RecCount(), 191u);
  ASSERT_TRUE(fs::exists("PP2024.dbf"));
  auto archive = Open("PP2024.dbf");
  EXPECT_EQ(archive->RecCount(), 10u);
  (void)archive->GoTop();
  EXPECT_EQ(runtime::Dtos(archive->Get(archive->FieldIndex("DATA")).date()), "20240901");
}

// Orders leave the transfer table only after the year archive holds them:
// an archive that cannot be written stops the step with nothing removed, and
// a stop between the archive and the removal is finished by the next run
// without doubling the archive.
TEST_F(Rebuild, TransferOrdersLeaveOnlyOnceTheArchiveHoldsThem) {
  store::testing::FakeContext ctx;
  ASSERT_TRUE(store::DbfTable::Create("PP.DBF", store::ToDbfFields(store::ResolveFields(*store::FindStoreTable("pp"), ctx)))
                  .ok());
  {
    auto pp = Open("PP.DBF", true);
    for (int i = 0; i < 201; ++i) {
      ASSERT_TRUE(pp->AppendBlank().ok());
      (void)pp->Put(pp->FieldIndex("DATA"), Value(runtime::Stod(i < 10 ? "20240901" : "20241110")));
      (void)pp->Put(pp->FieldIndex("ODB"), Value(std::to_string(i)));
    }
    (void)pp->Close();
  }
  std::ofstream("PP2024.dbf", std::ios::binary) << "not a table";
  EXPECT_FALSE(Run());
  EXPECT_TRUE(Noticed("Plik PP2024 niedostepny")) << ::testing::PrintToString(notices_);
  EXPECT_EQ(Open("PP.DBF")->RecCount(), 201u);

  fs::remove("PP2024.dbf");
  store::init_dbf::SetUpgradeProbe([](std::string_view stage) {
    if (stage == "archived") throw std::runtime_error("stopped");
  });
  EXPECT_THROW(Run(), std::runtime_error);
  store::init_dbf::SetUpgradeProbe({});
  runtime::WorkAreas::Global().CloseAll();
  ASSERT_TRUE(store::init_dbf::OpenInArea(1, "firma", "firma", true, 1).ok());
  EXPECT_EQ(Open("PP.DBF")->RecCount(), 201u) << "nothing removed before the archive was written";
  EXPECT_EQ(Open("PP2024.dbf")->RecCount(), 10u);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Open("PP.DBF")->RecCount(), 191u);
  EXPECT_EQ(Open("PP2024.dbf")->RecCount(), 10u) << "the archive is not doubled";
}

// Files another station has open are not deleted or replaced under it: an
// index of the period, or the stock the "3" merge would rename over; the
// rebuild says which file and stops.
TEST_F(Rebuild, FilesInUseAreNotDeletedOrReplaced) {
  ASSERT_TRUE(Run());
  {
    std::unique_ptr<store::NtxIndex> held;
    ASSERT_TRUE(store::NtxIndex::Open("24/11/dow1.ntx", false, &held).ok());
    struct stat before {};
    ASSERT_EQ(::stat("24/11/dow1.ntx", &before), 0);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(Noticed("Plik 24\\11\\dow1.ntx niedostepny")) << ::testing::PrintToString(notices_);
    struct stat after {};
    ASSERT_EQ(::stat("24/11/dow1.ntx", &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the open index is the one on disk";
  }
  ASSERT_TRUE(Run());
  AddStock({{"A", 1}, {"A", 2}});
  runtime::set_var("WWW", Value("3"));
  std::unique_ptr<store::DbfTable> other;
  store::init_dbf::SetUpgradeProbe([&](std::string_view stage) {
    if (stage == "merged") other = Open("24\\11\\as");  // another station opens the stock
  });
  notices_.clear();
  EXPECT_FALSE(Run());
  store::init_dbf::SetUpgradeProbe({});
  EXPECT_TRUE(Noticed("Plik 24\\11\\as niedostepny")) << ::testing::PrintToString(notices_);
  EXPECT_FALSE(fs::exists("24/11/ass.dbf"));
  other.reset();
  EXPECT_EQ(StockItems(), (std::vector<std::string>{"A", "A"})) << "the stock was not replaced";
}

TEST_F(Rebuild, ArgumentThreeSumsDuplicateStockRecords) {
  ASSERT_TRUE(Run());
  AddStock({{"A", 1.5}, {"B", 2}, {"A", 2.25}, {"C", 4}, {"B", 1}});
  runtime::set_var("WWW", Value("3"));
  ASSERT_TRUE(Run());
  auto t = Open("24\\11\\as");
  std::vector<std::pair<std::string, double>> got;
  for (auto s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1))
    got.emplace_back(t->Get(t->FieldIndex("INDEKS")).str().substr(0, 1), t->Get(t->FieldIndex("ILOSC")).num());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, double>>{{"A", 3.75}, {"B", 3}, {"C", 4}}));
}

}  // namespace
}  // namespace serwis::startup
