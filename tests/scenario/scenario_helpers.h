#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace serwis::scenario {

// A fresh, empty data folder under the system's temporary folder, removed
// when the object goes away.
class DataFolder {
 public:
  explicit DataFolder(const std::string& tag);
  ~DataFolder();
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int exit_code = -1;
  std::string screen;  // the last screen, as UTF-8 text
};

// Runs the executable (serwis, or its KSG.EXE link) in `folder`, headless,
// with today fixed and the given keys and arguments.
RunResult RunProgram(const DataFolder& folder, const std::vector<std::string>& args,
                     const std::string& exe = "serwis", const std::string& keys = "",
                     const std::string& today = "2024-11-15");

}  // namespace serwis::scenario
