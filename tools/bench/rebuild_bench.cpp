// The full store rebuild (INIT_NTX with the opening) on a generated period:
// 1,000,000 document lines, 200,000 headers, 50,000 stock items by default.
// The rebuild runs in a child process, so the peak memory reported is its
// own. Prints figures; never fails.
//
//   rebuild_bench [folder] [stock_items contractors headers lines]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "runtime/variables.h"
#include "sample_period/sample_period.h"
#include "startup/shared_variables.h"
#include "startup/sign_in.h"
#include "opening/init_ntx.h"

#include "bench/bench_measure.h"
#include "bench/period_sign_in.h"

using namespace serwis;
using bench::Clock;
using bench::Cpu;
using bench::Since;

int main(int argc, char** argv) {
  sample::PeriodOptions o;
  o.folder = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "serwis_rebuild_bench").string();
  if (argc >= 6) {
    o.size.stock_items = std::atoi(argv[2]);
    o.size.contractors = std::atoi(argv[3]);
    o.size.headers = std::atoi(argv[4]);
    o.size.lines = std::atoi(argv[5]);
  }
  std::filesystem::remove_all(o.folder);
  auto t0 = Clock::now();
  if (auto s = sample::WritePeriod(o); !s.ok()) {
    std::fprintf(stderr, "generator: %s\n", s.message().c_str());
    return 0;
  }
  std::printf("period written: %d stock items, %d contractors, %d headers, %d lines in %.2f s\n",
              o.size.stock_items, o.size.contractors, o.size.headers, o.size.lines, Since(t0));
  std::fflush(stdout);

  const pid_t pid = fork();
  if (pid == 0) {
    if (const int failed = bench::SignInToPeriod(o.folder, "2024-11-15")) _exit(failed);
    const auto t = Clock::now();
    const double c = Cpu();
    const bool done = store::INIT_NTX();
    std::printf("rebuild (INIT_NTX, opening included): %s, %.2f s wall, %.2f s CPU\n", done ? "done" : "FAILED",
                Since(t), Cpu() - c);
    std::fflush(stdout);
    _exit(done ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  struct rusage usage {};
  getrusage(RUSAGE_CHILDREN, &usage);
  std::printf("peak memory of the rebuild process: %.1f MB (exit %d)\n", double(usage.ru_maxrss) / 1024.0,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
