/*
 * Changes each kind of process-wide state a run can leave behind, calls ResetRunState once, then
 * checks each is back to its fresh-process value. It covers work areas and aliases, public
 * variables, registered routines, settings, the printer channel, screen contents, and queued and
 * scripted keys. After the reset, deleted_hidden reads true and console echo is on, while the
 * printer is off and no target is open.
 */
#include "runtime/run_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/memory_table.h"
#include "runtime/printer.h"
#include "runtime/runtime_test_helpers.h"
#include "runtime/settings.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"

namespace serwis::runtime {
namespace {

// Every piece of run state a test can leave behind, changed the way a job
// changes it; after the reset each is as in a fresh process.
TEST(RunState, ResetLeavesNothingOfTheRunBefore) {
  testing::TempWorkingFolder folder;
  WorkAreas::Global().CloseAll();
  ASSERT_TRUE(WorkAreas::Global()
                  .Open(5, std::make_unique<MemoryTable>(std::vector<FieldInfo>{{"RD", 'C', 3, 0}}),
                        "pozycje")
                  .ok());
  Variables::Global().DeclarePublic("J_KSG", Value("TAVIO"));
  RegisterRoutine("KOP_TXT", [](const std::vector<Value>&) { return Value(true); });
  Settings().soft_seek = true;
  Settings().exclusive = true;
  ASSERT_TRUE(PrinterChannel::Global().SetPrinterTo("wydruk.prn").ok());
  PrinterChannel::Global().SetPrinterOn(true);
  PrinterChannel::Global().SetConsole(false);
  platform::screen().put(3, 4, "POZOSTALOSC");
  platform::keyboard_push_code('x');
  ASSERT_TRUE(platform::set_key_script("{ENTER}{ESC}").ok());

  // A single call must undo everything set above.
  ResetRunState();

  EXPECT_FALSE(WorkAreas::Global().Used(5));
  EXPECT_EQ(WorkAreas::Global().FindAlias("pozycje"), 0);
  EXPECT_FALSE(Variables::Global().Exists("J_KSG"));
  EXPECT_FALSE(HasRoutine("KOP_TXT"));
  EXPECT_FALSE(Settings().soft_seek);
  EXPECT_FALSE(Settings().exclusive);
  EXPECT_TRUE(Settings().deleted_hidden);
  EXPECT_FALSE(PrinterChannel::Global().IsOpen());
  EXPECT_FALSE(PrinterChannel::Global().PrinterOn());
  EXPECT_TRUE(PrinterChannel::Global().Console());
  EXPECT_EQ(platform::screen().text().find("POZOSTALOSC"), std::string::npos);
  EXPECT_EQ(platform::next_key(), 0);
  EXPECT_EQ(platform::script_keys_left(), 0u);
}

}  // namespace
}  // namespace serwis::runtime
