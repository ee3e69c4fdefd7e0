// The report viewer on a real terminal: runs it inside a detached tmux
// session, sends keys with send-keys and reads the pane with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/tmux_session.h"

namespace {

using serwis::testing_support::TmuxAvailable;
using serwis::testing_support::TmuxSession;

std::string Numbered(int n) {
  char head[16];
  std::snprintf(head, sizeof head, "Line %03d ", n);
  std::string s = head;
  for (int i = 0; s.size() < 120; ++i) s.push_back(static_cast<char>('a' + (i % 26)));
  return s;
}

// The report's folder, removed also when the test fails.
class ReportFolder {
 public:
  ReportFolder() {
    char tmpl[] = "/tmp/serwis_viewer_XXXXXX";
    if (::mkdtemp(tmpl)) path_ = tmpl;
  }
  ~ReportFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(ViewerTerminal, PagesThroughAReportInsideTmux) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  ReportFolder dir;
  ASSERT_FALSE(dir.path().empty());
  {
    std::ofstream out(dir.path() / "raport.prn", std::ios::binary);
    for (int n = 1; n <= 60; ++n) out << "\r\n" << Numbered(n);
  }
  TmuxSession tmux("viewer");
  ASSERT_TRUE(tmux.Start(std::string(SERWIS_VIEWER_SHOW) + " raport.prn", dir.path().string()));

  // The first page is complete once its last report row is there.
  ASSERT_TRUE(tmux.WaitForRow(23, Numbered(23).substr(0, 80)));
  EXPECT_EQ(tmux.Row(0), "");  // the report starts with an empty line
  EXPECT_EQ(tmux.Row(1), Numbered(1).substr(0, 80));
  EXPECT_EQ(tmux.Row(24).substr(0, 29), "raport.prn             Keys: ");
  EXPECT_NE(tmux.Row(24).find("↑↓←→ PgUp PgDn     F5-Druk (Alt_F5)     Esc-Wyjscie"),
            std::string::npos)
      << tmux.Screen();

  tmux.Keys("NPage");
  ASSERT_TRUE(tmux.WaitForRow(0, Numbered(24).substr(0, 80)));
  EXPECT_EQ(tmux.Row(22), Numbered(46).substr(0, 80)) << tmux.Screen();

  tmux.Keys("C-NPage");
  ASSERT_TRUE(tmux.WaitForRow(23, Numbered(60).substr(0, 80)));
  EXPECT_EQ(tmux.Row(0), Numbered(37).substr(0, 80)) << tmux.Screen();

  tmux.Keys("Right");
  ASSERT_TRUE(tmux.WaitForRow(23, Numbered(60).substr(8, 80)));
  EXPECT_EQ(tmux.Row(0), Numbered(37).substr(8, 80)) << tmux.Screen();

  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXIT="));
  EXPECT_NE(tmux.Screen().find("VIEWER_CLOSED"), std::string::npos) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("EXIT=0"), std::string::npos) << tmux.Screen();
}

}  // namespace
