/*
 * Checks the shared variable store: public and private declarations, lookup that ignores case, and
 * private scopes that hide outer names and are themselves seen by inner scopes. It also covers
 * errors for unknown names and wrong kinds, Release, pattern listing of names, and the key-code
 * variables that SLOWNIK declares.
 */
#include "runtime/variables.h"

#include <gtest/gtest.h>

#include "runtime/keys.h"
#include "runtime/run_state.h"
#include "runtime/runtime_error.h"

namespace serwis::runtime {
namespace {

class VariablesTest : public ::testing::Test {
 protected:
  // Variables::Global is shared by the whole process, so the run state is reset both before and
  // after each test to keep one test's declarations from reaching the next.
  void SetUp() override { ResetRunState(); }
  void TearDown() override { ResetRunState(); }
  Variables& vars = Variables::Global();
};

TEST_F(VariablesTest, PublicDefaultsToFalseAndPrivateToNil) {
  vars.DeclarePublic("J_KSG");
  // The lowercase "j_ksg" finds the name declared as "J_KSG".
  EXPECT_TRUE(vars.Get("j_ksg").is_logical());
  EXPECT_FALSE(vars.Get("J_KSG").logical());
  // The scope lasts to the end of the test body, and its private variable starts as NIL.
  PrivateScope scope;
  scope.Declare("m_rd");
  EXPECT_TRUE(vars.Get("M_RD").is_nil());
}

TEST_F(VariablesTest, PrivateHidesOuterUntilScopeEnds) {
  vars.DeclarePublic("HH", Value("24\\11"));
  {
    PrivateScope outer;
    outer.Declare("HH", Value("24\\10"));
    EXPECT_EQ(cvar("HH"), "24\\10");
    {
      PrivateScope inner;  // a called routine sees the caller's private
      EXPECT_EQ(cvar("hh"), "24\\10");
      set_var("HH", Value("24\\09"));  // assigns the visible one
    }
    EXPECT_EQ(cvar("HH"), "24\\09");
  }
  EXPECT_EQ(cvar("HH"), "24\\11");
}

TEST_F(VariablesTest, AssignmentCreatesPrivateOfCurrentRoutine) {
  {
    PrivateScope routine;
    // Assigning a name that nothing has declared creates it in the innermost private scope, so it
    // is gone once that scope ends.
    set_var("M_NEW", Value(5));
    EXPECT_EQ(nvar("M_NEW"), 5);
  }
  EXPECT_FALSE(vars.Exists("M_NEW"));
}

TEST_F(VariablesTest, ReadingUnknownNameIsRuntimeError) {
  try {
    (void)cvar("NIE_MA");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    // The error description names the missing variable.
    EXPECT_NE(e.description().find("NIE_MA"), std::string::npos);
  }
}

TEST_F(VariablesTest, WrongKindIsRuntimeError) {
  vars.DeclarePublic("STACJA", Value(3));
  // cvar reads only character values, and nvar reads the same variable as a number.
  EXPECT_THROW((void)cvar("STACJA"), RuntimeError);
  EXPECT_EQ(nvar("STACJA"), 3);
}

TEST_F(VariablesTest, RedeclaringPublicKeepsValue) {
  vars.DeclarePublic("J_X", Value("T"));
  // A second declaration without a value keeps the stored "T" and does not reset it to false.
  vars.DeclarePublic("J_X");
  EXPECT_EQ(cvar("J_X"), "T");
}

TEST_F(VariablesTest, ReleaseUncoversOuter) {
  vars.DeclarePublic("A", Value(1));
  PrivateScope s;
  s.Declare("A", Value(2));
  // Release drops the private A, so the public A becomes visible again.
  vars.Release("A");
  EXPECT_EQ(nvar("A"), 1);
}

TEST_F(VariablesTest, NamesMatchingPattern) {
  vars.DeclarePublic("J_KSG", Value("x"));
  vars.DeclarePublic("J_USUN_PL", Value("T"));
  vars.DeclarePublic("JJ_A", Value("T"));
  vars.DeclarePublic("M_DATA", Value(1));
  {
    PrivateScope s;
    s.Declare("J_TEMP");
    // Matching ignores case and includes visible privates, and the result is in sorted order, not
    // in the order of declaration.
    EXPECT_EQ(vars.NamesMatching("j_*"),
              (std::vector<std::string>{"J_KSG", "J_TEMP", "J_USUN_PL"}));
  }
  EXPECT_EQ(vars.NamesMatching("J_*"), (std::vector<std::string>{"J_KSG", "J_USUN_PL"}));
  // "?" matches exactly one character, so "J?_*" finds JJ_A, while "J_*" does not.
  EXPECT_EQ(vars.NamesMatching("J?_*"), (std::vector<std::string>{"JJ_A"}));
}

TEST_F(VariablesTest, SlownikDeclaresKeyCodes) {
  // SLOWNIK declares named key codes; the function keys from F2 to F10 get negative codes from -1
  // to -9.
  SLOWNIK();
  EXPECT_EQ(nvar("ESC"), 27);
  EXPECT_EQ(nvar("F1"), 28);
  EXPECT_EQ(nvar("F2"), -1);
  EXPECT_EQ(nvar("F10"), -9);
  EXPECT_EQ(nvar("ALT_F9"), -38);
  EXPECT_EQ(nvar("KK_L"), key::kCtrlS);
  EXPECT_EQ(nvar("_END"), 6);
  EXPECT_EQ(nvar("CTRL_PGDN"), 30);
  EXPECT_EQ(nvar("ENTER"), 13);
}

}  // namespace
}  // namespace serwis::runtime
