/*
 * Lets scenario tests start the real program as a child process in a throwaway data folder and
 * collect what it left behind. DataFolder makes the folder under the temporary directory and
 * removes it on destruction, and its Write, Read and Exists take names relative to it.
 * RunProgramIn forks, moves the child into the folder, redirects its output into a side folder
 * next to it, sets the environment for a headless run and execs the program. The parent then waits
 * and gathers the screen dump and both outputs. SetSetting rewrites one entry of "parametr.mem"
 * through the mem file codec.
 */
#include "scenario/scenario_helpers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "store/mem_file.h"
#include "support/child_process.h"

namespace serwis::scenario {

namespace fs = std::filesystem;

DataFolder::DataFolder(const std::string& tag) {
  // The process id keeps two test processes with the same tag apart. The removal clears anything
  // left under the same name.
  path_ = fs::temp_directory_path() / ("serwis_scn_" + tag + "_" + std::to_string(::getpid()));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

DataFolder::~DataFolder() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void DataFolder::Write(const std::string& name, const std::string& bytes) const {
  // Parent folders are made first, so names like "ROB0/DD01.DBF" work. Writing "" creates an empty
  // trigger file.
  fs::create_directories((path_ / name).parent_path());
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string DataFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  // A missing file opens no stream, so the read yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // Folders are keyed with a trailing "/" and no contents. Since the map is sorted, two snapshots
  // are equal only when both hold the same paths with the same bytes.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      files[name + "/"];
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      files[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return files;
}

bool DataFolder::Exists(const std::string& name) const { return fs::exists(path_ / name); }

RunResult RunProgram(const DataFolder& folder, const std::vector<std::string>& args,
                     const std::string& exe, const std::string& keys, const std::string& today) {
  return RunProgramIn(folder.path(), args, exe, keys, today);
}

RunResult RunProgramIn(const fs::path& folder, const std::vector<std::string>& args,
                       const std::string& exe, const std::string& keys, const std::string& today) {
  std::string program = std::string(SERWIS_BIN_DIR) + "/" + exe;
  // Runs started together on one folder each keep their own side folder.
  static std::atomic<int> runs{0};
  // Each run gets its own numbered side folder next to the data folder, for example "..._123_run1"
  // and then "..._run2". Because it sits outside the data folder, Snapshot never sees it.
  const fs::path side = folder.string() + "_run" + std::to_string(++runs);
  fs::create_directories(side);
  const fs::path dump = side / "screen", out = side / "out", err = side / "err";

  pid_t pid = ::fork();
  if (pid == 0) {
    // The child exits with 126 when it cannot enter the folder or redirect its output, and with
    // 127 when execv returns.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (!std::freopen(out.c_str(), "wb", stdout) || !std::freopen(err.c_str(), "wb", stderr)) ::_exit(126);
    ::setenv("SERWIS_SCREEN", "headless", 1);
    ::setenv("SERWIS_TODAY", today.c_str(), 1);
    ::setenv("SERWIS_KEYS", keys.c_str(), 1);
    ::setenv("SERWIS_SCREEN_DUMP", dump.c_str(), 1);
    ::setenv("SERWIS_DRIVE_C", (folder / "_drive_c").c_str(), 1);
    // argv[0] is the program path and the list ends with a null pointer, as execv requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  RunResult result;
  result.exit_code = testing_support::WaitForExit(pid);
  auto read = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  result.screen = read(dump);
  result.out = read(out);
  result.err = read(err);
  // The side folder is removed only after all three files have been read.
  fs::remove_all(side);
  return result;
}

void SetSetting(const DataFolder& folder, const std::string& name, const std::string& value) {
  // Each record with this name gets the new value, and one record is appended when none has it.
  // The whole file is then written back.
  std::vector<store::MemRecord> records = store::DecodeMemFile(folder.Read("parametr.mem"));
  bool found = false;
  for (auto& r : records)
    if (r.name == name) r.value = runtime::Value(value), found = true;
  if (!found) records.push_back({name, runtime::Value(value)});
  folder.Write("parametr.mem", store::EncodeMemFile(records));
}

}  // namespace serwis::scenario
