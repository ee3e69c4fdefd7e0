// Runs the terminal backend for real inside a detached tmux session: checks
// what it draws with capture-pane and what it decodes from send-keys.
#include <gtest/gtest.h>

#include <string>

#include "support/tmux_session.h"

namespace {

using serwis::testing_support::ScreenLine;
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
