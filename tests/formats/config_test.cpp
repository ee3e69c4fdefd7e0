/*
 * Tests the settings file velno.ini. CheckName maps a program setting name to an INI key, a scope
 * and a type. GETCFGVALUE and SETCFGVALUE read and write for the station named by COMPUTERNAME;
 * reads take the station's section first and fall back to System, except for scope D, which reads
 * System only. Config edits sections in memory until Commit writes the file through a temporary
 * file named per station. Names missing from the table go to a replaceable handler whose default
 * prints a notice and exits with code 1; TEST is a diagnostic job that writes test texts.
 */
#include "formats/config.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "support/temp_folder.h"
#include "platform/durable_file.h"

namespace serwis::formats {
namespace {

using testing::TempFolder;

// Every test runs in a fresh folder as computer "STACJA1", with unknown
// setting names raising instead of ending the program.
class ConfigTest : public ::testing::Test {
 protected:
  // COMPUTERNAME chooses the station section, so it is saved here and restored in TearDown. The
  // throwing handler lets unknown names be caught with EXPECT_THROW.
  void SetUp() override {
    const char* old = std::getenv("COMPUTERNAME");
    had_name_ = old != nullptr;
    if (had_name_) old_name_ = old;
    setenv("COMPUTERNAME", "STACJA1", 1);
    // The previous handler is kept so TearDown can put it back for later tests.
    previous_ = SetUnknownSettingHandler([](const std::string& name) {
      throw std::invalid_argument(name);
    });
  }
  void TearDown() override {
    SetUnknownSettingHandler(previous_);
    if (had_name_) {
      setenv("COMPUTERNAME", old_name_.c_str(), 1);
    } else {
      unsetenv("COMPUTERNAME");
    }
  }

  TempFolder dir_;
  UnknownSettingHandler previous_;
  bool had_name_ = false;
  std::string old_name_;
};

TEST_F(ConfigTest, SettingNameTable) {
  struct Row { const char* name; const char* key; char scope; char type; };
  // The empty name maps to an empty key of scope D and type C. Scope S settings are read per
  // station, and type N makes values numbers.
  const Row rows[] = {
      {"", "", 'D', 'C'},
      {"TERMINAL_MODE", "Mode", 'D', 'C'},
      {"PRINTERNAME", "PrinterName", 'S', 'C'},
      {"ELTRONTYPE", "PrinterType", 'S', 'C'},
      {"DF_IPADDR", "DF_IpAddr", 'S', 'C'},
      {"SERPROXY_MODE", "SerProxy", 'S', 'C'},
      {"COM1_PORT", "Com1IpPort", 'S', 'N'},
      {"COM2_ADDR", "Com2IpAddr", 'S', 'C'},
  };
  for (const Row& r : rows) {
    auto key = Config::CheckName(r.name);
    ASSERT_TRUE(key.has_value()) << r.name;
    EXPECT_EQ(key->key, r.key);
    EXPECT_EQ(key->scope, r.scope);
    EXPECT_EQ(key->type, r.type);
  }
  EXPECT_FALSE(Config::CheckName("printername").has_value());  // exact case
  EXPECT_FALSE(Config::CheckName("PRINTER").has_value());
}

TEST_F(ConfigTest, StationSectionFallsBackToSystem) {
  // Section names match without case: "[stacja1]" serves STACJA1, and Stacja2 is found both as
  // "Stacja2" and as "STACJA2".
  dir_.Write("velno.ini",
             "[System]\r\n"
             "PrinterName=LPT1\r\n"
             "PrinterType=RAW\r\n"
             "Mode=SYS\r\n"
             "[stacja1]\r\n"
             "PrinterName=\r\n"
             "Mode=OWN\r\n"
             "Com1IpPort=8001x\r\n"
             "[Stacja2]\r\n"
             "PrinterName=HP2\r\n");
  // Empty own value and missing own key both fall back to "System".
  EXPECT_EQ(GETCFGVALUE("PRINTERNAME").str(), "LPT1");
  EXPECT_EQ(GETCFGVALUE("PRINTERTYPE").str(), "RAW");
  EXPECT_EQ(GETCFGVALUE("PRINTERNAME", "Stacja2").str(), "HP2");
  // ELTRONNAME reads the same PrinterName key.
  EXPECT_EQ(GETCFGVALUE("ELTRONNAME", "STACJA2").str(), "HP2");
  // Scope "D" reads "System" only.
  EXPECT_EQ(GETCFGVALUE("TERMINAL_MODE").str(), "SYS");
  // Type "N": the leading number of the text; 0 for nothing.
  ASSERT_TRUE(GETCFGVALUE("COM1_PORT").is_num());
  // "8001x" yields 8001. COM2_PORT, which has no key anywhere, reads as the number 0, and
  // COM2_ADDR as empty text.
  EXPECT_EQ(GETCFGVALUE("COM1_PORT").num(), 8001);
  EXPECT_EQ(GETCFGVALUE("COM2_PORT").num(), 0);
  EXPECT_EQ(GETCFGVALUE("COM2_ADDR").str(), "");
}

TEST_F(ConfigTest, EachReadSeesTheFileAsItIsNow) {
  dir_.Write("velno.ini", "[System]\r\nPrinterName=A\r\n");
  EXPECT_EQ(GETCFGVALUE("PRINTERNAME").str(), "A");
  // The rewrite drops [System], so B comes from the station section; nothing is cached between
  // reads.
  dir_.Write("velno.ini", "[STACJA1]\r\nPrinterName=B\r\n");
  EXPECT_EQ(GETCFGVALUE("PRINTERNAME").str(), "B");
}

TEST_F(ConfigTest, SetWritesTheStationSectionAndReturnsThePreviousValue) {
  dir_.Write("velno.ini", "[System]\r\nPrinterName=LPT1\r\n");
  // The returned old value is read with fallback, so LPT1 comes from System although the write
  // goes to STACJA1. An unset number setting returns 0.
  EXPECT_EQ(SETCFGVALUE("PRINTERNAME", runtime::Value("HP")).str(), "LPT1");
  EXPECT_EQ(SETCFGVALUE("COM1_PORT", runtime::Value(8002)).num(), 0);
  EXPECT_EQ(SETCFGVALUE("PRINTERNAME", runtime::Value("HP2")).str(), "HP");
  // The file is rewritten with a blank line after each section; the new section is appended, with
  // its keys in the order they were set.
  EXPECT_EQ(dir_.Read("velno.ini"),
            "[System]\r\nPrinterName=LPT1\r\n\r\n"
            "[STACJA1]\r\nPrinterName=HP2\r\nCom1IpPort=8002\r\n\r\n");
  EXPECT_EQ(GETCFGVALUE("COM1_PORT").num(), 8002);
}

TEST_F(ConfigTest, DefaultScopeSettingIsReadOnlyFromSystem) {
  // Without a section argument the value goes to the station's section, which scope D never reads,
  // so it reads empty; naming System makes it visible.
  SETCFGVALUE("TERMINAL_MODE", runtime::Value("LOCAL"));
  EXPECT_EQ(GETCFGVALUE("TERMINAL_MODE").str(), "");
  SETCFGVALUE("TERMINAL_MODE", runtime::Value("NET"), "System");
  EXPECT_EQ(GETCFGVALUE("TERMINAL_MODE").str(), "NET");
  EXPECT_EQ(dir_.Read("velno.ini"),
            "[STACJA1]\r\nMode=LOCAL\r\n\r\n[System]\r\nMode=NET\r\n\r\n");
}

TEST_F(ConfigTest, UnknownSettingNameGoesToTheHandler) {
  EXPECT_THROW(GETCFGVALUE("PRINTER_NAME"), std::invalid_argument);
  EXPECT_THROW(SETCFGVALUE("printername", runtime::Value("x")),
               std::invalid_argument);
  // A handler that returns: the setting reads as empty text, nothing is
  // written.
  std::vector<std::string> seen;
  // A handler that returns makes reads and writes yield empty text, and each call reports the name
  // once.
  SetUnknownSettingHandler([&seen](const std::string& name) { seen.push_back(name); });
  EXPECT_EQ(GETCFGVALUE("NOPE").str(), "");
  EXPECT_EQ(SETCFGVALUE("NOPE", runtime::Value("x")).str(), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"NOPE", "NOPE"}));
  EXPECT_EQ(dir_.Read("velno.ini"), "");
}

TEST_F(ConfigTest, DefaultHandlerPrintsTheTesterNoticeAndEnds) {
  SetUnknownSettingHandler(nullptr);  // back to the default
  // The notice goes to the console; send it where the death test reads.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        GETCFGVALUE("NOPE");
      },
      ::testing::ExitedWithCode(1),
      "==============================\nTesterze sprawdz parametr NOPE");
}

TEST_F(ConfigTest, ConfigObjectMethods) {
  dir_.Write("velno.ini", "[System]\r\nPrinterName=LPT1\r\n[ZZ1]\r\nX=1\r\n");
  // Section lookup ignores case ("zz1" finds ZZ1), and changes stay in memory until Commit.
  Config config;
  EXPECT_EQ(config.cFileName(), "velno.ini");
  EXPECT_TRUE(config.IsSection("zz1"));
  EXPECT_FALSE(config.IsSection("ZZ2"));
  // SaveValue creates the missing ZZ2 section and returns the previous value found by fallback,
  // LPT1.
  EXPECT_EQ(config.SaveValue("ZZ2", "PRINTERNAME", runtime::Value("P")).str(),
            "LPT1");
  EXPECT_TRUE(config.IsSection("ZZ2"));
  config.DeleteValue("ZZ2", "PRINTERNAME");
  EXPECT_EQ(config.ReadValue("ZZ2", "PRINTERNAME").str(), "P");
  EXPECT_TRUE(config.DeleteSection("ZZ1"));
  EXPECT_FALSE(config.IsSection("ZZ1"));
  // Nothing reaches the file before Commit.
  EXPECT_EQ(dir_.Read("velno.ini"), "[System]\r\nPrinterName=LPT1\r\n[ZZ1]\r\nX=1\r\n");
  EXPECT_TRUE(config.Commit());
  // ZZ1 is gone and ZZ2 is appended, each section followed by a blank line.
  EXPECT_EQ(dir_.Read("velno.ini"),
            "[System]\r\nPrinterName=LPT1\r\n\r\n[ZZ2]\r\nPrinterName=P\r\n\r\n");
}

// Stations writing the file at once each use a temporary file of their own,
// and a write that fails is reported by Commit with the old file left whole.
TEST_F(ConfigTest, CommitUsesTheStationsOwnTemporaryFileAndReportsFailure) {
  // temporary_name depends on COMPUTERNAME, so two stations get different names, the second
  // containing STACJA2.
  const std::string here = platform::temporary_name("velno.ini");
  setenv("COMPUTERNAME", "STACJA2", 1);
  const std::string other = platform::temporary_name("velno.ini");
  EXPECT_NE(here, other);
  EXPECT_NE(other.find("STACJA2"), std::string::npos);
  setenv("COMPUTERNAME", "STACJA1", 1);

  const std::string before = "[System]\r\nPrinterName=LPT1\r\n";
  dir_.Write("velno.ini", before);
  Config config;
  config.SaveValue("STACJA1", "PRINTERNAME", runtime::Value("LPT2"));
  // A folder under the temporary name blocks the file, so Commit fails and leaves the original
  // untouched; once the folder is removed, the same Config commits.
  std::filesystem::create_directory(std::filesystem::path(dir_.path()) / here);  // cannot be created
  EXPECT_FALSE(config.Commit());
  EXPECT_EQ(dir_.Read("velno.ini"), before);
  std::filesystem::remove(std::filesystem::path(dir_.path()) / here);
  EXPECT_TRUE(config.Commit());
  EXPECT_NE(dir_.Read("velno.ini").find("PrinterName=LPT2"), std::string::npos);
}

TEST_F(ConfigTest, DiagnosticJobStoresTestTextsInFourSections) {
  dir_.Write("velno.ini", "[System]\r\nPrinterName=LPT1\r\nPrinterType=RAW\r\n");
  std::ostringstream out;
  (TEST)(out);  // parenthesised: the test framework has a TEST macro
  const std::string text = out.str();
  // Each printed line is the section, the setting and its value, shown before and after a test
  // text built from the key and the section is written.
  EXPECT_NE(text.find("STACJA1 PRINTERNAME: LPT1"), std::string::npos);
  EXPECT_NE(text.find("STACJA1 PRINTERNAME: TEST_NAME_STACJA1"), std::string::npos);
  EXPECT_NE(text.find("System PRINTERTYPE: TEST_TYPE_System"), std::string::npos);
  Config config;
  // Sections keep file order with new ones appended: System, the station, then ZZ1 and ZZ2, which
  // the job creates.
  EXPECT_EQ(config.oIniFile().ReadSections(),
            (std::vector<std::string>{"System", "STACJA1", "ZZ1", "ZZ2"}));
  EXPECT_EQ(config.ReadValue("ZZ2", "PRINTERTYPE").str(), "TEST_TYPE_ZZ2");
}

}  // namespace
}  // namespace serwis::formats
