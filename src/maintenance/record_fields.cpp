/*
 * Resolves field names to indexes on first use and caches them per object, then reads and writes
 * the current record through those indexes. Readers turn a missing field, or a value of another
 * type, into a blank of the asked type. Put skips missing fields and throws when the store refuses
 * a write. The shared helpers trim and pad using spaces only.
 */
#include "maintenance/record_fields.h"

#include "runtime/runtime_error.h"
#include "runtime/variables.h"

namespace serwis::maintenance {

int RecordFields::Index(std::string_view name) const {
  if (table_ == nullptr) return -1;
  // The cache is never cleared and table_ is fixed at construction, so each object serves one
  // table.
  auto it = index_.find(name);
  if (it != index_.end()) return it->second;
  const int index = table_->FieldIndex(name);
  // Misses are cached as -1 too, so a missing optional field is looked up in the table only once.
  index_.emplace(std::string(name), index);
  return index;
}

int RecordFields::Width(std::string_view name) const {
  const int i = Index(name);
  return i < 0 ? 0 : table_->Field(i).width;
}

runtime::Value RecordFields::Get(std::string_view name) const {
  const int i = Index(name);
  return i < 0 ? runtime::Value() : table_->Get(i);
}

std::string RecordFields::Text(std::string_view name) const {
  const int i = Index(name);
  if (i < 0) return {};
  const runtime::Value v = table_->Get(i);
  return v.is_char() ? v.str() : std::string();
}

double RecordFields::Num(std::string_view name) const {
  const int i = Index(name);
  if (i < 0) return 0;
  const runtime::Value v = table_->Get(i);
  return v.is_num() ? v.num() : 0;
}

runtime::Date RecordFields::Date(std::string_view name) const {
  const int i = Index(name);
  if (i < 0) return {};
  const runtime::Value v = table_->Get(i);
  return v.is_date() ? v.date() : runtime::Date{};
}

void RecordFields::Put(std::string_view name, const runtime::Value& value) const {
  const int i = Index(name);
  if (i < 0) return;
  const runtime::Status s = table_->Put(i, value);
  if (!s.ok()) throw runtime::RuntimeError("zapis pola " + std::string(name) + ": " + s.message());
}

std::string TrimRight(std::string_view text) {
  // Only spaces are trimmed; tabs and other whitespace stay.
  const size_t e = text.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(text.substr(0, e + 1));
}

std::string TrimLeft(std::string_view text) {
  const size_t b = text.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(text.substr(b));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string PadRight(std::string_view text, size_t width) {
  // Text is cut or filled with spaces to the width: "AB" at width 3 gives "AB ", and "ABCD" gives
  // "ABC".
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

bool Contains(std::string_view text, std::string_view part) {
  // An empty part never counts as contained.
  return !part.empty() && text.find(part) != std::string_view::npos;
}

}  // namespace serwis::maintenance
