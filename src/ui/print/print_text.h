// Small text helpers of the printing routines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace serwis::ui {

std::string TrimText(std::string_view s);      // blanks off both ends
std::string LeftTrimText(std::string_view s);  // blanks off the left

// The lines of a text file (DOS path) without their line ends; a line ends
// at CR LF or at a lone LF, and a last line without an end counts too. False
// when the file cannot be read.
bool ReadTextLines(std::string_view file, std::vector<std::string>* lines);

// Creates the file anew with the bytes; false when it cannot be written.
bool WriteTextFile(std::string_view file, std::string_view bytes);

}  // namespace serwis::ui
