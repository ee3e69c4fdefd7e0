// The shared settings file under the real program: exports on four stations
// at once never change it when no value changed; a file that stays
// unreadable is reported and never written over; a write that fails in an
// unattended export is reported with exit code 1.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scenario/scenario_helpers.h"
#include "scenario/stop_helpers.h"
#include "store/mem_file.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;

// The sample firm of November 2024, with the export folder of the firm's
// own choosing (C:\KSGOUT) in the settings after one ordinary export.
class SharedSettings : public ::testing::Test {
 protected:
  SharedSettings() : dir_(std::string("settings_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  void SetUp() override {
    const std::string sample = std::string(SERWIS_BIN_DIR) + "/serwis_sample '" + dir_.path().string() + "'";
    ASSERT_EQ(std::system(sample.c_str()), 0);
    fs::create_directories(dir_.path() / "_drive_c");
    ASSERT_EQ(Export().exit_code, 0);
    SetSetting("J_KSG", runtime::Value("C:\\KSGOUT" + std::string(16, ' ')));
    ASSERT_EQ(Export().exit_code, 0);
  }
  RunResult Export() { return RunProgram(dir_, {}, "KSG.EXE", "{PGDN}{ESC}", "2024-12-02"); }
  void SetSetting(const std::string& name, const runtime::Value& value) {
    std::vector<store::MemRecord> records = store::DecodeMemFile(dir_.Read("parametr.mem"));
    for (auto& r : records)
      if (r.name == name) r.value = value;
    dir_.Write("parametr.mem", store::EncodeMemFile(records));
  }
  std::string Setting(const std::string& name) {
    for (const auto& r : store::DecodeMemFile(dir_.Read("parametr.mem")))
      if (r.name == name && r.value.is_char()) return r.value.str();
    return "?";
  }

  DataFolder dir_;
};

// Four stations export in a loop while the file is read over and over, as a
// station starting meanwhile reads it: every read finds the same complete
// file, and the firm's export folder is kept. A station whose one shared
// attempt at the firm table meets another station signing in alone (holding
// it exclusively for that moment) is turned away at sign-in, as the system
// does; that is the only failure allowed.
TEST_F(SharedSettings, FourStationsExportingNeverChangeTheFile) {
  const std::string settled = dir_.Read("parametr.mem");
  ASSERT_EQ(Setting("J_KSG"), "C:\\KSGOUT" + std::string(16, ' '));
  constexpr int kStations = 4, kRuns = 12;
  std::atomic<int> running{kStations};
  std::vector<int> exported(kStations, 0);
  std::vector<std::string> failures(kStations);
  std::vector<std::thread> stations;
  for (int s = 0; s < kStations; ++s)
    stations.emplace_back([&, s] {
      for (int i = 0; i < kRuns; ++i) {
        const RunResult run = Export();
        if (run.exit_code == 0) {
          ++exported[size_t(s)];
        } else if (run.exit_code != 4) {  // 4: the station could not sign in
          failures[size_t(s)] += "exit " + std::to_string(run.exit_code) + "\n" + run.screen + run.err + "\n";
        }
      }
      --running;
    });
  int reads = 0, different = 0;
  size_t odd_size = 0;
  while (running > 0) {
    const std::string now = dir_.Read("parametr.mem");
    ++reads;
    if (now != settled) {
      ++different;
      odd_size = now.size();
    }
  }
  for (auto& t : stations) t.join();
  EXPECT_EQ(failures, std::vector<std::string>(kStations));
  for (int s = 0; s < kStations; ++s) EXPECT_GT(exported[size_t(s)], 0) << "station " << s;
  EXPECT_GT(reads, 0);
  EXPECT_EQ(different, 0) << "a read found " << odd_size << " bytes instead of " << settled.size();
  EXPECT_EQ(dir_.Read("parametr.mem"), settled);
  EXPECT_TRUE(dir_.Exists("_drive_c/KSGOUT/VAT_R.TXT"));
  EXPECT_FALSE(dir_.Exists("error.log"));
}

// A settings file cut short that stays so: the unattended run says so in
// error.log and ends with exit code 1; an operator who declines the retry
// works on, but the defaults are never saved over the firm's file.
TEST_F(SharedSettings, AFileThatStaysUnreadableIsNeverWrittenOver) {
  const std::string cut = dir_.Read("parametr.mem").substr(0, 100);
  dir_.Write("parametr.mem", cut);
  RunResult run = RunProgram(dir_, {}, "serwis", "", "2024-12-02");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(dir_.Read("error.log").find("Nie moge odczytac pliku parametr.mem"), std::string::npos);
  EXPECT_EQ(dir_.Read("parametr.mem"), cut);
  run = RunProgram(dir_, {}, "serwis", "N", "2024-12-02");
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_EQ(dir_.Read("parametr.mem"), cut);
}

// The export saves a changed setting, and the write fails: the unattended
// run names the file in error.log and ends with exit code 1; the old file
// stays whole.
TEST_F(SharedSettings, AFailedSaveInAnUnattendedExportIsReported) {
  SetSetting("J_GRUPAKSG", runtime::Value("R"));  // the export writes it back as "R       "
  const std::string before = dir_.Read("parametr.mem");
  RunSpec spec;
  spec.exe = "KSG.EXE";
  spec.keys = "{PGDN}{ESC}";
  spec.today = "2024-12-02";
  spec.env["COMPUTERNAME"] = "STACJA9";
  // This station's temporary file cannot be created.
  spec.in_child = [] { fs::create_directory("parametr.mem.STACJA9-" + std::to_string(::getpid()) + ".tmp"); };
  const StoppedRun run = RunProgramWith(dir_, spec);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(dir_.Read("error.log").find("Nie moge zapisac pliku parametr.mem"), std::string::npos);
  EXPECT_EQ(dir_.Read("parametr.mem"), before);
}

}  // namespace
}  // namespace serwis::scenario
