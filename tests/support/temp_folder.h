// A fresh temporary working folder for one test: created on construction,
// made the current folder, and removed (with the old folder restored) at the
// end.
#pragma once

#include <filesystem>
#include <string>

namespace serwis::formats::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to `name` (relative to the folder).
  void Write(const std::string& name, const std::string& bytes) const;
  // The bytes of `name`; empty when it does not exist.
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

}  // namespace serwis::formats::testing
