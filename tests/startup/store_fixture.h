// A fresh data folder for the in-process tests of the sign-in and the
// rebuild: the program's variables declared, notices recorded instead of
// shown, retries without waiting, drive C: inside the folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/run_state.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "startup/shared_variables.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::startup::testing {

namespace fs = std::filesystem;

// Each test runs with its own temporary folder as the current directory; TearDown goes back to the
// earlier folder and removes this one.
class StoreFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    // mkdtemp overwrites the trailing XXXXXX in place, which is why the template is a writable
    // array and not a literal.
    char tmpl[] = "/tmp/serwis_startup_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    // These environment values are overwritten on every SetUp, so the fixed date 2024-11-15 gives
    // period "11.24" and drive C: always points into this folder.
    setenv("SERWIS_DRIVE_C", (dir_ / "C").c_str(), 1);
    setenv("SERWIS_TODAY", "2024-11-15", 1);
    setenv("SERWIS_SCREEN", "headless", 1);
    fs::create_directories(dir_ / "C");
    // The run state is reset before the declarations, so values from an earlier test do not
    // survive.
    runtime::ResetRunState();
    DeclareSharedVariables();
    // WWW starts empty, so tests that do not set it sign in with no argument.
    runtime::Variables::Global().DeclarePublic("WWW", runtime::Value(""));
    // Lock retries return at once instead of waiting.
    store::SetRetryWait([](double) {});
    // The lambdas capture this, so TearDown must clear them before the fixture goes away.
    ui::SetMessageWindowLog([this](std::string_view text) { notices_.emplace_back(text); });
    // Message windows drawn directly are seen while they wait.
    platform::set_read_observer([this](const char*, double) { screens_.push_back(platform::screen().text()); });
  }
  // The observers are cleared first, then the run state, and only then is the folder left and
  // removed.
  void TearDown() override {
    platform::set_read_observer({});
    ui::SetMessageWindowLog({});
    runtime::ResetRunState();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  static void Touch(const std::string& name) {
    // Makes the folders of the path, e.g. "26/02" for "26/02/as.dbf".
    if (fs::path(name).has_parent_path()) fs::create_directories(fs::path(name).parent_path());
    // A single newline, so the file exists and is not empty.
    std::ofstream(name).put('\n');
  }
  // How many recorded screens show the text.
  int ScreensShowing(const std::string& text) const {
    int n = 0;
    // Counts the recorded screens that contain the text, not the number of occurrences.
    for (const auto& s : screens_) n += s.find(text) != std::string::npos;
    return n;
  }
  bool Noticed(const std::string& text) const {
    for (const auto& n : notices_)
      if (n.find(text) != std::string::npos) return true;
    return false;
  }
  // Shared by default; a failed open is reported as a test failure and a null pointer is returned.
  static std::unique_ptr<store::DbfTable> Open(const std::string& dos, bool exclusive = false) {
    std::unique_ptr<store::DbfTable> t;
    // Adds ".dbf" only when the name has no extension, so "firma" opens "firma.dbf".
    const std::string file = fs::path(dos).has_extension() ? dos : dos + ".dbf";
    EXPECT_TRUE(store::DbfTable::Open(platform::to_host_path(file), exclusive, &t).ok()) << dos;
    return t;
  }
  static std::string FirstText(const std::string& dos, const std::string& field) {
    auto t = Open(dos);
    // "?" stands for a table that could not be opened.
    if (!t) return "?";
    (void)t->GoTop();
    return t->Get(t->FieldIndex(field)).str();
  }

  // notices_ gathers message-window texts, screens_ the whole screen at each wait for input.
  std::vector<std::string> notices_;
  std::vector<std::string> screens_;
  fs::path old_, dir_;
};

}  // namespace serwis::startup::testing
