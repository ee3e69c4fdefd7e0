// The drawing surface of real print jobs: a PDF document drawn with cairo,
// A4 pages in the orientation asked for, typewriter faces scaled to the
// pitch and point size of the report's font, bold from weight 600 on,
// underline drawn as a rule under the text. Pictures: PNG files and
// uncompressed Windows bitmaps (1, 4, 8, 24 and 32 bits per pixel).
#pragma once

#include <string>

#include "ui/print/draw_surface.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace serwis::ui {

class PdfSurface : public DrawSurface {
 public:
  explicit PdfSurface(std::string host_path);
  ~PdfSurface() override;
  PdfSurface(const PdfSurface&) = delete;
  PdfSurface& operator=(const PdfSurface&) = delete;

  bool BeginDocument(std::string_view title) override;
  void BeginPage(Orientation orientation) override;
  void EndPage() override;
  bool EndDocument() override;
  void SetFont(const PrintFont& font) override;
  void DrawText(int x, int y, std::string_view text) override;
  bool DrawPicture(const std::string& host_path, const PictureRect& rect) override;

 private:
  void ApplyFont();

  std::string path_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  PrintFont font_;
  bool font_dirty_ = true;
  double x_scale_ = 1, ascent_ = 0, em_ = 0;
};

// Loads a picture file into a cairo image surface (PNG or BMP); nullptr
// when the file is neither. The caller destroys the surface.
cairo_surface_t* LoadPicture(const std::string& host_path);

}  // namespace serwis::ui
