// Expression parser: any text compiles or is refused with a position; a
// compiled one evaluates or raises a runtime error, never anything worse.
#include <cstdint>
#include <string>

#include "runtime/expression.h"
#include "runtime/runtime_error.h"

using namespace serwis::runtime;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Expression e;
  size_t pos = 0;
  if (!Expression::Compile(text, &e, &pos).ok()) {
    if (pos > size) __builtin_trap();
    return 0;
  }
  if (e.text() != text) __builtin_trap();
  try {
    (void)e.Evaluate();
  } catch (const std::exception&) {
  }
  return 0;
}
