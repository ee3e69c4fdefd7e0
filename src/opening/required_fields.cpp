/*
 * Checks that an open table has every field its catalogue layout always gives, holding a matching
 * kind of value, and reports the missing ones as an Invalid status.
 */
#include "opening/required_fields.h"

namespace serwis::store {
namespace {

// Floating numbers read as numbers, memo fields as texts.
char KindOf(char type) {
  // Kinds are compared after this folding, so a layout's N field matches a table's F field and C
  // matches M.
  if (type == 'F') return 'N';
  if (type == 'M') return 'C';
  return type;
}

}  // namespace

std::vector<std::string> MissingRequiredFields(const TableLayout& layout, const runtime::Table& table) {
  std::vector<std::string> missing;
  for (const FieldEntry& f : layout.fields) {
    if (!f.when.always()) continue;
    const int i = table.FieldIndex(f.name);
    if (i < 0 || KindOf(table.Field(i).type) != KindOf(f.type)) missing.push_back(f.name);
  }
  return missing;
}

runtime::Status CheckRequiredFields(std::string_view id, const runtime::Table& table) {
  const TableLayout* layout = FindStoreTable(id);
  if (layout == nullptr) return runtime::Status::Ok();
  const std::vector<std::string> missing = MissingRequiredFields(*layout, table);
  if (missing.empty()) return runtime::Status::Ok();
  std::string names;
  // Names are joined by commas: two missing fields give "brak pol A,B", and one gives "brak pola
  // A".
  for (const std::string& name : missing) names += (names.empty() ? "" : ",") + name;
  return runtime::Status::Invalid((missing.size() == 1 ? "brak pola " : "brak pol ") + names);
}

}  // namespace serwis::store
