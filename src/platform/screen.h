#pragma once
// The 80 x 25 text screen.
//
// The screen is a buffer of cells, each a code page 852 byte with a colour
// attribute. A backend shows it: the terminal backend draws it with ncursesw
// in UTF-8, the headless backend keeps only the buffer. Headless is chosen
// when SERWIS_SCREEN=headless or standard output is not a terminal. When
// SERWIS_SCREEN_DUMP names a file, the screen's text is written there (UTF-8)
// when the program ends.
//
// Rows are 0-24 and columns 0-79. Output that runs past column 79 is cut;
// nothing wraps or scrolls.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colour.h"

namespace serwis::platform {

struct Cell {
  std::uint8_t ch = ' ';
  Attr attr = make_attr(7, 0);
  bool operator==(const Cell&) const = default;
};

enum class BoxStyle { Single, Double };

// A saved rectangle of cells (SAVESCREEN / RESTSCREEN).
struct SavedRegion {
  int top = 0, left = 0, bottom = -1, right = -1;
  std::vector<Cell> cells;
};

class ScreenBackend;

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  explicit Screen(ScreenBackend* backend);  // takes ownership; nullptr = headless
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool headless() const;

  // Whether the display shows colours (false on a monochrome terminal).
  // Headless screens count as colour; tests may switch it.
  bool colour_display() const { return colour_display_; }
  void set_colour_display(bool colour) { colour_display_ = colour; }

  // Colours. set_colour() returns the previous colour string.
  std::string set_colour(std::string_view colour_string);
  const ColourSet& colour() const { return colour_; }

  // Writes code page 852 text at row/column; without an attribute the current
  // standard colour is used. The cursor moves to the cell after the text.
  void put(int row, int col, std::string_view text);
  void put(int row, int col, std::string_view text, Attr attr);
  // Fills a rectangle with one character (blank by default).
  void fill(int top, int left, int bottom, int right, Attr attr,
            std::uint8_t ch = ' ');
  // Clears the whole screen in the current standard colour, cursor to 0,0.
  void clear();
  // Draws the frame of a box; the inside is left alone unless `fill_inside`.
  void box(int top, int left, int bottom, int right, BoxStyle style, Attr attr,
           bool fill_inside = false);

  SavedRegion save(int top, int left, int bottom, int right) const;
  void restore(const SavedRegion& region);

  void set_cursor(int row, int col);
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  void set_cursor_visible(bool visible);
  bool cursor_visible() const { return cursor_visible_; }

  Cell cell(int row, int col) const;
  // One row as UTF-8, trailing blanks removed.
  std::string row_text(int row) const;
  // All rows as UTF-8 joined by '\n', trailing blanks of each row removed.
  std::string text() const;

  // Sends pending changes to the backend (done after every drawing call).
  void flush();

  ScreenBackend* backend() { return backend_; }

 private:
  void touch();
  ScreenBackend* backend_;
  std::vector<Cell> cells_;
  ColourSet colour_;
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = true;
  bool colour_display_ = true;
};

// The process's screen, created on first use with the backend chosen from the
// environment. Never destroyed before the end of the program.
Screen& screen();

// Replaces the process screen with a fresh headless one (tests).
void reset_headless_screen();

// Ends the terminal backend and writes SERWIS_SCREEN_DUMP; safe to call more
// than once. Registered with atexit() when the screen is created.
void shutdown_screen();

}  // namespace serwis::platform
