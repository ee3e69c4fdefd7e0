#pragma once
// Interface between the screen buffer and a device that shows it and
// produces keys. Only the terminal backend implements it; headless mode has
// no backend at all.
#include <vector>

#include "platform/screen.h"

namespace serwis::platform {

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  // Shows the whole buffer (kRows * kCols cells) and the cursor.
  virtual void draw(const std::vector<Cell>& cells, int cursor_row,
                    int cursor_col, bool cursor_visible) = 0;
  // Waits up to `timeout_ms` (negative: for ever) for a key and returns its
  // system code, 0 when none arrived.
  virtual int read_key(int timeout_ms) = 0;
  // Gives the terminal back for an external program, and takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  virtual void close() = 0;
  virtual bool has_colours() const = 0;
};

// The ncursesw backend; nullptr when the terminal cannot be initialised.
ScreenBackend* make_terminal_backend();

}  // namespace serwis::platform
