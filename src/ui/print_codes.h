// Printer codes that reports write into their text.
#pragma once

#include <string>
#include <string_view>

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

// Field checks of one-letter answers: T_N is true for "T" or "N", SPR for
// "A" to "D" (the first character decides; an empty text is neither).
bool T_N(std::string_view x);
bool SPR(std::string_view x);

// KONIEC: asks whether to end the work ("T" by default); true for "T".
bool KONIEC();

}  // namespace serwis::ui
