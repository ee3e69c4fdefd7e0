// Register export benchmark: a generated month of documents (by default
// 50,000 documents with 4 lines each) written by the sample-firm generator,
// then the aggregation and line writing of the register export timed on
// it, without the viewer. The month is generated in a child process, so the
// peak memory reported is the export's (store opening included). Prints
// figures; never fails.
//
//   export_bench [documents [lines per document [folder]]]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "export/ksg_panwa.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"
#include "runtime/settings.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "sample/sample_firm.h"
#include "startup/shared_variables.h"
#include "opening/init_dbf.h"

#include "bench/bench_measure.h"

using namespace serwis;
using bench::Clock;

using bench::Since;

// Positional arguments are read in order: documents, lines per document, folder. A missing
// argument takes its default.
int main(int argc, char** argv) {
  const int documents = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int lines = argc > 2 ? std::atoi(argv[2]) : 4;
  const std::string folder =
      argc > 3 ? argv[3]
               : (std::filesystem::temp_directory_path() / "export_bench_month").string();
  // Runs headless with a fixed date for today.
  setenv("SERWIS_SCREEN", "headless", 1);
  setenv("SERWIS_TODAY", "2024-12-02", 1);

  auto t0 = Clock::now();
  // Generation is skipped only when EXPORT_BENCH_REUSE is set and the folder already holds
  // firma.dbf.
  const bool reuse = std::getenv("EXPORT_BENCH_REUSE") != nullptr &&
                     std::filesystem::exists(std::filesystem::path(folder) / "firma.dbf");
  if (!reuse) std::filesystem::remove_all(folder);
  pid_t child = reuse ? 0 : fork();
  // With reuse, the 0 from the ternary would select the child branch, so it is replaced by -1,
  // which skips both generating and waiting.
  if (reuse) child = -1;
  if (child == 0) {
    sample::SampleOptions o;
    o.folder = folder, o.documents = documents, o.lines_per_document = lines;
    auto s = sample::WriteSampleFirm(o);
    if (!s.ok()) std::fprintf(stderr, "generator: %s\n", s.message().c_str());
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent.
    _exit(s.ok() ? 0 : 1);
  }
  int status = 0;
  if (child > 0) {
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  // This time covers forking and generation, and it is close to zero when the folder is reused.
  std::printf("generated %d documents, %d lines in %.2f s\n", documents, documents * lines,
              Since(t0));

  // The store is opened from the month's folder, which becomes the working directory.
  std::filesystem::current_path(folder);
  startup::DeclareSharedVariables();
  runtime::set_var("STACJA", runtime::Value(1));
  t0 = Clock::now();
  if (store::INIT_DBF() != store::InitDbfResult::kOpen) {
    std::fprintf(stderr, "store not opened\n");
    return 1;
  }
  std::printf("store opened in %.3f s\n", Since(t0));

  // The period runs from the first to the last day of the month that HH names.
  const std::string hh = runtime::cvar("HH");
  runtime::set_var("M_OD_DNIA", runtime::Ctod(runtime::P_MIES(hh)));
  runtime::set_var("M_DO_DNIA", runtime::Ctod(runtime::K_MIES_FK(hh)));
  for (const char* n : {"M_RD", "M_OPA"}) runtime::set_var(n, runtime::Value("   "));
  runtime::set_var("M_T_W_O_K", runtime::Value("        "));
  runtime::set_var("M_NAZWA", runtime::Value(std::string(30, ' ')));
  runtime::set_var("L_GRUPA", runtime::Value("        "));
  runtime::set_var("FF_SYMBO", runtime::Value(""));
  // Soft seek lets the date seek land on the first record after the start day when no record
  // matches exactly.
  runtime::Settings().soft_seek = true;
  // Printer output goes to VAT_R.TXT with the console off, so the export writes only to the file.
  runtime::PrinterChannel& p = runtime::PrinterChannel::Global();
  (void)p.SetPrinterTo("VAT_R.TXT");
  p.SetConsole(false);
  p.SetPrinterOn(true);

  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  t0 = Clock::now();
  // The table in area 5 is set to order 2 and positioned at the start date's DTOS key before the
  // timed export.
  runtime::Table* dow = runtime::WorkAreas::Global().TableAt(5);
  (void)dow->SetOrder(2);
  (void)dow->Seek(runtime::Value(runtime::Dtos(runtime::dvar("M_OD_DNIA"))), true);
  const bool ok = export_::KSG_PANWA();
  const double seconds = Since(t0);
  p.SetPrinterOn(false);
  (void)p.SetPrinterTo("");

  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  std::ifstream in("VAT_R.TXT", std::ios::binary);
  // Written lines are counted as newline characters in VAT_R.TXT.
  const long written = std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
  // User and system time are added together. For example, 1 s 600000 µs of user time plus 0 s
  // 500000 µs of system time gives 2.1 s.
  auto cpu = [](const struct rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  // On Linux, ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
  std::printf("register export %s: %.3f s (cpu %.3f s), %ld lines written, peak memory %.1f MB\n",
              ok ? "done" : "FAILED", seconds, cpu(ru) - cpu(before), written,
              ru.ru_maxrss / 1024.0);
  return 0;
}
