// Tax file benchmark: a generated month of March 2026 (by default 50,000
// documents with 4 lines each, the register export benchmark's 200,000
// lines) written by the sample-firm generator in a child process, then the
// JPK_V7M file made from it without the form and the viewer: selection and
// aggregation, rows, declaration, schema validation, writing. Prints the
// time and the peak memory of this process; never fails.
//
//   jpk_bench [documents [lines per document [folder]]]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "jpk/jpk_vat.h"
#include "opening/init_dbf.h"
#include "runtime/variables.h"
#include "sample/sample_firm.h"
#include "startup/shared_variables.h"

#include "bench/bench_measure.h"

using namespace serwis;
using bench::Clock;

using bench::Since;

int main(int argc, char** argv) {
  const int documents = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int lines = argc > 2 ? std::atoi(argv[2]) : 4;
  const std::string folder =
      argc > 3 ? argv[3] : (std::filesystem::temp_directory_path() / "jpk_bench_month").string();
  setenv("SERWIS_SCREEN", "headless", 1);
  setenv("SERWIS_TODAY", "2026-04-02", 1);
  setenv("SERWIS_DRIVE_C", (folder + "/C").c_str(), 1);

  auto t0 = Clock::now();
  std::filesystem::remove_all(folder);
  const pid_t child = fork();
  if (child == 0) {
    sample::SampleOptions o;
    o.folder = folder, o.documents = documents, o.lines_per_document = lines;
    o.year = 2026, o.month = 3;
    auto s = sample::WriteSampleFirm(o);
    if (!s.ok()) std::fprintf(stderr, "generator: %s\n", s.message().c_str());
    _exit(s.ok() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  std::printf("generated %d documents, %d lines in %.2f s\n", documents, documents * lines,
              Since(t0));

  std::filesystem::current_path(folder);
  std::filesystem::create_directories(folder + "/C");
  startup::DeclareSharedVariables();
  runtime::set_var("STACJA", runtime::Value(1));
  if (store::INIT_DBF() != store::InitDbfResult::kOpen) {
    std::fprintf(stderr, "store not opened\n");
    return 1;
  }
  jpk::JpkOptions options;
  options.year = 2026, options.month = 3, options.office = "1471";
  options.email = "biuro@example.pl";

  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  t0 = Clock::now();
  jpk::JpkResult result;
  const bool ok = jpk::MakeJpk(options, &result);
  const double seconds = Since(t0);
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  auto cpu = [](const struct rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  std::printf("JPK_V7M %s: %.3f s (cpu %.3f s), %zu rows, %.1f MB written, peak memory %.1f MB\n",
              ok ? "written" : ("REFUSED: " + result.refusal).c_str(), seconds,
              cpu(ru) - cpu(before), result.rows.size(), double(result.bytes) / 1e6,
              ru.ru_maxrss / 1024.0);
  for (size_t i = 0; i < result.reasons.size() && i < 5; ++i)
    std::printf("  %s\n", result.reasons[i].c_str());
  return 0;
}
