// A drawing surface that records the calls of the page printer, for tests
// of the report parser.
#pragma once

#include <string>
#include <vector>

#include "ui/print/draw_surface.h"

namespace serwis::ui::testing {

struct DrawnText {
  int page;
  int x, y;
  std::string text;
  PrintFont font;
  Orientation orientation;
};

struct DrawnPicture {
  int page;
  std::string path;
  PictureRect rect;
};

class RecordingSurface : public DrawSurface {
 public:
  bool BeginDocument(std::string_view title) override {
    title_ = std::string(title);
    ++documents_;
    return accept_document_;
  }
  void BeginPage(Orientation o) override {
    ++pages_;
    page_open_ = true;
    orientation_ = o;
    orientations_.push_back(o);
  }
  void EndPage() override { page_open_ = false; ++ended_pages_; }
  bool EndDocument() override {
    ended_ = true;
    return true;
  }
  void SetFont(const PrintFont& font) override {
    font_ = font;
    fonts_.push_back(font);
  }
  void DrawText(int x, int y, std::string_view text) override {
    texts_.push_back({pages_, x, y, std::string(text), font_, orientation_});
  }
  bool DrawPicture(const std::string& path, const PictureRect& rect) override {
    pictures_.push_back({pages_, path, rect});
    return true;
  }

  // All drawn text joined into lines: a new line starts whenever the page
  // or the vertical position changes.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    int page = -1, y = -1;
    for (const DrawnText& t : texts_) {
      if (t.page != page || t.y != y) lines.emplace_back();
      lines.back() += t.text;
      page = t.page;
      y = t.y;
    }
    return lines;
  }
  // The first drawn text containing `needle`, or nullptr.
  const DrawnText* Find(std::string_view needle) const {
    for (const DrawnText& t : texts_)
      if (t.text.find(needle) != std::string::npos) return &t;
    return nullptr;
  }

  bool accept_document_ = true;
  std::string title_;
  int documents_ = 0, pages_ = 0, ended_pages_ = 0;
  bool page_open_ = false, ended_ = false;
  Orientation orientation_ = Orientation::kPortrait;
  PrintFont font_;
  std::vector<Orientation> orientations_;
  std::vector<PrintFont> fonts_;
  std::vector<DrawnText> texts_;
  std::vector<DrawnPicture> pictures_;
};

}  // namespace serwis::ui::testing
