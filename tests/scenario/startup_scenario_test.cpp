#include <gtest/gtest.h>

#include "scenario/scenario_helpers.h"

namespace serwis::scenario {
namespace {

// A job that the dispatch selects but this program does not hold ("t9_rap2.exe"
// selects one kept outside it) is a call of a routine that does not exist:
// the general error handler reports it.
TEST(StartupScenario, MissingJobEndsThroughTheRuntimeErrorPath) {
  DataFolder dir("unknown_routine");
  dir.Write("t9_rap2.exe", "");
  RunResult run = RunProgram(dir, {});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_TRUE(dir.Exists("error.log"));
  std::string log = dir.Read("error.log");
  EXPECT_NE(log.find("undefined function: RAP_JAJA"), std::string::npos) << log;
  EXPECT_NE(log.find("MAIN"), std::string::npos) << log;
  EXPECT_NE(dir.Read("serwis.log").find("undefined function: RAP_JAJA"), std::string::npos)
      << "the headless run keeps the error in its run log too";
}

TEST(StartupScenario, NoArgumentAndNoTriggerRunsNothing) {
  DataFolder dir("no_job");
  RunResult run = RunProgram(dir, {});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(dir.Exists("error.log"));
  EXPECT_NE(run.screen.find("SERWIS"), std::string::npos) << run.screen;
}

TEST(StartupScenario, ErrorLogGrowsByOneReportPerFailedRun) {
  DataFolder dir("error_log_appends");
  dir.Write("t9_rap2.exe", "");
  RunProgram(dir, {});
  const std::string first = dir.Read("error.log");
  RunProgram(dir, {});
  const std::string both = dir.Read("error.log");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(both.substr(0, first.size()), first) << "the first report is kept";
  EXPECT_NE(both.find("RAP_JAJA", first.size()), std::string::npos) << both;
}

}  // namespace
}  // namespace serwis::scenario
