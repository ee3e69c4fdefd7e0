#pragma once
// Runs the built program as KSG.EXE (headless, keys scripted, today fixed,
// drive C: inside the folder) on a data folder written by the sample-firm
// generator.

#include <filesystem>
#include <string>
#include <vector>

#include "sample/sample_firm.h"

namespace serwis::export_::testing {

class JobFolder {
 public:
  // Writes the demonstration month (or `documents` generated ones).
  explicit JobFolder(int documents = 0, int year = 2024, int month = 11);
  ~JobFolder();
  const std::filesystem::path& path() const { return path_; }

  // Runs KSG.EXE in the folder; returns its exit code.
  int Run(const std::string& keys, const std::string& today = "2024-12-02",
          const std::vector<std::string>& args = {});
  void Touch(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;  // "" when missing
  bool Exists(const std::string& name) const;
  // Lines of a file without their CR LF.
  std::vector<std::string> Lines(const std::string& name) const;

 private:
  std::filesystem::path path_, old_;
};

}  // namespace serwis::export_::testing
