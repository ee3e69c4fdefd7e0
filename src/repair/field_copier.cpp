/*
 * CopyFields walks one table from the top, seeks each walked record's key in a second table, and
 * writes the correction row's values into the target record under a lock. `row_is_walked` decides
 * which of the two records is the row and which is the target. Changes builds the list of writes
 * from the plan's takes using Applies. WriteTarget builds this list once before locking, to skip
 * records that need no change, and again inside the lock callback. Targets written and appended
 * are counted in CopyResult, and failed locks go into SkippedWrites.
 */
#include "repair/field_copier.h"

#include <cmath>

#include "runtime/variables.h"

namespace serwis::repair {
namespace {

// Logical values never count as blank. With kNonEmptyDifferent, a 0 price or an all-space name in
// the row is never copied.
bool Blank(const runtime::Value& v) {
  if (v.is_char()) return Trim(v.str()).empty();
  if (v.is_num()) return v.num() == 0;
  if (v.is_date()) return v.date().empty();
  return v.is_nil();
}

bool Same(const runtime::Value& a, const runtime::Value& b) {
  // Trailing spaces are ignored, so "AB  " equals "AB", but leading spaces are not. Values of
  // different types are never the same, so such a take always applies.
  if (a.is_char() && b.is_char()) return RightTrim(a.str()) == RightTrim(b.str());
  if (a.is_num() && b.is_num()) return std::fabs(a.num() - b.num()) < 1e-9;
  if (a.is_date() && b.is_date()) return a.date() == b.date();
  if (a.is_logical() && b.is_logical()) return a.logical() == b.logical();
  return a.is_nil() && b.is_nil();
}

runtime::Value RowValue(const Take& take, const Record& row) {
  // A `value` function takes precedence over `from`. An empty `from` reads the row field that has
  // the target's name.
  if (take.value) return take.value(row);
  return row.Get(take.from.empty() ? take.field : take.from);
}

bool Applies(const Take& take, const Record& row, const Record& target) {
  // A target without the field, or a nil row value, never takes it.
  if (!target.Has(take.field)) return false;
  const runtime::Value v = RowValue(take, row);
  if (v.is_nil()) return false;
  if (take.when == Take::When::kNonEmptyDifferent && Blank(v)) return false;
  if (take.only_if && !take.only_if(row, target)) return false;
  return !Same(v, target.Get(take.field));
}

// The values the target takes now; empty when nothing applies.
std::vector<std::pair<std::string, runtime::Value>> Changes(const CopyPlan& plan, const Record& row,
                                                            const Record& target) {
  std::vector<std::pair<std::string, runtime::Value>> out;
  bool any = false;
  // Nothing is written unless at least one take applies.
  for (const Take& take : plan.takes) any = any || Applies(take, row, target);
  if (!any) return out;
  for (const Take& take : plan.takes) {
    // With all_or_none, one differing field brings along every field the target has. For example,
    // if only the term differs, the route and payment form are written too, even when they are
    // blank.
    if (plan.all_or_none ? target.Has(take.field) : Applies(take, row, target))
      out.emplace_back(take.field, RowValue(take, row));
  }
  return out;
}

std::string Describe(const Record& r) {
  // The record number, followed by MAG, INDEKS and ODB when the table has them.
  std::string id = "rekord " + std::to_string(r.table()->RecNo());
  for (const char* key : {"MAG", "INDEKS", "ODB"})
    if (r.Has(key)) id += " " + r.Text(key);
  return id;
}

std::string FieldList(const std::vector<std::pair<std::string, runtime::Value>>& changes) {
  std::string out;
  for (const auto& [field, value] : changes) out += (out.empty() ? "" : ",") + field;
  return out;
}

// Writes the row's values into the target (positioned in its area) when
// any still applies under the lock.
bool WriteTarget(const CopyPlan& plan, int target_area, const Record& row, SkippedWrites& skipped,
                 CopyResult& result) {
  const Record target = Record::InArea(target_area);
  const auto planned = Changes(plan, row, target);
  if (planned.empty()) return false;
  bool wrote = false;
  // A target at record number 0 is described by an empty string.
  WriteLocked(target_area, plan.lock_seconds, skipped, target.table()->RecNo() ? Describe(target) : "",
              FieldList(planned), [&](const Record& locked) {
                // The lock re-read the record: decide again on what it holds now.
                for (const auto& [field, value] : Changes(plan, row, locked)) locked.Put(field, value);
                wrote = true;
              });
  // `wrote` stays false when the lock was not obtained, so only real writes are counted.
  if (wrote) ++result.changed;
  return wrote;
}

}  // namespace

CopyResult CopyFields(const CopyPlan& plan, SkippedWrites& skipped) {
  CopyResult result;
  runtime::Table* walked = runtime::WorkAreas::Global().TableAt(plan.walk_area);
  runtime::Table* sought = runtime::WorkAreas::Global().TableAt(plan.seek_area);
  if (walked == nullptr || sought == nullptr) return result;
  // When the walked record is the row, the target is the sought record; otherwise the target is
  // the walked record itself.
  const int target_area = plan.row_is_walked ? plan.seek_area : plan.walk_area;
  for (Status s = walked->GoTop(); s.ok() && !walked->Eof(); s = walked->Skip(1)) {
    const Record w(walked);
    if (plan.walk_if && !plan.walk_if(w)) continue;
    const std::string key = plan.key(w);
    if (!SeekIn(plan.seek_area, key)) {
      // Appending is possible only when the walked record is the row, since otherwise there would
      // be no row to copy from.
      if (plan.append_missing && plan.row_is_walked && (!plan.append_if || plan.append_if(w))) {
        if (AppendLocked(plan.seek_area, plan.lock_seconds, skipped, "nowy " + key, "dopisanie",
                         [&](const Record& added) {
                           for (const std::string& f : plan.append_fields) added.Put(f, w.Get(f));
                         }))
          ++result.appended;
      }
      continue;
    }
    if (!plan.row_is_walked) {
      // Here the sought record is the row, and the current walked record is the target.
      WriteTarget(plan, target_area, Record(sought), skipped, result);
      continue;
    }
    // Every record filed under the key, or only the first.
    do {
      WriteTarget(plan, target_area, w, skipped, result);
      if (!plan.every_match) break;
      // With every_match, the sought table moves forward and each following record is a target for
      // as long as the key still matches. A failed skip ends the loop.
      if (!sought->Skip(1).ok()) break;
    } while (KeyContinues(plan.seek_area, key));
  }
  return result;
}

// Only fields of type 'C' are returned, and `except` names are compared case-insensitively. The
// result is empty when the area has no table.
std::vector<std::string> CharacterFields(int area, const std::vector<std::string>& except) {
  std::vector<std::string> out;
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(area);
  if (t == nullptr) return out;
  for (int i = 0; i < t->FieldCount(); ++i) {
    const runtime::FieldInfo& f = t->Field(i);
    if (f.type != 'C') continue;
    bool skip = false;
    for (const std::string& e : except) skip = skip || runtime::UpperName(e) == runtime::UpperName(f.name);
    if (!skip) out.push_back(f.name);
  }
  return out;
}

}  // namespace serwis::repair
