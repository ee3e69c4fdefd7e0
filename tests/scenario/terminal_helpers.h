// The program run on a pseudo-terminal, as an operator at a station runs it:
// it draws its screen on the terminal and waits for keys typed there, so a
// test can keep it inside a job while other programs work beside it.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scenario/scenario_helpers.h"

namespace serwis::scenario {

class TerminalRun {
 public:
  // Starts the executable in `folder` on an 80 x 25 terminal, with today
  // fixed and no key script.
  TerminalRun(const DataFolder& folder, const std::vector<std::string>& args,
              const std::string& today = "2024-11-15");
  // A program still running is killed.
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  bool started() const { return pid_ > 0; }
  // True while the program has not ended.
  bool Running();
  // Types the characters on the program's keyboard.
  void Type(const std::string& keys);
  // Waits up to `seconds` for the program to end: its exit code, or -1 when
  // it was still running (it is then killed) or did not end normally.
  int Wait(double seconds);
  // Everything the program wrote to the terminal so far.
  std::string Output();

 private:
  void Reap(int status);

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  int exit_code_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

}  // namespace serwis::scenario
