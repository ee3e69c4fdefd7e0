/*
 * Reads and writes table fields in the global work areas by name, and reads global variables by
 * name. A missing table, field or variable, or a value of the wrong type, gives a blank, zero or
 * empty date instead of an error. Every field access goes through CachedIndex, whose static map of
 * field positions is shared by all callers.
 */
#include "export/table_fields.h"

#include "runtime/variables.h"

#include <unordered_map>

namespace serwis::export_ {
namespace {
// Case-insensitive for ASCII only: just a to z are upper-cased, so bytes above 127 must match
// exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

runtime::Table* AreaTable(int area) { return runtime::WorkAreas::Global().TableAt(area); }

namespace {

// Field indexes by table and name, remembered between calls: the export
// reads the same few fields of the same tables for every record. A
// remembered index is checked against the field's name before use, so a
// table opened later at the same address is looked up afresh.
int CachedIndex(const runtime::Table* t, std::string_view name) {
  // The key holds the address of the name's characters, not the text. Passing the same literal
  // again finds the entry, while equal text in another buffer makes an entry of its own.
  struct Key {
    const runtime::Table* table;
    const char* name;
    bool operator==(const Key& o) const { return table == o.table && name == o.name; }
  };
  struct Hash {
    size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.table) * 31 + std::hash<const void*>()(k.name);
    }
  };
  static std::unordered_map<Key, int, Hash> cache;
  const Key key{t, name.data()};
  auto it = cache.find(key);
  if (it != cache.end()) {
    const int i = it->second;
    if (i < t->FieldCount() && EqualsIgnoringCase(t->Field(i).name, name)) return i;
  }
  const int i = t->FieldIndex(name);
  // A missing field gives a negative index, which is not cached, so it is looked up again on every
  // call.
  if (i >= 0) cache[key] = i;
  return i;
}

}  // namespace

bool HasField(const runtime::Table* t, std::string_view name) {
  return t != nullptr && CachedIndex(t, name) >= 0;
}

std::string Text(const runtime::Table* t, std::string_view name) {
  if (t == nullptr) return {};
  int i = CachedIndex(t, name);
  if (i < 0) return {};
  std::string_view raw = t->Raw(i);
  // Character fields with raw bytes are returned as stored, padding included. Other fields go
  // through Get and are used only if they give text, so a numeric field reads as empty.
  if (!raw.empty() && t->Field(i).type == 'C') return std::string(raw);
  runtime::Value v = t->Get(i);
  return v.is_char() ? v.str() : std::string();
}

double Number(const runtime::Table* t, std::string_view name) {
  if (t == nullptr) return 0;
  int i = CachedIndex(t, name);
  if (i < 0) return 0;
  runtime::Value v = t->Get(i);
  return v.is_num() ? v.num() : 0;
}

runtime::Date DateOf(const runtime::Table* t, std::string_view name) {
  if (t == nullptr) return {};
  int i = CachedIndex(t, name);
  if (i < 0) return {};
  runtime::Value v = t->Get(i);
  return v.is_date() ? v.date() : runtime::Date{};
}

std::optional<std::string> OptionalText(const runtime::Table* t, std::string_view name) {
  if (!HasField(t, name)) return std::nullopt;
  return Text(t, name);
}

void PutField(runtime::Table* t, std::string_view name, const runtime::Value& v) {
  if (t == nullptr) return;
  int i = CachedIndex(t, name);
  if (i >= 0) (void)t->Put(i, v);
}

std::string VarText(std::string_view name, std::string_view fallback) {
  const runtime::Value* v = runtime::Variables::Global().Find(name);
  if (v == nullptr || !v->is_char()) return std::string(fallback);
  return v->str();
}

runtime::Date VarDate(std::string_view name) {
  const runtime::Value* v = runtime::Variables::Global().Find(name);
  if (v == nullptr || !v->is_date()) return {};
  return v->date();
}

}  // namespace serwis::export_
