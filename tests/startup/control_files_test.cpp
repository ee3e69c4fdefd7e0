/*
 * Tests the readers of the small control files that the program finds in its data folder. CZYT_TXT
 * returns a file's text trimmed, POMIN_RD builds a comma-bounded list of document kinds from
 * pominac.txt, and CutOverDate reads a date from DATA.RR. Each test runs in a fresh empty folder
 * made current, so the bare file names resolve there.
 */
#include "startup/control_files.h"

#include <gtest/gtest.h>

#include "runtime/conversions.h"

#include <filesystem>
#include <fstream>

namespace serwis::startup {
namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh empty folder, as the program runs in the data folder.
class ControlFilesTest : public ::testing::Test {
 protected:
  // The folder is named after the process id and removed first, so files left by an earlier run
  // with the same id cannot leak into the test. It becomes current only after it exists.
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("serwis_ctl_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  // The old directory is restored before the removal, so the folder removed is never the current
  // one.
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  fs::path old_, dir_;
};

// Spaces, CR, LF and the form feed are stripped from both ends, and the name is matched in either
// case. An empty name, a missing file and an empty file all give "".
TEST_F(ControlFilesTest, CzytTxtRemovesBlanksAndLineBreaks) {
  Write("DATA.RR", " 01.02.2024 \r\n\f");
  EXPECT_EQ(CZYT_TXT("DATA.RR"), "01.02.2024");
  EXPECT_EQ(CZYT_TXT("data.rr"), "01.02.2024");  // found in either case
  EXPECT_EQ(CZYT_TXT(""), "");
  EXPECT_EQ(CZYT_TXT("MISSING.TXT"), "");
  Write("EMPTY.TXT", "");
  EXPECT_EQ(CZYT_TXT("EMPTY.TXT"), "");
}

TEST_F(ControlFilesTest, PominRdListsKindsBetweenCommas) {
  EXPECT_EQ(POMIN_RD(), "");  // no file
  Write("pominac.txt", "FV ,PZ \r\nWZ\r\n");
  // Traced: "FV ,PZ \r\nWZ\r\n" loses its blanks, and the line break goes without a separator, so
  // PZ and WZ join into ",FV,PZWZ,".
  EXPECT_EQ(POMIN_RD(), ",FV,PZWZ,");
  // Rewriting the file replaces the earlier list, so FV is gone.
  Write("pominac.txt", "SD,KP");
  std::string list = POMIN_RD();
  EXPECT_NE(list.find(",SD,"), std::string::npos);
  EXPECT_NE(list.find(",KP,"), std::string::npos);
  EXPECT_EQ(list.find(",FV,"), std::string::npos);
  // Blanks alone give "" rather than a bare ",,".
  Write("pominac.txt", " \r\n");
  EXPECT_EQ(POMIN_RD(), "");
}

}  // namespace
}  // namespace serwis::startup

namespace serwis::startup {
namespace {

// An invalid date such as 31.02, an unreadable or empty file, or a date after today all fall back
// to 1 January 2001. Today itself and a trailing CRLF are accepted.
TEST_F(ControlFilesTest, CutOverDateFallsBackToNoCutOver) {
  const runtime::Date today = runtime::MakeDate(2024, 11, 15);
  const runtime::Date none = runtime::MakeDate(2001, 1, 1);
  EXPECT_EQ(CutOverDate(today), none);  // no file
  struct Case {
    std::string text;
    runtime::Date expected;
  };
  const std::vector<Case> cases = {
      {"01.10.2024", runtime::MakeDate(2024, 10, 1)},
      {"15.11.2024\r\n", runtime::MakeDate(2024, 11, 15)},  // today itself is fine
      {"16.11.2024", none},                                 // later than today
      {"rubbish", none},
      {"31.02.2024", none},
      {"", none},
  };
  for (const auto& c : cases) {
    Write("DATA.RR", c.text);
    EXPECT_EQ(CutOverDate(today), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace serwis::startup
