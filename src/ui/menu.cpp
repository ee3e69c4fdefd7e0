/*
 * Menu collects a box, captions, items and colours through chained setters; Choose runs the key
 * loop and calls Draw on each turn to repaint every item with the bar on the current one. When a
 * box is set, Choose saves the screen under it first and restores it at the end, so the box,
 * captions and items vanish; without a box they stay drawn. last_key_ keeps the key that ended the
 * loop.
 */
#include "ui/menu.h"

#include "platform/keyboard.h"
#include "runtime/conversions.h"

namespace serwis::ui {

using platform::screen;
namespace k = platform::keys;

Menu& Menu::Box(int top, int left, int bottom, int right, platform::BoxStyle style) {
  box_ = MenuBox{top, left, bottom, right, style};
  return *this;
}

Menu& Menu::Caption(int row, int col, std::string_view text) {
  captions_.push_back({row, col, std::string(text)});
  return *this;
}

Menu& Menu::Item(int row, int col, std::string_view text) {
  items_.push_back({row, col, std::string(text)});
  return *this;
}

Menu& Menu::Colours(platform::Attr normal, platform::Attr bar) {
  normal_ = normal;
  bar_ = bar;
  return *this;
}

// current is 1-based; a value out of range draws every item in the normal colour and leaves the
// cursor where it was.
void Menu::Draw(int current) const {
  platform::Attr normal = normal_.value_or(screen().colour().standard);
  platform::Attr bar = bar_.value_or(screen().colour().enhanced);
  for (size_t i = 0; i < items_.size(); ++i) {
    const Line& l = items_[i];
    screen().put(l.row, l.col, l.text, static_cast<int>(i) + 1 == current ? bar : normal);
  }
  if (current >= 1 && current <= static_cast<int>(items_.size())) {
    const Line& l = items_[current - 1];
    screen().set_cursor(l.row, l.col);
  }
}

int Menu::Choose(int initial) {
  // An empty menu returns 0 without drawing anything or reading a key, and last_key_ is left
  // unchanged.
  if (items_.empty()) return 0;
  // Stays empty unless there is a box; the restore below is done only in that case.
  platform::SavedRegion saved;
  platform::Attr normal = normal_.value_or(screen().colour().standard);
  if (box_) {
    saved = screen().save(box_->top, box_->left, box_->bottom, box_->right);
    screen().box(box_->top, box_->left, box_->bottom, box_->right, box_->style, normal,
                 /*fill_inside=*/true);
  }
  for (const Line& c : captions_) screen().put(c.row, c.col, c.text, normal);
  const int n = static_cast<int>(items_.size());
  int current = (initial >= 1 && initial <= n) ? initial : 1;
  // -1 means still choosing; 0 is Esc; 1 to n is a taken choice.
  int chosen = -1;
  while (chosen < 0) {
    Draw(current);
    int key = platform::wait_key("menu");
    last_key_ = key;
    switch (key) {
      case k::kEsc: chosen = 0; break;
      case k::kEnter: chosen = current; break;
      // Wraps round: with n = 4, Up from choice 1 goes to 4, and Down from 4 goes to 1.
      case k::kUp: case k::kLeft: current = current == 1 ? n : current - 1; break;
      case k::kDown: case k::kRight: current = current == n ? 1 : current + 1; break;
      case k::kHome: case k::kPgUp: current = 1; break;
      case k::kEnd: case k::kPgDn: current = n; break;
      default:
        // Only bytes 33-255 are matched, so a space and the special keys outside that range do
        // nothing.
        if (key > 32 && key < 256) {
          // The first choice whose first non-blank character is the key.
          std::string typed = runtime::Upper(std::string(1, static_cast<char>(key)));
          // The first item in order wins, compared upper-cased: with items " Dodaj" and "Drukuj",
          // typing d takes choice 1 at once, with no Enter needed.
          for (int i = 0; i < n; ++i) {
            const std::string& t = items_[i].text;
            size_t p = t.find_first_not_of(' ');
            if (p != std::string::npos &&
                runtime::Upper(t.substr(p, 1)) == typed) {
              current = i + 1;
              chosen = current;
              break;
            }
          }
        }
        break;
    }
  }
  // Repaints with the bar on the taken choice before any restore, so a menu without a box leaves
  // the choice shown highlighted.
  if (chosen > 0) Draw(chosen);
  if (box_) screen().restore(saved);
  return chosen;
}

}  // namespace serwis::ui
