/*
 * Builds a small firm in the period folder 24/11 on top of a PostingFolder, and reads it back for
 * settlement tests. The constructor overwrites zd, fa_N and fa_nx, then hands kinds, customers and
 * headers to Prepare. The lookups read period tables through the same PostingFolder. Tables takes
 * a raw byte snapshot of the folder so that two runs can be compared exactly.
 */
#include "scenario/settlement_helpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace serwis::scenario {

namespace fs = std::filesystem;

SettlementFolder::SettlementFolder(const std::string& tag, const SettlementData& data) : f_(tag) {
  const fs::path p = f_.P("24/11");
  // The layout is read from the file already there before it is rewritten, so each table keeps its
  // own columns.
  WriteTable(p / "zd.dbf", ReadFields(p / "zd.dbf"), data.suppliers);
  WriteTable(p / "fa_N.dbf", ReadFields(p / "fa_N.dbf"), data.open_items);
  WriteTable(p / "fa_nx.dbf", ReadFields(p / "fa_nx.dbf"), data.matches);
  f_.Prepare(data.kinds, {}, data.customers, data.headers);
}

Record SettlementFolder::Party(const std::string& table, const std::string& odb) const {
  for (const Record& r : f_.Period(table))
    if (r.at("ODB") == odb) return r;
  // The test is marked failed but goes on, and an empty record is returned.
  ADD_FAILURE() << "no party " << odb << " in " << table;
  return {};
}

std::vector<Record> SettlementFolder::OpenItems(const std::string& rd, const std::string& nrd) const {
  std::vector<Record> out;
  // NRD is compared as a number, so "1" matches the stored "       1" (both give 1).
  for (const Record& r : f_.Period("fa_N"))
    if (r.at("RD") == rd && std::atoi(r.at("NRD").c_str()) == std::atoi(nrd.c_str())) out.push_back(r);
  return out;
}

std::map<std::string, std::string> SettlementFolder::Tables() const {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(f_.P("24/11"))) {
    std::string name = e.path().filename().string();
    // Lowercasing comes before the suffix check, so "fa_N.DBF" is kept under the key "fa_n.dbf";
    // names shorter than four characters are skipped.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() < 4 || name.substr(name.size() - 4) != ".dbf") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out[name] = bytes.str();
  }
  return out;
}

}  // namespace serwis::scenario
