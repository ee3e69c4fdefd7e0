#include "export/job_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "support/child_process.h"

namespace serwis::export_::testing {

namespace fs = std::filesystem;

JobFolder::JobFolder(int documents, int year, int month) {
  static int counter = 0;
  path_ = fs::temp_directory_path() /
          ("ksg_job_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
  fs::remove_all(path_);
  sample::SampleOptions o;
  o.folder = path_.string();
  o.documents = documents;
  o.year = year, o.month = month;
  auto s = sample::WriteSampleFirm(o);
  if (!s.ok()) throw std::runtime_error("sample firm: " + s.message());
  old_ = fs::current_path();
  fs::create_directories(path_ / "C");
}

JobFolder::~JobFolder() {
  fs::current_path(old_);
  fs::remove_all(path_);
}

int JobFolder::Run(const std::string& keys, const std::string& today,
                   const std::vector<std::string>& args) {
  const std::string program = std::string(SERWIS_BIN_DIR) + "/KSG.EXE";
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(path_.c_str()) != 0) ::_exit(126);
    ::setenv("SERWIS_SCREEN", "headless", 1);
    ::setenv("SERWIS_TODAY", today.c_str(), 1);
    ::setenv("SERWIS_NOW", "12:00:00", 1);
    ::setenv("SERWIS_KEYS", keys.c_str(), 1);
    ::setenv("SERWIS_DRIVE_C", (path_ / "C").c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return testing_support::WaitForExit(pid);
}

void JobFolder::Touch(const std::string& name) const { std::ofstream(path_ / name).put('\n'); }

void JobFolder::Write(const std::string& name, const std::string& bytes) const {
  fs::create_directories((path_ / name).parent_path());
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string JobFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool JobFolder::Exists(const std::string& name) const { return fs::exists(path_ / name); }

std::vector<std::string> JobFolder::Lines(const std::string& name) const {
  std::string text = Read(name);
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find("\r\n", pos);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(pos, nl - pos));
    pos = nl + 2;
  }
  return out;
}

}  // namespace serwis::export_::testing
