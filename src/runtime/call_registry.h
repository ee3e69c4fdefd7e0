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
// Calls a routine that the caller runs as a step of its own (a hook of the
// start-up, the store opening or the sign-out) when one is registered. When
// none is, the step is handed to the missing-routine report and NIL is
// returned, so that a step left out never passes without a trace.
Value CallHook(std::string_view name, const std::vector<Value>& args = {});
// Receives the name of each hook that had no routine (nothing by default).
using MissingRoutineReport = std::function<void(const std::string& name)>;
void SetMissingRoutineReport(MissingRoutineReport report);
// Removes every registration (for tests).
void ClearRoutines();

}  // namespace serwis::runtime
