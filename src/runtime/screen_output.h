#pragma once
// Screen output of the execution model: text at a row/column in the current
// colour, through the platform screen.

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace serwis::runtime {

// Writes text at row (0-24), column (0-79) in the current standard colour.
void SayAt(int row, int col, std::string_view text);
inline void SayAt(int row, int col, const char* text) { SayAt(row, col, std::string_view(text)); }
inline void SayAt(int row, int col, const std::string& text) {
  SayAt(row, col, std::string_view(text));
}
// Writes a value as line output shows it.
void SayAt(int row, int col, const Value& value);
// Sets the colour string ("W+/B,N/W"); returns the previous one.
std::string SetColour(std::string_view colour);

}  // namespace serwis::runtime
