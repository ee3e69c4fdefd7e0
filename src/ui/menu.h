// Light-bar menus: a set of positioned choices, one highlighted, moved with
// the cursor keys and taken with Enter.
//
// Choices are numbered from 1 in the order added. Up/Left and Down/Right move
// the bar (wrapping round), Home/End go to the first/last choice, the first
// character of a choice's text takes that choice at once, Enter takes the
// highlighted one and Esc gives 0. The choices are drawn in the standard
// colour and the bar in the enhanced colour, unless colours are given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colour.h"
#include "platform/screen.h"

namespace serwis::ui {

struct MenuBox {
  int top = 0, left = 0, bottom = 0, right = 0;
  platform::BoxStyle style = platform::BoxStyle::Single;
};

class Menu {
 public:
  Menu() = default;

  // A box drawn (and its inside cleared) before the choices; the screen
  // under it is restored when the menu ends.
  Menu& Box(int top, int left, int bottom, int right,
            platform::BoxStyle style = platform::BoxStyle::Single);
  // A line of text shown in the menu that cannot be chosen.
  Menu& Caption(int row, int col, std::string_view text);
  Menu& Item(int row, int col, std::string_view text);
  Menu& Colours(platform::Attr normal, platform::Attr bar);

  // Shows the menu with choice `initial` highlighted (1-based; out of range
  // means 1) and returns the choice taken, or 0 on Esc.
  int Choose(int initial = 1);

  int last_key() const { return last_key_; }

 private:
  struct Line {
    int row, col;
    std::string text;
  };
  void Draw(int current) const;

  std::optional<MenuBox> box_;
  std::vector<Line> items_;
  std::vector<Line> captions_;
  std::optional<platform::Attr> normal_, bar_;
  int last_key_ = 0;
};

}  // namespace serwis::ui
