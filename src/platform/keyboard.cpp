/*
 * Keeps the keyboard's shared state and serves each key read from it. A read tries the type-ahead
 * deque first, then the key script, then the terminal through the screen backend after flushing
 * the screen. The key script is parsed from SERWIS_KEYS on first use unless set_key_script has
 * replaced it. Every read first tells the optional observer what kind of read it is, and a
 * non-zero result is kept for last_key. pause never takes script keys. The file also holds the
 * key-code arithmetic for function keys and Alt/Ctrl letters, and the name table the script parser
 * uses.
 */
#include "platform/keyboard.h"

#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/screen.h"
#include "platform/screen_backend.h"

namespace serwis::platform {

namespace keys {
// F5 gives 1 - 5 = -4. F11 and F12 leave the run of ten: -40 and -41.
int f(int n) { return n == 1 ? kF1 : n <= 10 ? 1 - n : n == 11 ? -40 : -41; }
// Each modifier has its own block of ten below the plain keys: Shift+F3 = -12, Ctrl+F3 = -22,
// Alt+F3 = -32. F11/F12 take -42/-43, -44/-45 and -46/-47.
int shift_f(int n) { return n <= 10 ? -9 - n : n == 11 ? -42 : -43; }
int ctrl_f(int n) { return n <= 10 ? -19 - n : n == 11 ? -44 : -45; }
int alt_f(int n) { return n <= 10 ? -29 - n : n == 11 ? -46 : -47; }
int alt(char letter) {
  // Keyboard scan codes of the letters A..Z.
  static const int kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // Lower-case letters count the same. A character outside A..Z gives 0, the code for no key;
  // Alt+A uses scan code 30, giving 286.
  int i = platform::AsciiUpper(letter) - 'A';
  return (i >= 0 && i < 26) ? 256 + kScan[i] : 0;
}
int ctrl(char letter) {
  int i = platform::AsciiUpper(letter) - 'A';
  // Ctrl+C is 3. Ctrl+S (19) and Ctrl+D (4) land on the left and right arrow codes.
  return (i >= 0 && i < 26) ? i + 1 : 0;
}
}  // namespace keys

KeyScriptExhausted::KeyScriptExhausted(const std::string& waiting_for)
    : std::runtime_error("key script used up while waiting for a key: " + waiting_for),
      waiting_for_(waiting_for) {}

namespace {

// Built once, with every name in upper case; parse_key_script upper-cases the name it looks up so
// any spelling matches.
const std::map<std::string, int>& key_names() {
  static const std::map<std::string, int> names = [] {
    std::map<std::string, int> m = {
        {"ENTER", keys::kEnter},       {"ESC", keys::kEsc},
        {"TAB", keys::kTab},           {"BS", keys::kBackspace},
        {"INS", keys::kIns},           {"DEL", keys::kDel},
        {"UP", keys::kUp},             {"DOWN", keys::kDown},
        {"LEFT", keys::kLeft},         {"RIGHT", keys::kRight},
        {"HOME", keys::kHome},         {"END", keys::kEnd},
        {"PGUP", keys::kPgUp},         {"PGDN", keys::kPgDn},
        {"CTRL_PGUP", keys::kCtrlPgUp}, {"CTRL_PGDN", keys::kCtrlPgDn},
        {"CTRL_HOME", keys::kCtrlHome}, {"CTRL_END", keys::kCtrlEnd},
    };
    for (int n = 1; n <= 12; ++n) {
      std::string num = std::to_string(n);
      m["F" + num] = keys::f(n);
      m["SH_F" + num] = keys::shift_f(n);
      m["CTRL_F" + num] = keys::ctrl_f(n);
      m["ALT_F" + num] = keys::alt_f(n);
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
      m[std::string("ALT_") + c] = keys::alt(c);
      m[std::string("CTRL_") + c] = keys::ctrl(c);
    }
    return m;
  }();
  return names;
}

// script_pos indexes the next unread script key. script_loaded stops SERWIS_KEYS being read again,
// including after set_key_script. last stays 0 until a read returns a key.
struct KeyboardState {
  std::deque<int> typeahead;
  std::vector<int> script;
  size_t script_pos = 0;
  bool script_loaded = false;
  int last = 0;
  ReadObserver observer;
};

KeyboardState& state() {
  static KeyboardState s;
  return s;
}

void load_script() {
  KeyboardState& s = state();
  if (s.script_loaded) return;
  // Set before the variable is parsed, so it is read at most once even when parsing throws.
  s.script_loaded = true;
  const char* env = std::getenv("SERWIS_KEYS");
  if (!env) return;
  Status st = parse_key_script(env, &s.script);
  // A broken script would make an unattended run answer the wrong forms.
  if (!st.ok()) throw std::runtime_error("SERWIS_KEYS: " + st.message());
}

// A key from the type-ahead buffer or, when `use_script`, the script; 0 if none.
int queued_key(bool use_script) {
  KeyboardState& s = state();
  if (!s.typeahead.empty()) {
    int k = s.typeahead.front();
    s.typeahead.pop_front();
    return k;
  }
  // Type-ahead always wins over the script; pause passes false so it takes only typed-ahead keys.
  if (use_script) {
    load_script();
    if (s.script_pos < s.script.size()) return s.script[s.script_pos++];
  }
  return 0;
}

void notify(const char* kind, double seconds) {
  if (state().observer) state().observer(kind, seconds);
}

int remember(int key) {
  // A read that got nothing leaves LASTKEY as it was.
  if (key) state().last = key;
  return key;
}

int terminal_key(int timeout_ms) {
  Screen& scr = screen();
  // Flushes so the screen is up to date before the read may block.
  scr.flush();
  return scr.backend()->read_key(timeout_ms);
}

}  // namespace

Status parse_key_script(std::string_view script, std::vector<int>* codes) {
  size_t i = 0;
  while (i < script.size()) {
    unsigned char c = script[i];
    if (c == '{') {
      // "{{" is a literal brace, so "{{x" yields '{' and 'x'.
      if (i + 1 < script.size() && script[i + 1] == '{') {
        codes->push_back('{');
        i += 2;
        continue;
      }
      size_t close = script.find('}', i);
      if (close == std::string_view::npos)
        return Status::IoError("unclosed { at position " + std::to_string(i));
      std::string name(script.substr(i + 1, close - i - 1));
      for (char& ch : name) ch = platform::AsciiUpper(ch);
      auto it = key_names().find(name);
      if (it == key_names().end()) return Status::IoError("unknown key name {" + name + "}");
      codes->push_back(it->second);
      i = close + 1;
    } else if (c < 0x80) {
      codes->push_back(c);
      ++i;
    } else {
      // One UTF-8 character: find its length and map it to code page 852.
      size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      std::string one = utf8_to_cp852(script.substr(i, len));
      // A result that is not a single byte, or is '?', is refused.
      if (one.size() != 1 || one[0] == '?')
        return Status::IoError("character at position " + std::to_string(i) +
                             " has no code page 852 form");
      codes->push_back(static_cast<unsigned char>(one[0]));
      i += len;
    }
  }
  return Status::Ok();
}

int wait_key(std::string_view waiting_for) {
  notify("wait", 0);
  if (int k = queued_key(true)) return remember(k);
  // Headless with nothing queued there is no one to wait for.
  if (screen().headless()) throw KeyScriptExhausted(std::string(waiting_for));
  // A read without a time-out returns nothing only when the input is closed.
  int k = terminal_key(-1);
  if (k == 0) throw KeyScriptExhausted(std::string(waiting_for) + " (keyboard input closed)");
  return remember(k);
}

int poll_key(double seconds) {
  notify("poll", seconds);
  if (int k = queued_key(true)) return remember(k);
  if (screen().headless()) return 0;
  // 0 seconds becomes a 0 ms read, taking only a key already waiting; 1.5 seconds becomes 1500 ms.
  int ms = seconds > 0 ? static_cast<int>(seconds * 1000) : 0;
  return remember(terminal_key(ms));
}

int pause(double seconds) {
  notify("pause", seconds);
  // Returns before the queue is checked, so headless pauses leave the type-ahead untouched as
  // well.
  if (screen().headless()) return 0;
  if (int k = queued_key(false)) return remember(k);
  // Zero seconds becomes -1, a read with no time-out.
  int ms = seconds > 0 ? static_cast<int>(seconds * 1000) : -1;
  return remember(terminal_key(ms));
}

int next_key() {
  KeyboardState& s = state();
  if (!s.typeahead.empty()) return s.typeahead.front();
  load_script();
  // The script key is only looked at; script_pos does not move, so the next read still takes it.
  if (s.script_pos < s.script.size()) return s.script[s.script_pos];
  if (screen().headless()) return 0;
  int k = terminal_key(0);
  // Put back at the front so the next read returns this same key.
  if (k) s.typeahead.push_front(k);
  return k;
}

void keyboard_push(std::string_view cp852_text) {
  // Bytes are taken as unsigned, so code page 852 letters stay positive codes 128..255.
  for (unsigned char c : cp852_text) state().typeahead.push_back(c);
}

void keyboard_push_code(int code) { state().typeahead.push_back(code); }

void clear_typeahead() { state().typeahead.clear(); }

int last_key() { return state().last; }

void set_read_observer(ReadObserver observer) { state().observer = std::move(observer); }

Status set_key_script(std::string_view script) {
  KeyboardState& s = state();
  std::vector<int> codes;
  Status st = parse_key_script(script, &codes);
  if (!st.ok()) return st;
  s.script = std::move(codes);
  s.script_pos = 0;
  // Marking the script loaded stops a later first read from replacing it with SERWIS_KEYS.
  s.script_loaded = true;
  return Status::Ok();
}

std::size_t script_keys_left() {
  // Loads first so the count includes SERWIS_KEYS when nothing has been read yet.
  load_script();
  return state().script.size() - state().script_pos;
}

}  // namespace serwis::platform
