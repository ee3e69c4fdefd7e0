// The configuration store as the program installs it: its diagnostic job
// run by name, and its stop on a setting name it does not know, which shows
// a message window (not standard output, which the full-screen terminal
// hides) and ends the program.
// The store's header declares a routine named TEST, which the test
// framework's macro would otherwise take over.
#include "formats/config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "runtime/call_registry.h"
#include "startup/command_line.h"
#include "startup/entry.h"
#include "startup/routine_registry.h"
#include "startup/store_fixture.h"
#include "ui/message_window.h"

namespace serwis::startup {
namespace {

class ConfigurationStore : public testing::StoreFolder {
 protected:
  void SetUp() override {
    StoreFolder::SetUp();
    RegisterAllRoutines();
    ui::SetMessageWindowLog([this](std::string_view text) { windows_.emplace_back(text); });
  }
  void TearDown() override {
    ui::SetMessageWindowLog({});
    formats::SetUnknownSettingHandler(nullptr);
    runtime::SetMissingRoutineReport({});
    StoreFolder::TearDown();
  }
  std::vector<std::string> windows_;
};

TEST_F(ConfigurationStore, UnknownSettingStopsInAMessageWindow) {
  ::testing::internal::CaptureStdout();
  int code = -1;
  try {
    (void)formats::GETCFGVALUE("PRINTER_NAME", "System");
  } catch (const ProgramEnd& end) {
    code = end.code;
  }
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, exit_code::kRuntimeError) << "the program ends";
  EXPECT_EQ(windows_, std::vector<std::string>{"Testerze sprawdz parametr PRINTER_NAME"});
  EXPECT_EQ(printed, "") << "nothing on standard output";
}

TEST_F(ConfigurationStore, DiagnosticJobRunsByNameAndWritesFourSections) {
  setenv("COMPUTERNAME", "STACJA7", 1);
  const runtime::Value done = runtime::CallByName("test");
  unsetenv("COMPUTERNAME");
  EXPECT_TRUE(done.is_logical() && done.logical());
  std::ifstream in("velno.ini", std::ios::binary);
  const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* section : {"STACJA7", "System", "ZZ1", "ZZ2"}) {
    const std::string s(section);
    EXPECT_NE(ini.find("[" + s + "]\r\nPrinterName=TEST_NAME_" + s + "\r\nPrinterType=TEST_TYPE_" + s + "\r\n"),
              std::string::npos)
        << ini;
  }
}

}  // namespace
}  // namespace serwis::startup
