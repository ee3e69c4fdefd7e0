#pragma once
// Named dynamic variables. A public variable lives until the end of the
// program; a private one lives until the routine that declared it returns
// (its PrivateScope ends), is visible to everything called from there and
// hides an outer variable of the same name. Names are case-insensitive.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace serwis::runtime {

// The width and decimals a numeric variable was read with from a settings
// file (width 0: none). Kept with the variable, so that the settings file
// writes the number back the way it was stored.
struct NumberFormat {
  int width = 0;
  int decimals = 0;
};

class Variables {
 public:
  Variables();
  ~Variables();
  Variables(const Variables&) = delete;
  Variables& operator=(const Variables&) = delete;

  // The program's one variable store.
  static Variables& Global();

  // Declares a public variable holding init (false by default). Declaring a
  // name that already has a public variable leaves it as it is.
  void DeclarePublic(std::string_view name, Value init = Value(false));
  // Declares a private variable in the innermost scope (NIL by default),
  // hiding any outer variable of that name until the scope ends.
  void DeclarePrivate(std::string_view name, Value init = Value());

  bool Exists(std::string_view name) const;
  // The visible variable, or nullptr.
  const Value* Find(std::string_view name) const;
  // The visible variable's value; RuntimeError when there is none.
  const Value& Get(std::string_view name) const;
  // Assigns the visible variable; a name that no variable holds becomes a
  // private variable of the innermost scope.
  void Set(std::string_view name, Value value);
  // Removes the visible variable of the name (RELEASE), if any.
  void Release(std::string_view name);

  // The stored number format of the visible variable (none for a variable
  // that no settings file gave a number). Assignments keep it; whoever
  // writes the value decides whether it still fits.
  void SetNumberFormat(std::string_view name, NumberFormat format);
  NumberFormat NumberFormatOf(std::string_view name) const;

  // Names (upper case, sorted) of visible variables matching a pattern in
  // which "*" stands for any run of characters and "?" for one, e.g. "J_*".
  std::vector<std::string> NamesMatching(std::string_view pattern) const;

  // Scopes; use PrivateScope rather than calling these directly.
  void PushScope();
  void PopScope();
  int ScopeDepth() const;

  // Drops every variable and scope (for tests and a fresh start).
  void Clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The private scope of one routine: variables declared through it (or
// created by assignment while it is innermost) end with it.
class PrivateScope {
 public:
  explicit PrivateScope(Variables& vars = Variables::Global());
  ~PrivateScope();
  PrivateScope(const PrivateScope&) = delete;
  PrivateScope& operator=(const PrivateScope&) = delete;

  PrivateScope& Declare(std::string_view name, Value init = Value());

 private:
  Variables& vars_;
};

// Typed access to the global store for job code. Reading a missing name or a
// value of another kind is a RuntimeError.
const std::string& cvar(std::string_view name);
double nvar(std::string_view name);
Date dvar(std::string_view name);
bool lvar(std::string_view name);
const Value& var(std::string_view name);
void set_var(std::string_view name, Value value);

// Case-folding used for every name of the execution model (ASCII only).
std::string UpperName(std::string_view name);

}  // namespace serwis::runtime
