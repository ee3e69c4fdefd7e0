// The frame every norm printout shares: the firm's name and address with
// today's date, the title, and the closing footer; the line characters of
// code page 852 the boxes are drawn with.
#pragma once

#include <string>
#include <string_view>

namespace serwis::production {

namespace box {
inline constexpr char kVertical = char(0xB3);    // │
inline constexpr char kHorizontal = char(0xC4);  // ─
inline constexpr char kDown = char(0xC2);        // ┬
inline constexpr char kCross = char(0xC5);       // ┼
inline constexpr char kUp = char(0xC1);          // ┴
inline constexpr char kDouble = char(0xCD);      // ═
}  // namespace box

// "NODB,  MODB,  UODB" (each trimmed) with "DATA : " + today at column 58,
// then the title.
void PrintoutHeading(std::string_view title);
// A blank line and "Program »PROLIN«".
void PrintoutFooter();

// The text right-aligned in `width` (unchanged when longer).
std::string PadLeft(std::string_view text, size_t width);

}  // namespace serwis::production
