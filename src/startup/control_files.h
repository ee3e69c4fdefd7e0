#pragma once

#include <string>

#include "runtime/value.h"

namespace serwis::startup {

// CZYT_TXT: the whole text of a small control file with every space, CR, LF
// and form feed removed. "" for an empty name, a missing or an empty file.
std::string CZYT_TXT(const std::string& file);

// POMIN_RD: the document kinds to skip, from "POMINAC.TXT" (found in either
// case), as ",KIND,KIND," with spaces and line breaks removed, so that callers
// test membership with "," + kind + "," occurring in it. "" when the file is
// missing or empty.
std::string POMIN_RD();

// The cut-over date from "DATA.RR": its first ten characters as dd.mm.yyyy.
// A missing file, rubbish or a date later than `today` mean no cut-over,
// which is written 01.01.2001.
runtime::Date CutOverDate(runtime::Date today);

}  // namespace serwis::startup
