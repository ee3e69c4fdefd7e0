#pragma once
// xBase colour strings.
//
// A colour string is a comma-separated list of pairs "fore/back"; the first
// pair is the standard colour (ordinary output), the second the enhanced one
// (fields being edited, highlighted choices). Colour letters: N black,
// B blue, G green, BG cyan, R red, RB magenta, GR brown, W white; "+" makes
// the foreground bright, "*" the background (blink on DOS). The monochrome
// letters keep their DOS attribute values: U (underline) is blue on black on
// a colour screen, I (inverse) black on white, X blank (black on black). A pair may be wrapped in double quotes
// ("\"RG+/N\""); the quotes are ignored. An attribute byte is DOS-style:
// foreground in the low nibble, background in the high nibble.
#include <cstdint>
#include <string>
#include <string_view>

namespace serwis::platform {

using Attr = std::uint8_t;

constexpr Attr make_attr(int fore, int back) {
  return static_cast<Attr>((fore & 0x0F) | ((back & 0x0F) << 4));
}
constexpr int attr_fore(Attr a) { return a & 0x0F; }
constexpr int attr_back(Attr a) { return (a >> 4) & 0x0F; }

// Attribute of one pair such as "W+/N"; `fallback` when the text is empty or
// not a colour.
Attr parse_colour_pair(std::string_view pair, Attr fallback);

struct ColourSet {
  std::string text = "W/N,N/W";  // as set, returned by set_colour()
  Attr standard = make_attr(7, 0);
  Attr enhanced = make_attr(0, 7);
};

// Parses a full colour string; missing pairs keep the values of `base`.
ColourSet parse_colour(std::string_view text, const ColourSet& base = ColourSet());

}  // namespace serwis::platform
