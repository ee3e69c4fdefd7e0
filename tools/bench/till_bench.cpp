// The till sales import (WZ_KELNER, one pass) into a generated period of
// 1,000,000 document lines by default: 1,000 till files of 20 lines each
// (18 item lines of stock items and a card and a cash payment line; every
// fifth with a buyer's tax number), put in
// the folder "pelmo" in two batches of 100 and 900 files, each batch
// imported by one pass. Runs in a child process; reports wall and CPU time
// of each pass and the process's resident memory after 100 and after 1,000
// files. Prints figures; never fails.
//
//   till_bench [folder] [lines]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_measure.h"
#include "bench/period_sign_in.h"
#include "bench/period_run.h"
#include "opening/init_ntx.h"
#include "production/production_routines.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "sample_period/sample_period.h"
#include "startup/shared_variables.h"
#include "startup/sign_in.h"
#include "store/net_routines.h"
#include "till/till_import.h"

using namespace serwis;
using runtime::Value;
namespace fs = std::filesystem;

namespace {

constexpr int kItemLines = 18;

// Warehouse + item code of the first `n` stock items of warehouse order.
std::vector<std::string> StockIndexes(size_t n) {
  std::vector<std::string> out;
  runtime::Table* stock = runtime::WorkAreas::Global().TableAt(2);
  if (stock == nullptr) return out;
  (void)stock->SetOrder(1);
  const int mag = stock->FieldIndex("MAG"), indeks = stock->FieldIndex("INDEKS");
  for (auto s = stock->GoTop(); s.ok() && !stock->Eof() && out.size() < n; s = stock->Skip(1)) {
    std::string code = stock->Get(indeks).str();
    while (!code.empty() && code.back() == ' ') code.pop_back();
    out.push_back(stock->Get(mag).str().substr(0, 1) + code);
  }
  return out;
}

// Receipt `number`: 18 items and the payments of its total, 60 % by card.
std::string TillText(int number, const std::vector<std::string>& items) {
  auto line = [&](int lp, const std::string& indeks, double qty, double gross) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "14.11.2024\t\t%d\t%d\t%s\t%.3f\t%.2f\t%.2f\t\t0\tP\t\tG\t0\t0\t1\tKASA1\t\t\r\n", number, lp,
                  indeks.c_str(), qty, gross, gross);
    return std::string(text);
  };
  // Every fifth receipt names a buyer by tax number, looked up among the
  // period's contractors.
  char nip[32] = "";
  if (number % 5 == 0) std::snprintf(nip, sizeof nip, "526-%03d-%02d-%02d", number % 1000, number % 97, number % 89);
  std::string out = std::string(nip) + "\tParagon\t\t\t\r\nDETAL\r\n";
  double total = 0;
  for (int i = 0; i < kItemLines; ++i) {
    const double qty = 1 + (number + i) % 3, price = 2.5 + (i % 7);
    total += qty * price;
    out += line(i + 1, items[(size_t(number) * 7 + size_t(i) * 13) % items.size()], qty, price);
  }
  const double card = runtime::RoundHalfAway(total * 0.6, 2);
  out += line(kItemLines + 1, "1SPZ_C", 1, card);
  out += line(kItemLines + 2, "1SPZ_G", 1, runtime::RoundHalfAway(total - card, 2));
  return out;
}

void WriteFiles(int from, int to, const std::vector<std::string>& items) {
  for (int n = from; n < to; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "pelmo/P%06d.TXT", n);
    std::ofstream(name, std::ios::binary) << TillText(n + 1, items);
  }
}

size_t Count(const char* folder) {
  size_t n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
  return n;
}

int Child(const sample::PeriodOptions& o) {
  if (const int failed = bench::SignInToPeriod(o.folder, "2024-11-30", production::RegisterProductionRoutines))
    return failed;
  if (!store::INIT_NTX()) return 5;
  const std::vector<std::string> items = StockIndexes(2000);
  if (items.size() < size_t(kItemLines)) return 6;
  std::ofstream("KELNER_.TXT");
  fs::create_directories("pelmo");
  double wall_total = 0, cpu_total = 0;
  int done = 0;
  bool all = true;
  for (int batch : {100, 900}) {
    WriteFiles(done, done + batch, items);
    const auto t = bench::Clock::now();
    const double c = bench::Cpu();
    const bool ok = till::WZ_KELNER(true);
    const double wall = bench::Since(t), cpu = bench::Cpu() - c;
    wall_total += wall, cpu_total += cpu;
    done += batch;
    const size_t imported = Count("PELMO_O"), bad = Count("PELMO_BE"), left = Count("pelmo");
    all = all && ok && bad == 0 && left == 0 && imported == size_t(done);
    std::printf("  pass of %d files: %s, %.2f s wall, %.2f s CPU; after %d files resident %ld kB "
                "(peak %ld kB); imported %zu, set aside %zu, left %zu\n",
                batch, ok ? "done" : "FAILED", wall, cpu, done, bench::StatusKb("VmRSS"), bench::StatusKb("VmHWM"),
                imported, bad, left);
    std::fflush(stdout);
  }
  std::printf("  1,000 files of %d lines: %.2f s wall, %.2f s CPU in all (target 10 s)\n", kItemLines + 2,
              wall_total, cpu_total);
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  sample::PeriodOptions o;
  o.folder = argc > 1 ? argv[1] : (fs::temp_directory_path() / "serwis_till_bench").string();
  o.size.lines = argc > 2 ? std::atoi(argv[2]) : 1000000;
  o.size.headers = o.size.lines / 5;
  std::printf("period of %d lines, %d headers, %d items:\n", o.size.lines, o.size.headers, o.size.stock_items);
  (void)bench::MeasureOnPeriod(o, Child);
  return 0;
}
