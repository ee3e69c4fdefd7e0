// The drawing layer of printing on an ordinary office printer: the calls the
// page printer makes to put text and pictures on pages. The PDF surface
// implements it for real jobs; tests record the calls.
//
// Coordinates are device units of 1/240 inch, measured from the top left
// corner of the printable area of the page.
#pragma once

#include <string>
#include <string_view>

namespace serwis::ui {

enum class Orientation { kPortrait, kLandscape };

// A font as the report's escapes select it.
struct PrintFont {
  std::string face = "Courier New";
  int point_size = 10;  // character height in points
  int width = 20;       // characters per inch; 0 = the face's own width
  int weight = 400;     // 400 normal, 600 and more bold
  bool italic = false;
  bool underline = false;
  bool operator==(const PrintFont&) const = default;
};

// A picture's rectangle in device units.
struct PictureRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class DrawSurface {
 public:
  virtual ~DrawSurface() = default;
  // False when the document cannot be started.
  virtual bool BeginDocument(std::string_view title) = 0;
  virtual void BeginPage(Orientation orientation) = 0;
  virtual void EndPage() = 0;
  // False when the document could not be completed.
  virtual bool EndDocument() = 0;
  // The font of the text drawn from now on (kept across pages).
  virtual void SetFont(const PrintFont& font) = 0;
  // Draws code page 852 text with its cell's top left corner at (x, y).
  virtual void DrawText(int x, int y, std::string_view text) = 0;
  // Draws the picture file (a host path) scaled into the rectangle; false
  // when the file cannot be read as a picture.
  virtual bool DrawPicture(const std::string& host_path, const PictureRect& rect) = 0;
};

}  // namespace serwis::ui
