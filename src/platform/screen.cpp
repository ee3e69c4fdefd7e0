/*
 * Keeps an in-memory text screen of kRows by kCols cells, each a code-page byte with an attribute,
 * plus a cursor. Every drawing call writes into the cells and then calls touch(), which redraws at
 * once through the backend. Without a backend the screen is headless: it draws nothing, but
 * row_text() and text() still read it back as UTF-8. screen() creates one global Screen on first
 * use and registers shutdown_screen() to run at exit. At exit the backend is closed and the text
 * can be dumped to the file named by SERWIS_SCREEN_DUMP.
 */
#include "platform/screen.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/screen_backend.h"

namespace serwis::platform {

// Cells start as blanks with attribute make_attr(7, 0). A headless screen counts as a colour
// display.
Screen::Screen(ScreenBackend* backend)
    : backend_(backend),
      cells_(kRows * kCols, Cell{' ', make_attr(7, 0)}),
      colour_display_(backend ? backend->has_colours() : true) {}

// The screen owns its backend: it closes it and then deletes it.
Screen::~Screen() {
  if (backend_) {
    backend_->close();
    delete backend_;
  }
}

bool Screen::headless() const { return backend_ == nullptr; }

// Returns the previous colour text, so a caller can restore it with a second set_colour().
std::string Screen::set_colour(std::string_view colour_string) {
  std::string old = colour_.text;
  colour_ = parse_colour(colour_string, colour_);
  return old;
}

void Screen::put(int row, int col, std::string_view text) {
  put(row, col, text, colour_.standard);
}

// Cells outside the grid are skipped, but the cursor still moves by the full text length: put(2,
// 78, "ABCD") writes columns 78 and 79 and leaves the cursor at column 82.
void Screen::put(int row, int col, std::string_view text, Attr attr) {
  if (row >= 0 && row < kRows) {
    for (size_t i = 0; i < text.size(); ++i) {
      int c = col + static_cast<int>(i);
      if (c < 0) continue;
      if (c >= kCols) break;
      cells_[row * kCols + c] = Cell{static_cast<std::uint8_t>(text[i]), attr};
    }
  }
  cursor_row_ = row;
  cursor_col_ = col + static_cast<int>(text.size());
  touch();
}

// The rectangle is clamped to the grid, inclusive at both ends; a rectangle with top > bottom or
// left > right writes nothing.
void Screen::fill(int top, int left, int bottom, int right, Attr attr, std::uint8_t ch) {
  for (int r = std::max(top, 0); r <= std::min(bottom, kRows - 1); ++r)
    for (int c = std::max(left, 0); c <= std::min(right, kCols - 1); ++c)
      cells_[r * kCols + c] = Cell{ch, attr};
  touch();
}

void Screen::clear() {
  fill(0, 0, kRows - 1, kCols - 1, colour_.standard);
  cursor_row_ = cursor_col_ = 0;
  touch();
}

void Screen::box(int top, int left, int bottom, int right, BoxStyle style, Attr attr,
                 bool fill_inside) {
  // Code page 852 line-drawing characters.
  const bool dbl = style == BoxStyle::Double;
  const std::uint8_t tl = dbl ? 0xC9 : 0xDA, tr = dbl ? 0xBB : 0xBF;
  const std::uint8_t bl = dbl ? 0xC8 : 0xC0, br = dbl ? 0xBC : 0xD9;
  const std::uint8_t h = dbl ? 0xCD : 0xC4, v = dbl ? 0xBA : 0xB3;
  auto set = [&](int r, int c, std::uint8_t ch) {
    if (r >= 0 && r < kRows && c >= 0 && c < kCols) cells_[r * kCols + c] = Cell{ch, attr};
  };
  for (int c = left + 1; c < right; ++c) {
    set(top, c, h);
    set(bottom, c, h);
  }
  for (int r = top + 1; r < bottom; ++r) {
    set(r, left, v);
    set(r, right, v);
  }
  set(top, left, tl);
  set(top, right, tr);
  set(bottom, left, bl);
  set(bottom, right, br);
  // The inside is filled only when there is at least one interior cell, that is a box at least 3
  // by 3.
  if (fill_inside && bottom - top >= 2 && right - left >= 2)
    fill(top + 1, left + 1, bottom - 1, right - 1, attr);
  touch();
}

// Reads through cell(), so positions off the grid are saved as a default Cell. Cells are stored
// row by row, top to bottom.
SavedRegion Screen::save(int top, int left, int bottom, int right) const {
  SavedRegion s{top, left, bottom, right, {}};
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) s.cells.push_back(cell(r, c));
  return s;
}

void Screen::restore(const SavedRegion& region) {
  size_t i = 0;
  for (int r = region.top; r <= region.bottom; ++r)
    for (int c = region.left; c <= region.right; ++c, ++i)
      if (i < region.cells.size() && r >= 0 && r < kRows && c >= 0 && c < kCols)
        cells_[r * kCols + c] = region.cells[i];
  touch();
}

void Screen::set_cursor(int row, int col) {
  cursor_row_ = row;
  cursor_col_ = col;
  touch();
}

void Screen::set_cursor_visible(bool visible) {
  cursor_visible_ = visible;
  touch();
}

Cell Screen::cell(int row, int col) const {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return Cell{};
  return cells_[row * kCols + col];
}

// Trailing spaces are dropped. Each CP852 byte becomes one to three UTF-8 bytes; code point 0x105,
// for example, becomes C4 85.
std::string Screen::row_text(int row) const {
  std::string bytes;
  for (int c = 0; c < kCols; ++c) bytes.push_back(static_cast<char>(cell(row, c).ch));
  size_t end = bytes.find_last_not_of(' ');
  bytes.resize(end == std::string::npos ? 0 : end + 1);
  std::string out;
  for (unsigned char b : bytes) {
    char32_t cp = cp852_to_unicode(b);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Rows are joined with '\n' and there is no newline after the last row.
std::string Screen::text() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    if (r) out.push_back('\n');
    out += row_text(r);
  }
  return out;
}

void Screen::flush() {
  if (backend_) backend_->draw(cells_, cursor_row_, cursor_col_, cursor_visible_);
}

// Every change redraws immediately; there is no batching of changes.
void Screen::touch() { flush(); }

namespace {

Screen* g_screen = nullptr;
bool g_shut_down = false;

// Headless when SERWIS_SCREEN is exactly "headless", or when standard output is not a terminal.
bool want_headless() {
  const char* mode = std::getenv("SERWIS_SCREEN");
  if (mode && std::strcmp(mode, "headless") == 0) return true;
  return !::isatty(STDOUT_FILENO);
}

}  // namespace

Screen& screen() {
  if (!g_screen) {
    ScreenBackend* backend = want_headless() ? nullptr : make_terminal_backend();
    g_screen = new Screen(backend);
    g_shut_down = false;
    // The static flag registers shutdown_screen with atexit only once, even if the screen is
    // created again later.
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit(shutdown_screen);
    }
  }
  return *g_screen;
}

// Closes the old screen's backend, then replaces the global screen with a headless one; the
// shutdown flag is cleared so the dump happens again at exit.
void reset_headless_screen() {
  if (g_screen && g_screen->backend()) g_screen->backend()->close();
  delete g_screen;
  g_screen = new Screen(nullptr);
  g_shut_down = false;
}

// g_shut_down makes this run once per screen, whether it is called by atexit or directly. The
// Screen itself is not deleted here.
void shutdown_screen() {
  if (!g_screen || g_shut_down) return;
  g_shut_down = true;
  if (g_screen->backend()) g_screen->backend()->close();
  if (const char* dump = std::getenv("SERWIS_SCREEN_DUMP"); dump && *dump) {
    if (std::FILE* f = std::fopen(dump, "wb")) {
      std::string text = g_screen->text();
      // The dump ends with a newline, which text() does not add.
      text.push_back('\n');
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
}

}  // namespace serwis::platform
