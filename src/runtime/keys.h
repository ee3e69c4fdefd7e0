#pragma once
// Key codes returned by keyboard reads, and SLOWNIK, which declares them as
// public variables for code that compares keys by variable name.

namespace serwis::runtime {

namespace key {
inline constexpr int kEsc = 27;
inline constexpr int kF1 = 28;
inline constexpr int kF2 = -1;
inline constexpr int kF3 = -2;
inline constexpr int kF4 = -3;
inline constexpr int kF5 = -4;
inline constexpr int kF6 = -5;
inline constexpr int kF7 = -6;
inline constexpr int kF8 = -7;
inline constexpr int kF9 = -8;
inline constexpr int kF10 = -9;
inline constexpr int kAltF9 = -38;
inline constexpr int kLeft = 19;
inline constexpr int kRight = 4;
inline constexpr int kUp = 5;
inline constexpr int kDown = 24;
inline constexpr int kHome = 1;
inline constexpr int kEnd = 6;
inline constexpr int kPgUp = 18;
inline constexpr int kPgDn = 3;
inline constexpr int kCtrlLeft = 26;
inline constexpr int kCtrlRight = 2;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlEnd = 23;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kIns = 22;
inline constexpr int kDel = 7;
inline constexpr int kEnter = 13;
inline constexpr int kBackspace = 8;
inline constexpr int kCtrlS = 19;  // same code as left
inline constexpr int kCtrlD = 4;   // same code as right
}  // namespace key

// Declares the public key variables ESC, F1, F2..F10, ALT_F9, KK_L, KK_P,
// KK_G, KK_D, HOME, _END, PGUP, PGDN, CTRL_KK_L, CTRL_KK_P, CTRL_HOME,
// CTRL_END, CTRL_PGUP, CTRL_PGDN, INS, DEL, ENTER with their codes.
void SLOWNIK();

}  // namespace serwis::runtime
