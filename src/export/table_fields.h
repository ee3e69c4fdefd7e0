#pragma once
// Reading fields of open work areas by name, as the export code does with
// "alias->FIELD": a missing field reads as blank, a free area as blank.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/value.h"
#include "runtime/work_area.h"

namespace serwis::export_ {

runtime::Table* AreaTable(int area);

bool HasField(const runtime::Table* t, std::string_view name);
std::string Text(const runtime::Table* t, std::string_view name);
double Number(const runtime::Table* t, std::string_view name);
runtime::Date DateOf(const runtime::Table* t, std::string_view name);
// The text of a field, or nullopt when the table lacks it.
std::optional<std::string> OptionalText(const runtime::Table* t, std::string_view name);
// Stores a value into a field the table has; a missing field is ignored.
void PutField(runtime::Table* t, std::string_view name, const runtime::Value& v);

// A variable's text, or `fallback` when it does not exist or is no text.
std::string VarText(std::string_view name, std::string_view fallback = "");
runtime::Date VarDate(std::string_view name);

}  // namespace serwis::export_
