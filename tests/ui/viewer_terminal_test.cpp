// The report viewer on a real terminal: runs it inside a detached tmux
// session, sends keys with send-keys and reads the pane with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  ::pclose(p);
  return out;
}

class Tmux {
 public:
  Tmux() : tmux_("tmux -u -f /dev/null -L serwis_viewer_" + std::to_string(::getpid())) {}
  ~Tmux() { Shell(tmux_ + " kill-server 2>/dev/null"); }

  bool Start(const std::string& folder, const std::string& program, const std::string& arg) {
    std::string cmd = tmux_ + " new-session -d -x 80 -y 25 -s v " + "'cd " + folder +
                      " && env -u SERWIS_SCREEN -u SERWIS_KEYS -u SERWIS_SCREEN_DUMP "
                      "TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                      program + " " + arg + "; echo EXIT=$?; sleep 5' 2>&1";
    return Shell(cmd).empty();
  }
  std::string Screen() { return Shell(tmux_ + " capture-pane -p -t v"); }
  void Keys(const std::string& keys) { Shell(tmux_ + " send-keys -t v " + keys); }
  // Polls the pane until `text` shows; returns the last capture.
  std::string WaitFor(const std::string& text) {
    std::string s;
    for (int i = 0; i < 100; ++i) {
      s = Screen();
      if (s.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return s;
  }

 private:
  std::string tmux_;
};

std::string Line(const std::string& screen, int row) {
  size_t pos = 0;
  for (int r = 0; r < row && pos != std::string::npos; ++r) {
    pos = screen.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos) return "";
  return screen.substr(pos, screen.find('\n', pos) - pos);
}

std::string Numbered(int n) {
  char head[16];
  std::snprintf(head, sizeof head, "Line %03d ", n);
  std::string s = head;
  for (int i = 0; s.size() < 120; ++i) s.push_back(static_cast<char>('a' + (i % 26)));
  return s;
}

TEST(ViewerTerminal, PagesThroughAReportInsideTmux) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  char tmpl[] = "/tmp/serwis_viewer_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::filesystem::path dir = tmpl;
  {
    std::ofstream out(dir / "raport.prn", std::ios::binary);
    for (int n = 1; n <= 60; ++n) out << "\r\n" << Numbered(n);
  }
  Tmux tmux;
  if (!tmux.Start(dir.string(), SERWIS_VIEWER_SHOW, "raport.prn"))
    GTEST_SKIP() << "tmux could not start a session here";

  std::string s = tmux.WaitFor("Esc-Wyjscie");
  ASSERT_NE(s.find("Esc-Wyjscie"), std::string::npos) << s;
  EXPECT_EQ(Line(s, 0), "");  // the report starts with an empty line
  EXPECT_EQ(Line(s, 1), Numbered(1).substr(0, 80));
  EXPECT_EQ(Line(s, 23), Numbered(23).substr(0, 80));
  EXPECT_EQ(Line(s, 24).substr(0, 29), "raport.prn             Keys: ");
  EXPECT_NE(Line(s, 24).find("↑↓←→ PgUp PgDn     F5-Druk (Alt_F5)     Esc-Wyjscie"),
            std::string::npos)
      << Line(s, 24);

  tmux.Keys("NPage");
  s = tmux.WaitFor("Line 024");
  EXPECT_EQ(Line(s, 0), Numbered(24).substr(0, 80));

  tmux.Keys("C-NPage");
  s = tmux.WaitFor("Line 060");
  EXPECT_EQ(Line(s, 0), Numbered(37).substr(0, 80));
  EXPECT_EQ(Line(s, 23), Numbered(60).substr(0, 80));

  tmux.Keys("Right");
  s = tmux.WaitFor(Numbered(60).substr(8, 20));
  EXPECT_EQ(Line(s, 23), Numbered(60).substr(8, 80));

  tmux.Keys("Escape");
  s = tmux.WaitFor("EXIT=");
  EXPECT_NE(s.find("VIEWER_CLOSED"), std::string::npos) << s;
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
  std::filesystem::remove_all(dir);
}

}  // namespace
