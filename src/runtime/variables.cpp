/*
 * Stores case-insensitive dynamic variables. Each upper-cased name maps to a stack of bindings
 * whose back entry is visible. Each scope, with the program as scope 0, lists the keys it
 * declared. Set falls back to declaring a private variable, and PopScope removes, for each key its
 * scope listed, the topmost binding of that depth. A public binding is inserted at the bottom, so
 * it stays hidden until any private bindings above it end.
 */
#include "runtime/variables.h"

#include <algorithm>
#include <unordered_map>

#include "platform/paths.h"
#include "runtime/runtime_error.h"

namespace serwis::runtime {

// Only ASCII a-z are folded; bytes above 127, such as code page 852 letters, are left unchanged.
std::string UpperName(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Each name maps to a stack of bindings; the back one is visible. A public
// binding sits at the bottom (scope 0); private bindings carry the depth of
// the scope that declared them. Each scope lists the names it declared so
// that closing it drops exactly those bindings.
struct Variables::Impl {
  struct Binding {
    int scope;
    Value value;
    NumberFormat format{};
  };
  std::unordered_map<std::string, std::vector<Binding>> names;
  // scopes[0] always exists because PopScope never removes it, so ScopeDepth is the vector size
  // minus one.
  std::vector<std::vector<std::string>> scopes{1};  // scope 0: the program

  Binding* Visible(const std::string& key) {
    auto it = names.find(key);
    // Release can leave a key with an empty stack, which counts as missing here.
    if (it == names.end() || it->second.empty()) return nullptr;
    return &it->second.back();
  }
  const Binding* Visible(const std::string& key) const {
    auto it = names.find(key);
    if (it == names.end() || it->second.empty()) return nullptr;
    return &it->second.back();
  }
};

Variables::Variables() : impl_(std::make_unique<Impl>()) {}
Variables::~Variables() = default;

Variables& Variables::Global() {
  static Variables vars;
  return vars;
}

void Variables::DeclarePublic(std::string_view name, Value init) {
  std::string key = UpperName(name);
  auto& stack = impl_->names[key];
  // Only the bottom binding is checked for an existing public variable.
  if (!stack.empty() && stack.front().scope == 0) return;
  // Inserted at the front so that any private bindings already on the stack stay visible.
  stack.insert(stack.begin(), Impl::Binding{0, std::move(init), {}});
  impl_->scopes[0].push_back(key);
}

void Variables::DeclarePrivate(std::string_view name, Value init) {
  std::string key = UpperName(name);
  const int depth = ScopeDepth();
  auto& stack = impl_->names[key];
  // Redeclaring at the same depth overwrites instead of stacking, so the scope list holds the key
  // once and PopScope removes one binding.
  if (!stack.empty() && stack.back().scope == depth && depth > 0) {
    stack.back().value = std::move(init);  // declared twice in one routine
    return;
  }
  // At depth 0 a private declaration of an existing public name assigns the public variable.
  if (depth == 0 && !stack.empty() && stack.front().scope == 0) {
    stack.front().value = std::move(init);
    return;
  }
  // With a public X, DeclarePrivate("x") at depth 2 leaves the stack as [X@0, X@2] and lists "X"
  // under scope 2.
  stack.push_back(Impl::Binding{depth, std::move(init), {}});
  impl_->scopes[static_cast<size_t>(depth)].push_back(key);
}

bool Variables::Exists(std::string_view name) const { return Find(name) != nullptr; }

const Value* Variables::Find(std::string_view name) const {
  const Impl::Binding* b = impl_->Visible(UpperName(name));
  return b ? &b->value : nullptr;
}

const Value& Variables::Get(std::string_view name) const {
  const Value* v = Find(name);
  if (!v) throw RuntimeError("variable does not exist: " + UpperName(name));
  return *v;
}

void Variables::Set(std::string_view name, Value value) {
  std::string key = UpperName(name);
  if (Impl::Binding* b = impl_->Visible(key)) {
    b->value = std::move(value);
    return;
  }
  // The key is already upper case, so folding it again changes nothing.
  DeclarePrivate(key, std::move(value));
}

void Variables::Release(std::string_view name) {
  std::string key = UpperName(name);
  auto it = impl_->names.find(key);
  if (it == impl_->names.end() || it->second.empty()) return;
  // The entry is also struck from its scope's list, searched from the end, so that the later
  // PopScope does not remove another binding of the name.
  const int scope = it->second.back().scope;
  it->second.pop_back();
  auto& declared = impl_->scopes[static_cast<size_t>(scope)];
  auto pos = std::find(declared.rbegin(), declared.rend(), key);
  // std::next(pos).base() is the forward iterator to the element pos points at.
  if (pos != declared.rend()) declared.erase(std::next(pos).base());
}

void Variables::SetNumberFormat(std::string_view name, NumberFormat format) {
  if (Impl::Binding* b = impl_->Visible(UpperName(name))) b->format = format;
}

NumberFormat Variables::NumberFormatOf(std::string_view name) const {
  const Impl::Binding* b = impl_->Visible(UpperName(name));
  return b ? b->format : NumberFormat{};
}

std::vector<std::string> Variables::NamesMatching(std::string_view pattern) const {
  std::string pat = UpperName(pattern);
  std::vector<std::string> out;
  for (const auto& [key, stack] : impl_->names) {
    // Keys whose stacks Release emptied are skipped.
    if (!stack.empty() && platform::wildcard_match(pat, key)) out.push_back(key);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void Variables::PushScope() { impl_->scopes.emplace_back(); }

void Variables::PopScope() {
  if (impl_->scopes.size() <= 1) return;
  const int depth = ScopeDepth();
  // For each listed key, the topmost binding of the closing depth is removed, and a stack emptied
  // this way drops its map entry.
  for (const std::string& key : impl_->scopes.back()) {
    auto it = impl_->names.find(key);
    if (it == impl_->names.end()) continue;
    auto& stack = it->second;
    for (auto b = stack.rbegin(); b != stack.rend(); ++b) {
      if (b->scope == depth) {
        stack.erase(std::next(b).base());
        break;
      }
    }
    if (stack.empty()) impl_->names.erase(it);
  }
  impl_->scopes.pop_back();
}

int Variables::ScopeDepth() const { return static_cast<int>(impl_->scopes.size()) - 1; }

void Variables::Clear() {
  impl_->names.clear();
  // Public variables go as well, and only the program scope remains.
  impl_->scopes.assign(1, {});
}

// Scopes are pushed and popped in construction and destruction order, so PrivateScope objects must
// nest.
PrivateScope::PrivateScope(Variables& vars) : vars_(vars) { vars_.PushScope(); }
PrivateScope::~PrivateScope() { vars_.PopScope(); }

PrivateScope& PrivateScope::Declare(std::string_view name, Value init) {
  vars_.DeclarePrivate(name, std::move(init));
  return *this;
}

// The reference points into a binding stack; declaring or releasing that name can reallocate the
// stack and leave the reference dangling.
const Value& var(std::string_view name) { return Variables::Global().Get(name); }
const std::string& cvar(std::string_view name) { return var(name).str(); }
double nvar(std::string_view name) { return var(name).num(); }
Date dvar(std::string_view name) { return var(name).date(); }
bool lvar(std::string_view name) { return var(name).logical(); }
void set_var(std::string_view name, Value value) {
  Variables::Global().Set(name, std::move(value));
}

}  // namespace serwis::runtime
