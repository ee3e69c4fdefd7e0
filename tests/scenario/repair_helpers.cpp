/*
 * Builds a small firm for the repair-job scenarios and reads back what the program leaves in it.
 * The constructor writes the sample firm and starts the program once. SetTable and
 * WriteFolderTable then put a test's own records in place, Run starts the program in the firm
 * folder, and Log, Logged and Find read the results.
 */
#include "scenario/repair_helpers.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sample/sample_firm.h"

namespace serwis::scenario {

namespace fs = std::filesystem;

// Strips only leading blanks, so "   12.38" gives "12.38" while any trailing blanks stay; an empty
// or all-blank text gives "".
std::string Trimmed(const std::string& text) {
  const size_t b = text.find_first_not_of(' ');
  return b == std::string::npos ? "" : text.substr(b);
}

// base_ is built from dir_.path(), which works because dir_ is declared before base_ and so is
// constructed first. If the first start does not exit 0, the constructor throws before any table
// is touched.
RepairFolder::RepairFolder(const std::string& tag, const std::string& subfolder)
    : dir_(tag), base_(subfolder.empty() ? dir_.path() : dir_.path() / subfolder) {
  fs::create_directories(base_);
  sample::SampleOptions options;
  options.folder = base_.string();
  if (!sample::WriteSampleFirm(options).ok()) throw std::runtime_error("sample firm");
  if (Run({}).exit_code != 0) throw std::runtime_error("first start");
}

void RepairFolder::SetTable(const std::string& table, const std::vector<Record>& records,
                            const std::vector<store::FieldSpec>& extra) {
  // The table keeps its current layout with extra appended. Every .ntx/.NTX file in the 24/11
  // period is removed, not only this table's, so no stale index disagrees with the rewritten
  // records.
  auto fields = ReadFields(Period(table));
  for (const auto& f : extra) fields.push_back(f);
  WriteTable(Period(table), fields, records);
  for (const auto& e : fs::directory_iterator(P("24/11")))
    if (e.path().extension() == ".ntx" || e.path().extension() == ".NTX") fs::remove(e.path());
}

void RepairFolder::WriteFolderTable(const std::string& name, const std::vector<store::FieldSpec>& fields,
                                    const std::vector<Record>& records) {
  WriteTable(P(name), fields, records);
}

RunResult RepairFolder::Run(const std::vector<std::string>& args) const { return RunProgramIn(base_, args); }

std::string RepairFolder::Log() const {
  std::ifstream in(P("serwis.log"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool RepairFolder::Logged(const std::string& message) const {
  std::istringstream in(Log());
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first 20 characters are skipped and the rest must equal the message exactly, so text
    // after the message stops a match. A trailing carriage return is dropped first so that CRLF
    // logs compare.
    if (line.size() >= message.size() + 20 && line.compare(20, std::string::npos, message) == 0) return true;
  }
  return false;
}

Record RepairFolder::Find(const std::string& table, const std::string& field, const std::string& value,
                          const std::string& field2, const std::string& value2) const {
  // Returns the first match in file order. Values compare as stored, so a padded number such as "
  // 7" must be passed with its blanks.
  for (const Record& r : ReadRecords(Period(table)))
    if (r.at(field) == value && (field2.empty() || r.at(field2) == value2)) return r;
  throw std::runtime_error(table + ": no " + field + "=" + value + " " + field2 + "=" + value2);
}

}  // namespace serwis::scenario
