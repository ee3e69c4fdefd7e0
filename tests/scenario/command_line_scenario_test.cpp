// The command line of the real executable, in an empty folder and in a
// sample firm's folder: options and refused arguments end before start-up
// with the folder exactly as it was; start-up arguments end as a job does.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "sample/sample_firm.h"
#include "scenario/scenario_helpers.h"
#include "scenario/table_helpers.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;

void WriteSample(const DataFolder& dir) {
  sample::SampleOptions options;
  options.folder = dir.path().string();
  ASSERT_TRUE(sample::WriteSampleFirm(options).ok());
}

struct Case {
  std::vector<std::string> args;
  int exit_code;
  const char* out;  // part of standard output ("" when it must be empty)
  const char* err;  // part of standard error ("" when it must be empty)
};

void ExpectUntouched(const DataFolder& dir, const Case& c) {
  SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
  const auto before = Snapshot(dir.path());
  const RunResult run = RunProgram(dir, c.args);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_TRUE(Snapshot(dir.path()) == before) << "the folder was changed";
  if (*c.out == '\0') {
    EXPECT_EQ(run.out, "");
  } else {
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  }
  if (*c.err == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("--list-jobs"), std::string::npos) << "points to the list: " << run.err;
  }
}

// Asked of any folder: nothing is created or changed.
const Case kEverywhere[] = {
    {{"--help"}, 0, "Exit codes:", ""},
    {{"-h"}, 0, "Usage: serwis", ""},
    {{"--version"}, 0, "serwis ", ""},
    {{"--list-jobs"}, 0, "REJ_FVKSG", ""},
    {{"-x"}, 2, "", "'-x'"},
    {{"--list-job"}, 2, "", "'--list-job'"},
    {{"REJ_FVKSGG"}, 2, "", "'REJ_FVKSGG'"},
    {{"rep_cenaa"}, 2, "", "'rep_cenaa'"},
    {{"....."}, 2, "", "'.....'"},
    {{"13.24"}, 2, "", "'13.24'"},
    {{"RAP_JAJA"}, 2, "", "RAP_JAJA is not available"},
};

TEST(CommandLineScenario, EmptyFolderStaysEmpty) {
  DataFolder dir("cli_empty");
  for (const Case& c : kEverywhere) ExpectUntouched(dir, c);
  // Without a firm the start-up arguments have nothing to act on.
  for (const char* arg : {"3", "888", "CD", "11.24"}) ExpectUntouched(dir, {{arg}, 2, "", "holds none"});
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(CommandLineScenario, FirmFolderIsLeftAsItWas) {
  DataFolder dir("cli_firm");
  WriteSample(dir);
  for (const Case& c : kEverywhere) ExpectUntouched(dir, c);
}

// "....." is not a period: nothing is made in the folders above either.
TEST(CommandLineScenario, DotsAreNotAPeriodAndTouchNothingAbove) {
  DataFolder dir("cli_dots");
  const fs::path inner = dir.path() / "a" / "b";
  fs::create_directories(inner);
  sample::SampleOptions options;
  options.folder = inner.string();
  ASSERT_TRUE(sample::WriteSampleFirm(options).ok());
  const auto before = Snapshot(dir.path());
  const RunResult run = RunProgramIn(inner, {"....."});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(Snapshot(dir.path()) == before) << "nothing created or changed, here or above";
}

TEST(CommandLineScenario, ListShowsTheJobsThatRunAndThoseNotBuilt) {
  DataFolder dir("cli_list");
  const RunResult run = RunProgram(dir, {"--list-jobs"});
  ASSERT_EQ(run.exit_code, 0);
  const size_t missing = run.out.find("not in this build");
  ASSERT_NE(missing, std::string::npos) << run.out;
  EXPECT_LT(run.out.find("Register export:\n  REJ_FVKSG "), missing) << run.out;
  EXPECT_LT(run.out.find("Configuration files:\n  TEST "), missing) << run.out;
  EXPECT_GT(run.out.find("    RAP_JAJA "), missing) << run.out;
  EXPECT_LT(run.out.find("  REP_CENA "), missing) << run.out;
  const std::regex version(R"(serwis \d+\.\d+\.\d+\n)");
  EXPECT_TRUE(std::regex_match(RunProgram(dir, {"--version"}).out, version));
}

// A rebuild asked for by "3" ends as a job does: signed out, exit code 0,
// nothing in error.log.
TEST(CommandLineScenario, RebuildArgumentEndsSignedOutWithSuccess) {
  DataFolder dir("cli_three");
  WriteSample(dir);
  const RunResult run = RunProgram(dir, {"3"});
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_FALSE(dir.Exists("error.log")) << dir.Read("error.log");
  EXPECT_EQ(ReadRecords(dir.path() / "firma.dbf").at(0).at("ST"), std::string(30, '0'));
  // The next lone station finds no slot left taken.
  EXPECT_EQ(RunProgram(dir, {"CD"}).exit_code, 0);
  EXPECT_FALSE(dir.Exists("bledy.txt"));
  EXPECT_FALSE(dir.Exists("error.log"));
}

// A first run with a real job creates the firm and runs the job: the
// configuration store's diagnostic job writes its four sections.
TEST(CommandLineScenario, FirstRunWithAJobCreatesTheFirmAndRunsIt) {
  DataFolder dir("cli_test_job");
  ::setenv("COMPUTERNAME", "STACJA7", 1);
  const RunResult run = RunProgram(dir, {"test"});
  ::unsetenv("COMPUTERNAME");
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_TRUE(dir.Exists("firma.dbf"));
  const std::string ini = dir.Read("velno.ini");
  for (const char* section : {"STACJA7", "System", "ZZ1", "ZZ2"})
    EXPECT_NE(ini.find(std::string("[") + section + "]\r\nPrinterName=TEST_NAME_" + section), std::string::npos)
        << ini;
  EXPECT_NE(run.screen.find("STACJA7 PRINTERNAME: TEST_NAME_STACJA7"), std::string::npos) << run.screen;
  EXPECT_FALSE(dir.Exists("error.log"));
}

}  // namespace
}  // namespace serwis::scenario
