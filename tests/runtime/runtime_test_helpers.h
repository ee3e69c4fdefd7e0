/*
 * Each TempWorkingFolder makes a unique folder under /tmp with mkdtemp and makes it the process's
 * current folder. On destruction it restores the folder that was current before and removes the
 * temporary one with its contents, ignoring removal errors. Read returns a file's whole contents,
 * opened in binary mode.
 */
#pragma once
// A fresh temporary folder that is the working folder for one test.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace serwis::runtime::testing {

class TempWorkingFolder {
 public:
  TempWorkingFolder() {
    char tmpl[] = "/tmp/serwis_runtime_XXXXXX";
    path_ = mkdtemp(tmpl);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempWorkingFolder() {
    // The earlier folder is restored before the removal, because until then the folder being
    // removed is the current one.
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace serwis::runtime::testing
