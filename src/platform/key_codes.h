#pragma once
// The one table of key codes: the values keyboard reads return (the standard
// xBase inkey values). The runtime re-exports it as runtime::key, so job code
// and the public key variables of SLOWNIK use these same constants.

namespace serwis::platform::keys {

inline constexpr int kEnter = 13, kEsc = 27, kTab = 9, kShiftTab = 271, kBackspace = 8;
inline constexpr int kIns = 22, kDel = 7;
inline constexpr int kUp = 5, kDown = 24, kLeft = 19, kRight = 4;
inline constexpr int kHome = 1, kEnd = 6, kPgUp = 18, kPgDn = 3;
inline constexpr int kCtrlLeft = 26, kCtrlRight = 2, kCtrlHome = 29, kCtrlEnd = 23;
inline constexpr int kCtrlPgUp = 31, kCtrlPgDn = 30;

// Control letters share their codes with cursor keys: Ctrl+S is left and
// Ctrl+D is right.
inline constexpr int kCtrlS = kLeft;
inline constexpr int kCtrlD = kRight;

// F1 is 28, F2..F10 are -1..-9, F11/F12 -40/-41.
inline constexpr int kF1 = 28;
inline constexpr int kF2 = -1, kF3 = -2, kF4 = -3, kF5 = -4, kF6 = -5;
inline constexpr int kF7 = -6, kF8 = -7, kF9 = -8, kF10 = -9;
inline constexpr int kAltF9 = -38;

int f(int n);        // F1-F12
int shift_f(int n);  // Shift+F1-F12: -10..-19, -42, -43
int ctrl_f(int n);   // Ctrl+F1-F12: -20..-29, -44, -45
int alt_f(int n);    // Alt+F1-F12: -30..-39, -46, -47
int alt(char letter);   // Alt+A..Z: 256 + keyboard scan code (Alt+A = 286)
int ctrl(char letter);  // Ctrl+A..Z: 1..26

}  // namespace serwis::platform::keys
