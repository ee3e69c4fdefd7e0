// Opening a large report in the viewer and reaching its end: the time to
// open a 50 MB file and show its first window, to jump to its last window
// (Ctrl+PgDn) and to page back from there, and the memory the process grew
// by meanwhile. Runs on the headless screen; reports figures, never fails.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/text_viewer.h"

namespace {

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    std::getline(status, key);
  }
  return -1;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  long megabytes = argc > 1 ? std::atol(argv[1]) : 50;
  setenv("SERWIS_SCREEN", "headless", 1);
  namespace k = serwis::platform::keys;

  char tmpl[] = "/tmp/serwis_viewer_bench_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::filesystem::path dir = tmpl;
  std::filesystem::current_path(dir);
  {
    // Report lines as line output writes them: CR LF, then about 130
    // characters of text.
    std::ofstream out("raport.prn", std::ios::binary);
    std::string tail(110, '.');
    char head[32];
    long target = megabytes * 1024 * 1024;
    long written = 0;
    for (long n = 1; written < target; ++n) {
      int len = std::snprintf(head, sizeof head, "\r\nPOZYCJA %09ld |", n);
      out.write(head, len);
      out << tail;
      written += len + static_cast<long>(tail.size());
    }
  }
  auto size = std::filesystem::file_size("raport.prn");
  serwis::platform::screen();  // the headless screen exists before measuring
  long rss_before = RssKb();

  auto t0 = std::chrono::steady_clock::now();
  serwis::ui::TextViewer viewer("raport.prn");
  if (!viewer.Open()) return 1;
  viewer.PROCESS_KEY(k::kCtrlPgUp);
  viewer.DISP_ARRAY();
  auto t1 = std::chrono::steady_clock::now();
  viewer.PROCESS_KEY(k::kCtrlPgDn);
  viewer.DISP_ARRAY();
  auto t2 = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) {
    viewer.PROCESS_KEY(k::kPgUp);
    viewer.DISP_ARRAY();
  }
  auto t3 = std::chrono::steady_clock::now();
  long rss_after = RssKb();
  std::string last = serwis::platform::screen().row_text(23);

  std::printf("viewer_bench: report of %.1f MB\n", size / 1048576.0);
  std::printf("  open and first window:        %8.3f ms\n", Ms(t0, t1));
  std::printf("  Ctrl+PgDn to the last window: %8.3f ms\n", Ms(t1, t2));
  std::printf("  open + reach the end:         %8.3f ms\n", Ms(t0, t2));
  std::printf("  100 x PgUp from the end:      %8.3f ms\n", Ms(t2, t3));
  std::printf("  memory grown while viewing:   %8ld kB\n", rss_after - rss_before);
  std::printf("  last row shown: %.40s\n", last.c_str());
  viewer.Close();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
