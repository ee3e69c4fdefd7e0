/*
 * Tests LoadStartupSettings, which reads parametr.mem in the current folder into runtime
 * variables, writes defaults when the file is missing, and rewrites the rates when they were never
 * set. Saved decodes the file from disk, so a test can tell a value forced only for the run (read
 * through runtime::cvar) from one written back. WriteSettings lays down the file as another
 * program would have left it before the load. Each test runs in a fresh StoreFolder, so the file
 * starts absent.
 */
#include "startup/settings_steps.h"

#include <gtest/gtest.h>

#include "startup/store_fixture.h"
#include "store/mem_file.h"

namespace serwis::startup {
namespace {

using runtime::Value;
using testing::StoreFolder;
namespace fs = std::filesystem;

// Returns "(none)" for a missing name and "?" for a value that is not character, so assertions can
// tell these outcomes apart from a stored text.
std::string Saved(const std::string& name) {
  std::ifstream in("parametr.mem", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& r : store::DecodeMemFile(bytes))
    if (r.name == name) return r.value.is_char() ? r.value.str() : "?";
  return "(none)";
}

// A settings file as another program left it.
void WriteSettings(const std::vector<std::pair<std::string, std::string>>& values) {
  std::vector<store::MemRecord> records;
  for (const auto& [name, text] : values) records.push_back({name, Value(text)});
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // LoadStartupSettings reads it.
  std::ofstream("parametr.mem", std::ios::binary) << store::EncodeMemFile(records);
}

class StartupSettings : public StoreFolder {};

TEST_F(StartupSettings, FirstRunWritesTheDefaultsWithTheCurrentRates) {
  LoadStartupSettings();
  ASSERT_TRUE(fs::exists("parametr.mem"));
  // Each rate is two characters, so "23", " 8", " 0", " 5", " 0", " 0" and "ZW" concatenate to "23
  // 8 0 5 0 0ZW".
  EXPECT_EQ(Saved("J_PTUA") + Saved("J_PTUB") + Saved("J_PTUC") + Saved("J_PTUD") + Saved("J_PTUE") +
                Saved("J_PTUF") + Saved("J_PTUZ"),
            "23 8 0 5 0 0ZW");
  EXPECT_EQ(Saved("J_SETNAZWA"), "AAAAAAAA");
}

TEST_F(StartupSettings, RatesOfTheFileAreKeptUnlessTheyNeverWereSet) {
  // J_PTUA holds a real value here, so no rate is rewritten, and values that were set are kept as
  // read.
  WriteSettings({{"J_PTUA", "22"}, {"J_PTUB", " 7"}, {"J_PTUZ", "XX"}, {"J_ZAKUPU", "N"}, {"J_SPZ", "P"}});
  LoadStartupSettings();
  EXPECT_EQ(runtime::cvar("J_PTUA"), "22");
  EXPECT_EQ(runtime::cvar("J_PTUB"), " 7");
  EXPECT_EQ(Saved("J_PTUB"), " 7") << "nothing to rewrite";
  // Forced for the run, not saved.
  EXPECT_EQ(runtime::cvar("J_PTUZ"), "ZW");
  EXPECT_EQ(Saved("J_PTUZ"), "XX");
  // J_ZAKUPU "N" from the file reads as "T" for this run.
  EXPECT_EQ(runtime::cvar("J_ZAKUPU"), "T");
  EXPECT_EQ(runtime::cvar("J_NODB1"), "N");
  EXPECT_EQ(runtime::cvar("J_RABAT_ZB"), "N");
  // J_SPZ from the file is copied into M_SPZ.
  EXPECT_EQ(runtime::cvar("M_SPZ"), "P");

  // "--" is the declared default of J_PTUA, so this file counts as never having had rates set.
  WriteSettings({{"J_PTUA", "--"}, {"J_PTUB", " 7"}});
  LoadStartupSettings();
  EXPECT_EQ(Saved("J_PTUA"), "23");
  // The rewrite also replaces J_PTUB, even though the file held a value for it.
  EXPECT_EQ(Saved("J_PTUB"), " 8");
}

TEST_F(StartupSettings, ArgumentThreeSetsThreeDecimalQuantitiesExceptOnTheOtherPrinter) {
  // With argument "3", J_I3 is saved as "3" for the first printer name and stays "2" for the
  // other.
  for (const auto& [printer, expected] : std::vector<std::pair<std::string, std::string>>{
           {"DF-300  ", "3"}, {"PANDEX 1", "2"}}) {
    WriteSettings({{"J_I3", "2"}, {"J_DF_NAZWA", printer}, {"J_PTUA", "23"}});
    runtime::set_var("WWW", Value("3"));
    LoadStartupSettings();
    EXPECT_EQ(Saved("J_I3"), expected) << printer;
  }
  // Another argument leaves it.
  WriteSettings({{"J_I3", "2"}, {"J_PTUA", "23"}});
  // "888" is a start-up argument too, but it leaves J_I3 as read.
  runtime::set_var("WWW", Value("888"));
  LoadStartupSettings();
  EXPECT_EQ(Saved("J_I3"), "2");
}

TEST_F(StartupSettings, StationPrinterNameNeverReachesTheSharedFile) {
  WriteSettings({{"J_DF_NAZWA", "DF-300  "}, {"J_PTUA", "--"}});
  // The station's own printer name is set both as LJ_DF_NAZWA and as the run value.
  runtime::set_var("LJ_DF_NAZWA", Value("POSNET  "));
  runtime::set_var("J_DF_NAZWA", Value("POSNET  "));
  LoadStartupSettings();  // the rates rewrite saves the file
  EXPECT_EQ(runtime::cvar("J_DF_NAZWA"), "POSNET  ");
  // The rewrite of the rates saves the file, yet the shared printer name read from it stays there
  // instead of the station's.
  EXPECT_EQ(Saved("J_DF_NAZWA"), "DF-300  ");
  EXPECT_EQ(Saved("J_PTUA"), "23");
}

}  // namespace
}  // namespace serwis::startup
