/*
 * Checks the runtime's text and number conversions with table-driven cases. The cases cover
 * fixed-width number text, picture formatting, number parsing, dd.mm.yyyy and yyyymmdd date text,
 * Julian day numbers, rounding, the bounds of a month period, zero-padded small numbers and case
 * mapping. One test compares Str with printf output for the same rounded values over many random
 * inputs.
 */
#include "runtime/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace serwis::runtime {
namespace {

TEST(ConversionsTest, Str) {
  struct Case {
    double n;
    int width;
    int decimals;
    const char* want;
  } cases[] = {
      {1, 6, 0, "     1"},
      {2.5, 3, 0, "  3"},       // half away from zero
      {-2.5, 3, 0, " -3"},
      {0.125, 5, 2, " 0.13"},   // exactly representable tie
      {1234.5, 7, 2, "1234.50"},
      {12345.5, 7, 2, "*******"},  // does not fit
      {-0.001, 5, 2, " 0.00"},     // no negative zero
      {100.0, 15, 2, "         100.00"},
      {-12.3456, 9, 3, "  -12.346"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Str(c.n, c.width, c.decimals), c.want);
  }
  // With no width the text is 10 wide; 42 shows no decimals and 1.5 shows two.
  EXPECT_EQ(Str(42), "        42");
  EXPECT_EQ(Str(1.5), "      1.50");
}

// Rounded values print from their integer count of units; the text must be
// what the general formatter gives for the same rounded value, across
// magnitudes, signs and decimals (money, costs, rates, large totals).
TEST(ConversionsTest, StrAgreesWithTheGeneralFormatter) {
  // A fixed seed makes the values, and any failure, the same on every run.
  std::mt19937_64 random(16);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  for (int decimals = 0; decimals <= 10; ++decimals) {
    for (int magnitude = 0; magnitude <= 16; ++magnitude) {
      for (int i = 0; i < 300; ++i) {
        // Magnitudes reach 10^16, and with 10 decimals that is at most 29 characters, within the
        // width of 40.
        const double value = mantissa(random) * std::pow(10.0, magnitude);
        const double rounded = RoundHalfAway(value, decimals);
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
        std::string want = buf;
        // printf keeps a minus sign on values that round to zero, such as -0.001 giving "-0.00",
        // while Str prints " 0.00". The expected text is stripped to match.
        if (want[0] == '-' && want.find_first_not_of("-0.") == std::string::npos) want.erase(0, 1);
        const int width = 40;
        want = std::string(size_t(width) - want.size(), ' ') + want;
        ASSERT_EQ(Str(value, width, decimals), want) << value << " at " << decimals << " decimals";
      }
    }
  }
}

TEST(ConversionsTest, TransformPictures) {
  struct Case {
    Value v;
    const char* picture;
    const char* want;
  } cases[] = {
      {Value(1234.567), "99999.99", " 1234.57"},
      {Value(5), "999", "  5"},
      {Value(0.5), "999.99", "  0.50"},
      {Value(-12.5), "999.9", "-12.5"},
      {Value(123456), "9999.99", "*******"},     // too wide: asterisks of the picture's width
      {Value(-1000), "999", "***"},
      {Value(1234567.891), "9,999,999.99", "1,234,567.89"},
      {Value(12.5), "9,999.99", "   12.50"},
      {Value(0), "@Z 999.99", "      "},
      {Value(3), "@Z 999.99", "  3.00"},
      {Value("abc ł"), "@!", "ABC ł"},
      {Value("abcd"), "!!9", "ABc"},
      {Value(MakeDate(2024, 2, 9)), "@D", "09.02.2024"},
      {Value(Date{}), "@D", "  .  .    "},
      {Value("Dluga nazwa towaru"), "@S10", "Dluga nazw"},
      {Value(true), "", "T"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(Transform(c.v, c.picture), c.want);
  }
}

TEST(ConversionsTest, Val) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"123", 123}, {"  12.5abc", 12.5}, {"-3.25", -3.25}, {"+7", 7},
      {"1.2.3", 1.2}, {"abc", 0}, {"", 0}, {"   ", 0}, {"12 34", 12}, {".5", 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Parsing reads a leading number and stops at the first character that cannot continue it:
    // "1.2.3" gives 1.2 and "12 34" gives 12. Text with no number gives 0.
    EXPECT_DOUBLE_EQ(Val(c.text), c.want);
  }
}

TEST(ConversionsTest, DateText) {
  EXPECT_EQ(Dtoc(MakeDate(2024, 11, 1)), "01.11.2024");
  EXPECT_EQ(Dtoc(Date{}), "  .  .    ");
  EXPECT_EQ(Dtos(MakeDate(1999, 12, 31)), "19991231");
  EXPECT_EQ(Dtos(Date{}), "        ");
  EXPECT_EQ(Ctod("29.02.2024"), MakeDate(2024, 2, 29));
  // Single-digit days and months are accepted.
  EXPECT_EQ(Ctod("1.3.2024"), MakeDate(2024, 3, 1));
  const char* invalid[] = {"29.02.2023", "32.01.2024", "00.01.2024", "01.13.2024",
                           "  .  .    ", "", "ab.cd.efgh", "01.01"};
  for (const char* t : invalid) {
    SCOPED_TRACE(t);
    // An impossible day, month or leap day, or a short or non-numeric text, gives an empty date.
    EXPECT_TRUE(Ctod(t).empty());
  }
  EXPECT_EQ(Stod("20241115"), MakeDate(2024, 11, 15));
  EXPECT_TRUE(Stod("        ").empty());
  EXPECT_TRUE(Stod("20241315").empty());
  // Round trip over a range crossing leap days and century years.
  for (Date d = MakeDate(1899, 12, 25); d.day < MakeDate(2101, 1, 5).day; d.day += 17) {
    ASSERT_EQ(Ctod(Dtoc(d)), d) << Dtoc(d);
    ASSERT_EQ(Stod(Dtos(d)), d) << Dtos(d);
  }
}

TEST(ConversionsTest, JulianDayNumbers) {
  EXPECT_EQ(ToJulianDayNumber(MakeDate(2000, 1, 1)), 2451545);
  EXPECT_EQ(ToJulianDayNumber(MakeDate(1858, 11, 17)), 2400001);
  EXPECT_EQ(FromJulianDayNumber(2460616), MakeDate(2024, 11, 1));
  // The empty date and day number 0 map to each other in both directions.
  EXPECT_EQ(ToJulianDayNumber(Date{}), 0);
  EXPECT_TRUE(FromJulianDayNumber(0).empty());
}

TEST(ConversionsTest, Newround) {
  EXPECT_DOUBLE_EQ(NEWROUND(2.675, 2), 2.68);
  // NEWROUND rounds 1.005 up to 1.01, while RoundHalfAway works on the stored value just below the
  // tie.
  EXPECT_DOUBLE_EQ(NEWROUND(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(RoundHalfAway(1.005, 2), 1.0);  // 1.005 is stored just below the tie
  // With no decimals, ties go upward: -0.5 gives 0 and -1.5 gives -1.
  EXPECT_DOUBLE_EQ(NEWROUND(-0.5), 0);
  EXPECT_DOUBLE_EQ(NEWROUND(0.5), 1);
  EXPECT_DOUBLE_EQ(NEWROUND(-1.5), -1);
  EXPECT_DOUBLE_EQ(NEWROUND(1.004999, 2), 1.0);
  EXPECT_DOUBLE_EQ(NEWROUND(1234.5678, 3), 1234.568);
  // Negative decimals round to the left of the point: -2 rounds 1250 to hundreds, giving 1300.
  EXPECT_DOUBLE_EQ(NEWROUND(1250, -2), 1300);
}

TEST(ConversionsTest, PeriodHelpers) {
  struct Case {
    const char* period;
    const char* first;
    const char* last;
  } cases[] = {
      {"24\\11", "01.11.2024", "30.11.2024"}, {"12\\02", "01.02.2012", "29.02.2012"},
      {"23\\02", "01.02.2023", "28.02.2023"}, {"00\\02", "01.02.2000", "29.02.2000"},
      {"99\\12", "01.12.1999", "31.12.1999"}, {"96\\02", "01.02.1996", "29.02.1996"},
      {"25\\04", "01.04.2025", "30.04.2025"}, {"08\\08", "01.08.2008", "31.08.2008"},
  };
  // A period is "yy\mm". Years 00 to 25 fall in the 2000s and 96 and 99 in the 1900s, and February
  // ends on the 29th in 2000, 2012 and 1996.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    EXPECT_EQ(P_MIES(c.period), c.first);
    EXPECT_EQ(K_MIES_FK(c.period), c.last);
  }
}

TEST(ConversionsTest, SmallNumbersAndCase) {
  struct Case {
    int n;
    const char* str2;
    const char* str3;
  };
  // Station numbers and months outside 0-99 never give a third digit or a
  // sign in a file name; STR3 shows what does not fit in three as "***".
  const Case cases[] = {{7, "07", "007"},  {0, "00", "000"},   {99, "99", "099"}, {42, "42", "042"},
                        {123, "00", "123"}, {-5, "00", "0-5"}, {100, "00", "100"}, {1000, "00", "***"},
                        {-100, "00", "***"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(STR2(c.n), c.str2);
    EXPECT_EQ(STR3(c.n), c.str3);
  }
  // Byte \xA5 passes through upper-casing unchanged.
  EXPECT_EQ(Upper("abc\xA5z"), "ABC\xA5Z");
  EXPECT_EQ(Lower("ABC"), "abc");
  // Each byte c becomes 256 - c, taken modulo 256: \x01 becomes \xFF, a space (32) becomes \xE0
  // and "A" (65) becomes \xBF, while \x00 stays.
  EXPECT_EQ(DescendText(std::string("\x00\x01 A", 4)), std::string("\x00\xFF\xE0\xBF", 4));
  // Reversing the bytes reverses the order of the texts, so a later date sorts before an earlier
  // one.
  EXPECT_LT(DescendText("20241231"), DescendText("20240101"));
}

}  // namespace
}  // namespace serwis::runtime
