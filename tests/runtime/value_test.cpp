/*
 * Checks the runtime value operations: the three text comparisons against a table of cases,
 * ordering by Compare, type-mismatch errors between kinds, arithmetic on numbers, texts and dates,
 * and the blank and empty values given by BlankOf and IsEmpty.
 */
#include "runtime/value.h"

#include <gtest/gtest.h>

#include "runtime/conversions.h"
#include "runtime/runtime_error.h"

namespace serwis::runtime {
namespace {

// One row gives the expected result of each text operator for the same pair of values.
struct TextCase {
  const char* left;
  const char* right;
  bool eq;      // =
  bool exact;   // ==
  bool in;      // $
};

TEST(ValueTest, CharacterComparisonRules) {
  // Equality compares only over the right value's length, so "FV " and "FVK" equal "FV", while
  // exact equality needs both values to be the same.
  const TextCase cases[] = {
      {"FV ", "FV", true, false, false},   // longer value begins with the constant
      {"FVK", "FV", true, false, false},
      {"fv ", "FV", false, false, false},  // case-sensitive
      {"F", "FV", false, false, true},     // shorter left never equals
      {"ABC", "", true, false, false},     // empty right: always equal
      {"", "", true, true, false},       // an empty text occurs nowhere
      {"", "ABC", false, false, false},
      {"AB", "AB", true, true, true},
      {"B", "ABC", false, false, true},
      {"ABC", "AB ", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
    EXPECT_EQ(Equals(Value(c.left), Value(c.right)), c.eq);
    EXPECT_EQ(ExactEquals(Value(c.left), Value(c.right)), c.exact);
    EXPECT_EQ(Contains(Value(c.left), Value(c.right)), c.in);
  }
}

TEST(ValueTest, OrderingOfTextsDatesAndLogicals) {
  EXPECT_LT(Compare(Value("AB"), Value("AC")), 0);
  EXPECT_EQ(Compare(Value("ABZ"), Value("AB")), 0);  // compared over the right length
  EXPECT_LT(Compare(Value("A"), Value("AB")), 0);
  EXPECT_GT(Compare(Value("\xA5"), Value("z")), 0);  // bytes compare unsigned
  const Date day = MakeDate(1990, 1, 1);
  EXPECT_LT(Compare(Value(Date{}), Value(day)), 0);  // empty date first
  EXPECT_GT(Compare(Value(MakeDate(2024, 3, 1)), Value(MakeDate(2024, 2, 29))), 0);
  EXPECT_LT(Compare(Value(false), Value(true)), 0);
}

TEST(ValueTest, MixedKindsAreTypeMismatch) {
  EXPECT_THROW(Equals(Value("1"), Value(1)), RuntimeError);
  EXPECT_THROW(Compare(Value(Date{}), Value(0)), RuntimeError);
  EXPECT_THROW(Add(Value("A"), Value(1)), RuntimeError);
  EXPECT_FALSE(Equals(Value(), Value("A")));  // NIL equals nothing else
  // Reading a number as text is a type error rather than a conversion.
  EXPECT_THROW(Value(1).str(), RuntimeError);
}

TEST(ValueTest, Arithmetic) {
  EXPECT_EQ(Add(Value(2), Value(3.5)).num(), 5.5);
  EXPECT_EQ(Add(Value("AB "), Value("C")).str(), "AB C");
  // The left value's trailing blanks are dropped, the right value is appended, and the blanks
  // follow it: "AB" + "C" + "  " gives "ABC  ".
  EXPECT_EQ(Subtract(Value("AB  "), Value("C")).str(), "ABC  ");  // blanks move to the end
  const Date feb28 = MakeDate(2024, 2, 28);
  // 2024 is a leap year, so 28 February plus 2 days is 1 March, and adding 1 in either order gives
  // 29 February.
  EXPECT_EQ(Add(Value(feb28), Value(2)).date(), MakeDate(2024, 3, 1));
  EXPECT_EQ(Add(Value(1), Value(feb28)).date(), MakeDate(2024, 2, 29));
  EXPECT_EQ(Subtract(Value(feb28), Value(28)).date(), MakeDate(2024, 1, 31));
  // Subtracting two dates gives a number of days; 2024 has 366.
  EXPECT_EQ(Subtract(Value(MakeDate(2025, 1, 1)), Value(MakeDate(2024, 1, 1))).num(), 366);
  EXPECT_EQ(Multiply(Value(1.5), Value(4)).num(), 6);
  EXPECT_EQ(Divide(Value(1), Value(4)).num(), 0.25);
  // Division by zero raises an error instead of giving an infinity.
  EXPECT_THROW(Divide(Value(1), Value(0)), RuntimeError);
}

TEST(ValueTest, BlankAndEmpty) {
  // BlankOf takes a field type letter, and a width for character fields: C gives that many spaces,
  // N gives 0, D gives an empty date and L gives false.
  EXPECT_EQ(BlankOf('C', 3).str(), "   ");
  EXPECT_EQ(BlankOf('N').num(), 0);
  EXPECT_TRUE(BlankOf('D').date().empty());
  EXPECT_FALSE(BlankOf('L').logical());
  EXPECT_TRUE(IsEmpty(Value("   ")));
  EXPECT_FALSE(IsEmpty(Value(" x ")));
  EXPECT_TRUE(IsEmpty(Value(0)));
  EXPECT_TRUE(IsEmpty(Value()));
  EXPECT_FALSE(IsEmpty(Value(true)));
}

}  // namespace
}  // namespace serwis::runtime
