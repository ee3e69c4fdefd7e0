// Printer codes: the ones reports write into their text, and the conversion
// of a dot-matrix print file into the laser-printer codes the PDF writer
// understands.
//
// Print files carry the short escape sequences of dot-matrix printers
// (ESC "!" n print mode, ESC "3" n line spacing) or the long set-up sequences
// of laser printers (formats::kLargePrint, formats::kSmallPrint).
#pragma once

#include <string>
#include <string_view>

#include "runtime/status.h"
#include "runtime/value.h"

namespace serwis::ui {

// L: the overstrike form of a Polish letter given by its base letter: the
// letter, a backspace (byte 08) and the accent mark ("," for a and e, "'"
// for c, n, o, s, z and C, N, O, S, "/" for l and L, "-" for Z). Any other
// letter gives an empty text.
std::string L(std::string_view letter);

// DRUK: writes ESC "3" + line spacing and ESC "!" + print mode to the
// printer channel and returns the mode sequence. Spacing and mode are byte
// values (numbers, or texts whose first byte is used); NIL gives the
// defaults 1C and 01.
std::string DRUK(const runtime::Value& spacing = runtime::Value(),
                 const runtime::Value& mode = runtime::Value());

// ZMIEN_XXX: replaces every 3-character `pattern` whose last character
// stands for any byte: only the first two characters are searched for, and
// each match is replaced together with the byte after it (when there is one).
std::string ZMIEN_XXX(std::string_view text, std::string_view pattern,
                      std::string_view new_text);

// One line of a dot-matrix print file in laser-printer terms: ESC "3" 0x1E
// and ESC "3" are removed, ESC "!" "!" becomes large print, ESC "!" 0x01
// ESC "!" 0x05 and ESC "!" 0x05 become small print, ESC "!" 0x01 is removed
// and any other ESC "!" with its following byte becomes small print.
std::string ToLaserCodes(std::string_view line);

// Copies the print file `source` to `target` (both DOS paths) line by line,
// each line followed by CR LF. Lines before the first one that contains
// ESC "3" are copied as they are; from that line on ToLaserCodes() is
// applied. The PDF hand-over prepares its source with this.
runtime::Status CopyPrintFileInLaserCodes(std::string_view source, std::string_view target);

}  // namespace serwis::ui
