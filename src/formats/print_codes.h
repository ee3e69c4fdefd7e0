// Printer control sequences found in print files, and the dot-matrix to
// laser-printer conversion used before a print file is turned into PDF.
//
// Print files carry the short escape sequences of dot-matrix printers
// (ESC "!" n print mode, ESC "3" n line spacing) or the long set-up sequences
// of laser printers. The PDF writer understands the laser sequences, so a
// dot-matrix print file is converted first (KOP_TXT below).
#pragma once

#include <string>
#include <string_view>

#include "runtime/status.h"

namespace serwis::formats {

// Large print, 6 characters per inch (49 bytes).
extern const std::string kLargePrint;
// Small print, 20 characters per inch (50 bytes).
extern const std::string kSmallPrint;

// Replaces every occurrence of `old_text` in `text` by `new_text`.
std::string ZMIEN_CIAG(std::string_view text, std::string_view old_text,
                       std::string_view new_text);
// The same for a 3-character pattern whose last character stands for any
// byte: only the first two characters are searched for, and each match is
// replaced together with the byte after it (when there is one).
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
// applied. This is the PDF writer's copy; the viewer has a plain copy of its
// own with the same name.
runtime::Status KOP_TXT(std::string_view source, std::string_view target);

}  // namespace serwis::formats
