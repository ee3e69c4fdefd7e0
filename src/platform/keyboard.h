#pragma once
// Keyboard reads.
//
// Keys come, in this order, from the type-ahead buffer (filled by jobs with
// keyboard_push, the KEYBOARD command), from the key script in SERWIS_KEYS
// (unattended runs and tests), and from the terminal.
//
// Reads that take input and act on it (forms, menus, the viewer and its
// polling, yes/no questions, "press a key" prompts) use wait_key() or
// poll_key(); they take scripted keys. A pause (a notice shown for some
// seconds, the wait between lock retries) uses pause(): in headless mode it
// neither waits nor takes a key, so a script does not depend on how many
// notices come before the forms it answers.
//
// An unattended run never hangs: when wait_key() is called headless with the
// type-ahead buffer and the script used up, it throws KeyScriptExhausted; so
// it does on a terminal whose input has been closed.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_codes.h"
#include "platform/status.h"

namespace serwis::platform {

class KeyScriptExhausted : public std::runtime_error {
 public:
  explicit KeyScriptExhausted(const std::string& waiting_for);
  const std::string& waiting_for() const { return waiting_for_; }

 private:
  std::string waiting_for_;
};

// Decodes a key script: plain characters (UTF-8; Polish letters become code
// page 852 codes) and {NAME} tokens (ENTER, ESC, TAB, BS, INS, DEL, UP, DOWN,
// LEFT, RIGHT, HOME, END, PGUP, PGDN, CTRL_PGUP, CTRL_PGDN, CTRL_HOME,
// CTRL_END, F1-F12, SH_F1-SH_F12, CTRL_F1-CTRL_F12, ALT_F1-ALT_F12,
// ALT_A-ALT_Z, CTRL_A-CTRL_Z; names in any case). "{{" stands for "{".
Status parse_key_script(std::string_view script, std::vector<int>* codes);

// Waits for a key without a time-out. `waiting_for` names what is on screen
// (the question or form) for the message of KeyScriptExhausted.
int wait_key(std::string_view waiting_for);

// Takes a key if one arrives within `seconds` (0: only what is already
// there); returns 0 otherwise. Headless, it never sleeps.
int poll_key(double seconds);

// A pause of `seconds` (0: until a key is pressed) that a key press ends
// early; the key is consumed and returned, 0 when the time ran out. Headless
// it returns 0 at once and takes no key from the script or the type-ahead.
int pause(double seconds);

// NEXTKEY: the key the next read would return, without taking it; 0 when
// none is waiting. A key of the script counts as typed ahead; a key waiting
// on the terminal is read and kept at the front of the type-ahead buffer.
int next_key();

// KEYBOARD: appends code page 852 text / key codes to the type-ahead buffer.
void keyboard_push(std::string_view cp852_text);
void keyboard_push_code(int code);
// Empties the type-ahead buffer (CLEAR TYPEAHEAD); the script is kept.
void clear_typeahead();

// The code of the last key a read returned (LASTKEY), 0 at start.
int last_key();

// Called at the start of every wait_key ("wait", seconds 0), poll_key ("poll")
// and pause ("pause") before anything is read, so that tests can look at the
// screen while a window is up and see how long it would wait. An empty
// function removes the observer.
using ReadObserver = std::function<void(const char* kind, double seconds)>;
void set_read_observer(ReadObserver observer);

// Replaces the key script (tests; SERWIS_KEYS is read on first use).
Status set_key_script(std::string_view script);
// Keys of the script not yet read.
std::size_t script_keys_left();

}  // namespace serwis::platform
