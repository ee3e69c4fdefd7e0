// The terminal backend: draws the screen buffer with ncursesw in UTF-8 and
// turns terminal keys into the system's key codes. curses reads characters
// only (no keypad translation); escape sequences are decoded by KeyDecoder,
// which knows the forms of the common terminals whatever TERM says.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <langinfo.h>
#include <ncursesw/curses.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/screen_backend.h"

namespace serwis::platform {
namespace {

// DOS colour number (blue = 1, green = 2, red = 4) to curses colour number.
int curses_colour(int dos) {
  static const int kMap[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return kMap[dos & 7];
}

// Characters from curses, with room to give some back. A resize noticed
// between characters is remembered for the backend to redraw.
class CursesInput : public KeyInput {
 public:
  int Next(int timeout_ms) override {
    if (!given_back_.empty()) {
      int c = given_back_.front();
      given_back_.pop_front();
      return c;
    }
    timeout(timeout_ms);
    wint_t wch = 0;
    int r = get_wch(&wch);
    if (r == ERR) return -1;
    if (r == KEY_CODE_YES) {
      if (wch == KEY_RESIZE) resized_ = true;
      return -1;
    }
    return static_cast<int>(wch);
  }
  void Unread(int ch) override { given_back_.push_front(ch); }
  // True once after a resize was seen.
  bool TakeResize() {
    bool r = resized_;
    resized_ = false;
    return r;
  }

 private:
  std::deque<int> given_back_;
  bool resized_ = false;
};

class TerminalBackend : public ScreenBackend {
 public:
  bool open() {
    if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_ALL, "C.UTF-8");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) return false;
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    if (has_colors()) {
      start_color();
      // Sixteen real colours when the terminal has them, else eight with
      // bold standing for the bright foreground.
      full_colours_ = COLORS >= 16 && COLOR_PAIRS >= 257;
      int n = full_colours_ ? 16 : 8;
      for (int fg = 0; fg < n; ++fg)
        for (int bg = 0; bg < n; ++bg) {
          int cf = curses_colour(fg) + (fg >= 8 ? 8 : 0);
          int cb = curses_colour(bg) + (bg >= 8 ? 8 : 0);
          init_pair(static_cast<short>(1 + fg * n + bg), static_cast<short>(cf),
                    static_cast<short>(cb));
        }
      colours_ = true;
    }
    learn_terminfo_keys();
    open_ = true;
    return true;
  }

  void draw(const std::vector<Cell>& cells, int cursor_row, int cursor_col,
            bool cursor_visible) override {
    if (!open_) return;
    // Only cells that changed since the last draw are passed to curses, so
    // frequent progress output stays cheap.
    bool full = full_redraw_ || last_.size() != cells.size();
    for (int r = 0; r < Screen::kRows && r < LINES; ++r)
      for (int c = 0; c < Screen::kCols && c < COLS; ++c) {
        const Cell& cell = cells[r * Screen::kCols + c];
        if (!full && last_[r * Screen::kCols + c] == cell) continue;
        wchar_t wch[2] = {static_cast<wchar_t>(cp852_to_unicode(cell.ch)), 0};
        cchar_t cc;
        attr_t attrs = A_NORMAL;
        short pair = 0;
        int fg = attr_fore(cell.attr), bg = attr_back(cell.attr);
        if (colours_) {
          if (full_colours_) {
            pair = static_cast<short>(1 + fg * 16 + bg);
          } else {
            pair = static_cast<short>(1 + (fg & 7) * 8 + (bg & 7));
            if (fg & 8) attrs |= A_BOLD;
          }
        } else if (bg != 0) {
          attrs |= A_REVERSE;
        }
        setcchar(&cc, wch, attrs, pair, nullptr);
        mvadd_wch(r, c, &cc);
      }
    last_ = cells;
    full_redraw_ = false;
    cursor_row_ = cursor_row;
    cursor_col_ = cursor_col;
    cursor_visible_ = cursor_visible;
    int row = std::min(std::max(cursor_row, 0), Screen::kRows - 1);
    int col = std::min(std::max(cursor_col, 0), Screen::kCols - 1);
    move(row, col);
    curs_set(cursor_visible ? 1 : 0);
    refresh();
  }

  int read_key(int timeout_ms) override {
    if (!open_) return 0;
    double deadline = monotonic_seconds() + timeout_ms / 1000.0;
    while (true) {
      int wait = timeout_ms;
      if (timeout_ms > 0) {
        wait = static_cast<int>((deadline - monotonic_seconds()) * 1000);
        if (wait < 0) wait = 0;
      }
      int ch = input_.Next(wait);
      if (input_.TakeResize()) {
        full_redraw_ = true;
        clear();
        draw(std::vector<Cell>(last_), cursor_row_, cursor_col_, cursor_visible_);
        continue;
      }
      if (ch < 0) return 0;
      // A sequence of a key the system does not know gives 0 and is dropped.
      int code = ch == 0x1b ? decoder_.AfterEscape(input_) : char_key(ch);
      if (code) return code;
      if (timeout_ms == 0) return 0;
      if (timeout_ms > 0 && monotonic_seconds() >= deadline) return 0;
    }
  }

  void suspend() override {
    if (!open_) return;
    def_prog_mode();
    endwin();
  }

  void resume() override {
    if (!open_) return;
    reset_prog_mode();
    full_redraw_ = true;
    clearok(stdscr, TRUE);
    draw(std::vector<Cell>(last_), cursor_row_, cursor_col_, cursor_visible_);
  }

  bool has_colours() const override { return colours_; }

  void close() override {
    if (!open_) return;
    open_ = false;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }

 private:
  // The terminfo entry's own key sequences, for a terminal whose forms the
  // decoder does not know already.
  void learn_terminfo_keys() {
    const std::pair<const char*, int> caps[] = {
        {"kcuu1", keys::kUp},       {"kcud1", keys::kDown},      {"kcub1", keys::kLeft},
        {"kcuf1", keys::kRight},    {"khome", keys::kHome},      {"kend", keys::kEnd},
        {"kich1", keys::kIns},      {"kdch1", keys::kDel},       {"kpp", keys::kPgUp},
        {"knp", keys::kPgDn},       {"kcbt", keys::kShiftTab},   {"kent", keys::kEnter},
        {"kLFT5", keys::kCtrlLeft}, {"kRIT5", keys::kCtrlRight}, {"kHOM5", keys::kCtrlHome},
        {"kEND5", keys::kCtrlEnd},  {"kPRV5", keys::kCtrlPgUp},  {"kNXT5", keys::kCtrlPgDn}};
    for (auto [cap, code] : caps) learn(cap, code);
    // kf1-kf12 plain, kf13-24 with Shift, kf25-36 with Ctrl, kf49-60 with Alt.
    for (int n = 1; n <= 60; ++n) {
      int code = n <= 12 ? keys::f(n)
                 : n <= 24 ? keys::shift_f(n - 12)
                 : n <= 36 ? keys::ctrl_f(n - 24)
                 : n >= 49 ? keys::alt_f(n - 48)
                           : 0;
      learn(("kf" + std::to_string(n)).c_str(), code);
    }
  }

  void learn(const char* cap, int code) {
    char* seq = tigetstr(cap);
    if (!seq || seq == reinterpret_cast<char*>(-1)) return;
    decoder_.Learn(seq, code);
  }

  int char_key(int ch) {
    if (ch == 127) return keys::kBackspace;
    if (ch == '\n') return keys::kEnter;
    if (ch < 128) return ch;
    return unicode_to_cp852(static_cast<char32_t>(ch));
  }

  SCREEN* screen_ = nullptr;
  bool open_ = false;
  bool colours_ = false;
  bool full_colours_ = false;
  CursesInput input_;
  KeyDecoder decoder_;
  std::vector<Cell> last_;
  bool full_redraw_ = true;
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = true;
};

}  // namespace

ScreenBackend* make_terminal_backend() {
  auto* t = new TerminalBackend();
  if (!t->open()) {
    delete t;
    return nullptr;
  }
  return t;
}

}  // namespace serwis::platform
