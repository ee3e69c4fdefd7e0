#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace serwis::platform {
namespace {

namespace k = keys;

// Characters as a terminal delivers them; kGap stands for a pause longer
// than any wait of the decoder. Every wait asked for is recorded.
constexpr int kGap = -100;

class ScriptedInput : public KeyInput {
 public:
  explicit ScriptedInput(std::vector<int> script) : script_(script.begin(), script.end()) {}
  int Next(int timeout_ms) override {
    waits.push_back(timeout_ms);
    if (script_.empty()) return -1;
    int c = script_.front();
    script_.pop_front();
    return c == kGap ? -1 : c;
  }
  void Unread(int ch) override { script_.push_front(ch < 0 ? kGap : ch); }
  bool empty() const { return script_.empty(); }
  std::vector<int> waits;

 private:
  std::deque<int> script_;
};

std::vector<int> Chars(const std::string& bytes) {
  std::vector<int> out;
  for (unsigned char c : bytes) out.push_back(c);
  return out;
}

// Reads keys the way the terminal backend does until the input is used up:
// Esc starts a sequence, any other character is a key; dropped sequences
// give no key.
std::vector<int> Decode(const KeyDecoder& decoder, std::vector<int> script) {
  ScriptedInput in(std::move(script));
  std::vector<int> keys;
  while (!in.empty()) {
    int c = in.Next(-1);
    if (c < 0) continue;
    int code = c == 0x1b ? decoder.AfterEscape(in) : c;
    if (code) keys.push_back(code);
  }
  return keys;
}

std::vector<int> Decode(const std::string& bytes) { return Decode(KeyDecoder(), Chars(bytes)); }

TEST(KeyDecoder, EditingAndMovementKeysOfEveryTerminal) {
  struct Case {
    const char* terminal;
    std::string bytes;
    int code;
  } cases[] = {
      {"xterm", "\x1b[A", k::kUp},         {"xterm app", "\x1bOA", k::kUp},
      {"xterm", "\x1b[B", k::kDown},       {"xterm app", "\x1bOB", k::kDown},
      {"xterm", "\x1b[C", k::kRight},      {"xterm app", "\x1bOC", k::kRight},
      {"xterm", "\x1b[D", k::kLeft},       {"xterm app", "\x1bOD", k::kLeft},
      {"xterm", "\x1b[H", k::kHome},       {"xterm app", "\x1bOH", k::kHome},
      {"xterm", "\x1b[F", k::kEnd},        {"xterm app", "\x1bOF", k::kEnd},
      {"linux/screen", "\x1b[1~", k::kHome}, {"linux/screen", "\x1b[4~", k::kEnd},
      {"rxvt", "\x1b[7~", k::kHome},       {"rxvt", "\x1b[8~", k::kEnd},
      {"all", "\x1b[2~", k::kIns},         {"all", "\x1b[3~", k::kDel},
      {"all", "\x1b[5~", k::kPgUp},        {"all", "\x1b[6~", k::kPgDn},
      {"all", "\x1b[Z", k::kShiftTab},     {"keypad", "\x1bOM", k::kEnter},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decode(c.bytes), std::vector<int>{c.code}) << c.terminal << " " << c.bytes.substr(1);
}

TEST(KeyDecoder, FunctionKeysOfEveryTerminal) {
  // F1-F4 as xterm and screen/tmux, rxvt and the Linux console send them.
  const char* ss3[] = {"OP", "OQ", "OR", "OS"};
  const char* vt[] = {"[11~", "[12~", "[13~", "[14~"};
  const char* console[] = {"[[A", "[[B", "[[C", "[[D", "[[E"};
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(Decode(std::string("\x1b") + ss3[n - 1]), std::vector<int>{k::f(n)}) << n;
    EXPECT_EQ(Decode(std::string("\x1b") + vt[n - 1]), std::vector<int>{k::f(n)}) << n;
  }
  for (int n = 1; n <= 5; ++n)
    EXPECT_EQ(Decode(std::string("\x1b") + console[n - 1]), std::vector<int>{k::f(n)}) << n;
  // F5-F12, the same everywhere.
  const int numbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
  for (int n = 5; n <= 12; ++n)
    EXPECT_EQ(Decode("\x1b[" + std::to_string(numbers[n - 5]) + "~"), std::vector<int>{k::f(n)})
        << n;
}

TEST(KeyDecoder, KeysWithModifiers) {
  struct Case {
    std::string bytes;
    int code;
  } cases[] = {
      // xterm's "1 ; modifier" forms: 2 Shift, 3 Alt, 5 Ctrl.
      {"\x1b[1;5D", k::kCtrlLeft},   {"\x1b[1;5C", k::kCtrlRight},
      {"\x1b[1;5H", k::kCtrlHome},   {"\x1b[1;5F", k::kCtrlEnd},
      {"\x1b[5;5~", k::kCtrlPgUp},   {"\x1b[6;5~", k::kCtrlPgDn},
      {"\x1b[1;2P", k::shift_f(1)},  {"\x1b[1;5Q", k::ctrl_f(2)},
      {"\x1b[1;3S", k::alt_f(4)},    {"\x1b[15;2~", k::shift_f(5)},
      {"\x1b[24;5~", k::ctrl_f(12)}, {"\x1b[23;3~", k::alt_f(11)},
      {"\x1bO2P", k::shift_f(1)},    {"\x1b[1;2A", k::kUp},  // Shift gives the plain key
      // rxvt: '$' Shift, '^' Ctrl, lower-case arrows.
      {"\x1b[7^", k::kCtrlHome},     {"\x1b[8^", k::kCtrlEnd},
      {"\x1b[5^", k::kCtrlPgUp},     {"\x1b[11^", k::ctrl_f(1)},
      {"\x1b[23$", k::shift_f(11)},  {"\x1b[24$", k::shift_f(12)},
      {"\x1bOd", k::kCtrlLeft},      {"\x1b[a", k::kUp},
      {"\x1b\x1b[11~", k::alt_f(1)},
      // The Linux console's and rxvt's Shift+F3 .. Shift+F10.
      {"\x1b[25~", k::shift_f(3)},   {"\x1b[34~", k::shift_f(10)},
      // Alt with a letter.
      {"\x1bx", k::alt('x')},        {"\x1b" "E", k::alt('E')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decode(c.bytes), std::vector<int>{c.code}) << c.bytes.substr(1);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  struct Case {
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"a\x1b[99~b", {'a', 'b'}},           // no such key
      {"\x1b[1;8A" "c", {'c'}},             // Ctrl+Alt+Shift+Up has no code
      {"\x1b[1;5A" "c", {'c'}},             // nor has Ctrl+Up
      {"\x1b[200~x\x1b[201~", {'x'}},       // bracketed paste markers
      {"\x1b[?1;2c" "d", {'d'}},            // a terminal's answer
      {"\x1b[E\x1bOE\x1b[G", {}},           // the keypad's middle key
      {"\x1b[[Z" "e", {'e'}},               // a console form of no key
      {"\x1b\x1b[A" "f", {'f'}},            // Alt+Up
      {"\x1b" "1" "g", {'g'}},              // Alt+1
      {"\x1b[1;5" "\r", {k::kEnter}},       // broken off: Enter is kept
      {"\x1b[12;" "\x1b[A", {k::kUp}},      // broken off by another key
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.bytes;
}

TEST(KeyDecoder, LoneEscWaitsOnlyBriefly) {
  KeyDecoder decoder;
  // Esc alone, then Esc twice in a row, then Esc and '[' typed slowly.
  EXPECT_EQ(Decode(decoder, {0x1b, kGap, 'a'}), (std::vector<int>{k::kEsc, 'a'}));
  EXPECT_EQ(Decode(decoder, {0x1b, 0x1b, kGap, 'a'}), (std::vector<int>{k::kEsc, k::kEsc, 'a'}));
  EXPECT_EQ(Decode(decoder, {0x1b, 0x1b, 'a'}), (std::vector<int>{k::kEsc, k::alt('a')}));
  EXPECT_EQ(Decode(decoder, {0x1b, kGap, '[', 'A'}), (std::vector<int>{k::kEsc, '[', 'A'}));
  // Esc and 'O' alone is Alt+O, not the start of a sequence.
  EXPECT_EQ(Decode(decoder, {0x1b, 'O', kGap, 'x'}), (std::vector<int>{k::alt('O'), 'x'}));

  // What follows Esc is waited for between 25 and 50 ms.
  ScriptedInput in({kGap});
  EXPECT_EQ(decoder.AfterEscape(in), k::kEsc);
  ASSERT_EQ(in.waits.size(), 1u);
  EXPECT_GE(in.waits[0], 25);
  EXPECT_LE(in.waits[0], 50);
}

TEST(KeyDecoder, LearnsTerminfoSequencesItDoesNotKnow) {
  KeyDecoder decoder;
  decoder.Learn("\x1b[G", k::f(5));     // unknown until now
  decoder.Learn("\x1b[1~", k::kEnd);    // Home stays Home
  decoder.Learn("\x1bOq", k::kDown);    // the keypad's 1 stays a digit
  decoder.Learn("\x1b" "5", k::kUp);    // not a sequence the decoder reads
  EXPECT_EQ(Decode(decoder, Chars("\x1b[G\x1b[1~\x1bOq\x1b" "5")), (std::vector<int>{k::f(5), k::kHome, '1'}));
}

}  // namespace
}  // namespace serwis::platform
