#pragma once
// Field access by name on an open work area, as job code writes
// "alias->FIELD": a field the table lacks reads blank and is never written.

#include <string>
#include <string_view>

#include "runtime/value.h"
#include "runtime/work_area.h"

namespace serwis::repair {

class Record {
 public:
  Record() = default;
  explicit Record(runtime::Table* table) : t_(table) {}
  // The table open in an area (by number), or an unusable record.
  static Record InArea(int area);
  static Record InAlias(std::string_view alias);

  bool open() const { return t_ != nullptr; }
  runtime::Table* table() const { return t_; }

  bool Has(std::string_view field) const;
  runtime::Value Get(std::string_view field) const;
  // Right-trimmed text of a character field ("" when missing).
  std::string Text(std::string_view field) const;
  // The field as stored, blanks kept.
  std::string Raw(std::string_view field) const;
  double Num(std::string_view field) const;
  runtime::Date DateOf(std::string_view field) const;
  // Stores into a field the table has; the caller holds the record lock.
  void Put(std::string_view field, const runtime::Value& value) const;

 private:
  runtime::Table* t_ = nullptr;
};

// Right-trimmed copy of a text.
std::string RightTrim(std::string_view text);
std::string Trim(std::string_view text);

}  // namespace serwis::repair
