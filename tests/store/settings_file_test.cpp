// The shared settings file read and written whole: numbers keep their stored
// width and decimals, a file another station is rewriting is read again, a
// file that stays unreadable is never written over, and failures are named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/durable_file.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "store/mem_file.h"
#include "store/net_routines.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using runtime::Value;
namespace fs = std::filesystem;

std::string Header(const std::string& name, unsigned char type, int b16, int b17) {
  std::string h(32, '\0');
  h.replace(0, name.size(), name);
  h[11] = char(type);
  h[16] = char(b16);
  h[17] = char(b17);
  return h;
}

std::string Double(double v) {
  std::string s(8, '\0');
  memcpy(s.data(), &v, 8);
  return s;
}

// A file as another program wrote it: numbers with widths and decimals this
// program would not choose.
std::string ForeignFile() {
  return Header("J_MARZA29", 0xCE, 6, 2) + Double(1.5) +          // 1.50 in 6 with 2 decimals
         Header("J_PAPIER", 0xCE, 3, 0) + Double(10) +             // 10 in 3
         Header("J_PP", 0xCE, 12, 4) + Double(1) +                 // 1.0000 in 12
         Header("J_RABAT", 0xCE, 8, 3) + Double(-2.125) +          //
         Header("J_VAT", 0xC3, 3, 0) + std::string("23\0", 3) +    //
         Header("J_ZAOKRAGL", 0xCC, 1, 0) + std::string(1, '\0') + //
         "\x1A";
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(dir_.path());
    SetRetryWait([this](double) {
      ++waits_;
      if (on_wait_) on_wait_(waits_);
    });
  }
  void TearDown() override {
    SetRetryWait(nullptr);
    fs::current_path(old_);
  }
  testing::ScratchDir dir_;
  fs::path old_;
  int waits_ = 0;
  std::function<void(int)> on_wait_;
};

TEST_F(SettingsFile, LoadThenSaveOfAnUnchangedFileIsByteIdentical) {
  testing::WriteFileBytes("parametr.mem", ForeignFile());
  runtime::Variables vars;
  vars.DeclarePublic("J_PAPIER", Value(10));  // declared with a default first, as start-up does
  ASSERT_TRUE(LoadSettings("parametr.mem", vars).ok());
  EXPECT_EQ(vars.Get("J_MARZA29").num(), 1.5);
  // Saved again from memory (the file removed first, so it is really written).
  fs::remove("parametr.mem");
  ASSERT_TRUE(SaveSettings("parametr.mem", vars).ok());
  EXPECT_EQ(testing::ReadFileBytes("parametr.mem"), ForeignFile());

  // A changed number that needs more decimals than stored gets its own form;
  // one that fits keeps the stored one.
  vars.Set("J_MARZA29", Value(1.125));
  vars.Set("J_PAPIER", Value(12));
  ASSERT_TRUE(SaveSettings("parametr.mem", vars).ok());
  for (const MemRecord& r : DecodeMemFile(testing::ReadFileBytes("parametr.mem"))) {
    if (r.name == "J_MARZA29") {
      EXPECT_EQ(r.decimals, 3);
    }
    if (r.name == "J_PAPIER") {
      EXPECT_EQ(r.width, 3);
    }
  }
}

// Another program rewrites the file in place: a reader that meets it cut
// short reads it again and gets the whole file.
TEST_F(SettingsFile, ACutShortFileIsReadAgainUntilItIsWhole) {
  const std::string whole = ForeignFile();
  testing::WriteFileBytes("parametr.mem", whole.substr(0, 40));
  on_wait_ = [&](int n) {
    if (n == 2) testing::WriteFileBytes("parametr.mem", whole);
  };
  runtime::Variables vars;
  ASSERT_TRUE(LoadSettings("parametr.mem", vars).ok());
  EXPECT_EQ(waits_, 2);
  EXPECT_EQ(vars.Get("J_VAT").str(), "23");
  EXPECT_FALSE(SettingsUnreadable("parametr.mem"));
}

// A file that stays unreadable is named (unattended: in error.log, with exit
// code 1) and never written over with what memory holds (the defaults).
TEST_F(SettingsFile, AFileThatStaysUnreadableIsReportedAndNeverWrittenOver) {
  for (const std::string& bytes : {std::string(), ForeignFile().substr(0, 70)}) {
    SCOPED_TRACE(bytes.size());
    fs::remove("error.log");
    testing::WriteFileBytes("parametr.mem", bytes);
    runtime::Variables vars;
    vars.DeclarePublic("J_KSG", Value("C:\\VAT"));
    EXPECT_FALSE(LoadSettings("parametr.mem", vars).ok());
    EXPECT_GT(waits_, 0) << "read again before giving up";
    EXPECT_TRUE(SettingsUnreadable("parametr.mem"));
    EXPECT_NE(testing::ReadFileBytes("error.log").find("Nie moge odczytac pliku parametr.mem"), std::string::npos);
    EXPECT_EQ(runtime::RequestedExitCode(), 1);
    EXPECT_FALSE(SaveSettings("parametr.mem", vars).ok());
    EXPECT_EQ(testing::ReadFileBytes("parametr.mem"), bytes) << "the defaults were not saved over it";
  }
  // Read whole later in the run, it may be written again.
  testing::WriteFileBytes("parametr.mem", ForeignFile());
  runtime::Variables vars;
  ASSERT_TRUE(LoadSettings("parametr.mem", vars).ok());
  vars.Set("J_VAT", Value("8"));
  EXPECT_TRUE(SaveSettings("parametr.mem", vars).ok());
}

// A write that fails leaves the old file whole and is named in error.log;
// the temporary file is the station's own.
TEST_F(SettingsFile, AFailedWriteKeepsTheOldFileAndIsReported) {
  testing::WriteFileBytes("parametr.mem", ForeignFile());
  const std::string temp = platform::temporary_name("parametr.mem");
  EXPECT_NE(temp.find(std::to_string(::getpid())), std::string::npos);
  fs::create_directory(temp);  // the temporary file cannot be created
  runtime::Variables vars;
  ASSERT_TRUE(LoadSettings("parametr.mem", vars).ok());
  vars.Set("J_VAT", Value("8"));
  EXPECT_FALSE(SaveSettings("parametr.mem", vars).ok());
  EXPECT_EQ(testing::ReadFileBytes("parametr.mem"), ForeignFile());
  EXPECT_NE(testing::ReadFileBytes("error.log").find("Nie moge zapisac pliku parametr.mem"), std::string::npos);
  EXPECT_EQ(runtime::RequestedExitCode(), 1);
  fs::remove(temp);
  EXPECT_TRUE(SaveSettings("parametr.mem", vars).ok());
  EXPECT_NE(testing::ReadFileBytes("parametr.mem"), ForeignFile());
}

}  // namespace
}  // namespace serwis::store
