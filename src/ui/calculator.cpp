/*
 * Evaluates typed arithmetic with a small recursive-descent parser and runs the pop-up that shows
 * each result. Calculate succeeds only when the parser consumes the whole text and the value is
 * finite. RunCalculator loops a one-field Prompt, writes the formatted result line, and refills
 * the field with the result so the next expression can build on it.
 */
#include "ui/calculator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/screen.h"
#include "runtime/value.h"
#include "ui/entry_form.h"

namespace serwis::ui {

namespace {

// Recursive descent over: sum := product (("+"|"-") product)*,
// product := unary (("*"|"/") unary)*, unary := "-" unary | "+" unary | atom,
// atom := number | "(" sum ")".
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  // Trailing text fails: "2+3x" parses 5 but leaves "x", so the result is false. An infinite value
  // fails too.
  bool Parse(double* out) {
    if (!Sum(out)) return false;
    Blanks();
    return pos_ == s_.size() && std::isfinite(*out);
  }

 private:
  void Blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool Eat(char c) {
    Blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // The loop makes operators left-associative: "8-3-2" is (8-3)-2 = 3.
  bool Sum(double* out) {
    if (!Product(out)) return false;
    for (;;) {
      double r;
      if (Eat('+')) {
        if (!Product(&r)) return false;
        *out += r;
      } else if (Eat('-')) {
        if (!Product(&r)) return false;
        *out -= r;
      } else {
        return true;
      }
    }
  }
  bool Product(double* out) {
    if (!Unary(out)) return false;
    for (;;) {
      double r;
      if (Eat('*')) {
        if (!Unary(&r)) return false;
        *out *= r;
      } else if (Eat('/')) {
        // Division by an exact zero fails the whole expression.
        if (!Unary(&r) || r == 0.0) return false;
        *out /= r;
      } else {
        return true;
      }
    }
  }
  bool Unary(double* out) {
    if (Eat('-')) {
      if (!Unary(out)) return false;
      *out = -*out;
      return true;
    }
    if (Eat('+')) return Unary(out);
    return Atom(out);
  }
  bool Atom(double* out) {
    if (Eat('(')) return Sum(out) && Eat(')');
    Blanks();
    // '.' and ',' are both taken as the decimal point, once: "1,5" reads 1.5. In "1.2.3" the
    // second point ends the number, and the leftover text makes Parse fail.
    std::string digits;
    bool point = false;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c >= '0' && c <= '9') {
        digits.push_back(c);
      } else if ((c == '.' || c == ',') && !point) {
        digits.push_back('.');
        point = true;
      } else {
        break;
      }
      ++pos_;
    }
    // A lone point is not a number.
    if (digits.empty() || digits == ".") return false;
    *out = std::strtod(digits.c_str(), nullptr);
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

bool Calculate(std::string_view expression, double* result) {
  Parser p(expression);
  double v = 0;
  if (!p.Parse(&v)) return false;
  *result = v;
  return true;
}

std::string CalculatorText(double value) {
  char buf[64];
  // 2.5 prints "2.500000", trimmed to "2.5", and 3 becomes "3". -0.0000001 prints "-0.000000",
  // trims to "-0" and is shown as "0".
  std::snprintf(buf, sizeof buf, "%.6f", value);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

void RunCalculator() {
  platform::Screen& scr = platform::screen();
  const int top = 9, left = 20, bottom = 14, right = 59;
  platform::SavedRegion saved = scr.save(top, left, bottom, right);
  platform::Attr attr = scr.colour().standard;
  scr.box(top, left, bottom, right, platform::BoxStyle::Double, attr, true);
  scr.put(top, left + 2, " Kalkulator  (Esc-koniec) ", attr);
  runtime::Value expr(std::string(34, ' '));
  for (;;) {
    // Esc makes Prompt return false and closes the pop-up.
    if (!Prompt(11, left + 2, "", &expr)) break;
    double v;
    std::string shown = Calculate(expr.str(), &v) ? "= " + CalculatorText(v) : "Blad";
    scr.put(12, left + 2, std::string(36, ' '), attr);
    scr.put(12, left + 2, shown.substr(0, 36), attr);
    // The field is refilled with the result padded to 34 columns, or blanked after an error.
    std::string next = Calculate(expr.str(), &v) ? CalculatorText(v) : std::string();
    next.resize(34, ' ');
    expr = runtime::Value(next);
  }
  scr.restore(saved);
}

}  // namespace serwis::ui
