#pragma once
// Turns what a terminal sends for a key into the system's key code.
//
// Terminals send the editing, movement and function keys as escape
// sequences and do not agree on them: xterm, the Linux console, screen/tmux
// and rxvt each have their own forms, and the terminfo entry named by TERM
// often describes another terminal than the one in use (a common case is
// TERM=xterm-256color inside tmux, which sends Home as ESC [ 1 ~ where the
// entry lists ESC O H). The decoder knows the forms of all of them, takes the
// entry's own sequences as well, and reads an escape sequence it does not
// know to its end and drops it, so that it never reaches a form as Esc
// followed by stray characters.
//
// Esc followed by nothing within kEscDelayMs is the Esc key; Esc followed at
// once by a letter is Alt+letter.
#include <map>
#include <string>
#include <string_view>

namespace serwis::platform {

// Where the decoder reads characters from.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // The next character (a Unicode code point), or -1 when none arrives
  // within `timeout_ms`.
  virtual int Next(int timeout_ms) = 0;
  // Gives a character back; it is the next one read. -1 gives back a wait
  // that ran out: the next read returns -1 at once.
  virtual void Unread(int ch) = 0;
};

class KeyDecoder {
 public:
  // How long the rest of a sequence may take after Esc, and after each of
  // its characters. A terminal sends a whole sequence at once, so this only
  // has to tell a lone Esc from a sequence, and is short enough not to be
  // noticed when Esc is pressed.
  static constexpr int kEscDelayMs = 40;

  KeyDecoder();

  // Takes a sequence a terminfo entry gives for a key (it starts with
  // ESC [ or ESC O) unless the sequence already stands for a key.
  void Learn(std::string_view sequence, int code);

  // Reads the rest of the key whose first character, Esc, has just been
  // read. Returns the key code, or 0 when the sequence is not one of a key
  // this system knows; the whole sequence has then been read and dropped.
  int AfterEscape(KeyInput& in) const;

 private:
  // The key of a complete sequence given without its Esc ("[1;5H"), 0 when
  // none.
  int Classify(const std::string& body) const;
  // Reads a sequence that began with ESC and `introducer` ('[' or 'O') to
  // its end; false when it broke off.
  bool ReadSequence(KeyInput& in, char introducer, std::string* body) const;

  std::map<std::string, int> sequences_;
};

}  // namespace serwis::platform
