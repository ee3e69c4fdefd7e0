#include "export/table_fields.h"

#include "runtime/variables.h"

namespace serwis::export_ {

runtime::Table* AreaTable(int area) { return runtime::WorkAreas::Global().TableAt(area); }

bool HasField(const runtime::Table* t, std::string_view name) {
  return t != nullptr && t->FieldIndex(name) >= 0;
}

std::string Text(const runtime::Table* t, std::string_view name) {
  if (t == nullptr) return {};
  int i = t->FieldIndex(name);
  if (i < 0) return {};
  runtime::Value v = t->Get(i);
  return v.is_char() ? v.str() : std::string();
}

double Number(const runtime::Table* t, std::string_view name) {
  if (t == nullptr) return 0;
  int i = t->FieldIndex(name);
  if (i < 0) return 0;
  runtime::Value v = t->Get(i);
  return v.is_num() ? v.num() : 0;
}

runtime::Date DateOf(const runtime::Table* t, std::string_view name) {
  if (t == nullptr) return {};
  int i = t->FieldIndex(name);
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
  int i = t->FieldIndex(name);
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
