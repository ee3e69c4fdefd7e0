/*
 * Registers JPK_VAT as a routine that ignores its arguments and returns JPK_VAT's success.
 */
#include "jpk/jpk_vat.h"

#include "runtime/call_registry.h"

namespace serwis::jpk {

void RegisterJpkRoutines() {
  runtime::RegisterRoutine("JPK_VAT", [](const std::vector<runtime::Value>&) {
    return runtime::Value(JPK_VAT());
  });
}

}  // namespace serwis::jpk
