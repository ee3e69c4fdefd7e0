/*
 * Field access by name on the table a Record wraps: each reader looks the field up by index, and a
 * missing table or unknown field gives an empty Value, so Raw and Text give "", Num gives 0 and
 * DateOf a default date. Put is the only writer; it skips such fields and throws a runtime error
 * when the table refuses the value. The trim helpers strip spaces only, not tabs.
 */
#include "repair/record.h"

#include "runtime/runtime_error.h"

namespace serwis::repair {

Record Record::InArea(int area) { return Record(runtime::WorkAreas::Global().TableAt(area)); }

Record Record::InAlias(std::string_view alias) {
  auto& areas = runtime::WorkAreas::Global();
  const int area = areas.FindAlias(alias);
  // Area 0 means the alias is not open; the record then has no table, so every read is blank and
  // every Put does nothing.
  return Record(area == 0 ? nullptr : areas.TableAt(area));
}

bool Record::Has(std::string_view field) const { return t_ != nullptr && t_->FieldIndex(field) >= 0; }

runtime::Value Record::Get(std::string_view field) const {
  if (t_ == nullptr) return runtime::Value();
  const int i = t_->FieldIndex(field);
  return i < 0 ? runtime::Value() : t_->Get(i);
}

std::string Record::Raw(std::string_view field) const {
  const runtime::Value v = Get(field);
  return v.is_char() ? v.str() : std::string();
}

std::string Record::Text(std::string_view field) const { return RightTrim(Raw(field)); }

double Record::Num(std::string_view field) const {
  const runtime::Value v = Get(field);
  return v.is_num() ? v.num() : 0.0;
}

runtime::Date Record::DateOf(std::string_view field) const {
  const runtime::Value v = Get(field);
  return v.is_date() ? v.date() : runtime::Date{};
}

void Record::Put(std::string_view field, const runtime::Value& value) const {
  if (t_ == nullptr) return;
  const int i = t_->FieldIndex(field);
  if (i < 0) return;
  const Status s = t_->Put(i, value);
  if (!s.ok()) throw runtime::RuntimeError("zapis pola " + std::string(field) + ": " + s.message());
}

std::string RightTrim(std::string_view text) {
  const size_t e = text.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(text.substr(0, e + 1));
}

std::string Trim(std::string_view text) {
  // Leading blanks go first and RightTrim then takes the trailing ones: "  B1  " gives "B1", and
  // an all-blank text gives "".
  const size_t b = text.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : RightTrim(text.substr(b));
}

}  // namespace serwis::repair
