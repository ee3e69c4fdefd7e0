// A small firm for the repair jobs: the sample firm opened once, then its
// stock, parties and documents replaced by a few records of the test's own,
// with the period's indexes removed so that the next start rebuilds them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "scenario/scenario_helpers.h"
#include "scenario/table_helpers.h"

namespace serwis::scenario {

// A stored value without the blanks a number is right-aligned with.
std::string Trimmed(const std::string& text);

class RepairFolder {
 public:
  // The firm is written into `subfolder` of the test's folder when given,
  // so that a job reading "..\\<name>" finds the test's own sibling folder.
  explicit RepairFolder(const std::string& tag, const std::string& subfolder = "");

  const DataFolder& dir() const { return dir_; }
  // The firm's data folder.
  const std::filesystem::path& base() const { return base_; }
  std::filesystem::path P(const std::string& name) const { return base_ / name; }
  std::filesystem::path Period(const std::string& table) const { return P("24/11/" + table + ".dbf"); }

  // Replaces a period table's records (its own fields plus `extra`).
  void SetTable(const std::string& table, const std::vector<Record>& records,
                const std::vector<store::FieldSpec>& extra = {});
  // Writes a table into the data folder (correction tables, trigger tables).
  void WriteFolderTable(const std::string& name, const std::vector<store::FieldSpec>& fields,
                        const std::vector<Record>& records);

  RunResult Run(const std::vector<std::string>& args) const;
  // Whether a line of serwis.log ends with the message.
  bool Logged(const std::string& message) const;
  std::string Log() const;

  // The period table's records by a key of two fields (e.g. MAG + INDEKS).
  Record Find(const std::string& table, const std::string& field, const std::string& value,
              const std::string& field2 = "", const std::string& value2 = "") const;

 private:
  DataFolder dir_;
  std::filesystem::path base_;
};

}  // namespace serwis::scenario
