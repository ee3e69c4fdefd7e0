/*
 * Draws a print job into a PDF file with cairo, working in PagePrinter's device units. BeginPage
 * sets each page's paper size and a transform from units to points. SetFont only records the font;
 * ApplyFont selects and stretches the face on the next DrawText. LoadPicture tries PNG first, then
 * an uncompressed BMP decoded by hand into an ARGB image.
 */
#include "ui/print/pdf_surface.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "ui/print/page_printer.h"

namespace serwis::ui {

namespace {

// One unit is 0.3 points, so portrait A4 is 1984 × 0.3 = 595.2 by 2806 × 0.3 = 841.8 points.
constexpr double kPointsPerUnit = 72.0 / PagePrinter::kDpi;

double PaperWidthPt(Orientation o) {
  int units = o == Orientation::kPortrait ? PagePrinter::kPaperWidth : PagePrinter::kPaperHeight;
  return units * kPointsPerUnit;
}
double PaperHeightPt(Orientation o) {
  int units = o == Orientation::kPortrait ? PagePrinter::kPaperHeight : PagePrinter::kPaperWidth;
  return units * kPointsPerUnit;
}

std::string ToUtf8(std::string_view cp852) {
  std::string out;
  for (unsigned char c : cp852) {
    // Control bytes become blanks, as in PagePrinter. The result is UTF-8 of one to three bytes,
    // and the three-byte form covers values up to 0xFFFF.
    char32_t u = c < 32 ? U' ' : platform::cp852_to_unicode(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// Reads `bytes` bytes at `at` as a little-endian number, so bytes 0x36 0x01 give 0x0136.
uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Uncompressed Windows bitmap into an ARGB image.
cairo_surface_t* LoadBmp(const std::string& host_path) {
  std::string b;
  if (!platform::ReadWholeFile(host_path, &b).ok()) return nullptr;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return nullptr;
  // These are the fixed offsets of the BMP file and info headers: data offset, info header size,
  // width and height, then bits per pixel and compression. A positive height means the rows are
  // stored bottom up.
  uint32_t data_at = Le(b, 10, 4), header = Le(b, 14, 4);
  int32_t width = static_cast<int32_t>(Le(b, 18, 4));
  int32_t height = static_cast<int32_t>(Le(b, 22, 4));
  int bpp = static_cast<int>(Le(b, 28, 2));
  uint32_t compression = Le(b, 30, 4);
  if (width <= 0 || height == 0 || compression != 0 || width > 20000) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  bool bottom_up = height > 0;
  int rows = bottom_up ? height : -height;
  if (rows > 20000) return nullptr;
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    uint32_t colours = Le(b, 46, 4);
    if (colours == 0) colours = 1u << bpp;
    // Palette entries follow the 14-byte file header and the info header, four bytes each. Their
    // low three bytes, read little-endian, already form cairo's 0xRRGGBB. A count of zero means
    // the full 2^bpp colours.
    size_t at = 14 + header;
    for (uint32_t i = 0; i < colours && at + 4 <= b.size(); ++i, at += 4)
      palette.push_back(0xFF000000u | Le(b, at, 3));
  }
  // Rows are padded to four bytes, so 3 pixels at 24 bits take 9 bytes but occupy 12. The check
  // below makes sure every row lies inside the file before any reading.
  size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  if (data_at + stride * rows > b.size()) return nullptr;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, rows);
  unsigned char* pixels = cairo_image_surface_get_data(img);
  int out_stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < rows; ++y) {
    size_t row_at = data_at + stride * static_cast<size_t>(bottom_up ? rows - 1 - y : y);
    auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * out_stride);
    for (int x = 0; x < width; ++x) {
      uint32_t argb = 0xFF000000u;
      if (bpp == 24 || bpp == 32) {
        argb |= Le(b, row_at + static_cast<size_t>(x) * (bpp / 8), 3);
      } else {
        size_t bit = static_cast<size_t>(x) * bpp;
        unsigned byte = static_cast<unsigned char>(b[row_at + bit / 8]);
        // Packed pixels start at the high bits: at 4 bits, x = 1 gives bit 4 and shift 8 − 4 − 4 =
        // 0, the low nibble. An index past the palette is drawn opaque black.
        unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        argb = index < palette.size() ? palette[index] : 0xFF000000u;
      }
      out[x] = argb;
    }
  }
  cairo_surface_mark_dirty(img);
  return img;
}

}  // namespace

cairo_surface_t* LoadPicture(const std::string& host_path) {
  // A failed PNG load still returns an error surface, which is destroyed before the BMP attempt.
  // The caller owns whichever surface comes back.
  cairo_surface_t* png = cairo_image_surface_create_from_png(host_path.c_str());
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) return png;
  cairo_surface_destroy(png);
  return LoadBmp(host_path);
}

PdfSurface::PdfSurface(std::string host_path) : path_(std::move(host_path)) {}

PdfSurface::~PdfSurface() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

bool PdfSurface::BeginDocument(std::string_view title) {
  surface_ = cairo_pdf_surface_create(path_.c_str(), PaperWidthPt(Orientation::kPortrait),
                                      PaperHeightPt(Orientation::kPortrait));
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return false;
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, std::string(title).c_str());
  cr_ = cairo_create(surface_);
  return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

void PdfSurface::BeginPage(Orientation orientation) {
  // The matrix is reset on each page so that (x, y) in units lands at the printable area's top
  // left, 60 units in from the paper edge, matching PagePrinter's coordinates.
  cairo_pdf_surface_set_size(surface_, PaperWidthPt(orientation), PaperHeightPt(orientation));
  cairo_identity_matrix(cr_);
  cairo_scale(cr_, kPointsPerUnit, kPointsPerUnit);
  cairo_translate(cr_, PagePrinter::kBorder, PagePrinter::kBorder);
  cairo_set_source_rgb(cr_, 0, 0, 0);
  cairo_set_line_width(cr_, 1);
  font_dirty_ = true;
}

void PdfSurface::EndPage() { cairo_show_page(cr_); }

bool PdfSurface::EndDocument() {
  cairo_destroy(cr_);
  cr_ = nullptr;
  // Finishing flushes the file, so the status read afterwards also reports failed writes.
  cairo_surface_finish(surface_);
  bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  return ok;
}

void PdfSurface::SetFont(const PrintFont& font) {
  font_ = font;
  font_dirty_ = true;
}

void PdfSurface::ApplyFont() {
  if (!font_dirty_) return;
  font_dirty_ = false;
  // Typewriter faces are drawn with the system's monospace face, which has
  // the Polish letters; other faces are asked for by name.
  std::string face = font_.face;
  if (face.empty() || face.find("Courier") != std::string::npos) face = "monospace";
  cairo_select_font_face(cr_, face.c_str(),
                         font_.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font_.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  int points = font_.point_size > 0 ? font_.point_size : 10;
  em_ = points * PagePrinter::kDpi / 72.0;
  cairo_set_font_size(cr_, em_);
  cairo_text_extents_t m;
  cairo_text_extents(cr_, "M", &m);
  double wanted = PagePrinter::CharWidthOf(font_);
  // The face is stretched horizontally so that its M advance equals the pitch's cell. At 20 cpi
  // the cell is 12 units, so an M 20 units wide gives x_scale 0.6.
  x_scale_ = m.x_advance > 0 ? wanted / m.x_advance : 1.0;
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, em_ * x_scale_, em_);
  cairo_set_font_matrix(cr_, &matrix);
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  // The ascent turns the cell's top edge, which DrawText receives, into the baseline that cairo
  // draws on.
  ascent_ = fe.ascent;
}

void PdfSurface::DrawText(int x, int y, std::string_view text) {
  ApplyFont();
  std::string utf8 = ToUtf8(text);
  cairo_move_to(cr_, x, y + ascent_);
  cairo_show_text(cr_, utf8.c_str());
  if (font_.underline) {
    // The rule spans the nominal width of one cell per byte, 0.12 em below the baseline and 0.06
    // em thick. Save and restore keep the page's line width.
    double width = PagePrinter::CharWidthOf(font_) * static_cast<double>(text.size());
    double base = y + ascent_ + em_ * 0.12;
    cairo_save(cr_);
    cairo_set_line_width(cr_, em_ * 0.06);
    cairo_move_to(cr_, x, base);
    cairo_line_to(cr_, x + width, base);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }
}

bool PdfSurface::DrawPicture(const std::string& host_path, const PictureRect& rect) {
  cairo_surface_t* img = LoadPicture(host_path);
  if (!img) return false;
  int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
  double rw = rect.right - rect.left, rh = rect.bottom - rect.top;
  // An empty image or rectangle draws nothing but still returns true, because the file was read.
  if (w > 0 && h > 0 && rw > 0 && rh > 0) {
    cairo_save(cr_);
    cairo_translate(cr_, rect.left, rect.top);
    cairo_scale(cr_, rw / w, rh / h);
    cairo_set_source_surface(cr_, img, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }
  cairo_surface_destroy(img);
  return true;
}

}  // namespace serwis::ui
