#pragma once

#include <filesystem>
#include <map>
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
  std::string out;     // what the program wrote to standard output
  std::string err;     // and to standard error
};

// Sets a setting of the folder's settings file "parametr.mem" (added
// when the file does not hold it yet).
void SetSetting(const DataFolder& folder, const std::string& name, const std::string& value);

// Every file and folder under `folder` (relative path -> contents; folders
// end with "/" and have no contents), to compare a folder before and after.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);

// Runs the executable (serwis, or its KSG.EXE link) in `folder`, headless,
// with today fixed and the given keys and arguments. The screen dump and the
// captured output are kept outside the folder.
RunResult RunProgram(const DataFolder& folder, const std::vector<std::string>& args,
                     const std::string& exe = "serwis", const std::string& keys = "",
                     const std::string& today = "2024-11-15");
// The same in any folder.
RunResult RunProgramIn(const std::filesystem::path& folder, const std::vector<std::string>& args,
                       const std::string& exe = "serwis", const std::string& keys = "",
                       const std::string& today = "2024-11-15");

}  // namespace serwis::scenario
