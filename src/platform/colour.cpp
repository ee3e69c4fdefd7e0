/*
 * Turns xBase colour strings into DOS attribute bytes. parse_colour splits the text at commas and
 * passes the first two pieces to parse_colour_pair, which splits a piece at the slash, trims
 * spaces and quotes from each side and lets parse_side turn letters into colour bits and '+'/'*'
 * into the bright bit. One unreadable side makes the whole pair return its fallback.
 */
#include "platform/colour.h"

#include <cctype>
#include <vector>

#include "platform/ascii.h"

namespace serwis::platform {
namespace {

// Strips spaces and double quotes from both ends, so "\"W+/N\"" becomes W+/N.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '"')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '"')) s.remove_suffix(1);
  return s;
}

// One side of a pair: colour bits from the letters, brightness from '+'/'*'.
// Returns false when a character is not part of a colour.
bool parse_side(std::string_view side, int* colour, bool* bright) {
  int bits = 0;
  bool any = false;
  *bright = false;
  for (char raw : side) {
    char c = platform::AsciiUpper(raw);
    switch (c) {
      case 'N': any = true; break;
      case 'B': bits |= 1; any = true; break;
      case 'G': bits |= 2; any = true; break;
      case 'R': bits |= 4; any = true; break;
      case 'W': bits |= 7; any = true; break;
      case 'U': bits = 1; any = true; break;
      case 'I': bits = 0; any = true; break;
      case 'X': bits = 0; any = true; break;
      case '+': case '*': *bright = true; break;
      case ' ': break;
      default: return false;
    }
  }
  // A side of "+" alone passes with colour 0, so its value becomes 8.
  if (!any && !*bright) return false;
  *colour = bits;
  return true;
}

}  // namespace

Attr parse_colour_pair(std::string_view pair, Attr fallback) {
  pair = trim(pair);
  if (pair.empty()) return fallback;
  size_t slash = pair.find('/');
  std::string_view fore_text = pair.substr(0, slash);
  std::string_view back_text = slash == std::string_view::npos ? "" : pair.substr(slash + 1);

  // Each side starts from the fallback's half: with fallback 0x07, "/B" keeps foreground 7 and
  // gives 0x17.
  int fore = attr_fore(fallback), back = attr_back(fallback);
  int colour;
  bool bright;
  // "I" alone is inverse: black on white.
  if (trim(fore_text) == "I" || trim(fore_text) == "i") return make_attr(0, 7);
  if (!trim(fore_text).empty()) {
    if (!parse_side(trim(fore_text), &colour, &bright)) return fallback;
    // For example "W+" gives 7 | 8 = 15.
    fore = colour | (bright ? 8 : 0);
  }
  if (!trim(back_text).empty()) {
    if (!parse_side(trim(back_text), &colour, &bright)) return fallback;
    back = colour | (bright ? 8 : 0);
  } else if (slash == std::string_view::npos) {
    back = 0;
  }
  return make_attr(fore, back);
}

ColourSet parse_colour(std::string_view text, const ColourSet& base) {
  ColourSet out = base;
  std::string_view t = trim(text);
  // A blank string gives the defaults, not `base`.
  if (t.empty()) return ColourSet();
  out.text = std::string(text);
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t comma = t.find(',', start);
    parts.push_back(t.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                    : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // An empty piece such as the first of ",N/W" keeps the base value, since parse_colour_pair
  // returns its fallback on empty text; pieces after the second are ignored.
  if (parts.size() > 0) out.standard = parse_colour_pair(parts[0], base.standard);
  if (parts.size() > 1) out.enhanced = parse_colour_pair(parts[1], base.enhanced);
  return out;
}

}  // namespace serwis::platform
