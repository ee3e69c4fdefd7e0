// The printer channel with a printer device as its target: the output goes
// to the print system as raw jobs. SERWIS_SPOOL_DIR turns every job into a
// numbered file of a folder, so the jobs can be read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/screen.h"
#include "runtime/printer.h"
#include "runtime_test_helpers.h"

namespace serwis::runtime {
namespace {

namespace fs = std::filesystem;
using testing::TempWorkingFolder;
using Jobs = std::map<std::string, std::string>;

class PrinterDeviceTest : public ::testing::Test {
 protected:
  // Clears the headless screen and gives each test its own spool folder inside the temporary
  // working folder.
  void SetUp() override {
    platform::reset_headless_screen();
    spool_ = dir.path() / "spool";
    fs::create_directory(spool_);
    ::setenv("SERWIS_SPOOL_DIR", spool_.c_str(), 1);
    ::unsetenv("SERWIS_LPT1");  // LPT1 and PRN: the default destination
    ::setenv("SERWIS_LPT2", "etykiety", 1);
    // Console off keeps output off the screen. Printer on sends it to the target.
    p.SetConsole(false);
    p.SetPrinterOn(true);
  }
  void TearDown() override {
    // Closing the target submits any open device session before the environment variables are
    // removed.
    EXPECT_TRUE(p.SetPrinterTo("").ok());
    for (const char* v : {"SERWIS_SPOOL_DIR", "SERWIS_LPT2"}) ::unsetenv(v);
  }

  // The spooled jobs: file name -> bytes.
  Jobs SpooledJobs() const {
    Jobs jobs;
    // The map orders jobs by file name, so comparisons do not depend on the order of directory
    // listing.
    for (const auto& e : fs::directory_iterator(spool_))
      jobs[e.path().filename().string()] = TempWorkingFolder::Read(e.path());
    return jobs;
  }
  // Everything in the working folder except the spool folder.
  std::vector<std::string> StrayFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path() != spool_) names.push_back(e.path().filename().string());
    return names;
  }

  TempWorkingFolder dir;
  fs::path spool_;
  PrinterChannel p;
};

// The three targets differ in case and surrounding blanks. "lpt2 " resolves to the name set in
// SERWIS_LPT2, and the other two to DEFAULT.
TEST_F(PrinterDeviceTest, DeviceOutputIsOneRawJobSubmittedOnClose) {
  struct Case {
    const char* target;
    const char* job;
  };
  const std::string control("\x1B@\0z", 4);  // a reset, a NUL byte and a letter
  for (Case c : {Case{"LPT1", "0001-DEFAULT.prn"}, Case{"lpt2 ", "0001-etykiety.prn"},
                 Case{" PRN", "0001-DEFAULT.prn"}}) {
    SCOPED_TRACE(c.target);
    // The spool folder is emptied for each case, and each case expects its job as 0001.
    fs::remove_all(spool_);
    fs::create_directory(spool_);
    ASSERT_TRUE(p.SetPrinterTo(c.target, /*overwrite=*/false).ok());
    EXPECT_TRUE(p.IsOpen());
    EXPECT_TRUE(p.IsDevice());
    p.Line("Naglowek");
    p.PrintAt(2, 3, "x");
    p.Eject();
    p.Raw(control);
    // Nothing reaches the printer while the device is still the target.
    EXPECT_TRUE(SpooledJobs().empty());
    ASSERT_TRUE(p.SetPrinterTo("").ok());
    EXPECT_FALSE(p.IsOpen());
    // Expected bytes: Line starts with CR LF, which puts Naglowek on row 1. PrintAt(2,3) then
    // needs one CR LF and three spaces. Eject adds a form feed, and the raw bytes follow
    // unchanged, NUL included.
    EXPECT_EQ(SpooledJobs(), (Jobs{{c.job, "\r\nNaglowek\r\n   x\f" + control}}));
    EXPECT_TRUE(StrayFiles().empty());
  }
}

// Retargeting closes the current device session as its own job. Job numbers run across the
// sessions, and the file target in between writes only its file, so it takes no job number.
TEST_F(PrinterDeviceTest, SwitchingTargetsSubmitsEachDeviceSessionAsAJobOfItsOwn) {
  ASSERT_TRUE(p.SetPrinterTo("LPT1").ok());
  p.Continue("pierwszy");
  ASSERT_TRUE(p.SetPrinterTo("LPT2").ok());
  EXPECT_EQ(SpooledJobs(), (Jobs{{"0001-DEFAULT.prn", "pierwszy"}}));
  p.Line("drugi");
  ASSERT_TRUE(p.SetPrinterTo("raport.txt").ok());
  EXPECT_FALSE(p.IsDevice());
  p.Continue("do pliku");
  ASSERT_TRUE(p.SetPrinterTo("LPT1").ok());
  p.Continue("trzeci");
  ASSERT_TRUE(p.SetPrinterTo("").ok());
  EXPECT_EQ(SpooledJobs(), (Jobs{{"0001-DEFAULT.prn", "pierwszy"},
                          {"0002-etykiety.prn", "\r\ndrugi"},
                          {"0003-DEFAULT.prn", "trzeci"}}));
  EXPECT_EQ(TempWorkingFolder::Read(dir.path() / "raport.txt"), "do pliku");
  EXPECT_EQ(StrayFiles(), (std::vector<std::string>{"raport.txt"}));
}

// With the printer off, no bytes reach either device, so neither close produces a job or leaves a
// file.
TEST_F(PrinterDeviceTest, ADeviceThatGotNoBytesGivesNoJob) {
  ASSERT_TRUE(p.SetPrinterTo("LPT1").ok());
  ASSERT_TRUE(p.SetPrinterTo("LPT2").ok());
  p.SetPrinterOn(false);  // output to the screen only
  p.Line("tylko ekran");
  ASSERT_TRUE(p.SetPrinterTo("").ok());
  EXPECT_TRUE(SpooledJobs().empty());
  EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(PrinterDeviceTest, AFailedJobIsReportedOnClose) {
  ::setenv("SERWIS_SPOOL_DIR", (dir.path() / "missing").c_str(), 1);
  ASSERT_TRUE(p.SetPrinterTo("LPT1").ok());
  p.Line("zgubiony");
  Status closed = p.SetPrinterTo("");
  EXPECT_FALSE(closed.ok());
  EXPECT_NE(closed.message().find("LPT1"), std::string::npos) << closed.message();
  // The failure stays visible through LastJob after the close.
  EXPECT_FALSE(p.LastJob().ok());
  // The next job that goes through clears the failure.
  ::setenv("SERWIS_SPOOL_DIR", spool_.c_str(), 1);
  ASSERT_TRUE(p.SetPrinterTo("LPT1").ok());
  p.Line("doszedl");
  EXPECT_TRUE(p.SetPrinterTo("").ok());
  EXPECT_TRUE(p.LastJob().ok());
  EXPECT_EQ(SpooledJobs(), (Jobs{{"0001-DEFAULT.prn", "\r\ndoszedl"}}));
}

// The channel is destroyed at the end of the block with the LPT2 session still open. Its content
// must still be spooled.
TEST_F(PrinterDeviceTest, AChannelThatEndsSubmitsWhatTheDeviceHolds) {
  {
    PrinterChannel q;
    q.SetConsole(false);
    q.SetPrinterOn(true);
    ASSERT_TRUE(q.SetPrinterTo("LPT2").ok());
    q.Continue("koniec programu");
  }
  EXPECT_EQ(SpooledJobs(), (Jobs{{"0001-etykiety.prn", "koniec programu"}}));
}

TEST_F(PrinterDeviceTest, OnlyBareDeviceNamesAreDevices) {
  fs::create_directory("rob");
  // An extension, an unconfigured number, a path and a longer name all make ordinary files. The
  // backslash in "rob\\LPT1" acts as a folder separator, as the read of rob/LPT1 shows.
  for (const char* file : {"LPT1.TXT", "LPT3", "rob\\LPT1", "LPT12"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(IsPrinterDevice(file));
    ASSERT_TRUE(p.SetPrinterTo(file).ok());
    EXPECT_FALSE(p.IsDevice());
    p.Continue("plik");
    ASSERT_TRUE(p.SetPrinterTo("").ok());
  }
  EXPECT_TRUE(SpooledJobs().empty());
  EXPECT_EQ(TempWorkingFolder::Read("rob/LPT1"), "plik");
  EXPECT_EQ(TempWorkingFolder::Read("LPT3"), "plik");
  // Case and surrounding blanks do not matter for a bare device name, but an empty name is not a
  // device.
  for (const char* device : {"LPT1", "lpt2", "Prn", "  LPT1  "})
    EXPECT_TRUE(IsPrinterDevice(device)) << device;
  EXPECT_FALSE(IsPrinterDevice(""));
}

}  // namespace
}  // namespace serwis::runtime
