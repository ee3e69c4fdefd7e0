// The printing routines in the call-by-name registry, with the argument
// conventions of callers that pass values: texts for file names and line
// numbers (numbers accepted too), NIL for arguments left out.
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "ui/print/print_direct.h"
#include "ui/print/print_routines.h"
#include "ui/print/windows_print.h"

namespace serwis::ui {

namespace {

using runtime::Value;
using Args = std::vector<Value>;

// Arguments left out read as a static NIL, so every routine below can index past the end safely.
const Value& Arg(const Args& args, size_t i) {
  static const Value nil;
  return i < args.size() ? args[i] : nil;
}

// A text argument; numbers are given as their digits, NIL as "".
std::string Text(const Args& args, size_t i) {
  const Value& v = Arg(args, i);
  if (v.is_char()) return v.str();
  if (v.is_num()) return runtime::Str(v.num(), 10);
  return {};
}

// Texts go through Val and NIL gives the fallback; the int cast drops any fraction.
int Number(const Args& args, size_t i, int fallback) {
  const Value& v = Arg(args, i);
  if (v.is_num()) return static_cast<int>(v.num());
  if (v.is_char()) return static_cast<int>(runtime::Val(v.str()));
  return fallback;
}

// Only argument 0 is checked; a number or NIL there raises the runtime error instead of printing.
void RequireFileName(const Args& args) {
  if (!Arg(args, 0).is_char()) throw runtime::RuntimeError("Argument error: __TYPEFILE");
}

}  // namespace

void RegisterPrintRoutines() {
  using runtime::RegisterRoutine;
  RegisterRoutine("DRUKOWAC", [](const Args&) { return Value(DRUKOWAC()); });
  RegisterRoutine("MOJSET_LPT", [](const Args&) { return Value(MOJSET_LPT()); });
  RegisterRoutine("MARGINES", [](const Args&) { return Value(MARGINES()); });
  RegisterRoutine("FILETOPRINTER", [](const Args& a) {
    return Value(FILETOPRINTER(Text(a, 0), Text(a, 1), Text(a, 2)));
  });
  RegisterRoutine("COPY_TXT", [](const Args& a) {
    // A numeric third argument picks the count form. A text or NIL picks the range form, in which
    // missing texts become "".
    if (Arg(a, 2).is_num()) return Value(COPY_TXT(Text(a, 0), Text(a, 1), Number(a, 2, 0)));
    return Value(COPY_TXT(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3)));
  });
  RegisterRoutine("CZYT_TXT_", [](const Args& a) {
    return Value(CZYT_TXT_(Text(a, 0), Text(a, 1), Text(a, 2)));
  });
  RegisterRoutine("DRUKUJ", [](const Args& a) {
    // Everything after the routine name is passed through; with zero or one argument, rest is
    // empty.
    Args rest(a.size() > 1 ? a.begin() + 1 : a.end(), a.end());
    return Value(DRUKUJ(Text(a, 0), rest));
  });
  // The report shown is the station's print file.
  RegisterRoutine("MOJ_DRUK", [](const Args& a) {
    const Value* plik = runtime::Variables::Global().Find("PLIK");
    // When PLIK is not a text, MOJ_DRUK gets an empty file name.
    std::string file = plik && plik->is_char() ? plik->str() : std::string();
    return Value(MOJ_DRUK(file, Text(a, 0), Text(a, 1)));
  });
  RegisterRoutine("DRUK_BLAD", [](const Args&) { return Value(DRUK_BLAD(StationPort())); });
  RegisterRoutine("W32TYPEFILE", [](const Args& a) {
    RequireFileName(a);
    // Same 999999 last-line default that FILETOPRINTER uses for an empty last text.
    return Value(W32TYPEFILE(Text(a, 0), Text(a, 1), Number(a, 2, 0), Number(a, 3, 0),
                             Number(a, 4, 999999)));
  });
  RegisterRoutine("PRNTYPEFILE", [](const Args& a) {
    RequireFileName(a);
    return Value(PRNTYPEFILE(Text(a, 0), Number(a, 1, 0), Number(a, 2, 0), Number(a, 3, 999999)));
  });
  RegisterRoutine("POLSKIE", [](const Args& a) { return Value(POLSKIE(Text(a, 0))); });
}

}  // namespace serwis::ui
