/*
 * Makes the report and text routines callable by name. Each is a lambda that unpacks the argument
 * vector with three tolerant helpers and wraps the result in a Value. An index past the end, or a
 * non-text argument, reads as an empty text, so no routine ever sees a short vector.
 */
#include "ui/print/report_routines.h"

#include <string>
#include <vector>

#include "runtime/call_registry.h"
#include "ui/answer_checks.h"
#include "ui/print/print_codes.h"
#include "ui/print/report_output.h"
#include "ui/text_files.h"
#include "ui/text_viewer.h"

namespace serwis::ui {

using runtime::Value;
using Args = std::vector<Value>;

namespace {

// A numeric or other non-text argument also reads as an empty text, not as its printed form.
std::string Text(const Args& args, size_t i) {
  return i < args.size() && args[i].is_char() ? args[i].str() : std::string();
}
// A missing argument is a NIL Value, so DRUK falls back to its own defaults.
Value Arg(const Args& args, size_t i) { return i < args.size() ? args[i] : Value(); }
Args Rest(const Args& args, size_t from) {
  // The arguments from `from` on, passed through to the report routine: VIEW_DRUK("R", "F.TXT", 5)
  // calls R with the single argument 5.
  return args.size() > from ? Args(args.begin() + static_cast<long>(from), args.end()) : Args();
}

}  // namespace

void RegisterReportRoutines() {
  using runtime::RegisterRoutine;
  RegisterRoutine("READTEXT", [](const Args& a) { return Value(READTEXT(Text(a, 0))); });
  RegisterRoutine("VIEW_DRUK", [](const Args& a) {
    return Value(VIEW_DRUK(Text(a, 0), Text(a, 1), Rest(a, 2)));
  });
  RegisterRoutine("VIEW_DRUK2", [](const Args& a) {
    return Value(VIEW_DRUK2(Text(a, 0), Text(a, 1), Rest(a, 2)));
  });
  RegisterRoutine("VIEW5_DRUK", [](const Args& a) {
    return Value(VIEW5_DRUK(Text(a, 0), Text(a, 1), Rest(a, 2)));
  });
  RegisterRoutine("INITDRUK", [](const Args& a) { return Value(INITDRUK(Text(a, 0))); });
  RegisterRoutine("CLOSEDRUK", [](const Args&) {
    CLOSEDRUK();
    // CLOSEDRUK returns nothing; true is given so every routine yields a Value.
    return Value(true);
  });
  RegisterRoutine("KOP_TXT", [](const Args& a) { return Value(CopyTextWithCrLf(Text(a, 0), Text(a, 1))); });
  RegisterRoutine("TWORZ_TXT",
                  [](const Args& a) { return Value(TWORZ_TXT(Text(a, 0), Text(a, 1))); });
  RegisterRoutine("L", [](const Args& a) { return Value(L(Text(a, 0))); });
  RegisterRoutine("DRUK", [](const Args& a) { return Value(DRUK(Arg(a, 0), Arg(a, 1))); });
  RegisterRoutine("KONIEC", [](const Args&) { return Value(KONIEC()); });
  RegisterRoutine("T_N", [](const Args& a) { return Value(T_N(Text(a, 0))); });
  RegisterRoutine("SPR", [](const Args& a) { return Value(SPR(Text(a, 0))); });
}

}  // namespace serwis::ui
