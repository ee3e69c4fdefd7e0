/*
 * Keeps the page state of a print job (orientation, margins, the pen and the font) and turns text
 * segments, line ends and page breaks into calls on a DrawSurface. StartDoc must come first and
 * EndDoc last. EnsurePage opens pages on the first drawing, and NewPage ends the current page and
 * puts saved_font_ back.
 */
#include "ui/print/page_printer.h"

#include <cmath>

namespace serwis::ui {

namespace {
// The device's own top margin: the printable area starts at its edge.
constexpr int kDeviceTopMargin = 0;
constexpr int kDeviceLeftMargin = 0;
}  // namespace

// saved_font_ starts as the default font, so a page break before any SetFont restores that font.
PagePrinter::PagePrinter(DrawSurface& surface) : surface_(surface) { saved_font_ = font_; }

int PagePrinter::CharHeightOf(const PrintFont& font) {
  // Non-positive sizes count as 10 points. At 10 points the cell is 10 × 240 / 72 × 1.15 = 38.3,
  // rounded to 38 units.
  int points = font.point_size > 0 ? font.point_size : 10;
  // Cell height: the em plus the face's internal leading.
  return static_cast<int>(std::lround(points * kDpi / 72.0 * 1.15));
}

double PagePrinter::CharWidthOf(const PrintFont& font) {
  // A fixed pitch gives 240 / pitch units, so 20 characters per inch is 12 units. Width 0 falls
  // back to 0.6 em, which is 20 units at 10 points.
  if (font.width > 0) return static_cast<double>(kDpi) / font.width;
  int points = font.point_size > 0 ? font.point_size : 10;
  return 0.6 * points * kDpi / 72.0;  // a typewriter face's own advance
}

int PagePrinter::PageWidth() const {
  int w = orientation_ == Orientation::kPortrait ? kPaperWidth : kPaperHeight;
  return w - 2 * kBorder;
}

int PagePrinter::PageHeight() const {
  int h = orientation_ == Orientation::kPortrait ? kPaperHeight : kPaperWidth;
  return h - 2 * kBorder;
}

int PagePrinter::LineHeight() const { return CharHeightOf(font_); }
double PagePrinter::CharWidth() const { return CharWidthOf(font_); }

bool PagePrinter::StartDoc(std::string_view title, int left_margin_chars) {
  top_margin_ = kDeviceTopMargin;
  // With a device margin of 0 the top margin becomes one default line height, 38 units, and the
  // bottom margin is then 2686 − 76 = 2610 in portrait.
  if (top_margin_ < 100) top_margin_ += CharHeightOf(font_);
  if (!surface_.BeginDocument(title)) return false;
  doc_open_ = true;
  bottom_margin_ = PageHeight() - 2 * top_margin_;
  left_margin_ = kDeviceLeftMargin + kMarginUnitsPerChar * left_margin_chars;
  pen_x_ = left_margin_;
  pen_y_ = top_margin_;
  surface_.SetFont(font_);
  return true;
}

bool PagePrinter::EndDoc() {
  if (!doc_open_) return false;
  if (pages_ == 0) EnsurePage();  // a document has at least one page
  if (page_open_) surface_.EndPage();
  page_open_ = false;
  doc_open_ = false;
  return surface_.EndDocument();
}

void PagePrinter::EnsurePage() {
  if (page_open_) return;
  surface_.BeginPage(orientation_);
  page_open_ = true;
  ++pages_;
}

void PagePrinter::SetFont(const PrintFont& font) {
  font_ = font;
  saved_font_ = font;
  surface_.SetFont(font_);
}

void PagePrinter::SetOrientation(Orientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  if (!page_open_) bottom_margin_ = PageHeight() - 2 * top_margin_;
}

void PagePrinter::PrintSegment(std::string_view text) {
  if (text.empty()) return;
  EnsurePage();
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  surface_.DrawText(static_cast<int>(std::lround(pen_x_)), pen_y_, shown);
  // The pen stays fractional and is rounded only when drawing, so pitches such as 17 cpi do not
  // drift along a line.
  pen_x_ += CharWidth() * static_cast<double>(shown.size());
}

void PagePrinter::NewLine() {
  int lh = LineHeight();
  // With 38-unit lines and a bottom margin of 2610, a pen at 2534 leaves a gap of 38, which is not
  // below 38, so the pen moves to 2572. From there the gap is 0 and the page breaks.
  if (bottom_margin_ - (pen_y_ + lh) < lh) {
    NewPage();
    return;
  }
  pen_y_ += lh;
  pen_x_ = left_margin_;
}

void PagePrinter::NewPage() {
  PrintFont saved = saved_font_;
  // Opening a page first makes an explicit break produce a page even when nothing was drawn since
  // the last one.
  EnsurePage();
  surface_.EndPage();
  page_open_ = false;
  // A new page starts with the device's font; the saved record puts the
  // report's font back.
  font_ = saved;
  surface_.SetFont(font_);
  bottom_margin_ = PageHeight() - 2 * top_margin_;
  pen_x_ = left_margin_;
  pen_y_ = top_margin_;
}

bool PagePrinter::DrawPicture(const std::string& host_path, const PictureRect& rect) {
  EnsurePage();
  return surface_.DrawPicture(host_path, rect);
}

}  // namespace serwis::ui
