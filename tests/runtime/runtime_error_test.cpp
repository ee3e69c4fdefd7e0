/*
 * Covers calling registered routines by name, the routine name a RuntimeError carries, and the
 * top-level handler. The handler appends a timestamped entry to error.log in the working folder,
 * passes the text to the display hook, and returns 1. SetUp installs a hook that collects each
 * displayed text into shown. TearDown removes the hook, so later code falls back to showing errors
 * on the screen.
 */
#include "runtime/runtime_error.h"

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/run_state.h"
#include "runtime/variables.h"
#include "runtime_test_helpers.h"

namespace serwis::runtime {
namespace {

using testing::TempWorkingFolder;

class RuntimeErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    SetErrorDisplay([this](const std::string& d) { shown.push_back(d); });
  }
  void TearDown() override {
    ResetRunState();
    SetErrorDisplay(nullptr);
  }
  TempWorkingFolder dir;
  std::vector<std::string> shown;
};

TEST_F(RuntimeErrorTest, CallByNameIgnoresCaseAndBlanks) {
  RegisterRoutine("REJ_FVKSG", [](const std::vector<Value>& a) {
    return Value(a.size() == 1 && a[0].str() == "KP ");
  });
  EXPECT_TRUE(HasRoutine("rej_fvksg"));
  // Case and trailing blanks in the name are ignored. The single argument "KP " makes the routine
  // return true.
  EXPECT_TRUE(CallByName("Rej_FvKsg  ", {Value("KP ")}).logical());
  // Called without arguments, so the routine's size check fails and it returns false.
  EXPECT_FALSE(CallByName("REJ_FVKSG").logical());
}

TEST_F(RuntimeErrorTest, MissingRoutineIsRuntimeError) {
  try {
    CallByName("NIE_ISTNIEJE");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_NE(e.description().find("NIE_ISTNIEJE"), std::string::npos);
  }
}

TEST_F(RuntimeErrorTest, ErrorCarriesTheRoutineThatRan) {
  RegisterRoutine("KOREKTA_AS", [](const std::vector<Value>&) -> Value {
    // Reading an undeclared variable throws while KOREKTA_AS runs. The error records the routine
    // in its registered form, though it was called in lower case.
    return Value(cvar("BRAK_ZMIENNEJ"));
  });
  try {
    CallByName("korekta_as");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.routine(), "KOREKTA_AS");
  }
}

TEST_F(RuntimeErrorTest, TopLevelHandlerLogsShowsAndReturnsOne) {
  // Fixed date and time make the log entries predictable.
  setenv("SERWIS_TODAY", "2024-11-30", 1);
  setenv("SERWIS_NOW", "14:05:09", 1);
  int code = RunGuarded([] {
    RoutineFrame frame("M_CLOSE");
    throw RuntimeError("variable does not exist: HH");
    return 0;
  });
  EXPECT_EQ(code, 1);
  // An exception that is not a RuntimeError is handled as well, and also returns 1.
  code = RunGuarded([]() -> int { throw std::runtime_error("brak klawiszy w skrypcie"); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(RunGuarded([] { return 0; }), 0);
  unsetenv("SERWIS_TODAY");
  unsetenv("SERWIS_NOW");

  const std::string log = TempWorkingFolder::Read(dir.path() / "error.log");
  // Each entry has a date and time line, a Blad line and a Procedura line, then a blank line, all
  // ended by CR LF. The Procedura line shows "-" when no routine frame was active.
  EXPECT_EQ(log,
            "30.11.2024 14:05:09\r\nBlad: variable does not exist: HH\r\nProcedura: M_CLOSE\r\n\r\n"
            "30.11.2024 14:05:09\r\nBlad: brak klawiszy w skrypcie\r\nProcedura: -\r\n\r\n");
  ASSERT_EQ(shown.size(), 2u);
  // The displayed text appends the routine in parentheses only when one is known.
  EXPECT_EQ(shown[0], "variable does not exist: HH (M_CLOSE)");
  EXPECT_EQ(shown[1], "brak klawiszy w skrypcie");
}

TEST_F(RuntimeErrorTest, WithoutHookTheScreenShowsTheError) {
  SetErrorDisplay(nullptr);
  EXPECT_EQ(HandleTopLevelError(RuntimeError("zly plik", "INIT_DBF")), 1);
  std::string text = platform::screen().text();
  // Without a hook, the error goes to the screen with the routine name and a Quit prompt.
  EXPECT_NE(text.find("zly plik (INIT_DBF)"), std::string::npos);
  EXPECT_NE(text.find("Quit"), std::string::npos);
}

}  // namespace
}  // namespace serwis::runtime
