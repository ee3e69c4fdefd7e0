// An in-memory installation for the catalogue tests: marker files, firm
// name lines, run variables, the period and the stock table's fields.
#pragma once

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "opening/catalog_rule.h"

namespace serwis::store::testing {

class FakeContext : public LayoutContext {
 public:
  bool every_marker = false;  // answer yes to every marker test but `absent`
  std::set<std::string> markers;
  std::set<std::string> absent;
  FirmNames firm;
  std::map<std::string, runtime::Value> variables;
  std::string period = "24\\11";
  std::vector<FieldSpec> stock;

  FakeContext& With(std::string marker) {
    markers.insert(Upper(marker));
    return *this;
  }

  bool HasMarker(std::string_view file) const override {
    const std::string name = Upper(file);
    if (absent.count(name) > 0) return false;
    return every_marker || markers.count(name) > 0;
  }
  FirmNames Firm() const override { return firm; }
  runtime::Value Variable(std::string_view name) const override {
    auto it = variables.find(std::string(name));
    return it == variables.end() ? runtime::Value() : it->second;
  }
  std::string Period() const override { return period; }
  std::vector<FieldSpec> StockFields() const override { return stock; }

  static std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }
};

}  // namespace serwis::store::testing
