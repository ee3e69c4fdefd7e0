// The stock recount (KOREKTA_AS) over generated periods: 1,000,000 document
// lines by default. Each size runs in a child process: generate, rebuild the
// indexes (the rebuild's own figure), then recount in record order and again
// in mode "T" (every receipt first, through a temporary order), reporting
// wall and CPU time and the process's resident memory. Prints figures;
// never fails.
//
//   recount_bench [folder] [lines...]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "maintenance/stock_recount.h"
#include "opening/init_ntx.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "sample_period/sample_period.h"
#include "startup/shared_variables.h"
#include "startup/sign_in.h"
#include "store/net_routines.h"

#include "bench/bench_measure.h"
#include "bench/period_sign_in.h"
#include "bench/period_run.h"

using namespace serwis;
using bench::Clock;
using bench::Cpu;
using bench::Since;
using bench::StatusKb;
using runtime::Value;

namespace {

int Child(const sample::PeriodOptions& o) {
  if (const int failed = bench::SignInToPeriod(o.folder, "2024-11-15")) return failed;
  auto t = Clock::now();
  if (!store::INIT_NTX()) return 5;
  std::printf("  rebuild %.1f s (resident %ld kB, peak %ld kB)\n", Since(t), StatusKb("VmRSS"), StatusKb("VmHWM"));
  std::fflush(stdout);
  maintenance::RegisterStockRecountRoutines();
  bool all = true;
  for (const char* mode : {"N", "T"}) {
    runtime::Variables::Global().Set("J_ZLE_UZGO", Value(mode));
    const long rss_before = StatusKb("VmRSS");
    t = Clock::now();
    const double c = Cpu();
    const bool done = maintenance::KOREKTA_AS();
    const double wall = Since(t), cpu = Cpu() - c;
    std::printf("  recount, mode %s: %s, %.2f s wall, %.2f s CPU; resident %ld kB before, %ld kB after "
                "(peak of the process %ld kB)\n",
                mode, done ? "done" : "INCOMPLETE", wall, cpu, rss_before, StatusKb("VmRSS"), StatusKb("VmHWM"));
    std::fflush(stdout);
    all = all && done;
  }
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "serwis_recount_bench").string();
  std::vector<int> sizes = {1000000};
  if (argc > 2) {
    sizes.clear();
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  }
  for (int lines : sizes) {
    sample::PeriodOptions o;
    o.folder = base;
    o.size.lines = lines;
    o.size.headers = lines / 5;
    std::printf("period of %d lines, %d headers, %d items:\n", lines, o.size.headers, o.size.stock_items);
    if (!bench::MeasureOnPeriod(o, Child, true)) return 0;
  }
  std::filesystem::remove_all(base);
  return 0;
}
