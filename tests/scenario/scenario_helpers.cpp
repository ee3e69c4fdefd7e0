#include "scenario/scenario_helpers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/child_process.h"

namespace serwis::scenario {

namespace fs = std::filesystem;

DataFolder::DataFolder(const std::string& tag) {
  path_ = fs::temp_directory_path() / ("serwis_scn_" + tag + "_" + std::to_string(::getpid()));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

DataFolder::~DataFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void DataFolder::Write(const std::string& name, const std::string& bytes) const {
  fs::create_directories((path_ / name).parent_path());
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string DataFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DataFolder::Exists(const std::string& name) const { return fs::exists(path_ / name); }

RunResult RunProgram(const DataFolder& folder, const std::vector<std::string>& args,
                     const std::string& exe, const std::string& keys, const std::string& today) {
  std::string program = std::string(SERWIS_BIN_DIR) + "/" + exe;
  fs::path dump = folder.path() / ".screen_dump";

  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
    ::setenv("SERWIS_SCREEN", "headless", 1);
    ::setenv("SERWIS_TODAY", today.c_str(), 1);
    ::setenv("SERWIS_KEYS", keys.c_str(), 1);
    ::setenv("SERWIS_SCREEN_DUMP", dump.c_str(), 1);
    ::setenv("SERWIS_DRIVE_C", (folder.path() / "_drive_c").c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  RunResult result;
  result.exit_code = testing_support::WaitForExit(pid);
  std::ifstream in(dump, std::ios::binary);
  result.screen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  fs::remove(dump);
  return result;
}

}  // namespace serwis::scenario
