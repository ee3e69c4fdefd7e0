/*
 * Formats a Value through a picture. ParsePicture splits the picture into function flags, taken
 * from an "@" prefix up to the first space, and a template for the rest. Transform then formats by
 * kind: numbers are laid into digit slots, text goes through the character template, and dates use
 * Dtoc. After that the flags blank zeros, left-justify, upper-case or reread the text as a date,
 * and "@S" cuts the result to a width.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "runtime/conversions.h"
#include "platform/ascii.h"

namespace serwis::runtime {
namespace {

// The template is a view into the picture string, so that string must outlive the Picture.
struct Picture {
  bool blank_zero = false;  // @Z
  bool upper = false;       // @!
  bool date = false;        // @D
  bool left = false;        // @B
  int scroll = 0;           // @S<n>
  std::string_view tmpl;
};

Picture ParsePicture(std::string_view pic) {
  Picture p;
  if (!pic.empty() && pic[0] == '@') {
    // For "@Z 999.99" the function part is "Z" and the template is "999.99". "@!" alone has no
    // template at all.
    size_t end = pic.find(' ');
    std::string_view fn = pic.substr(1, end == std::string_view::npos ? std::string_view::npos
                                                                      : end - 1);
    for (size_t i = 0; i < fn.size(); ++i) {
      char c = platform::AsciiUpper(fn[i]);
      if (c == 'Z') p.blank_zero = true;
      else if (c == '!') p.upper = true;
      else if (c == 'D') p.date = true;
      else if (c == 'B') p.left = true;
      else if (c == 'S') {
        int n = 0;
        // The digits after S give the width: "@S10" sets 10. An S with no digits leaves 0, which
        // turns truncation off.
        while (i + 1 < fn.size() && std::isdigit(static_cast<unsigned char>(fn[i + 1]))) {
          n = n * 10 + (fn[++i] - '0');
        }
        p.scroll = n;
      }
    }
    p.tmpl = end == std::string_view::npos ? std::string_view() : pic.substr(end + 1);
  } else {
    p.tmpl = pic;
  }
  return p;
}

bool IsDigitSlot(char c) { return c == '9' || c == '#'; }

// A number laid into a template of digit slots, "." and literal characters
// (commas show only between digits).
std::string NumberByTemplate(double value, std::string_view tmpl) {
  size_t point = tmpl.find('.');
  int decimals = 0;
  if (point != std::string_view::npos) {
    for (size_t i = point + 1; i < tmpl.size(); ++i) decimals += IsDigitSlot(tmpl[i]);
  }
  // The magnitude is formatted with the template's decimal count and its leading blanks are
  // stripped; the sign is placed separately.
  std::string digits = Str(std::fabs(value), 40, decimals);
  digits.erase(0, digits.find_first_not_of(' '));
  // A value that rounds to zero at the template's decimals, such as -0.001 with two decimals, gets
  // no minus sign.
  const bool negative = value < 0 && RoundHalfAway(value, decimals) != 0.0;
  std::string int_part = digits.substr(0, digits.find('.'));
  std::string frac_part =
      decimals ? digits.substr(digits.find('.') + 1) : std::string();
  // For 0.5 in ".99" there are no integer slots, so the zero is dropped and the output is ".50".
  // For "9.99" the zero is restored below and gives "0.50". For -0.5 in "9.99" the one slot holds
  // the sign and gives "-.50".
  if (int_part == "0" && decimals > 0) int_part.clear();  // ".50" when no room
  const size_t int_end = point == std::string_view::npos ? tmpl.size() : point;
  int int_slots = 0;
  for (size_t i = 0; i < int_end; ++i) int_slots += IsDigitSlot(tmpl[i]);
  const int needed = static_cast<int>(int_part.size()) + (negative ? 1 : 0);
  // A number that does not fit fills the whole template with asterisks: 1234 in "999" gives "***".
  if (needed > int_slots) return std::string(tmpl.size(), '*');
  if (int_part.empty() && int_slots > static_cast<int>(negative ? 1 : 0)) int_part = "0";

  std::string out(tmpl.size(), ' ');
  // Integer part, from the right.
  int k = static_cast<int>(int_part.size()) - 1;
  bool sign_done = !negative;
  // Slots are filled from the right, and the sign takes the first free slot left of the digits. A
  // comma shows only while digits remain to its left, and other characters are copied. For
  // example, 12 in "9,999" gives "   12" and 1234 gives "1,234".
  for (int i = static_cast<int>(int_end) - 1; i >= 0; --i) {
    char t = tmpl[static_cast<size_t>(i)];
    if (IsDigitSlot(t)) {
      if (k >= 0) {
        out[static_cast<size_t>(i)] = int_part[static_cast<size_t>(k--)];
      } else if (!sign_done) {
        out[static_cast<size_t>(i)] = '-';
        sign_done = true;
      }
    } else if (t == ',') {
      out[static_cast<size_t>(i)] = k >= 0 ? ',' : ' ';
    } else {
      out[static_cast<size_t>(i)] = t;
    }
  }
  if (point != std::string_view::npos) {
    out[point] = '.';
    size_t f = 0;
    for (size_t i = point + 1; i < tmpl.size(); ++i) {
      // Fraction slots take the formatted decimals in order and fall back to '0' when those run
      // out.
      out[i] = IsDigitSlot(tmpl[i]) ? (f < frac_part.size() ? frac_part[f++] : '0') : tmpl[i];
    }
  }
  return out;
}

// Each slot letter consumes one input character, and '!' upper-cases it. Any other template
// character is copied as a literal. Output stops when the input runs out, so trailing literals are
// dropped and extra input is lost. For example, "abc" through "!!-X" gives "AB-c".
std::string TextByTemplate(std::string_view text, std::string_view tmpl) {
  std::string out;
  size_t k = 0;
  for (char t : tmpl) {
    if (k >= text.size()) break;
    switch (t) {
      case '!':
        out.push_back(platform::AsciiUpper(text[k++]));
        break;
      case '9': case '#': case 'X': case 'A': case 'N': case 'L': case 'Y': case 'x':
        out.push_back(text[k++]);
        break;
      default:
        out.push_back(t);
    }
  }
  return out;
}

}  // namespace

std::string Transform(const Value& value, std::string_view picture) {
  Picture p = ParsePicture(picture);
  std::string out;
  switch (value.kind()) {
    case Kind::kNumeric: {
      double n = value.num();
      if (p.tmpl.empty()) {
        out = Str(n);
      } else {
        out = NumberByTemplate(n, p.tmpl);
      }
      // Blanking keeps the formatted width.
      if (p.blank_zero && n == 0.0) out.assign(out.size(), ' ');
      if (p.left) {
        size_t b = out.find_first_not_of(' ');
        // Left-justifying moves the leading blanks to the end, so the width stays the same.
        if (b != std::string::npos) out = out.substr(b) + std::string(b, ' ');
      }
      break;
    }
    case Kind::kDate:
      out = Dtoc(value.date());
      if (p.blank_zero && value.date().empty()) out.assign(out.size(), ' ');
      break;
    case Kind::kCharacter:
      out = p.tmpl.empty() ? value.str() : TextByTemplate(value.str(), p.tmpl);
      if (p.upper) out = Upper(out);
      // @D reads the text as a date and writes it back in the date format.
      if (p.date) out = Dtoc(Ctod(out));
      break;
    case Kind::kLogical:
      out = value.logical() ? "T" : "F";
      break;
    case Kind::kNil:
      out = "NIL";
      break;
  }
  // Only a positive scroll width that the output exceeds truncates it.
  if (p.scroll > 0 && static_cast<int>(out.size()) > p.scroll) {
    out.resize(static_cast<size_t>(p.scroll));
  }
  return out;
}

}  // namespace serwis::runtime
