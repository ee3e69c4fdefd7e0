#pragma once
// The copier most repair jobs are: for every row of one table, find its
// counterpart in another by a key, and have the item (or party) take some
// fields of the correction row when they differ. Each job declares which
// table is walked, which is sought, the key and the fields; the copier does
// the walking, the locking, the counting and the trace of skipped writes.

#include <functional>
#include <string>
#include <vector>

#include "repair/record.h"
#include "repair/repair_support.h"

namespace serwis::repair {

// One field the target takes from the correction row.
struct Take {
  enum class When {
    kNonEmptyDifferent,  // the row's value is not blank/0 and differs
    kDifferent,          // the row's value differs (blank values taken too)
  };
  std::string field;                 // the target's field
  std::string from;                  // the row's field ("" = same name)
  When when = When::kNonEmptyDifferent;
  // A value worked out from the row instead of a field (optional).
  std::function<runtime::Value(const Record& row)> value;
  // A further condition on the row and the target as they are (optional).
  std::function<bool(const Record& row, const Record& target)> only_if;
};

struct CopyPlan {
  std::string job;           // for the trace of skipped writes
  int walk_area = 0;         // the table walked
  int seek_area = 0;         // the table sought, in its current order
  bool row_is_walked = true; // the correction row is the walked record (else the sought one)
  // Key sought, from the walked record.
  std::function<std::string(const Record& walked)> key;
  // Which walked records take part (optional: all).
  std::function<bool(const Record& walked)> walk_if;
  std::vector<Take> takes;
  // All takes together when any one of them applies (a party's route,
  // payment form and term go together).
  bool all_or_none = false;
  // Every match of the key in the sought table is a target, not only the
  // first (items of every warehouse with the index).
  bool every_match = false;
  // A row without a target is appended as a new target (parties), with
  // these fields copied; only when `append_if` holds (optional).
  bool append_missing = false;
  std::function<bool(const Record& row)> append_if;
  std::vector<std::string> append_fields;
  double lock_seconds = 1;
};

struct CopyResult {
  long changed = 0;   // targets written
  long appended = 0;  // targets appended
};

CopyResult CopyFields(const CopyPlan& plan, SkippedWrites& skipped);

// The character fields of a table, in field order, except those named.
std::vector<std::string> CharacterFields(int area, const std::vector<std::string>& except);

}  // namespace serwis::repair
