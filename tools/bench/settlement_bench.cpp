// The settlement rebuild (ZO_FN_KOR) on a generated period: 200,000 headers
// (their settlements booked) and 50,000 matching records in packages of an
// invoice and its compensation, by default. The period is generated, its
// indexes rebuilt, then the rebuild runs twice in a child process: the
// first run keeps the period's entry state, the second puts it back before
// booking. Prints wall and CPU time of each run and the process's memory;
// never fails.
//
//   settlement_bench [folder] [headers matches]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "opening/init_ntx.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "sample_period/sample_period.h"
#include "settlement/settlement_routines.h"
#include "startup/shared_variables.h"
#include "startup/sign_in.h"

#include "bench/bench_measure.h"
#include "bench/period_sign_in.h"
#include "bench/period_run.h"

using namespace serwis;
using bench::Clock;
using bench::Cpu;
using bench::Since;
using bench::StatusKb;

namespace {

long RecordsIn(int area) {
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(area);
  return t == nullptr ? -1 : long(t->RecCount());
}

int Child(const sample::PeriodOptions& o) {
  if (const int failed = bench::SignInToPeriod(o.folder, "2024-11-15")) return failed;
  auto t = Clock::now();
  if (!store::INIT_NTX()) return 5;
  std::printf("  rebuild of the indexes %.1f s\n", Since(t));
  for (int run = 1; run <= 2; ++run) {
    const long rss = StatusKb("VmRSS");
    t = Clock::now();
    const double c = Cpu();
    const bool done = settlement::ZO_FN_KOR();
    std::printf("  ZO_FN_KOR run %d: %s, %.2f s wall, %.2f s CPU; fa_N %ld records; resident %ld kB before, "
                "%ld kB after (peak %ld kB)\n",
                run, done ? "done" : "INCOMPLETE", Since(t), Cpu() - c, RecordsIn(7), rss, StatusKb("VmRSS"),
                StatusKb("VmHWM"));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  sample::PeriodOptions o;
  o.folder = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "serwis_settlement_bench").string();
  o.size.headers = argc > 2 ? std::atoi(argv[2]) : 200000;
  o.size.matches = argc > 3 ? std::atoi(argv[3]) : 50000;
  o.size.lines = o.size.headers;  // the rebuild reads headers, not lines
  std::printf("period of %d headers, %d matching records, %d parties:\n", o.size.headers, o.size.matches,
              o.size.contractors);
  bench::MeasureOnPeriod(o, Child);
  return 0;
}
