#pragma once
// The description of one table field: name, type letter, width and decimals.
// Every layer describes a table's fields with it: the work areas' tables, the
// store's file header (which adds each field's place in the record) and the
// layouts the catalogues create.

#include <string>

namespace serwis::runtime {

struct FieldInfo {
  std::string name;  // upper case, at most 10 characters in a table file
  char type = 'C';   // C N D L (M for memo, read as text)
  int width = 0;
  int decimals = 0;

  bool operator==(const FieldInfo&) const = default;
};

}  // namespace serwis::runtime
