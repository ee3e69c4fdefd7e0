/*
 * Checks contractor code unification by tax number. ODB_PO_NIPIE builds a station work table from
 * the ODB/REGON tables the tests open in areas 3, 103 and 203. NIP_ODB maps a code to the first
 * code sharing its tax number, and OLD_NEW_NIP prints the changes through the printer channel. The
 * fixture runs each test in its own temp folder with public STACJA set to 3, closing all work
 * areas before and after. USTAL_ODB_PO_NIPIE is checked for the notice it gives when its codes
 * table is missing or damaged.
 */
#include "export/contractor_nip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/memory_table.h"
#include "runtime/printer.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::export_ {
namespace {

namespace fs = std::filesystem;

class ContractorNip : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zooo_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    runtime::WorkAreas::Global().CloseAll();
    // STACJA 3 gives the 03 in rob/zooo_03.dbf checked later.
    runtime::Variables::Global().DeclarePublic("STACJA", runtime::Value(3));
  }
  void TearDown() override {
    runtime::WorkAreas::Global().CloseAll();
    runtime::Variables::Global().Release("STACJA");
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Opens an in-memory ODB/REGON table in the given area under the alias; the global work areas
  // take ownership of it.
  void Contractors(int area, const char* alias,
                   const std::vector<std::pair<const char*, const char*>>& rows) {
    auto t = std::make_unique<runtime::MemoryTable>(
        std::vector<runtime::FieldInfo>{{"ODB", 'C', 8, 0}, {"REGON", 'C', 13, 0}});
    for (const auto& [odb, regon] : rows) ASSERT_TRUE(t->AppendRecord({odb, regon}).ok());
    ASSERT_TRUE(runtime::WorkAreas::Global().Open(area, std::move(t), alias).ok());
  }
  fs::path dir_, old_;
};

TEST_F(ContractorNip, FirstContractorOfATaxNumberGivesTheCode) {
  // A001 and A005 share 1234567890 once dashes go, so A005 takes A001, the first. D017 stands in
  // ZD and in ZF, where the same digits carry a PL prefix.
  Contractors(3, "ZO",
              {{"A001", "123-456-78-90"}, {"A005", "1234567890"}, {"X1", "brak"},
               {"X2", ". "}, {"E1", ""}, {"B002", "5260001122"}});
  Contractors(103, "ZD", {{"D017", "1234567890"}, {"B002", "5260001122"}, {"D018", "999"}});
  Contractors(203, "ZF", {{"D017", "PL 123-456-78-90"}});
  ASSERT_TRUE(runtime::WorkAreas::Global().Select(3).ok());
  ASSERT_TRUE(ODB_PO_NIPIE());
  EXPECT_EQ(runtime::WorkAreas::Global().Current(), 3);  // caller's area kept
  EXPECT_TRUE(fs::exists("rob/zooo_03.dbf"));
  struct Case {
    const char* code;
    const char* unified;
  };
  // X2 takes X1, since the report lists both under the tax number shown as a dot. B002 keeps its
  // code though listed in two tables, and D018 and ZZZ have no partner.
  const Case cases[] = {{"A001    ", "A001    "}, {"A005    ", "A001    "}, {"D017    ", "A001    "},
                        {"X2      ", "X1      "}, {"B002    ", "B002    "}, {"D018    ", "D018    "},
                        {"E1      ", "E1      "},  // no tax number: not in the table
                        {"ZZZ     ", "ZZZ     "}};
  for (const Case& c : cases) EXPECT_EQ(NIP_ODB(c.code), c.unified) << c.code;

  runtime::PrinterChannel& p = runtime::PrinterChannel::Global();
  ASSERT_TRUE(p.SetPrinterTo("report.prn").ok());
  p.SetConsole(false);
  p.SetPrinterOn(true);
  OLD_NEW_NIP();
  p.SetPrinterOn(false);
  ASSERT_TRUE(p.SetPrinterTo("").ok());
  p.SetConsole(true);
  std::ifstream in("report.prn", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The blank row printed between groups of one tax number.
  const std::string sep = "\r\n         |          |              ";
  // The setup bytes of the default printer come first, then the title, the header, one row per
  // changed code and a closing rule, then padding line ends and a form feed.
  const std::string expected =
      std::string("\x1b" "3\x1e\x1b!\x05") + "\r\n\r\nWYDRUK ZMIAN KODOW KONTRAHENTOW\r\n"
      "\r\n---------|----------|--------------\r\nSTARY KOD| NOWY KOD | NIP          "
      "\r\n---------|----------|--------------" +
      sep + "\r\nA005     | A001     | 1234567890   " +
      "\r\nD017     | A001     | 1234567890   " +  // once, though in two tables
      sep + "\r\nX2       | X1       | .            " +
      "\r\n---------|----------|--------------" +
      "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\x0c\r\n";
  EXPECT_EQ(text, expected);
}

TEST_F(ContractorNip, LaserModelsByPrefixGetThePclSetup) {
  Contractors(3, "ZO", {{"A001", "1234567890"}, {"A005", "1234567890"}});
  ASSERT_TRUE(ODB_PO_NIPIE());
  const std::string pcl =
      "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q";
  const std::string epson = "\x1b" "3\x1e\x1b!\x05";
  struct Case {
    const char* model;
    std::string setup;
  };
  // Models starting with PACKARD get the PCL setup, whatever the letter case or trailing blanks;
  // any other name, or none, gets the default setup.
  const Case cases[] = {{"PACKARD", pcl}, {"PACKARDL", pcl}, {"PACKARD   ", pcl},
                        {"packardl66", pcl}, {"EPSON", epson}, {"", epson}};
  runtime::Variables::Global().DeclarePublic("M_DRUKARKA");
  runtime::PrinterChannel& p = runtime::PrinterChannel::Global();
  for (const Case& c : cases) {
    // report.prn is opened again on each pass and only its start and one row are checked.
    runtime::set_var("M_DRUKARKA", runtime::Value(c.model));
    ASSERT_TRUE(p.SetPrinterTo("report.prn").ok());
    p.SetConsole(false);
    p.SetPrinterOn(true);
    OLD_NEW_NIP();
    p.SetPrinterOn(false);
    ASSERT_TRUE(p.SetPrinterTo("").ok());
    p.SetConsole(true);
    std::ifstream in("report.prn", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(0, c.setup.size()), c.setup) << "'" << c.model << "'";
    EXPECT_NE(text.find("A005     | A001     | 1234567890"), std::string::npos);
  }
  runtime::Variables::Global().Release("M_DRUKARKA");
}

TEST_F(ContractorNip, WithoutTheTableCodesStay) {
  // Without ODB_PO_NIPIE, NIP_ODB returns its argument and OLD_NEW_NIP prints nothing, not even
  // setup bytes.
  EXPECT_EQ(NIP_ODB("A005    "), "A005    ");
  runtime::PrinterChannel& p = runtime::PrinterChannel::Global();
  ASSERT_TRUE(p.SetPrinterTo("report.prn").ok());
  p.SetPrinterOn(true);
  OLD_NEW_NIP();
  p.SetPrinterOn(false);
  ASSERT_TRUE(p.SetPrinterTo("").ok());
  EXPECT_EQ(fs::file_size("report.prn"), 0u);
}

}  // namespace
}  // namespace serwis::export_

namespace serwis::export_ {
namespace {

// The accounting codes table comes from outside: when it is missing or
// damaged the station is told which, at once, and the codes stay.
TEST_F(ContractorNip, MissingOrDamagedCodesTableIsSaidAsSuch) {
  std::vector<std::string> notices;
  ui::SetMessageWindowLog([&](std::string_view text) { notices.emplace_back(text); });
  // Any retry wait fails the test: a missing or damaged table must be reported at once.
  store::SetRetryWait([](double) { ADD_FAILURE() << "waited for a table no one holds"; });
  fs::create_directories("vat_ksg");
  const struct {
    const char* bytes;  // nullptr: no file
    const char* says;
  } cases[] = {{nullptr, "Plik vat_ksg\\vat_ksg nie istnieje"},
               {"\x03\x7c\x0b\x02", "Plik vat_ksg\\vat_ksg uszkodzony"}};
  // The no-file case runs first, since the file the damaged case writes stays in place.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    notices.clear();
    if (c.bytes != nullptr) std::ofstream("vat_ksg/vat_ksg.dbf", std::ios::binary) << c.bytes;
    EXPECT_FALSE(USTAL_ODB_PO_NIPIE());
    ASSERT_FALSE(notices.empty());
    // rfind at 0 checks that the last notice begins with the expected text, whatever follows it.
    EXPECT_EQ(notices.back().rfind(c.says, 0), 0u) << notices.back();
    EXPECT_EQ(NIP_ODB("A005    "), "A005    ");
  }
  // Both hooks are global, so they are cleared for later tests.
  store::SetRetryWait(nullptr);
  ui::SetMessageWindowLog({});
}

}  // namespace
}  // namespace serwis::export_
