/*
 * Puts the routines the program may lack behind a check in the call registry, so callers get NIL
 * or false instead of a failed call. The cost rights check and the printout viewer are built on
 * that check. The two row-15 routines first blank the row. They then print values from the current
 * record of the product area or the station norm area, and return with the row left blank when the
 * table, the needed field or a current record is missing.
 */
#include "production/screen_support.h"

#include "platform/screen.h"
#include "production/production_support.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "ui/print/report_output.h"

namespace serwis::production {

using runtime::Value;
using platform::screen;

Value CallIfPresent(const std::string& name, const std::vector<Value>& args) {
  if (!runtime::HasRoutine(name)) return Value();
  return runtime::CallByName(name, args);
}

bool CalledTrue(const std::string& name, const std::vector<Value>& args) {
  const Value v = CallIfPresent(name, args);
  return v.is_logical() && v.logical();
}

bool MaySeeCosts() {
  if (!runtime::HasRoutine("PRAWA")) return true;
  // The rights routine is asked with 9, and any result other than logical true, NIL included,
  // denies.
  return CalledTrue("PRAWA", {Value(9.0)});
}

std::string PrintFile() {
  const std::string plik = TextVar("PLIK");
  return plik.empty() ? "rob\\wydruk" + Station2() + ".prn" : plik;
}

void ShowPrintout(const std::string& routine, const std::vector<Value>& args) {
  if (!runtime::HasRoutine(routine)) return;
  (void)ui::VIEW_DRUK(routine, PrintFile(), args);
}

namespace {

// Row 15 is wiped across all 80 columns, so the values of an earlier record never remain beside a
// new one.
void ClearRow15() { screen().fill(15, 0, 15, 79, screen().colour().standard); }

}  // namespace

void ShowProductExtras() {
  ClearRow15();
  RecordFields product = FieldsIn(kProductArea);
  if (!DimensionVariant() || product.table() == nullptr || product.table()->Eof()) return;
  screen().put(15, 66, "netto:" + runtime::Transform(Value(product.Num("CENA")), "99999.99"));
}

void ShowNormLineExtras() {
  ClearRow15();
  RecordFields line = FieldsIn(kStationNormArea);
  if (line.table() == nullptr || !line.Has("ILOSC_XYZ") || line.table()->Eof()) return;
  const auto dim = [&](const char* f) { return runtime::Transform(Value(line.Num(f)), "@Z 999.999"); };
  screen().put(15, 9, "x: " + dim("X"));
  screen().put(15, 20, "y: " + dim("Y"));
  screen().put(15, 31, "z: " + dim("Z"));
  screen().put(15, 45, "ilosc: " + runtime::Transform(Value(line.Num("ILOSC_XYZ")), "@Z 9999"));
}

}  // namespace serwis::production
