// The command line read before start-up, against the routines the program
// really registers: which first arguments run, which are refused and why.
#include "startup/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "runtime/call_registry.h"
#include "runtime/run_state.h"
#include "startup/dispatch.h"
#include "startup/job_catalog.h"
#include "startup/routine_registry.h"

namespace serwis::startup {
namespace {

// Registers every routine before each test, so the checks see the program's real routine set. The
// run state is reset afterwards, so one test's state does not carry into the next.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAllRoutines(); }
  void TearDown() override { runtime::ResetRunState(); }
};

TEST(StartupArguments, WhatTheStartUpActsOn) {
  struct Case {
    const char* arg;
    StartupArgument meaning;
  };
  const Case cases[] = {
      {"3", StartupArgument::kRebuild},      {"3X", StartupArgument::kRebuild},
      {"888", StartupArgument::kHandHeld},   {"8889", StartupArgument::kHandHeld},
      {"CD", StartupArgument::kNoRebuild},   {"CDROM", StartupArgument::kNoRebuild},
      {"11.24", StartupArgument::kPeriod},   {"01.99", StartupArgument::kPeriod},
      {"12.00", StartupArgument::kPeriod},   {".....", StartupArgument::kNone},
      {"..\\..", StartupArgument::kNone},    {"13.24", StartupArgument::kNone},
      {"00.24", StartupArgument::kNone},     {"1.24", StartupArgument::kNone},
      {"11.2024", StartupArgument::kNone},   {"11-24", StartupArgument::kNone},
      {"ab.cd", StartupArgument::kNone},     {" 1.24", StartupArgument::kNone},
      {"88", StartupArgument::kNone},        {"cd", StartupArgument::kNone},
      {"REJ_FVKSG", StartupArgument::kNone}, {"", StartupArgument::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(ClassifyStartupArgument(c.arg), c.meaning);
    // IsPeriodArgument must agree with the classification on every case, true exactly for kPeriod.
    EXPECT_EQ(IsPeriodArgument(c.arg), c.meaning == StartupArgument::kPeriod);
  }
}

// firm tells whether the folder already holds a firm. Rebuild, period and hand-held arguments need
// one ("holds none"), while a real job name runs even in an empty folder and in any case.
// Lower-case "cd" runs, but mixed-case "Cd" is refused.
TEST_F(CommandLine, WhatRunsAndWhatIsRefused) {
  struct Case {
    std::vector<std::string> args;
    bool firm;
    bool runs;
    int code;
    const char* message;  // part of standard error for refusals
  };
  const Case cases[] = {
      {{}, false, true, 0, ""},
      {{""}, false, true, 0, ""},
      {{"rej_fvksg"}, false, true, 0, ""},  // a real job may create the firm
      {{"TEST"}, true, true, 0, ""},
      {{"3"}, true, true, 0, ""},
      {{"cd"}, true, true, 0, ""},  // made "CD"
      {{"10.24"}, true, true, 0, ""},
      {{"3"}, false, false, 2, "holds none"},
      {{"11.24"}, false, false, 2, "holds none"},
      {{"888"}, false, false, 2, "holds none"},
      {{"REJ_FVKSGG"}, true, false, 2, "'REJ_FVKSGG' is neither a job"},
      {{"....."}, true, false, 2, "'.....'"},
      {{"13.24"}, true, false, 2, "'13.24'"},
      {{"Cd"}, true, false, 2, "'Cd'"},
      {{"OKNO"}, true, false, 2, "'OKNO' is neither a job"},  // a service routine, not a job
      {{"RAP_JAJA"}, true, false, 2, "RAP_JAJA is not available in this build"},
      {{"-x"}, true, false, 2, "unknown option '-x'"},
      {{"--helpp"}, false, false, 2, "unknown option '--helpp'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.args.empty() ? "(none)" : c.args[0]) + (c.firm ? " in a firm" : " in an empty folder"));
    const CommandLineCheck check = CheckCommandLine(c.args, c.firm);
    EXPECT_EQ(check.run, c.runs);
    EXPECT_EQ(check.exit_code, c.code);
    // Only the options print; a run or a refusal writes nothing to standard output.
    EXPECT_TRUE(check.out.empty());
    if (c.runs) {
      EXPECT_TRUE(check.err.empty());
    } else {
      EXPECT_NE(check.err.find(c.message), std::string::npos) << check.err;
      // A refusal is exactly one line on standard error, and its exit code is 2.
      EXPECT_EQ(std::count(check.err.begin(), check.err.end(), '\n'), 1) << "one line";
    }
  }
}

// Each option ends the program with code 0 and writes only to standard output. The help must name
// the executable, the environment variables, the logs and the exit codes.
TEST_F(CommandLine, OptionsPrintAndEnd) {
  for (const char* option : {"--help", "-h", "--version", "--list-jobs"}) {
    SCOPED_TRACE(option);
    const CommandLineCheck check = CheckCommandLine({option}, false);
    EXPECT_FALSE(check.run);
    EXPECT_EQ(check.exit_code, 0);
    EXPECT_FALSE(check.out.empty());
    EXPECT_TRUE(check.err.empty());
  }
  const std::string help = CheckCommandLine({"--help"}, true).out;
  for (const char* part : {"KSG.EXE", "--list-jobs", "SERWIS_KEYS", "COMPUTERNAME", "Exit codes", "serwis.log",
                           "error.log", "trigger file", "data folder"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  const std::string version = CheckCommandLine({"--version"}, true).out;
  EXPECT_EQ(version.rfind("serwis ", 0), 0u) << version;
  // Index 7 is the first character after "serwis ", which must be a digit.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.at(7)))) << version;
}

// Each job of the catalogue is run by its name exactly when the program holds
// its routine, and the list says which are which.
TEST_F(CommandLine, EveryCatalogueNameResolvesOrIsListedAsNotInThisBuild) {
  // The text "not in this build" splits the listing: names before it run, and names after it do
  // not.
  const std::string listing = JobListing();
  const size_t missing_part = listing.find("not in this build");
  ASSERT_NE(missing_part, std::string::npos) << listing;
  for (const JobInfo& job : JobCatalog()) {
    SCOPED_TRACE(std::string(job.name));
    std::string lower(job.name);
    // Lowering the name shows that the catalogue names resolve regardless of case.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool runs = CheckCommandLine({lower}, true).run;
    EXPECT_EQ(runs, runtime::HasRoutine(job.name));
    // The surrounding spaces match the job's own line, so "REJ_FVKSG" cannot be found inside a
    // longer name such as "REJ_FVKSGG".
    const size_t at = listing.find("  " + std::string(job.name) + " ");
    ASSERT_NE(at, std::string::npos) << listing;
    EXPECT_EQ(at < missing_part, runs) << "listed in the right part";
  }
  // The jobs built so far run by name.
  for (const char* built : {"REJ_FVKSG", "TEST"}) EXPECT_TRUE(CheckCommandLine({built}, true).run) << built;
}

// FindJob returns nullptr for a routine that the catalogue lacks.
TEST_F(CommandLine, EveryJobOfTheDispatchTableIsInTheCatalogue) {
  for (const std::string& routine : DispatchRoutines()) EXPECT_NE(FindJob(routine), nullptr) << routine;
}

// Each heading is searched with its line breaks so that it matches a whole line. The order must
// be: the export heading, REJ_FVKSG, the configuration heading, then TEST.
TEST_F(CommandLine, ListingGroupsTheJobsUnderTheirSubsystem) {
  const std::string listing = JobListing();
  const size_t exports = listing.find("\nRegister export:\n");
  const size_t config = listing.find("\nConfiguration files:\n");
  ASSERT_NE(exports, std::string::npos) << listing;
  ASSERT_NE(config, std::string::npos) << listing;
  const size_t rej = listing.find("REJ_FVKSG");
  // Padded so that it matches the job line and not the word inside other text.
  const size_t test = listing.find("  TEST ");
  EXPECT_LT(exports, rej);
  EXPECT_LT(rej, config);
  EXPECT_LT(config, test);
  // One job a line, with its description.
  EXPECT_NE(listing.find("TEST            shows and rewrites the printer settings"), std::string::npos) << listing;
}

}  // namespace
}  // namespace serwis::startup
