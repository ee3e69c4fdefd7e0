// Small text-file routines of the report service.
#pragma once

#include <string>
#include <string_view>

namespace serwis::ui {

// Creates `target` empty and writes every line of `source` to it, each
// followed by CR LF (a source line may end in CR LF or LF; a last line
// without an end gets one). False when either file cannot be used. Routine
// KOP_TXT of the call-by-name registry.
bool CopyTextWithCrLf(std::string_view source, std::string_view target);

// TWORZ_TXT: writes a file holding `text` followed by CR LF.
bool TWORZ_TXT(std::string_view text, std::string_view file);

}  // namespace serwis::ui
