#include "platform/key_decoder.h"

#include <cstdlib>
#include <vector>

#include "platform/keyboard.h"

namespace serwis::platform {
namespace {

// Modifier bits of the xterm form "CSI 1 ; m X" (m = 1 + bits).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// The number n of F<n>, 0 for other keys.
int FunctionNumber(int code) {
  for (int n = 1; n <= 12; ++n)
    if (keys::f(n) == code) return n;
  return 0;
}

// The code of `base` pressed with the modifiers, 0 when the system has none.
// Shift with a movement key gives the plain key, as on the PC keyboard.
int Modified(int base, int bits) {
  if (base == 0 || bits == 0) return base;
  if (int n = FunctionNumber(base)) {
    switch (bits) {
      case kShift: return keys::shift_f(n);
      case kCtrl: return keys::ctrl_f(n);
      case kAlt:
      case kMeta: return keys::alt_f(n);
      default: return 0;
    }
  }
  if (bits == kShift) return base;
  if (bits != kCtrl) return 0;
  switch (base) {
    case keys::kLeft: return keys::kCtrlLeft;
    case keys::kRight: return keys::kCtrlRight;
    case keys::kHome: return keys::kCtrlHome;
    case keys::kEnd: return keys::kCtrlEnd;
    case keys::kPgUp: return keys::kCtrlPgUp;
    case keys::kPgDn: return keys::kCtrlPgDn;
    default: return 0;
  }
}

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsParameter(int c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(int c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(int c) { return c >= 0x40 && c <= 0x7E; }

// The numbers of a parameter string "1;5" (empty fields count as 0).
std::vector<int> Numbers(const std::string& params) {
  std::vector<int> out;
  size_t start = 0;
  for (;;) {
    size_t semi = params.find(';', start);
    std::string field = params.substr(start, semi == std::string::npos ? semi : semi - start);
    for (char c : field)
      if (c < '0' || c > '9') return {};
    out.push_back(field.empty() ? 0 : std::atoi(field.c_str()));
    if (semi == std::string::npos) return out;
    start = semi + 1;
  }
}

}  // namespace

KeyDecoder::KeyDecoder() {
  using namespace keys;
  sequences_ = {
      // Cursor keys: normal (CSI) and application (SS3) mode, every terminal.
      {"[A", kUp}, {"[B", kDown}, {"[C", kRight}, {"[D", kLeft},
      {"OA", kUp}, {"OB", kDown}, {"OC", kRight}, {"OD", kLeft},
      // Home and End: xterm (both modes), screen/tmux and the Linux console
      // (1~ 4~), rxvt (7~ 8~).
      {"[H", kHome}, {"OH", kHome}, {"[1~", kHome}, {"[7~", kHome},
      {"[F", kEnd}, {"OF", kEnd}, {"[4~", kEnd}, {"[8~", kEnd},
      {"[2~", kIns}, {"[3~", kDel}, {"[5~", kPgUp}, {"[6~", kPgDn},
      {"[Z", kShiftTab},
      // F1-F4: xterm and screen/tmux (SS3), rxvt and old xterm (11~-14~),
      // the Linux console ([[A-[[E, also F5).
      {"OP", f(1)}, {"OQ", f(2)}, {"OR", f(3)}, {"OS", f(4)},
      {"[11~", f(1)}, {"[12~", f(2)}, {"[13~", f(3)}, {"[14~", f(4)},
      {"[[A", f(1)}, {"[[B", f(2)}, {"[[C", f(3)}, {"[[D", f(4)}, {"[[E", f(5)},
      {"[15~", f(5)}, {"[17~", f(6)}, {"[18~", f(7)}, {"[19~", f(8)},
      {"[20~", f(9)}, {"[21~", f(10)}, {"[23~", f(11)}, {"[24~", f(12)},
      // The Linux console and rxvt send Shift+F3..F10 as F13..F20 (their
      // Shift+F1/F2 are F11/F12 and cannot be told apart).
      {"[25~", shift_f(3)}, {"[26~", shift_f(4)}, {"[28~", shift_f(5)},
      {"[29~", shift_f(6)}, {"[31~", shift_f(7)}, {"[32~", shift_f(8)},
      {"[33~", shift_f(9)}, {"[34~", shift_f(10)},
      // The numeric keypad in application mode.
      {"OM", kEnter}, {"Oj", '*'}, {"Ok", '+'}, {"Ol", ','}, {"Om", '-'},
      {"On", '.'}, {"Oo", '/'}, {"OX", '='},
  };
  for (int d = 0; d <= 9; ++d) sequences_[std::string("O") + char('p' + d)] = '0' + d;
}

void KeyDecoder::Learn(std::string_view sequence, int code) {
  if (code == 0 || sequence.size() < 3 || sequence[0] != '\x1b') return;
  if (sequence[1] != '[' && sequence[1] != 'O') return;
  std::string body(sequence.substr(1));
  if (Classify(body) == 0) sequences_[body] = code;
}

int KeyDecoder::Classify(const std::string& body) const {
  if (auto it = sequences_.find(body); it != sequences_.end()) return it->second;
  if (body.size() < 2) return 0;
  const char introducer = body[0];
  const char final = body.back();
  const std::string params = body.substr(1, body.size() - 2);
  std::vector<int> numbers = params.empty() ? std::vector<int>{} : Numbers(params);
  if (!params.empty() && numbers.empty()) return 0;
  // rxvt: Shift+arrow CSI a-d, Ctrl+arrow SS3 a-d.
  if (params.empty() && final >= 'a' && final <= 'd') {
    int base = Classify(std::string("O") + char(final - 'a' + 'A'));
    return Modified(base, introducer == '[' ? kShift : kCtrl);
  }
  // rxvt: CSI n $ (Shift), CSI n ^ (Ctrl), CSI n @ (Ctrl+Shift).
  if (introducer == '[' && numbers.size() == 1 && (final == '$' || final == '^' || final == '@')) {
    int base = Classify("[" + params + "~");
    return Modified(base, final == '$' ? kShift : final == '^' ? kCtrl : kCtrl | kShift);
  }
  // xterm: CSI n ; m ~ for the keys of CSI n ~.
  if (introducer == '[' && final == '~' && numbers.size() == 2 && numbers[1] >= 1)
    return Modified(Classify("[" + std::to_string(numbers[0]) + "~"), numbers[1] - 1);
  // xterm: CSI 1 ; m X (and the older CSI m X, SS3 m X) for the keys of SS3 X.
  if (final >= 'A' && final <= 'Z' && (numbers.size() == 1 || numbers.size() == 2)) {
    int m = numbers.back();
    if (numbers.size() == 2 && numbers[0] > 1) return 0;
    if (m < 2) return 0;
    return Modified(Classify(std::string("O") + final), m - 1);
  }
  return 0;
}

bool KeyDecoder::ReadSequence(KeyInput& in, char introducer, std::string* body) const {
  body->assign(1, introducer);
  if (introducer == '[') {
    // The Linux console's F1-F5: "[[" and one letter.
    int c = in.Next(kEscDelayMs);
    if (c < 0) return false;
    if (c == '[') {
      int letter = in.Next(kEscDelayMs);
      if (letter < 0) return false;
      if (letter < 0x20 || letter > 0x7E) {
        in.Unread(letter);
        return false;
      }
      body->push_back('[');
      body->push_back(static_cast<char>(letter));
      return true;
    }
    in.Unread(c);
  }
  // Parameters and intermediates, then one final character. rxvt ends its
  // Shift forms with '$', which stands for an intermediate elsewhere.
  for (;;) {
    int c = in.Next(kEscDelayMs);
    if (c < 0) return false;
    if (c == '$' && introducer == '[' && body->size() > 1) {
      body->push_back('$');
      return true;
    }
    if (IsParameter(c) || IsIntermediate(c)) {
      if (body->size() < 64) body->push_back(static_cast<char>(c));
      continue;
    }
    if (IsFinal(c)) {
      body->push_back(static_cast<char>(c));
      return true;
    }
    // Not part of any sequence (a control character, a letter beyond
    // ASCII): the sequence broke off, and the character is given back.
    in.Unread(c);
    return false;
  }
}

int KeyDecoder::AfterEscape(KeyInput& in) const {
  int c = in.Next(kEscDelayMs);
  if (c < 0) return keys::kEsc;
  if (c == 0x1b) {
    // Esc Esc and a sequence: rxvt's Alt with a key. Otherwise Esc was
    // pressed twice and the second one is read as a key of its own.
    int next = in.Next(kEscDelayMs);
    if (next == '[' || next == 'O') {
      std::string body;
      if (!ReadSequence(in, static_cast<char>(next), &body)) return 0;
      return Modified(Classify(body), kAlt);
    }
    in.Unread(next < 0 ? -1 : next);  // a lone second Esc stays lone
    in.Unread(0x1b);
    return keys::kEsc;
  }
  if (c == '[' || c == 'O') {
    // Esc and '[' or 'O' with nothing after them is Alt+[ or Alt+O.
    int next = in.Next(kEscDelayMs);
    if (next < 0) return c == 'O' ? keys::alt('O') : 0;
    in.Unread(next);
    std::string body;
    if (!ReadSequence(in, static_cast<char>(c), &body)) return 0;
    return Classify(body);
  }
  if (IsLetter(c)) return keys::alt(static_cast<char>(c));
  // Alt with any other key has no code here.
  return 0;
}

}  // namespace serwis::platform
