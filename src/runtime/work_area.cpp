/*
 * Keeps a fixed array of slots indexed 1..kMaxArea (index 0 is never used), each owning at most
 * one table with its upper-cased alias and filter text, plus the number of the current area. Open
 * checks the range and the alias before replacing a slot, and Close resets a slot, which destroys
 * its table. Select changes only the current number: by number, by the lowest free slot (0), or by
 * alias or number text. Lookups with an out-of-range number return nullptr or a shared empty
 * string instead of failing.
 */
#include "runtime/work_area.h"

#include <charconv>

#include "runtime/variables.h"

namespace serwis::runtime {

WorkAreas::WorkAreas() = default;
WorkAreas::~WorkAreas() = default;

// Function-local static: one instance per process, built on the first call.
WorkAreas& WorkAreas::Global() {
  static WorkAreas areas;
  return areas;
}

Status WorkAreas::Open(int area, std::unique_ptr<Table> table, std::string_view alias) {
  if (area < 1 || area > kMaxArea) {
    return Status::Invalid("work area out of range: " + std::to_string(area));
  }
  if (!table) return Status::Invalid("no table");
  std::string name = UpperName(alias);
  if (name.empty()) return Status::Invalid("empty alias");
  // FindAlias only matches slots holding a table, so a closed area's alias is free, and reopening
  // an alias in its own area is allowed.
  int other = FindAlias(name);
  if (other != 0 && other != area) return Status::Invalid("alias already in use: " + name);
  // Assigning the unique_ptr destroys any table already in the slot.
  slots_[area].table = std::move(table);
  slots_[area].alias = std::move(name);
  // Cleared so a previous table's filter never applies to the new one.
  slots_[area].filter.clear();
  return Status::Ok();
}

void WorkAreas::Close(int area) {
  if (area < 1 || area > kMaxArea) return;
  // current_ is left alone, so the current area may now be empty and CurrentTable returns nullptr.
  slots_[area] = Slot{};
}

void WorkAreas::CloseAll() {
  for (int a = 1; a <= kMaxArea; ++a) Close(a);
  current_ = 1;
}

Status WorkAreas::Select(int area) {
  // 0 picks the lowest slot without a table: areas 1 and 2 used, 3 free gives 3. With all 250
  // used, Busy is returned and current_ is unchanged.
  if (area == 0) {
    for (int a = 1; a <= kMaxArea; ++a) {
      if (!slots_[a].table) {
        current_ = a;
        return Status::Ok();
      }
    }
    return Status::Busy("no free work area");
  }
  if (area < 1 || area > kMaxArea) {
    return Status::Invalid("work area out of range: " + std::to_string(area));
  }
  // Selecting by number does not require an open table there.
  current_ = area;
  return Status::Ok();
}

Status WorkAreas::Select(std::string_view alias_or_number) {
  int n = 0;
  auto [ptr, ec] = std::from_chars(alias_or_number.data(),
                                   alias_or_number.data() + alias_or_number.size(), n);
  // Only text that is wholly a number goes to Select(int): "7" selects 7, "0" the lowest free
  // area, "-3" fails as out of range, and "7A" stops parsing early, so it is looked up as an
  // alias.
  if (ec == std::errc() && ptr == alias_or_number.data() + alias_or_number.size()) {
    return Select(n);
  }
  int area = FindAlias(alias_or_number);
  if (area == 0) return Status::NotFound("alias not found: " + UpperName(alias_or_number));
  current_ = area;
  return Status::Ok();
}

int WorkAreas::FindAlias(std::string_view alias) const {
  std::string name = UpperName(alias);
  for (int a = 1; a <= kMaxArea; ++a) {
    if (slots_[a].table && slots_[a].alias == name) return a;
  }
  return 0;
}

const std::string& WorkAreas::Alias(int area) const {
  // Static so a reference can be returned for out-of-range numbers.
  static const std::string kNone;
  if (area < 1 || area > kMaxArea) return kNone;
  return slots_[area].alias;
}

Table* WorkAreas::TableAt(int area) const {
  if (area < 1 || area > kMaxArea) return nullptr;
  return slots_[area].table.get();
}

void WorkAreas::SetFilter(int area, std::string text) {
  // Out-of-range numbers are silently ignored.
  if (area >= 1 && area <= kMaxArea) slots_[area].filter = std::move(text);
}

const std::string& WorkAreas::Filter(int area) const {
  static const std::string kNone;
  if (area < 1 || area > kMaxArea) return kNone;
  return slots_[area].filter;
}

}  // namespace serwis::runtime
