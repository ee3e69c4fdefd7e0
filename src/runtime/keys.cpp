/*
 * SLOWNIK declares one public variable per named key in the table below and stores that key's code
 * in it, so job code can compare a key read against names such as ESC or F10.
 */
#include "runtime/keys.h"

#include "runtime/variables.h"

namespace serwis::runtime {

void SLOWNIK() {
  struct Named {
    const char* name;
    int code;
  };
  static constexpr Named kKeys[] = {
      {"ESC", key::kEsc},         {"F1", key::kF1},           {"F2", key::kF2},
      {"F3", key::kF3},           {"F4", key::kF4},           {"F5", key::kF5},
      {"F6", key::kF6},           {"F7", key::kF7},           {"F8", key::kF8},
      {"F9", key::kF9},           {"F10", key::kF10},         {"ALT_F9", key::kAltF9},
      {"KK_L", key::kLeft},       {"KK_P", key::kRight},      {"KK_G", key::kUp},
      {"KK_D", key::kDown},       {"HOME", key::kHome},       {"_END", key::kEnd},
      {"PGUP", key::kPgUp},       {"PGDN", key::kPgDn},       {"CTRL_KK_L", key::kCtrlLeft},
      {"CTRL_KK_P", key::kCtrlRight}, {"CTRL_HOME", key::kCtrlHome},
      {"CTRL_END", key::kCtrlEnd}, {"CTRL_PGUP", key::kCtrlPgUp},
      {"CTRL_PGDN", key::kCtrlPgDn}, {"INS", key::kIns},      {"DEL", key::kDel},
      {"ENTER", key::kEnter},
  };
  Variables& vars = Variables::Global();
  for (const Named& k : kKeys) {
    vars.DeclarePublic(k.name);
    // Set follows DeclarePublic on every call, so calling SLOWNIK again assigns each key's code
    // again.
    vars.Set(k.name, Value(k.code));
  }
}

}  // namespace serwis::runtime
