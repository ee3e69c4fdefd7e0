/*
 * Single-letter answer checks that look only at the first character, and the end-of-work question.
 */
#include "ui/answer_checks.h"

#include "ui/message_window.h"

namespace serwis::ui {

bool T_N(std::string_view x) { return !x.empty() && (x[0] == 'T' || x[0] == 'N'); }

bool SPR(std::string_view x) { return !x.empty() && x[0] >= 'A' && x[0] <= 'D'; }

bool KONIEC() { return OKNO("   CZY  CHCESZ  ZAKONCZYC  PRACE  ?", "T"); }

}  // namespace serwis::ui
