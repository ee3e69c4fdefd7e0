// Posting of a 1200-line station buffer (REP_DOW_WITH_D) into generated
// periods of growing size: 100,000 and 1,000,000 document lines by default.
// Each size runs in a child process: generate, rebuild the indexes, then post
// and report the posting's wall and CPU time and the process's resident
// memory before and after it, to show whether either grows with the period.
// Prints figures; never fails.
//
//   posting_bench [folder] [lines...]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "maintenance/rep_dow_with_d.h"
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

bool Append(int area, const std::vector<std::pair<const char*, Value>>& fields) {
  (void)runtime::WorkAreas::Global().Select(area);
  if (!store::ADD_REC(1)) return false;
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(area);
  for (const auto& [name, value] : fields) (void)t->Put(t->FieldIndex(name), value);
  store::UNLOCK();
  return true;
}

int Child(const sample::PeriodOptions& o) {
  if (const int failed = bench::SignInToPeriod(o.folder, "2024-11-15")) return failed;
  auto t = Clock::now();
  if (!store::INIT_NTX()) return 5;
  std::printf("  rebuild %.1f s\n", Since(t));
  // The sale kind and a buffer of 1200 lines of warehouse-1 items.
  if (!Append(9, {{"RD", Value("FV ")}, {"OPIS", Value("FAKTURA VAT")}, {"R_P", Value("R")}, {"S_Z", Value("S")},
                  {"KTO", Value("O")}}))
    return 6;
  for (int i = 0; i < 1200; ++i) {
    const std::string indeks = "T" + runtime::Str(3 * (i % 1000), 7);
    std::string padded = indeks;
    for (char& c : padded)
      if (c == ' ') c = '0';
    if (!Append(4, {{"RD", Value("FV ")}, {"MAG", Value("1")}, {"INDEKS", Value(padded)}, {"ODB", Value("K0000001")},
                    {"ILOSC", Value(2)}, {"CENA", Value(10.0)}, {"CENA0", Value(7.0)}, {"NB", Value("N")},
                    {"PODATEK", Value(4.6)}, {"PODATEK0", Value("23")}, {"SPZ", Value("G")},
                    {"DATA", Value(runtime::MakeDate(2024, 11, 14))}}))
      return 7;
  }
  const long rss_before = StatusKb("VmRSS");
  t = Clock::now();
  const double c = Cpu();
  const bool done = maintenance::REP_DOW_WITH_D();
  const double wall = Since(t), cpu = Cpu() - c;
  std::printf("  posting 1200 lines: %s, %.3f s wall, %.3f s CPU; resident %ld kB before, %ld kB after "
              "(peak of the process %ld kB)\n",
              done ? "done" : "INCOMPLETE", wall, cpu, rss_before, StatusKb("VmRSS"), StatusKb("VmHWM"));
  return done ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "serwis_posting_bench").string();
  std::vector<int> sizes = {100000, 1000000};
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
