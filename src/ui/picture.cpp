/*
 * Parses a picture string into flags and a template; FieldFormat then combines the template with
 * the kind of the initial value to form a mask of one character per buffer position. The editor
 * asks Editable, NextEditable and PrevEditable where the cursor may stand, asks Accept whether a
 * typed byte fits a position, and converts with ToBuffer and FromBuffer between the Value and the
 * fixed-width buffer. Lower-case a, n and x are slots only in text fields.
 */
#include "ui/picture.h"

#include <cctype>
#include <cstdlib>

#include "platform/ascii.h"
#include "runtime/conversions.h"

namespace serwis::ui {

using runtime::Value;

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Letters of code page 852: ASCII letters and every byte above 0x7F that the
// upper/lower folding changes (the Polish and other national letters).
bool IsLetter(unsigned char c) {
  // std::isalpha is given an unsigned char, so bytes above 0x7F reach it without a negative value.
  if (std::isalpha(c)) return true;
  if (c < 0x80) return false;
  std::string s(1, static_cast<char>(c));
  return runtime::Upper(s) != runtime::Lower(s);
}
// '.' is not a slot, so the cursor skips the decimal point just as it skips literals.
bool IsTemplateSlot(char t, char kind) {
  switch (t) {
    case '!': case '9': case '#': case 'A': case 'N': case 'X': case 'L':
    case 'Y':
      return true;
    case 'a': case 'n': case 'x':
      return kind == 'C';
    default:
      return false;
  }
}

}  // namespace

// The function part runs up to the first blank, and its letters are upper-cased, so "@s5" works
// like "@S5"; letters other than !, Z and S are ignored. "@!S13 XXX" gives upper, scroll width 13
// and mask "XXX". Without a leading "@", the whole text is the template.
Picture Picture::Parse(std::string_view text) {
  Picture p;
  size_t i = 0;
  if (!text.empty() && text[0] == '@') {
    i = 1;
    while (i < text.size() && text[i] != ' ') {
      char c = platform::AsciiUpper(text[i]);
      if (c == '!') p.upper = true;
      else if (c == 'Z') p.zero_blank = true;
      else if (c == 'S') {
        int n = 0;
        // Takes the digits after S: "@S" with no digits sets a scroll width of 0.
        while (i + 1 < text.size() && IsDigit(static_cast<unsigned char>(text[i + 1]))) {
          n = n * 10 + (text[i + 1] - '0');
          ++i;
        }
        p.scroll_width = n;
      }
      ++i;
    }
    // Only one blank is skipped; any further blanks become literal positions of the template.
    if (i < text.size()) ++i;  // the blank before the template
  }
  p.mask = std::string(text.substr(i));
  return p;
}

FieldFormat::FieldFormat(const Value& initial, std::string_view picture)
    : picture_(Picture::Parse(picture)) {
  switch (initial.kind()) {
    case runtime::Kind::kNumeric: kind_ = 'N'; break;
    case runtime::Kind::kDate: kind_ = 'D'; break;
    case runtime::Kind::kLogical: kind_ = 'L'; break;
    default: kind_ = 'C'; break;
  }
  const std::string& tpl = picture_.mask;
  // Dates and logicals take fixed masks whatever template was given.
  if (kind_ == 'D') {
    mask_ = "99.99.9999";
  } else if (kind_ == 'L') {
    mask_ = "L";
  } else if (kind_ == 'N') {
    if (tpl.empty()) {
      // A numeric field without a template gets ten '#' positions.
      mask_ = "##########";
    } else {
      mask_ = tpl;
      size_t dot = tpl.find('.');
      // decimals_ counts the characters after the dot: "999.99" gives 2.
      if (dot != std::string::npos) decimals_ = static_cast<int>(tpl.size() - dot - 1);
    }
  } else {
    // A text field without a template is as wide as its initial string, with '!' slots under "@!";
    // a value that is not text gives width 0 here.
    size_t width = initial.is_char() ? initial.str().size() : 0;
    if (tpl.empty()) {
      mask_.assign(width, picture_.upper ? '!' : 'X');
    } else {
      mask_ = tpl;
    }
  }
  // The mask is never empty, so width() is always at least 1.
  if (mask_.empty()) mask_ = "X";
}

bool FieldFormat::Editable(int pos) const {
  if (pos < 0 || pos >= width()) return false;
  return IsTemplateSlot(mask_[pos], kind_);
}

int FieldFormat::FirstEditable() const { return NextEditable(-1); }

// PrevEditable starts at width() - 1, so the last position is included.
int FieldFormat::LastEditable() const { return PrevEditable(width()); }

int FieldFormat::NextEditable(int pos) const {
  for (int p = pos + 1; p < width(); ++p)
    if (Editable(p)) return p;
  return -1;
}

int FieldFormat::PrevEditable(int pos) const {
  for (int p = pos - 1; p >= 0; --p)
    if (Editable(p)) return p;
  return -1;
}

int FieldFormat::DecimalPos() const {
  if (kind_ != 'N') return -1;
  size_t dot = mask_.find('.');
  return dot == std::string::npos ? -1 : static_cast<int>(dot);
}

unsigned char FieldFormat::Accept(int pos, unsigned char ch) const {
  // Positions that are not slots and control bytes below 32 refuse the character.
  if (!Editable(pos) || ch < 32) return 0;
  auto upper = [](unsigned char c) {
    return static_cast<unsigned char>(runtime::Upper(std::string(1, static_cast<char>(c)))[0]);
  };
  char t = mask_[pos];
  bool up = picture_.upper;
  switch (t) {
    case '!':
      return upper(ch);
    case 'X': case 'x':
      return up ? upper(ch) : ch;
    case '9':
      if (IsDigit(ch)) return ch;
      // A sign is allowed on a '9' slot only in a numeric field.
      if (kind_ == 'N' && (ch == '-' || ch == '+')) return ch;
      return 0;
    case '#':
      if (IsDigit(ch) || ch == ' ' || ch == '-' || ch == '+') return ch;
      return 0;
    case 'A': case 'a':
      return IsLetter(ch) ? (up ? upper(ch) : ch) : 0;
    case 'N': case 'n':
      return (IsLetter(ch) || IsDigit(ch)) ? (up ? upper(ch) : ch) : 0;
    case 'L': case 'Y': {
      unsigned char u = upper(ch);
      // Stores the upper-cased letter, so a typed y is stored as 'Y'.
      return (u == 'T' || u == 'F' || u == 'Y' || u == 'N') ? u : 0;
    }
    default:
      return 0;
  }
}

// Example: mask "99.99.9999" gives "  .  .    ".
std::string FieldFormat::BlankBuffer() const {
  std::string b(mask_.size(), ' ');
  for (int p = 0; p < width(); ++p)
    if (!Editable(p)) b[p] = mask_[p];
  return b;
}

std::string FieldFormat::ToBuffer(const Value& value) const {
  switch (kind_) {
    case 'N': {
      double n = value.is_num() ? value.num() : 0.0;
      if (picture_.zero_blank && n == 0.0) return BlankBuffer();
      // runtime::Str right-aligns the number to the field width with decimals_ decimal places.
      return runtime::Str(n, width(), decimals_);
    }
    case 'D':
      return runtime::Dtoc(value.is_date() ? value.date() : runtime::Date{});
    case 'L':
      return (value.is_logical() && value.logical()) ? "T" : "F";
    default: {
      std::string text = value.is_char() ? value.str() : std::string();
      // Text is padded or cut to the mask width; literal positions are overwritten by the mask,
      // and characters that Accept refuses are kept as they are.
      text.resize(mask_.size(), ' ');
      for (int p = 0; p < width(); ++p) {
        if (!Editable(p)) {
          text[p] = mask_[p];
        } else if (mask_[p] == '!' || picture_.upper) {
          unsigned char c = Accept(p, static_cast<unsigned char>(text[p]));
          if (c != 0) text[p] = static_cast<char>(c);
        }
      }
      return text;
    }
  }
}

bool FieldFormat::FromBuffer(const std::string& buffer, Value* out) const {
  switch (kind_) {
    case 'N': {
      std::string compact;
      // Blanks and commas are dropped before conversion: " 1,234.50" becomes "1234.50". This case
      // never reports failure.
      for (char c : buffer)
        if (c != ' ' && c != ',') compact.push_back(c);
      *out = Value(runtime::Val(compact));
      return true;
    }
    case 'D': {
      // A blank date stores an empty date and is accepted; any other buffer must parse as a date.
      if (buffer == BlankBuffer()) {
        *out = Value(runtime::Date{});
        return true;
      }
      runtime::Date d = runtime::Ctod(buffer);
      if (d.empty()) return false;
      *out = Value(d);
      return true;
    }
    case 'L':
      *out = Value(!buffer.empty() && (buffer[0] == 'T' || buffer[0] == 'Y'));
      return true;
    default:
      *out = Value(buffer);
      return true;
  }
}

}  // namespace serwis::ui
