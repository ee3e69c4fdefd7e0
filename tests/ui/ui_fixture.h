// Shared set-up of the screen-toolkit tests: a fresh working folder, a fresh
// headless screen, an empty key script, no variables and no routines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/printer.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"

namespace serwis::ui::testing {

// Every test runs in its own temporary folder, so the relative file names the tests write and read
// (such as "rob/wydruk01.prn") never reach the real working folder. Derived fixtures that override
// SetUp must call this SetUp first.
class UiFolderTest : public ::testing::Test {
 protected:
  // The old folder is saved before the change of folder so TearDown can return to it. mkdtemp
  // fills in the XXXXXX of the template in place, so `tmpl` holds the real name afterwards.
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/serwis_ui_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    platform::reset_headless_screen();
    platform::clear_typeahead();
    ASSERT_TRUE(platform::set_key_script("").ok());
    platform::set_read_observer({});
    runtime::Variables::Global().Clear();
    runtime::ClearRoutines();
    runtime::WorkAreas::Global().CloseAll();
    EXPECT_TRUE(runtime::PrinterChannel::Global().SetPrinterTo("").ok());
  }
  // The observer is cleared first, because a lambda set by a test may capture locals that no
  // longer exist. The process leaves the folder before removing it, and the error_code overload
  // keeps a failed removal from throwing.
  void TearDown() override {
    platform::set_read_observer({});
    runtime::PrinterChannel::Global().SetPrinterOn(false);
    runtime::PrinterChannel::Global().SetConsole(true);
    EXPECT_TRUE(runtime::PrinterChannel::Global().SetPrinterTo("").ok());
    std::filesystem::current_path(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static void Keys(std::string_view script) {
    ASSERT_TRUE(platform::set_key_script(script).ok()) << script;
  }
  static std::string Row(int row) { return platform::screen().row_text(row); }

  // Parent folders are made on demand. Binary mode keeps CR LF line ends exactly as given.
  static void WriteFile(const std::string& name, std::string_view bytes) {
    std::filesystem::path p(name);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // A missing file gives an empty string.
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

  // Screen text at every read of the given kind ("wait", "poll", "pause").
  std::vector<std::string>& CaptureScreens(const char* kind) {
    std::string k = kind;
    // The lambda captures `this`, so the returned vector fills as long as the fixture lives or
    // until another observer replaces this one.
    platform::set_read_observer([this, k](const char* read, double) {
      if (k == read) screens_.push_back(platform::screen().text());
    });
    return screens_;
  }

  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
  std::vector<std::string> screens_;
};

}  // namespace serwis::ui::testing
