#pragma once
// Runs the register export job in this process the way the KSG.EXE program
// does (entry routine, dispatch by the executable's name), on a data folder
// written by the sample-firm generator.

#include <filesystem>
#include <string>
#include <vector>

#include "sample/sample_firm.h"

namespace serwis::export_::testing {

class JobFolder {
 public:
  // Writes the demonstration month (or `documents` generated ones).
  explicit JobFolder(int documents = 0);
  ~JobFolder();
  const std::filesystem::path& path() const { return path_; }

  // Runs KSG.EXE with scripted keys, today fixed.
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
