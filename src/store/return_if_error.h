#pragma once
// Early return of a failed status, for the store's step-by-step file code.

#define RETURN_IF_ERROR(expr)  \
  do {                         \
    Status _s = (expr);        \
    if (!_s.ok()) return _s;   \
  } while (0)
