// Small text-file routines of the report service.
#pragma once

#include <string>
#include <string_view>

namespace serwis::ui {

// KOP_TXT: creates `target` empty and writes every line of `source` to it,
// each followed by CR LF (a source line may end in CR LF or LF; a last line
// without an end gets one). False when either file cannot be used.
bool KOP_TXT(std::string_view source, std::string_view target);

// TWORZ_TXT: writes a file holding `text` followed by CR LF.
bool TWORZ_TXT(std::string_view text, std::string_view file);

}  // namespace serwis::ui
