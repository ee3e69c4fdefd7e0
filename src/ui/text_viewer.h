// The full-screen, read-only report viewer.
//
// A window of lines (24 rows, 23 for the help file "POMOC.TXT") is filled
// from a byte offset of the file and shown from a horizontal offset (the
// 1-based column of the text shown at screen column 0, 1 to 801). Moving
// back walks the file backwards from the first shown line, so the viewer
// keeps only one window of lines whatever the size of the file. Row 24
// carries the key legend.
//
// Keys: Up, Down, PgUp, PgDn, Ctrl+PgUp, Ctrl+PgDn move through the file;
// Left, Right, Home, End, Enter move sideways; F5, Alt+F5 and Ctrl+F5 print
// (through the printing routines called by name); Alt+K calculator; Alt+P
// PDF request copy; Alt+E e-mail; Alt+W, Alt+T, Alt+B copies; Esc leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "ui/text_file_reader.h"

namespace serwis::ui {

class TextViewer {
 public:
  static constexpr int kWidth = 80;
  static constexpr int kMaxOffset = 801;

  // `dos_file` is the file as the program names it.
  explicit TextViewer(std::string dos_file);

  // Opens the file; false when it cannot be opened.
  bool Open();
  void Close();

  // The whole viewer: saves the screen, shows the file, handles keys until
  // Esc (or a key that leaves), restores the screen and closes the file.
  void Run();

  // FILL_ARRAY: reads up to a window of lines from the current read
  // position.
  void FILL_ARRAY();
  // DISP_ARRAY: shows the window unless nothing moved since the last
  // display; polls the keyboard and returns a key read meanwhile (0: none).
  int DISP_ARRAY();
  // REWIND: the start of the line n lines before the line at `offset`.
  int64_t REWIND(int64_t offset, int n);
  // PROCESS_KEY: acts on one key. Returns false when the key leaves the
  // viewer.
  bool PROCESS_KEY(int key);

  // Forces the next DISP_ARRAY to redraw (after something drew over the
  // window).
  void Invalidate() { last_first_ = -1; }

  // State, for the commands and for tests.
  const std::string& file() const { return file_; }
  int height() const { return height_; }
  int horizontal() const { return horizontal_; }
  int64_t first_offset() const { return offsets_.empty() ? 0 : offsets_[0]; }
  int64_t line_offset(int row) const { return offsets_[row]; }
  const std::string& line_text(int row) const { return texts_[row]; }
  bool end_read() const { return end_read_; }
  int64_t size() const { return reader_.size(); }
  bool help_file() const { return help_; }

 private:
  void DrawStatus();
  void DrawRow(int row);
  void FillFrom(int64_t offset);

  std::string file_;
  bool help_ = false;
  int height_ = 24;
  TextFileReader reader_;
  std::vector<int64_t> offsets_;
  std::vector<std::string> texts_;
  int64_t read_pos_ = 0;
  bool end_read_ = false;
  int horizontal_ = 1;
  int last_horizontal_ = -1;
  int64_t last_first_ = -1;
};

// READTEXT(file): the viewer on a file; returns 0. A file that cannot be
// opened shows nothing.
int READTEXT(const std::string& file);

}  // namespace serwis::ui
