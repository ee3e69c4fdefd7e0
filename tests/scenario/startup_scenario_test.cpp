#include <gtest/gtest.h>

#include "scenario/scenario_helpers.h"

namespace serwis::scenario {
namespace {

TEST(StartupScenario, UnknownRoutineEndsThroughTheRuntimeErrorPath) {
  DataFolder dir("unknown_routine");
  RunResult run = RunProgram(dir, {"NIE_MA_TAKIEJ"});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_TRUE(dir.Exists("error.log"));
  std::string log = dir.Read("error.log");
  EXPECT_NE(log.find("NIE_MA_TAKIEJ"), std::string::npos) << log;
  EXPECT_NE(log.find("MAIN"), std::string::npos) << log;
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
  RunProgram(dir, {"PIERWSZY"});
  RunProgram(dir, {"DRUGI"});
  std::string log = dir.Read("error.log");
  EXPECT_NE(log.find("PIERWSZY"), std::string::npos);
  EXPECT_NE(log.find("DRUGI"), std::string::npos);
  EXPECT_LT(log.find("PIERWSZY"), log.find("DRUGI"));
}

}  // namespace
}  // namespace serwis::scenario
