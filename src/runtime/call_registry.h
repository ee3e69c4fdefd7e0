#pragma once
// Call by name: routines registered under a name (case-insensitive) and
// called through a character value, as the dispatch and hooks do.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace serwis::runtime {

using Routine = std::function<Value(const std::vector<Value>& args)>;

// Registers (or replaces) a routine.
void RegisterRoutine(std::string_view name, Routine routine);
bool HasRoutine(std::string_view name);
// Calls a routine by name; RuntimeError when no routine bears the name.
Value CallByName(std::string_view name, const std::vector<Value>& args = {});
// Removes every registration (for tests).
void ClearRoutines();

}  // namespace serwis::runtime
