// A small firm for posting scenarios: kinds, items and parties written into
// the period 24\11, the indexes rebuilt by a "3" run, then a station buffer
// written with its index, posted by the real program.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "scenario/scenario_helpers.h"
#include "scenario/table_helpers.h"

namespace serwis::scenario {

class PostingFolder {
 public:
  explicit PostingFolder(const std::string& tag);

  const DataFolder& dir() const { return dir_; }
  std::filesystem::path P(const std::string& name) const { return dir_.path() / name; }

  // Replaces the period's kinds, items, customers (and optionally headers),
  // then rebuilds the indexes with a "3" run.
  void Prepare(const std::vector<Record>& kinds, const std::vector<Record>& items,
               const std::vector<Record>& customers, const std::vector<Record>& headers = {});
  // Writes station `station`'s buffer with its index.
  void Buffer(const std::vector<Record>& lines, int station = 1);

  // The records of a period table ("dow", "dowod", "as", "slow", "zo").
  std::vector<Record> Period(const std::string& table) const;
  // The item of a warehouse and index; fails the test when missing.
  Record Item(const std::string& mag, const std::string& indeks) const;
  std::vector<Record> DocumentLines(const std::string& rd) const;
  std::vector<Record> Headers(const std::string& rd) const;
  // No journal or buffer copy is left in the period folder.
  bool JournalLeft() const;

 private:
  DataFolder dir_;
};

// A line of a station buffer with the fields every posting test sets.
Record BufferLine(const std::string& rd, const std::string& mag, const std::string& indeks, const std::string& qty,
                  const std::string& price, const std::string& cost, const std::string& nb = "N",
                  const std::string& vat = "0");

}  // namespace serwis::scenario

namespace serwis::scenario {
// A number field of a record read as text; 0 for a missing field.
double Num(const Record& r, const std::string& field);
}  // namespace serwis::scenario
