#pragma once
// Key codes returned by keyboard reads, and SLOWNIK, which declares them as
// public variables for code that compares keys by variable name.
#include "platform/key_codes.h"

namespace serwis::runtime {

// The key codes, under the name job code uses (runtime::key::kEsc).
namespace key = platform::keys;

// Declares the public key variables ESC, F1, F2..F10, ALT_F9, KK_L, KK_P,
// KK_G, KK_D, HOME, _END, PGUP, PGDN, CTRL_KK_L, CTRL_KK_P, CTRL_HOME,
// CTRL_END, CTRL_PGUP, CTRL_PGDN, INS, DEL, ENTER with their codes.
void SLOWNIK();

}  // namespace serwis::runtime
