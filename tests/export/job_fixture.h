#pragma once
// Runs the built program as KSG.EXE (headless, keys scripted, today fixed,
// drive C: inside the folder) on a data folder written by the sample-firm
// generator.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/value.h"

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

  // A field of the first record of the month's table `table` ("dow",
  // "dowod") whose kind + number is `kind_number`; NIL when there is none.
  runtime::Value Field(const std::string& table, const std::string& kind_number,
                       const std::string& field) const;
  // Writes fields of every record of the month's table whose kind + number
  // is `kind_number` through the store layer, as another station would,
  // then builds the table's indexes again.
  void Edit(const std::string& table, const std::string& kind_number,
            const std::map<std::string, runtime::Value>& values) const;

 private:
  std::string Period() const;
  std::filesystem::path path_, old_;
  int year_ = 2024, month_ = 11;
};

}  // namespace serwis::export_::testing
