// Reading print files line by line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace serwis::formats {

// Longest stretch read for one line: a line of up to 398 characters with its
// CR LF.
inline constexpr size_t kLineWindow = 400;

// Reads the line of `file` at `*position` into `*line`, without its line
// end, moves `*position` to the next line and returns true; returns false
// (line empty) only when the position is already at the end of the file (or
// the file cannot be read).
//
// Up to 400 bytes are read from the position. The line ends at the
// first CR LF (the position moves past the LF); a CR before it stays in the
// line (an overprint line: "abc" CR "def" CR LF is one line). Only when the
// 400 bytes hold no CR LF does the first lone CR end the line (the position
// moves past it).
//
// More tolerant than a plain 400-byte reader, which reads a longer line as
// "": a CR LF split by the end of the 400 bytes still ends the line, and a
// line longer than 400 bytes without a CR is read in pieces of 400 bytes
// (a CR LF right after a piece ends the line). A last line without a line
// end is returned as it is. Every call makes progress.
bool FREADLINE(platform::File& file, std::uint64_t* position, std::string* line);

}  // namespace serwis::formats
