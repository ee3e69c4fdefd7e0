// The printer object of drawn printing: page geometry, margins, the pen and
// the current font, on top of a drawing surface.
//
// The page is A4 (form 9) with a printable area that leaves a quarter inch
// on every side; positions are device units of 1/240 inch inside it. At that
// resolution twelve units are one character of the 20-pitch font, which is
// how the left margin (given in characters) is counted. Pages are begun on
// the first drawing after a page break, so an orientation chosen before
// anything is drawn on a page applies to that page; an explicit page break
// still gives a page of its own even when nothing was drawn on it.
#pragma once

#include <string>
#include <string_view>

#include "ui/print/draw_surface.h"

namespace serwis::ui {

class PagePrinter {
 public:
  static constexpr int kDpi = 240;
  static constexpr int kPaperWidth = 1984;   // A4, 210 mm
  static constexpr int kPaperHeight = 2806;  // A4, 297 mm
  static constexpr int kBorder = 60;         // unprintable edge
  static constexpr int kMarginUnitsPerChar = 12;

  explicit PagePrinter(DrawSurface& surface);

  // Starts the document: top margin (one character height added when the
  // device's own is below 100 units), bottom margin (page height less twice
  // the top margin), left margin (12 units per character of
  // `left_margin_chars`), pen at the top left. False when the surface
  // refuses the document.
  bool StartDoc(std::string_view title, int left_margin_chars);
  // Ends the last page and the document; false when it could not be written.
  bool EndDoc();

  const PrintFont& font() const { return font_; }
  // Changes the font and records it as the font a new page restores.
  void SetFont(const PrintFont& font);
  Orientation orientation() const { return orientation_; }
  // Takes effect on the current page when nothing is drawn on it yet,
  // otherwise from the next page.
  void SetOrientation(Orientation orientation);

  // Draws text at the pen (bytes below 32 drawn as blanks); the pen moves
  // right by the text's width.
  void PrintSegment(std::string_view text);
  // The end of a line: a new page when less than one line height is left
  // above the bottom margin below the next line, else the pen goes to the
  // start of the next line.
  void NewLine();
  // Ends the page; the next drawing begins a new one with the saved font.
  void NewPage();
  bool DrawPicture(const std::string& host_path, const PictureRect& rect);

  // Geometry of the current orientation.
  int PageWidth() const;
  int PageHeight() const;
  int LineHeight() const;  // character height of the current font
  double CharWidth() const;
  int top_margin() const { return top_margin_; }
  int bottom_margin() const { return bottom_margin_; }
  int left_margin() const { return left_margin_; }
  int pen_y() const { return pen_y_; }
  double pen_x() const { return pen_x_; }
  int pages_begun() const { return pages_; }

  static int CharHeightOf(const PrintFont& font);
  static double CharWidthOf(const PrintFont& font);

 private:
  void EnsurePage();

  DrawSurface& surface_;
  PrintFont font_;
  PrintFont saved_font_;  // the font record a new page restores
  Orientation orientation_ = Orientation::kPortrait;
  bool page_open_ = false;
  bool doc_open_ = false;
  int pages_ = 0;
  int top_margin_ = 0, bottom_margin_ = 0, left_margin_ = 0;
  double pen_x_ = 0;
  int pen_y_ = 0;
};

}  // namespace serwis::ui
