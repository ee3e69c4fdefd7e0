// Runs the terminal backend for real inside a detached tmux session: checks
// what it draws with capture-pane and what it decodes from send-keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  ::pclose(p);
  return out;
}

class TmuxSession {
 public:
  TmuxSession() : tmux_("tmux -u -f /dev/null -L serwis_probe_" + std::to_string(::getpid())) {}
  ~TmuxSession() { run(tmux_ + " kill-server 2>/dev/null"); }

  // Runs `program` (a shell command line) in an 80 x 25 pane; the pane shows
  // its exit code afterwards.
  bool start(const std::string& program) {
    std::string cmd = tmux_ + " new-session -d -x 80 -y 25 -s t " +
                      "'env -u SERWIS_SCREEN -u SERWIS_KEYS -u SERWIS_SCREEN_DUMP "
                      "TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                      program + "; echo EXIT=$?; sleep 5' 2>&1";
    std::string err = run(cmd);
    return err.empty();
  }
  std::string screen() { return run(tmux_ + " capture-pane -p -t t"); }
  // The pane with its colours as escape sequences.
  std::string coloured_screen() { return run(tmux_ + " capture-pane -e -p -t t"); }
  void keys(const std::string& args) { run(tmux_ + " send-keys -t t " + args); }

  // Polls the pane until `text` appears; returns the last capture.
  std::string wait_for(const std::string& text) {
    std::string s;
    for (int i = 0; i < 100; ++i) {
      s = screen();
      if (s.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return s;
  }

 private:
  std::string tmux_;
};

std::string line(const std::string& screen, int row) {
  size_t pos = 0;
  for (int r = 0; r < row && pos != std::string::npos; ++r) {
    pos = screen.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos) return "";
  return screen.substr(pos, screen.find('\n', pos) - pos);
}

TEST(TerminalBackend, DrawsUtf8AndDecodesKeysInsideTmux) {
  if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux not installed";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(SERWIS_TERMINAL_PROBE));
  std::string s = tmux.wait_for("READY");
  ASSERT_NE(s.find("READY"), std::string::npos) << s;

  EXPECT_EQ(line(s, 2).substr(10), "╔═══════════════════════════════════════╗");
  EXPECT_EQ(line(s, 4).substr(10), "║ Zażółć gęślą jaźń ŻÓŁĆ                ║");
  EXPECT_EQ(line(s, 6).substr(10), "╚═══════════════════════════════════════╝");
  EXPECT_EQ(line(s, 8).substr(10), "┌───────────────────┐");
  EXPECT_EQ(line(s, 9).substr(10), "│                   │");

  // Colours: bright yellow text and the frame on red, black on white below.
  std::string c = tmux.coloured_screen();
  EXPECT_NE(line(c, 4).find("\x1b[41m║ \x1b[93mZażółć"), std::string::npos) << line(c, 4);
  EXPECT_NE(line(c, 8).find("\x1b[30m\x1b[47m┌"), std::string::npos) << line(c, 8);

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
    tmux.keys(c.send);
    std::string want = "KEY" + std::to_string(n) + "=" + std::to_string(c.code);
    std::string got = tmux.wait_for("KEY" + std::to_string(n) + "=");
    EXPECT_EQ(line(got, 12), want) << c.send;
  }

  // The screen is drawn again after an external program had the terminal.
  tmux.keys("r");
  std::string after = tmux.wait_for("RAN=");
  EXPECT_EQ(line(after, 13), "RAN=0");
  EXPECT_EQ(line(after, 4).substr(10), "║ Zażółć gęślą jaźń ŻÓŁĆ                ║");
  EXPECT_EQ(line(after, 0), "READY");
  tmux.keys("q");
}

TEST(TerminalBackend, WaitingOnClosedInputEndsInsteadOfHanging) {
  if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux not installed";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(std::string(SERWIS_TERMINAL_PROBE) + " </dev/null"));
  std::string s = tmux.wait_for("EXIT=");
  EXPECT_NE(s.find("EXIT=3"), std::string::npos) << s;
  EXPECT_NE(s.find("EXHAUSTED: key script used up while waiting for a key: probe (keyboard"),
            std::string::npos)
      << s;
}

}  // namespace
