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

#include "support/tmux_session.h"

namespace {

using serwis::testing_support::ScreenLine;
using serwis::testing_support::Shell;
using serwis::testing_support::TmuxSession;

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
  TmuxSession tmux("viewer");
  if (!tmux.Start(std::string(SERWIS_VIEWER_SHOW) + " raport.prn", dir.string()))
    GTEST_SKIP() << "tmux could not start a session here";

  // The rows are drawn one by one after the status line, with the keyboard
  // polled (and the terminal brought up to date) between them: wait for the
  // last row.
  std::string s = tmux.WaitFor(Numbered(23).substr(0, 80));
  ASSERT_NE(s.find("Esc-Wyjscie"), std::string::npos) << s;
  EXPECT_EQ(ScreenLine(s, 0), "");  // the report starts with an empty line
  EXPECT_EQ(ScreenLine(s, 1), Numbered(1).substr(0, 80));
  EXPECT_EQ(ScreenLine(s, 23), Numbered(23).substr(0, 80));
  EXPECT_EQ(ScreenLine(s, 24).substr(0, 29), "raport.prn             Keys: ");
  EXPECT_NE(ScreenLine(s, 24).find("↑↓←→ PgUp PgDn     F5-Druk (Alt_F5)     Esc-Wyjscie"),
            std::string::npos)
      << ScreenLine(s, 24);

  tmux.Keys("NPage");
  s = tmux.WaitFor("Line 024");
  EXPECT_EQ(ScreenLine(s, 0), Numbered(24).substr(0, 80));

  tmux.Keys("C-NPage");
  s = tmux.WaitFor("Line 060");
  EXPECT_EQ(ScreenLine(s, 0), Numbered(37).substr(0, 80));
  EXPECT_EQ(ScreenLine(s, 23), Numbered(60).substr(0, 80));

  tmux.Keys("Right");
  // The whole shifted row: its first 20 characters are on screen already.
  s = tmux.WaitFor(Numbered(60).substr(8, 80));
  EXPECT_EQ(ScreenLine(s, 23), Numbered(60).substr(8, 80));

  tmux.Keys("Escape");
  s = tmux.WaitFor("EXIT=");
  EXPECT_NE(s.find("VIEWER_CLOSED"), std::string::npos) << s;
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
  std::filesystem::remove_all(dir);
}

}  // namespace
