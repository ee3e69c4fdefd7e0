// Shows a file in the report viewer on the real terminal; used by the test
// that drives the viewer inside tmux. Prints VIEWER_CLOSED once the viewer
// has been left and the terminal given back.
#include <cstdio>
#include <exception>

#include "platform/screen.h"
#include "ui/text_viewer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  try {
    serwis::ui::READTEXT(argv[1]);
  } catch (const std::exception& e) {
    serwis::platform::shutdown_screen();
    std::printf("FAILED: %s\n", e.what());
    return 3;
  }
  serwis::platform::shutdown_screen();
  std::printf("VIEWER_CLOSED\n");
  return 0;
}
