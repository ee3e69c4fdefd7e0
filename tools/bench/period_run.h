// Generates a period and measures a job on it in a child process, so each
// measurement starts with a fresh run state and its own peak memory.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "sample_period/sample_period.h"

namespace serwis::bench {

// Writes the period `o` describes (its folder emptied first), runs
// `measure` on it in a child process, prints the child's exit code, and
// removes the folder unless `keep` is set. Returns false when the
// generator failed.
inline bool MeasureOnPeriod(const sample::PeriodOptions& o,
                            const std::function<int(const sample::PeriodOptions&)>& measure,
                            bool keep = false) {
  std::filesystem::remove_all(o.folder);
  if (auto s = sample::WritePeriod(o); !s.ok()) {
    std::fprintf(stderr, "generator: %s\n", s.message().c_str());
    return false;
  }
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const int code = measure(o);
    std::fflush(stdout);
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::printf("  (exit %d)\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  if (!keep) std::filesystem::remove_all(o.folder);
  return true;
}

}  // namespace serwis::bench
