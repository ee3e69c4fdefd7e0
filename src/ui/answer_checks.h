// Checks of one-letter answers typed into forms, and the closing question.
#pragma once

#include <string_view>

namespace serwis::ui {

// T_N is true for "T" or "N", SPR for "A" to "D" (the first character
// decides; an empty text is neither).
bool T_N(std::string_view x);
bool SPR(std::string_view x);

// KONIEC: asks whether to end the work ("T" by default); true for "T".
bool KONIEC();

}  // namespace serwis::ui
