// Field access by name on the current record of a work area's table, with
// the names resolved once per table. Optional fields (present only with some
// marker files) read as blanks and ignore writes when the table lacks them,
// which is how the posting treats "when present" fields.
#pragma once

#include <string>
#include <string_view>
#include <functional>
#include <unordered_map>

#include "runtime/value.h"
#include "runtime/work_area.h"

namespace serwis::maintenance {

class RecordFields {
 public:
  explicit RecordFields(runtime::Table* table = nullptr) : table_(table) {}

  runtime::Table* table() const { return table_; }
  bool Has(std::string_view name) const { return Index(name) >= 0; }
  int Width(std::string_view name) const;

  // Blank text, 0, empty date, false when the field is missing.
  std::string Text(std::string_view name) const;
  double Num(std::string_view name) const;
  runtime::Date Date(std::string_view name) const;
  runtime::Value Get(std::string_view name) const;

  // Writes when the field exists; a write the store refuses is a runtime
  // error (the caller holds the record's lock).
  void Put(std::string_view name, const runtime::Value& value) const;

 private:
  int Index(std::string_view name) const;

  runtime::Table* table_;
  // Looked up by the caller's name without building a string each time.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::unordered_map<std::string, int, NameHash, std::equal_to<>> index_;
};

// Text helpers the job code shares.
std::string TrimRight(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string Trim(std::string_view text);
std::string PadRight(std::string_view text, size_t width);
bool Contains(std::string_view text, std::string_view part);

}  // namespace serwis::maintenance
