/*
 * Builds the printer codes that reports put into their text. L gives the letter, backspace and
 * mark triple that drawn printing (POLSKIE) turns back into one letter. DRUK writes two escape
 * sequences straight to the printer channel, and T_N, SPR and KONIEC check or ask for one-letter
 * answers.
 */
#include "ui/print_codes.h"

#include "runtime/printer.h"
#include "ui/message_window.h"

namespace serwis::ui {

std::string L(std::string_view letter) {
  if (letter.empty()) return {};
  char c = letter[0];
  char mark = 0;
  switch (c) {
    case 'a': case 'e': case 'A': case 'E':
      mark = ',';
      break;
    case 'c': case 'n': case 'o': case 's': case 'z':
    case 'C': case 'N': case 'O': case 'S':
      mark = '\'';
      break;
    case 'l': case 'L':
      mark = '/';
      break;
    case 'Z':
      mark = '-';
      break;
    default:
      return {};
  }
  // L("o") gives "o", byte 08, "'".
  return std::string{c, '\x08', mark};
}

namespace {

char ByteOf(const runtime::Value& v, char fallback) {
  // A number gives its low byte: 300 gives 44.
  if (v.is_num()) return static_cast<char>(static_cast<int>(v.num()) & 0xFF);
  // A text gives its first byte; an empty text, NIL or any other type gives the fallback.
  if (v.is_char() && !v.str().empty()) return v.str()[0];
  return fallback;
}

}  // namespace

std::string DRUK(const runtime::Value& spacing, const runtime::Value& mode) {
  std::string line_spacing{'\x1B', '3', ByteOf(spacing, '\x1C')};
  std::string print_mode{'\x1B', '!', ByteOf(mode, '\x01')};
  runtime::PrinterChannel::Global().Raw(line_spacing + print_mode);
  // Both sequences are sent, but only the mode sequence is returned, so a report can write it into
  // its text again.
  return print_mode;
}

bool T_N(std::string_view x) { return !x.empty() && (x[0] == 'T' || x[0] == 'N'); }

bool SPR(std::string_view x) { return !x.empty() && x[0] >= 'A' && x[0] <= 'D'; }

bool KONIEC() { return OKNO("   CZY  CHCESZ  ZAKONCZYC  PRACE  ?", "T"); }

}  // namespace serwis::ui
