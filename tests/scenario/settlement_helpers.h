// A small firm for settlement scenarios: kinds, parties, headers, open
// settlements and matching transactions written into the period 24\11, the
// indexes rebuilt by a "3" run, then the settlement jobs run by the real
// program.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scenario/posting_helpers.h"

namespace serwis::scenario {

struct SettlementData {
  std::vector<Record> kinds, customers, suppliers, headers, open_items, matches;
};

class SettlementFolder {
 public:
  SettlementFolder(const std::string& tag, const SettlementData& data);

  const DataFolder& dir() const { return f_.dir(); }
  std::vector<Record> Period(const std::string& table) const { return f_.Period(table); }
  // The party of a table ("zo", "zd") by code; fails the test when missing.
  Record Party(const std::string& table, const std::string& odb) const;
  // Live settlements of a kind + number ("FV 1").
  std::vector<Record> OpenItems(const std::string& rd, const std::string& nrd) const;
  // The bytes of every .dbf file of the period folder, by name.
  std::map<std::string, std::string> Tables() const;

 private:
  PostingFolder f_;
};

}  // namespace serwis::scenario
