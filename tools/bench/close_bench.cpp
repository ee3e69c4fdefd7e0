// The month close (M_CLOSE, unattended) of a generated period: 1,000,000
// document lines by default. Each run is a child process on a freshly
// generated period: sign in and rebuild the indexes, then close the month,
// once keeping the delivery notes in the closed month and once carrying
// every one into the new month (J_WZ_PRZEN "T": the notes are moved, their
// stock returned and the new month recounted). Reports wall and CPU time
// of the close and the process's resident memory. Prints figures; never
// fails.
//
//   close_bench [folder] [lines...]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_measure.h"
#include "bench/period_sign_in.h"
#include "bench/period_run.h"
#include "close/month_close.h"
#include "maintenance/stock_recount.h"
#include "opening/init_ntx.h"
#include "runtime/variables.h"
#include "sample_period/sample_period.h"
#include "startup/shared_variables.h"
#include "startup/sign_in.h"
#include "store/net_routines.h"

using namespace serwis;
using bench::Clock;
using bench::Cpu;
using bench::Since;
using bench::StatusKb;
using runtime::Value;

namespace {

long FolderLines(const std::filesystem::path& dbf) {
  // Record count from the table header (bytes 4..7, little-endian).
  FILE* f = std::fopen(dbf.c_str(), "rb");
  if (f == nullptr) return -1;
  unsigned char h[8] = {};
  const size_t n = std::fread(h, 1, 8, f);
  std::fclose(f);
  if (n != 8) return -1;
  return long(h[4]) | long(h[5]) << 8 | long(h[6]) << 16 | long(h[7]) << 24;
}

int Child(const sample::PeriodOptions& o, bool carry_all) {
  if (const int failed = bench::SignInToPeriod(o.folder, "2024-11-30")) return failed;
  auto& vars = runtime::Variables::Global();
  auto t = Clock::now();
  if (!store::INIT_NTX()) return 5;
  std::printf("  rebuild before the close %.1f s (peak %ld kB)\n", Since(t), StatusKb("VmHWM"));
  std::fflush(stdout);
  maintenance::RegisterStockRecountRoutines();
  close::RegisterCloseRoutines();
  if (vars.Exists("J_WZ_PRZEN"))
    vars.Set("J_WZ_PRZEN", Value(carry_all ? "T" : "N"));
  else
    vars.DeclarePublic("J_WZ_PRZEN", Value(carry_all ? "T" : "N"));
  const long rss_before = StatusKb("VmRSS");
  t = Clock::now();
  const double c = Cpu();
  const bool done = close::M_CLOSE(true);
  const double wall = Since(t), cpu = Cpu() - c;
  std::printf("  close, %s: %s, %.2f s wall, %.2f s CPU; resident %ld kB before, %ld kB after "
              "(peak of the process %ld kB)\n",
              carry_all ? "every delivery note carried" : "delivery notes stay", done ? "done" : "FAILED", wall,
              cpu, rss_before, StatusKb("VmRSS"), StatusKb("VmHWM"));
  // Counts from the file headers: deleted records included.
  std::printf("  records in the files: new month %ld items, %ld lines, %ld headers; closed month %ld lines\n",
              FolderLines("24/12/as.dbf"), FolderLines("24/12/dow.dbf"), FolderLines("24/12/dowod.dbf"),
              FolderLines("24/11/dow.dbf"));
  std::fflush(stdout);
  return done ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base =
      argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "serwis_close_bench").string();
  std::vector<int> sizes = {1000000};
  if (argc > 2) {
    sizes.clear();
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  }
  for (int lines : sizes) {
    for (bool carry_all : {false, true}) {
      sample::PeriodOptions o;
      o.folder = base;
      o.size.lines = lines;
      o.size.headers = lines / 5;
      std::printf("period of %d lines, %d headers, %d items:\n", lines, o.size.headers, o.size.stock_items);
      const bool made = bench::MeasureOnPeriod(
          o, [carry_all](const sample::PeriodOptions& p) { return Child(p, carry_all); }, true);
      if (!made) return 0;
    }
  }
  std::filesystem::remove_all(base);
  return 0;
}
