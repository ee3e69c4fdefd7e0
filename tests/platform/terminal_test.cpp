// Runs the terminal backend for real inside a detached tmux session: checks
// what it draws with capture-pane and what it decodes from send-keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"
#include "support/key_variants.h"
#include "support/tmux_session.h"

namespace {

using serwis::testing_support::KeyVariants;
using serwis::testing_support::ScreenLine;
using serwis::testing_support::TmuxKeyName;
using serwis::testing_support::VariantKeys;
using serwis::testing_support::TmuxAvailable;
using serwis::testing_support::TmuxSession;

TEST(TerminalBackend, DrawsUtf8AndDecodesKeysInsideTmux) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux not installed";
  TmuxSession tmux("probe");
  ASSERT_TRUE(tmux.Start(SERWIS_TERMINAL_PROBE));
  ASSERT_TRUE(tmux.WaitForRow(9, "          │                   │"));
  ASSERT_EQ(tmux.Row(0), "READY");
  const std::string s = tmux.Screen();

  EXPECT_EQ(ScreenLine(s, 2).substr(10), "╔═══════════════════════════════════════╗");
  EXPECT_EQ(ScreenLine(s, 4).substr(10), "║ Zażółć gęślą jaźń ŻÓŁĆ                ║");
  EXPECT_EQ(ScreenLine(s, 6).substr(10), "╚═══════════════════════════════════════╝");
  EXPECT_EQ(ScreenLine(s, 8).substr(10), "┌───────────────────┐");
  EXPECT_EQ(ScreenLine(s, 9).substr(10), "│                   │");

  // Colours: bright yellow text and the frame on red, black on white below.
  std::string c = tmux.ColouredScreen();
  EXPECT_NE(ScreenLine(c, 4).find("\x1b[41m║ \x1b[93mZażółć"), std::string::npos) << ScreenLine(c, 4);
  EXPECT_NE(ScreenLine(c, 8).find("\x1b[30m\x1b[47m┌"), std::string::npos) << ScreenLine(c, 8);

  // Each key is sent on its own and its code read back before the next.
  struct Case {
    const char* send;
    int code;
  } cases[] = {
      {"Up", 5},        {"NPage", 3},     {"Home", 1},      {"F1", 28},
      {"F5", -4},       {"F12", -41},     {"S-F3", -12},    {"C-F2", -21},
      {"Enter", 13},    {"Escape", 27},   {"BSpace", 8},    {"M-x", 301},
      {"C-NPage", 30},  {"C-Home", 29},   {"C-Left", 26},   {"M-F4", -33},
      {"Tab", 9},       {"BTab", 271},    {"DC", 7},        {"IC", 22},
      {"-l ą", 0xA5},   {"-l Ż", 0xBD},   {"t", 't'},
  };
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    tmux.Keys(c.send);
    const std::string key = "KEY" + std::to_string(n) + "=";
    ASSERT_TRUE(tmux.WaitUntil(key, [&](const auto& p) { return p.Row(12).rfind(key, 0) == 0; }))
        << c.send;
    EXPECT_EQ(tmux.Row(12), key + std::to_string(c.code)) << c.send;
  }

  // The screen is drawn again after an external program had the terminal.
  tmux.Keys("r");
  ASSERT_TRUE(tmux.WaitForRow(13, "RAN=0"));
  EXPECT_TRUE(tmux.WaitForRow(4, "          ║ Zażółć gęślą jaźń ŻÓŁĆ                ║"));
  EXPECT_EQ(tmux.Row(0), "READY");
  tmux.Keys("q");
  EXPECT_TRUE(tmux.WaitFor("EXIT=0"));
}

// The system's code of a key of the variant table.
int CodeOf(const std::string& key) {
  namespace k = serwis::platform::keys;
  if (key[0] == 'F') return k::f(std::stoi(key.substr(1)));
  const std::pair<const char*, int> codes[] = {
      {"Up", k::kUp},     {"Down", k::kDown},     {"Left", k::kLeft}, {"Right", k::kRight},
      {"Home", k::kHome}, {"End", k::kEnd},       {"Insert", k::kIns}, {"Delete", k::kDel},
      {"PgUp", k::kPgUp}, {"PgDn", k::kPgDn}};
  for (auto [name, code] : codes)
    if (key == name) return code;
  return 0;
}

// Each form of each key, sent as the bytes a terminal sends and as tmux
// sends the named key, reads as the key whatever terminal type is set.
TEST(TerminalBackend, KeysInTheFormsOfEveryTerminalWhateverTermSays) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux not installed";
  for (const char* term : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    TmuxSession tmux("keys");
    ASSERT_TRUE(tmux.Start(SERWIS_TERMINAL_PROBE, "", "", term));
    ASSERT_TRUE(tmux.WaitForRow(0, "READY"));
    int n = 0;
    // Waits for the probe to show its next key and checks the code.
    auto expect_code = [&](int code, const std::string& what) {
      const std::string shown = "KEY" + std::to_string(++n) + "=";
      if (!tmux.WaitUntil(shown + " for " + what,
                          [&](const auto& c) { return c.Row(12).rfind(shown, 0) == 0; }))
        return false;
      EXPECT_EQ(tmux.Row(12), shown + std::to_string(code)) << what;
      return true;
    };
    for (const auto& v : KeyVariants()) {
      tmux.Bytes(v.bytes);
      ASSERT_TRUE(expect_code(CodeOf(v.key), v.key + " as " + v.sent_by + " send it"));
    }
    for (const std::string& key : VariantKeys()) {
      tmux.Keys(TmuxKeyName(key));
      ASSERT_TRUE(expect_code(CodeOf(key), key + " as tmux sends it"));
    }
    // An unknown sequence is dropped whole: the key after it comes next.
    tmux.Bytes("\x1b[99~t");
    ASSERT_TRUE(expect_code('t', "'t' after an unknown sequence"));
    tmux.Keys("Escape");
    ASSERT_TRUE(expect_code(27, "Esc alone"));
    tmux.Keys("q");
    EXPECT_TRUE(tmux.WaitFor("EXIT=0"));
  }
}

TEST(TerminalBackend, WaitingOnClosedInputEndsInsteadOfHanging) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux not installed";
  TmuxSession tmux("probe");
  ASSERT_TRUE(tmux.Start(std::string(SERWIS_TERMINAL_PROBE) + " </dev/null"));
  ASSERT_TRUE(tmux.WaitFor("EXIT="));
  const std::string s = tmux.Screen();
  EXPECT_NE(s.find("EXIT=3"), std::string::npos) << s;
  EXPECT_NE(s.find("EXHAUSTED: key script used up while waiting for a key: probe (keyboard"),
            std::string::npos)
      << s;
}

}  // namespace
