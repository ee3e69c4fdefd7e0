// The production module on generated data: the cost roll-up AKT_WYR_TOTAL
// of 10,000 products with 20 norm lines each, and the period settlement
// over three months of 300,000 document lines each (the generated month
// copied as the two closed months before it, so each month holds the same
// lines). Runs in a child process; prints wall and CPU time; never fails.
//
//   production_bench [folder]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_measure.h"
#include "bench/period_sign_in.h"
#include "maintenance/maintenance_routines.h"
#include "opening/init_ntx.h"
#include "production/costing.h"
#include "production/production_routines.h"
#include "production/production_tables.h"
#include "production/settlement.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "sample_period/sample_period.h"
#include "startup/shared_variables.h"
#include "startup/sign_in.h"
#include "store/net_routines.h"

using namespace serwis;
using runtime::Value;
namespace fs = std::filesystem;

namespace {

// Products: the first 10,000 stock items of warehouse order; each takes 20
// of the following items as its materials.
bool WriteProducts() {
  runtime::Table* stock = runtime::WorkAreas::Global().TableAt(2);
  runtime::Table* wyr = runtime::WorkAreas::Global().TableAt(42);
  runtime::Table* nor = runtime::WorkAreas::Global().TableAt(43);
  std::vector<std::pair<std::string, std::string>> items;
  (void)stock->SetOrder(1);
  for (auto s = stock->GoTop(); s.ok() && !stock->Eof() && items.size() < 10020; s = stock->Skip(1))
    items.emplace_back(stock->Get(stock->FieldIndex("MAG")).str(), stock->Get(stock->FieldIndex("INDEKS")).str());
  if (items.size() < 10020) return false;
  (void)runtime::WorkAreas::Global().Select(42);
  for (int i = 0; i < 10000; ++i) {
    if (!store::ADD_REC(5)) return false;
    (void)wyr->Put(wyr->FieldIndex("MAG"), Value(items[i].first));
    (void)wyr->Put(wyr->FieldIndex("INDEKS"), Value(items[i].second));
    (void)wyr->Put(wyr->FieldIndex("IL_JM"), Value(double(1 + i % 12)));
    store::UNLOCK();
  }
  (void)runtime::WorkAreas::Global().Select(43);
  for (int i = 0; i < 10000; ++i)
    for (int k = 1; k <= 20; ++k) {
      if (!store::ADD_REC(5)) return false;
      (void)nor->Put(nor->FieldIndex("MAG"), Value(items[i].first));
      (void)nor->Put(nor->FieldIndex("INDEKS"), Value(items[i].second));
      (void)nor->Put(nor->FieldIndex("MAGS"), Value(items[i + k].first));
      (void)nor->Put(nor->FieldIndex("INDEKSS"), Value(items[i + k].second));
      (void)nor->Put(nor->FieldIndex("NORMA"), Value(0.125 * k));
      store::UNLOCK();
    }
  return true;
}

int Child(const sample::PeriodOptions& o) {
  if (const int failed = bench::SignInToPeriod(o.folder, "2024-11-30", production::RegisterProductionRoutines))
    return failed;
  if (!store::INIT_NTX()) return 5;
  if (!production::ProductionTablesOpen() || !WriteProducts()) return 6;
  auto t = bench::Clock::now();
  double c = bench::Cpu();
  const bool rolled = production::AKT_WYR_TOTAL();
  std::printf("  AKT_WYR_TOTAL, 10,000 products x 20 norm lines: %s, %.2f s wall, %.2f s CPU\n",
              rolled ? "done" : "INCOMPLETE", bench::Since(t), bench::Cpu() - c);
  std::fflush(stdout);
  production::SettlementOptions s;
  s.from = runtime::MakeDate(2024, 9, 1);
  s.to = runtime::MakeDate(2024, 11, 30);
  s.basis = "2";
  t = bench::Clock::now();
  c = bench::Cpu();
  const bool settled = production::SettlePeriod(s);
  std::printf("  ROZLICZ (gathering, consumption, prices, costs), 3 months x %d lines: %s, %.2f s wall, "
              "%.2f s CPU (peak memory %ld kB)\n",
              o.size.lines, settled ? "done" : "FAILED", bench::Since(t), bench::Cpu() - c, bench::StatusKb("VmHWM"));
  return rolled && settled ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  sample::PeriodOptions o;
  o.folder = argc > 1 ? argv[1] : (fs::temp_directory_path() / "serwis_production_bench").string();
  o.size.lines = 300000;
  o.size.headers = 60000;
  fs::remove_all(o.folder);
  if (auto s = sample::WritePeriod(o); !s.ok()) {
    std::fprintf(stderr, "generator: %s\n", s.message().c_str());
    return 0;
  }
  // The closed months: copies of the generated one (its documents fall in
  // the range too, so each month gives 300,000 lines to read).
  for (const char* month : {"09", "10"}) {
    fs::create_directories(fs::path(o.folder) / "24" / month);
    for (const char* table : {"dow.dbf", "dowod.dbf"})
      fs::copy_file(fs::path(o.folder) / "24" / "11" / table, fs::path(o.folder) / "24" / month / table);
  }
  std::ofstream(fs::path(o.folder) / "HURT_RTP.TXT");
  std::printf("period of %d lines per month, %d stock items:\n", o.size.lines, o.size.stock_items);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const int code = Child(o);
    std::fflush(stdout);
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::printf("  (exit %d)\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  fs::remove_all(o.folder);
  return 0;
}
