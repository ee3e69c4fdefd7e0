/*
 * Gives the layout and index catalogues a view of the running installation. Marker files come from
 * the disk, firm names from area 1, run variables by name, and the stock table's field list from
 * area 2. The work areas and variables are held by reference, so every query reads the current
 * state rather than a copy taken at construction.
 */
#include "opening/catalog_context.h"

#include <utility>

#include "opening/store_area_numbers.h"
#include "platform/paths.h"

namespace serwis::store {
namespace {

// A field the table lacks, or a value that is not character, gives empty text.
std::string FieldText(const runtime::Table& table, std::string_view name) {
  const int index = table.FieldIndex(name);
  if (index < 0) return {};
  const runtime::Value v = table.Get(index);
  return v.is_char() ? v.str() : std::string();
}

}  // namespace

StoreLayoutContext::StoreLayoutContext(std::string period, runtime::WorkAreas& areas,
                                       runtime::Variables& variables)
    : period_(std::move(period)), areas_(areas), variables_(variables) {}

// Spaces are removed from the name before the first lookup. The name as written is tried only when
// removing spaces changed it, which avoids checking the same path twice.
bool StoreLayoutContext::HasMarker(std::string_view file) const {
  std::string compact;
  for (char c : file)
    if (c != ' ') compact += c;
  return platform::file_exists(compact) ||
         (compact.size() != file.size() && platform::file_exists(file));
}

FirmNames StoreLayoutContext::Firm() const {
  FirmNames names;
  const runtime::Table* firm = areas_.TableAt(kFirmArea);
  if (firm == nullptr) return names;
  names.name = FieldText(*firm, "NODB");
  names.second_line = FieldText(*firm, "NODB1");
  names.third_line = FieldText(*firm, "NODB2");
  names.street = FieldText(*firm, "UODB");
  return names;
}

runtime::Value StoreLayoutContext::Variable(std::string_view name) const {
  const runtime::Value* v = variables_.Find(name);
  // An unknown name gives a default Value, and a known one is returned by value.
  return v != nullptr ? *v : runtime::Value();
}

std::vector<FieldSpec> StoreLayoutContext::StockFields() const {
  const runtime::Table* stock = areas_.TableAt(kStockArea);
  // Returns an empty list when the stock table is not open.
  return stock != nullptr ? FieldsOf(*stock) : std::vector<FieldSpec>{};
}

std::vector<FieldSpec> FieldsOf(const runtime::Table& table) {
  std::vector<FieldSpec> fields;
  // Fields are listed in the table's own order, by index.
  for (int i = 0; i < table.FieldCount(); ++i) fields.push_back(table.Field(i));
  return fields;
}

}  // namespace serwis::store
