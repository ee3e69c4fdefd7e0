// Entry pictures: how an entry field formats its value and which keys each
// position accepts.
//
// A picture is an optional function part ("@!", "@Z", "@S13", "@D", several
// may follow one "@", e.g. "@!S13") followed by a blank and a template.
// Template characters:
//   !   any character, upper-cased
//   9   a digit (and, in a numeric field, a sign)
//   #   a digit, a blank or a sign
//   A   a letter
//   N   a letter or a digit
//   X   any character
//   .   the decimal point of a numeric field
// Every other template character is a literal shown in place and skipped by
// the cursor. A text field without a template takes any character over the
// width of its value. A date field is edited as "dd.mm.yyyy".
#pragma once

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace serwis::ui {

struct Picture {
  bool upper = false;       // @!: every position upper-cased
  bool zero_blank = false;  // @Z: a zero number shows as blanks
  int scroll_width = 0;     // @S<n>: shown through a window of n columns
  std::string mask;         // the template ("" = free text)

  static Picture Parse(std::string_view text);
};

// The editing rules of one field: its kind, width, editable positions and
// the conversion between a value and the edit buffer.
class FieldFormat {
 public:
  FieldFormat(const runtime::Value& initial, std::string_view picture);

  char kind() const { return kind_; }  // 'C', 'N', 'D' or 'L'
  int width() const { return static_cast<int>(mask_.size()); }
  int scroll_width() const { return picture_.scroll_width; }
  bool numeric() const { return kind_ == 'N'; }

  // Positions the cursor may stand on (not literals).
  bool Editable(int pos) const;
  int FirstEditable() const;
  int LastEditable() const;
  int NextEditable(int pos) const;  // -1 when none after pos
  int PrevEditable(int pos) const;  // -1 when none before pos
  // Position of the decimal point of a numeric field, -1 when none.
  int DecimalPos() const;

  // The character typed at pos as stored (upper-cased where the picture
  // says so), or 0 when the position refuses it.
  unsigned char Accept(int pos, unsigned char ch) const;

  // Buffer of the full field width showing the value.
  std::string ToBuffer(const runtime::Value& value) const;
  // The value that a buffer stands for. A date buffer that is neither blank
  // nor a valid date gives false (the field may not be left with it).
  bool FromBuffer(const std::string& buffer, runtime::Value* out) const;
  // A buffer with every editable position blank and the literals in place.
  std::string BlankBuffer() const;

 private:
  Picture picture_;
  char kind_ = 'C';
  std::string mask_;  // one template character per buffer position
  int decimals_ = 0;
};

}  // namespace serwis::ui
