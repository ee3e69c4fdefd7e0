#pragma once
// Value: the dynamic value of the execution model. One of NIL, character
// (byte string in code page 852), numeric (double), date (day number, 0 is
// the empty date) or logical.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace serwis::runtime {

// A calendar day as its Julian day number; 0 is the empty date. Being the
// Julian day number itself, it converts to and from the settings file's
// stored form without arithmetic.
struct Date {
  int32_t day = 0;
  bool empty() const { return day == 0; }
  friend bool operator==(Date a, Date b) { return a.day == b.day; }
  friend auto operator<=>(Date a, Date b) { return a.day <=> b.day; }
};

enum class Kind : uint8_t { kNil, kCharacter, kNumeric, kDate, kLogical };

class Value {
 public:
  Value() = default;  // NIL
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(double n) : v_(n) {}
  Value(int n) : v_(static_cast<double>(n)) {}
  Value(long n) : v_(static_cast<double>(n)) {}
  Value(Date d) : v_(d) {}
  Value(bool b) : v_(b) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_nil() const { return kind() == Kind::kNil; }
  bool is_char() const { return kind() == Kind::kCharacter; }
  bool is_num() const { return kind() == Kind::kNumeric; }
  bool is_date() const { return kind() == Kind::kDate; }
  bool is_logical() const { return kind() == Kind::kLogical; }

  // Typed reads. A read of the wrong kind throws RuntimeError ("type
  // mismatch"), as the runtime does for a wrongly typed operand.
  const std::string& str() const;
  double num() const;
  Date date() const;
  bool logical() const;

  std::string& mutable_str();

  // Kind letter as in table field descriptors: C N D L, and U for NIL.
  char type_letter() const;

 private:
  std::variant<std::monostate, std::string, double, Date, bool> v_;
};

// The blank value of a kind: spaces (width given), 0, empty date, false.
Value BlankOf(char type_letter, int width = 0);

// True when the value is "empty": blank text, 0, empty date, false, NIL.
bool IsEmpty(const Value& v);

// --- Comparison --------------------------------------------------------------
// Character "=": true when the left text begins with the right one (always
// true for an empty right operand). Other kinds compare by value. Comparing
// values of different kinds (other than with NIL) is a type mismatch.
bool Equals(const Value& left, const Value& right);
// "==": exact equality (characters: same length and bytes).
bool ExactEquals(const Value& left, const Value& right);
// "$": left occurs inside right (characters only); an empty left text occurs
// nowhere, so a trimmed blank never matches.
bool Contains(const Value& left, const Value& right);
// Ordering for < <= > >=: negative, zero or positive. Characters compare as
// unsigned bytes over the length of the right operand when the left one is
// longer (the prefix rule); the empty date is earlier than every day; false
// is before true.
int Compare(const Value& left, const Value& right);

// Byte-level helpers for the character rules, shared with the evaluator.
inline bool PrefixEquals(std::string_view left, std::string_view right) {
  return left.size() >= right.size() && left.compare(0, right.size(), right) == 0;
}
int CompareText(std::string_view left, std::string_view right);

// --- Arithmetic --------------------------------------------------------------
// "+": numbers add, texts join, date + number and number + date give a date.
Value Add(const Value& a, const Value& b);
// "-": numbers subtract, texts join with the left operand's trailing blanks
// moved to the end, date - number gives a date, date - date a number of days.
Value Subtract(const Value& a, const Value& b);
Value Multiply(const Value& a, const Value& b);
Value Divide(const Value& a, const Value& b);  // division by zero: RuntimeError

}  // namespace serwis::runtime
