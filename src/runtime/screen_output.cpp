/*
 * Sends screen output to the platform screen, turning a Value into its line-output text first.
 */
#include "runtime/screen_output.h"

#include "platform/screen.h"
#include "runtime/printer.h"

namespace serwis::runtime {

void SayAt(int row, int col, std::string_view text) { platform::screen().put(row, col, text); }

// The text is kept in a local so that the string_view passed on stays valid during the write.
void SayAt(int row, int col, const Value& value) { const std::string text = OutputText(value);
  SayAt(row, col, std::string_view(text)); }

std::string SetColour(std::string_view colour) { return platform::screen().set_colour(colour); }

}  // namespace serwis::runtime
