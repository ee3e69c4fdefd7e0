// The jobs of the program: every routine that may be run by naming it as the
// first argument or that the dispatch selects by a trigger file or the
// executable's name. The catalogue gives each a subsystem and a short
// description; whether a job can run is decided by the call-by-name registry
// (a job whose routine is not registered is not in this build), so the list
// shown to the user and the check of the command line follow what the
// dispatch would really call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace serwis::startup {

struct JobInfo {
  std::string_view name;         // routine name, upper case
  std::string_view subsystem;    // heading the job is listed under
  std::string_view description;  // one short line
  std::string_view how;          // how it is started besides by name ("" when only by name)
};

// Every job, grouped by subsystem in the order of the listing.
const std::vector<JobInfo>& JobCatalog();

// The catalogue entry of `name` (any case, blanks around ignored), or null.
const JobInfo* FindJob(std::string_view name);

// Whether the job's routine is registered, so that naming it runs it.
bool JobAvailable(const JobInfo& job);

// The listing printed by --list-jobs: the jobs that run in this build,
// grouped by subsystem, then the jobs the dispatch knows that this build
// does not contain.
std::string JobListing();

}  // namespace serwis::startup
