// Draws a frame with Polish text through the terminal backend, then shows the
// code of every key it reads on row 12 until 'q' is pressed. 'r' first runs an
// external program that clears the terminal, to show the screen comes back.
#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

using namespace serwis::platform;

int main() {
  Screen& s = screen();
  if (s.headless()) {
    std::fprintf(stderr, "terminal backend not available\n");
    return 2;
  }
  s.set_colour("W+/B");
  s.clear();
  s.box(2, 10, 6, 50, BoxStyle::Double, make_attr(15, 4), true);
  s.put(4, 12, utf8_to_cp852("Zażółć gęślą jaźń ŻÓŁĆ"), make_attr(14, 4));
  s.box(8, 10, 10, 30, BoxStyle::Single, make_attr(0, 7), true);
  s.put(0, 0, "READY");
  for (int n = 1;; ++n) {
    int k = 0;
    try {
      k = wait_key("probe");
    } catch (const KeyScriptExhausted& e) {
      shutdown_screen();
      std::printf("EXHAUSTED: %s\n", e.what());
      return 3;
    }
    s.put(12, 0, "KEY" + std::to_string(n) + "=" + std::to_string(k) + "        ");
    if (k == 'q') break;
    if (k == 'r') {
      int code = -1;
      (void)run_program({"clear"}, &code);
      s.put(13, 0, "RAN=" + std::to_string(code));
    }
  }
  shutdown_screen();
  return 0;
}
