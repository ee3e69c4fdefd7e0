/*
 * Implements the operations on the dynamic Value. Typed accessors return the held alternative or
 * throw a RuntimeError naming the expected and found kinds. Comparisons and arithmetic choose
 * their behaviour from the pair of operand kinds and throw a RuntimeError such as "type mismatch:
 * numeric + character" for pairs they do not accept. The kind follows the variant index, so the
 * enum order and the variant's alternative order must stay in step.
 */
#include "runtime/value.h"

#include <algorithm>
#include <cstring>

#include "runtime/runtime_error.h"

namespace serwis::runtime {
namespace {

// The "?" return is reached only by a value outside the enumerators.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::kNil: return "NIL";
    case Kind::kCharacter: return "character";
    case Kind::kNumeric: return "numeric";
    case Kind::kDate: return "date";
    case Kind::kLogical: return "logical";
  }
  return "?";
}

[[noreturn]] void Mismatch(const char* op, const Value& a, const Value& b) {
  throw RuntimeError(std::string("type mismatch: ") + KindName(a.kind()) + " " + op + " " +
                     KindName(b.kind()));
}

[[noreturn]] void WrongKind(Kind want, Kind got) {
  throw RuntimeError(std::string("type mismatch: ") + KindName(want) + " expected, " +
                     KindName(got) + " found");
}

}  // namespace

const std::string& Value::str() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  // WrongKind is [[noreturn]], so no return is needed after it.
  WrongKind(Kind::kCharacter, kind());
}
std::string& Value::mutable_str() {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  WrongKind(Kind::kCharacter, kind());
}
double Value::num() const {
  if (auto* n = std::get_if<double>(&v_)) return *n;
  WrongKind(Kind::kNumeric, kind());
}
Date Value::date() const {
  if (auto* d = std::get_if<Date>(&v_)) return *d;
  WrongKind(Kind::kDate, kind());
}
bool Value::logical() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  WrongKind(Kind::kLogical, kind());
}

char Value::type_letter() const {
  switch (kind()) {
    case Kind::kCharacter: return 'C';
    case Kind::kNumeric: return 'N';
    case Kind::kDate: return 'D';
    case Kind::kLogical: return 'L';
    default: return 'U';
  }
}

Value BlankOf(char type_letter, int width) {
  switch (type_letter) {
    // 'F' is treated as numeric too. Any other letter gives text of the width, with a negative
    // width clamped to 0.
    case 'N': case 'F': return Value(0.0);
    case 'D': return Value(Date{});
    case 'L': return Value(false);
    default: return Value(std::string(static_cast<size_t>(std::max(width, 0)), ' '));
  }
}

bool IsEmpty(const Value& v) {
  switch (v.kind()) {
    case Kind::kNil: return true;
    case Kind::kCharacter:
      return std::all_of(v.str().begin(), v.str().end(),
                         [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    case Kind::kNumeric: return v.num() == 0.0;
    case Kind::kDate: return v.date().empty();
    case Kind::kLogical: return !v.logical();
  }
  return true;
}

int CompareText(std::string_view left, std::string_view right) {
  // The left operand is cut to the right one's length, so "ABC" against "AB" gives 0 while "AB"
  // against "ABC" gives -1. memcmp compares unsigned bytes.
  if (left.size() > right.size()) left = left.substr(0, right.size());
  const size_t n = std::min(left.size(), right.size());
  int c = n ? std::memcmp(left.data(), right.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (left.size() == right.size()) return 0;
  return -1;  // left is a proper prefix of right
}

bool Equals(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) {
    // NIL against another kind is simply unequal; any other mix is a type mismatch.
    if (a.is_nil() || b.is_nil()) return false;
    Mismatch("=", a, b);
  }
  switch (a.kind()) {
    case Kind::kNil: return true;
    // "ABC" = "AB" is true but "AB" = "ABC" is false.
    case Kind::kCharacter: return PrefixEquals(a.str(), b.str());
    case Kind::kNumeric: return a.num() == b.num();
    case Kind::kDate: return a.date() == b.date();
    case Kind::kLogical: return a.logical() == b.logical();
  }
  return false;
}

bool ExactEquals(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) {
    if (a.is_nil() || b.is_nil()) return false;
    Mismatch("==", a, b);
  }
  // Only text differs from "=": the sizes must match as well. Other kinds fall back to Equals.
  if (a.is_char()) return a.str() == b.str();
  return Equals(a, b);
}

bool Contains(const Value& a, const Value& b) {
  if (!a.is_char() || !b.is_char()) Mismatch("$", a, b);
  // For example, "b" $ "abc" is true, while "" $ "abc" is false.
  return !a.str().empty() && b.str().find(a.str()) != std::string::npos;
}

int Compare(const Value& a, const Value& b) {
  // Unlike the equality tests, NIL against another kind throws here.
  if (a.kind() != b.kind()) Mismatch("<>", a, b);
  switch (a.kind()) {
    case Kind::kNil: return 0;
    case Kind::kCharacter: return CompareText(a.str(), b.str());
    case Kind::kNumeric: return a.num() < b.num() ? -1 : (a.num() > b.num() ? 1 : 0);
    // Dates order by day number, so the empty date (0) sorts before every positive day.
    case Kind::kDate: return a.date().day < b.date().day ? -1 : (a.date().day > b.date().day ? 1 : 0);
    case Kind::kLogical: return static_cast<int>(a.logical()) - static_cast<int>(b.logical());
  }
  return 0;
}

Value Add(const Value& a, const Value& b) {
  if (a.is_num() && b.is_num()) return Value(a.num() + b.num());
  if (a.is_char() && b.is_char()) {
    std::string s;
    s.reserve(a.str().size() + b.str().size());
    s.append(a.str()).append(b.str());
    return Value(std::move(s));
  }
  if (a.is_date() && b.is_num()) {
    // The empty date absorbs any offset and stays empty.
    if (a.date().empty()) return a;
    // The number is truncated toward zero: adding 1.9 adds one day.
    return Value(Date{a.date().day + static_cast<int32_t>(b.num())});
  }
  if (a.is_num() && b.is_date()) return Add(b, a);
  Mismatch("+", a, b);
}

Value Subtract(const Value& a, const Value& b) {
  if (a.is_num() && b.is_num()) return Value(a.num() - b.num());
  if (a.is_char() && b.is_char()) {
    const std::string& l = a.str();
    // "AB  " - "CD" gives "ABCD  ": the two trailing blanks of the left operand move to the end.
    // An all-blank left operand keeps nothing before the right one.
    size_t end = l.find_last_not_of(' ');
    size_t keep = end == std::string::npos ? 0 : end + 1;
    std::string s = l.substr(0, keep);
    s.append(b.str());
    s.append(l.size() - keep, ' ');
    return Value(std::move(s));
  }
  if (a.is_date() && b.is_num()) {
    if (a.date().empty()) return a;
    return Value(Date{a.date().day - static_cast<int32_t>(b.num())});
  }
  if (a.is_date() && b.is_date()) return Value(static_cast<double>(a.date().day - b.date().day));
  Mismatch("-", a, b);
}

Value Multiply(const Value& a, const Value& b) {
  if (a.is_num() && b.is_num()) return Value(a.num() * b.num());
  Mismatch("*", a, b);
}

Value Divide(const Value& a, const Value& b) {
  if (!a.is_num() || !b.is_num()) Mismatch("/", a, b);
  // The zero test comes first, so an infinite result is never produced.
  if (b.num() == 0.0) throw RuntimeError("division by zero");
  return Value(a.num() / b.num());
}

}  // namespace serwis::runtime
