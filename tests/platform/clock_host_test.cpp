/*
 * Checks the clock's environment overrides and the host helpers. SERWIS_TODAY and SERWIS_NOW each
 * pin one half of now(), malformed values are ignored, and ISO parsing wants exact field widths
 * and real calendar dates. run_program starts a program from an argument vector and reports its
 * exit code.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/temp_folder.h"

namespace serwis::platform {
namespace {

using serwis::testing::ScopedEnv;
using serwis::testing::TempFolder;

TEST(Clock, OverridesFixDateAndTimeSeparately) {
  ScopedEnv d("SERWIS_TODAY", "2024-02-29");
  ScopedEnv t("SERWIS_NOW", "07:05:09");
  DateTime dt = now();
  EXPECT_EQ(dt.year, 2024);
  EXPECT_EQ(dt.month, 2);
  EXPECT_EQ(dt.day, 29);
  EXPECT_EQ(time_text(), "07:05:09");
  // 7 h 5 min 9 s gives 25200 + 300 + 9 = 25509 seconds, so the time override reaches the numeric
  // clock as well as the text.
  EXPECT_DOUBLE_EQ(seconds_since_midnight(), 7 * 3600 + 5 * 60 + 9);
  {
    // Unsetting only the time override leaves the date override in force, so the two are read
    // independently.
    ScopedEnv t2("SERWIS_NOW", nullptr);
    EXPECT_EQ(now().year, 2024) << "date override alone still applies";
  }
}

TEST(Clock, MalformedOverridesAreIgnored) {
  // 2023 is not a leap year and hour 25 is out of range, so now() must show neither value.
  ScopedEnv d("SERWIS_TODAY", "2023-02-29");
  ScopedEnv t("SERWIS_NOW", "25:00:00");
  DateTime dt = now();
  EXPECT_FALSE(dt.year == 2023 && dt.month == 2 && dt.day == 29);
  EXPECT_NE(dt.hour, 25);
}

TEST(Clock, IsoParsing) {
  struct Case {
    const char* text;
    bool ok;
  } dates[] = {{"2024-11-30", true}, {"2000-02-29", true}, {"1900-02-29", false},
               {"2024-13-01", false}, {"2024-1-01", false}, {"2024-11-30x", false},
               {"", false}};
  // 2000 is a leap year as a multiple of 400 while 1900 is not; one-digit months and trailing
  // characters fail, so only exact YYYY-MM-DD passes.
  for (const auto& c : dates) {
    DateTime dt;
    EXPECT_EQ(parse_iso_date(c.text, &dt), c.ok) << c.text;
  }
  DateTime dt;
  EXPECT_TRUE(parse_iso_time("23:59:59", &dt));
  EXPECT_EQ(dt.second, 59);
  EXPECT_FALSE(parse_iso_time("23:60:00", &dt));
  // Times also need two digits per part and seconds below 60.
  EXPECT_FALSE(parse_iso_time("2:00:00", &dt));
}

TEST(Host, ComputerNameFromEnvironmentElseHostName) {
  {
    ScopedEnv c("COMPUTERNAME", "KASA2");
    EXPECT_EQ(computer_name(), "KASA2");
  }
  // With COMPUTERNAME unset, the name comes from the host name, which must not be empty.
  ScopedEnv c("COMPUTERNAME", nullptr);
  EXPECT_FALSE(computer_name().empty());
}

TEST(Host, RunProgramPassesArgumentsWithoutAShell) {
  TempFolder tmp;
  int code = -1;
  // A shell would split this name at the space and the semicolon.
  ASSERT_TRUE(run_program({"touch", "a b;c"}, &code).ok());
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(file_exists("a b;c"));
  EXPECT_FALSE(file_exists("a"));

  // A non-zero exit is still an ok Status. Only a program that cannot start, or an empty argument
  // list, fails, and that message names the program.
  ASSERT_TRUE(run_program({"false"}, &code).ok());
  EXPECT_EQ(code, 1);
  Status st = run_program({"serwis-no-such-program"}, &code);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find("serwis-no-such-program"), std::string::npos);
  EXPECT_FALSE(run_program({}, &code).ok());
}

}  // namespace
}  // namespace serwis::platform
