#pragma once
// Message windows: the notice window that every job reports through, the
// yes/no confirmation, and the small text helpers that live beside them.
//
// Texts are code page 852 bytes. The window is a double-line frame at rows
// 15-19, columns 30-72 in the lower right part of the screen; the message is
// on row 17, starting at column INT((41 - length) / 2) + 31, so up to 41
// characters are centred and longer ones run over the right border. The saved
// and restored region is rows 15-20, columns 30-72 (one row below the frame,
// where the confirmation's answer box reaches).
//
// The notice routine is called _OKNO_ in the rest of the system; C++ reserves
// names that begin with an underscore and a capital, so here it is OKNO_.
#include <functional>
#include <string>
#include <string_view>

namespace serwis::ui {

// Receives the text of every message window as it is shown: notices,
// alerts and progress notices as they are, questions followed by " [T/N] "
// and the answer. Nothing receives them until a log is installed; an empty
// function removes it.
using MessageWindowLog = std::function<void(std::string_view text)>;
void SetMessageWindowLog(MessageWindowLog log);
// Sends a status line that a job draws itself (not a window) to the same
// log, so that an unattended run's record holds it too.
void LogStatusLine(std::string_view text);

// Window geometry, shared with tests and with code that draws beside it.
struct MessageWindowGeometry {
  static constexpr int kTop = 15, kLeft = 30, kBottom = 19, kRight = 72;
  static constexpr int kSavedBottom = 20;
  static constexpr int kTextRow = 17;
  // Column where a message of `length` characters starts.
  static int text_column(int length);
};

// Notice: draws the frame (black on white) and the text (bright white on
// black), waits up to one second for a key (a key ends the wait and is
// consumed), then restores the region, the colour and the cursor. Returns true.
bool OKNO_(std::string_view text);

// Alert: as the notice, but when `seconds` is not 1 the frame is bright white
// on red and the text yellow on black (seconds 0) or bright red on black;
// waits for a key up to `seconds` (0: until a key is pressed). Returns true.
bool OKNO_(std::string_view text, double seconds);

// Progress notice (the form called with a non-numeric second argument, such
// as "..."): draws frame and text in the notice colours and returns at once,
// leaving the window on the screen; the colour and cursor are kept.
bool OKNO_(std::string_view text, std::string_view progress_marker);
bool OKNO_PROGRESS(std::string_view text);

// Yes/no confirmation; true for yes. `default_answer` (normally "T" or "N")
// is shown in the answer box and taken by Enter; with an empty default Enter
// is ignored until T or N is typed. T, t, N, n answer at once.
bool OKNO(std::string_view question, std::string_view default_answer);
// With a third argument that begins with "T" the answer is yes at once and
// nothing is shown; otherwise as above.
bool OKNO(std::string_view question, std::string_view default_answer,
          std::string_view automatic);

// Month heading: the Polish month name right-aligned in 11 characters
// ("  Trzynasty" for "13", "nieznany   " for anything unknown), then " '"
// and `yy`.
std::string MIESIAC(std::string_view mm, std::string_view yy);

// `text` preceded by INT((80 - length) / 2) spaces (none when longer).
std::string CENTRUJ(std::string_view text);

// Screen colours for reports: "W,W+" (monochrome "U,U+") without an
// argument, "N/W" (monochrome "U+") with one. Returns true.
bool MONITOR();
bool MONITOR(bool argument_given);

// Makes sure every folder of the DOS path exists; see message_window.cpp.
// Returns false only when the path names a drive that is not ready (after an
// alert "Dysk X nie gotowy" for two seconds).
bool FUN_FOLDER(std::string_view path);

}  // namespace serwis::ui
