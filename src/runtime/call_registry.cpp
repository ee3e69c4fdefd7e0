/*
 * Keeps one process-wide map from trimmed, upper-cased names to routines, so a name with
 * surrounding blanks or in any case finds the same routine. Registering under an existing key
 * replaces the earlier routine. CallByName throws for an unknown name. CallHook instead returns
 * NIL and passes the name to a report that can be set.
 */
#include "runtime/call_registry.h"

#include <unordered_map>

#include "runtime/runtime_error.h"
#include "runtime/variables.h"

namespace serwis::runtime {
namespace {

std::unordered_map<std::string, Routine>& Registry() {
  static std::unordered_map<std::string, Routine> registry;
  return registry;
}

std::string Key(std::string_view name) {
  // Surrounding blanks are common in names kept in fixed-width fields.
  size_t b = name.find_first_not_of(' ');
  size_t e = name.find_last_not_of(' ');
  // A name of blanks only gives the empty key.
  if (b == std::string_view::npos) return {};
  return UpperName(name.substr(b, e - b + 1));
}

MissingRoutineReport& MissingReport() {
  static MissingRoutineReport report;
  return report;
}

}  // namespace

void RegisterRoutine(std::string_view name, Routine routine) {
  Registry()[Key(name)] = std::move(routine);
}

bool HasRoutine(std::string_view name) { return Registry().count(Key(name)) != 0; }

Value CallByName(std::string_view name, const std::vector<Value>& args) {
  auto it = Registry().find(Key(name));
  if (it == Registry().end()) {
    throw RuntimeError("undefined function: " + Key(name));
  }
  RoutineFrame frame(it->first);
  return it->second(args);
}

Value CallHook(std::string_view name, const std::vector<Value>& args) {
  // For a missing hook, the report is called only when one has been set.
  if (HasRoutine(name)) return CallByName(name, args);
  if (MissingReport()) MissingReport()(Key(name));
  return Value();
}

void SetMissingRoutineReport(MissingRoutineReport report) { MissingReport() = std::move(report); }

void ClearRoutines() { Registry().clear(); }

}  // namespace serwis::runtime
