// Writing a print file as a PDF 1.4 document, without any PDF library.
//
// One A4 page (595 x 842 points) per 60 source lines, drawn from y = 820 down
// in steps of 13 points at x = 22, in a monospaced font at two sizes (/F1 16
// for large print, /F2 8 for small print). Polish accents are drawn as
// separate overlay strings above the base letters. An optional logo image is
// drawn at the top of the first page.
//
// The file layout is fixed object by object: 1 information, 4000+n the
// content of page n, 100+n page n, 5 a bare number, 7 and 9 the fonts, 8 the
// font descriptor (11 its copy for the small-print font), 6 the logo image,
// 3 the page tree, 2 the catalog, 701 the viewer preferences; then the
// cross-reference table and the trailer with a fixed document ID.
#pragma once

#include <string>

#include "runtime/status.h"

namespace serwis::formats {

inline constexpr int kLinesPerPage = 60;

struct PdfOptions {
  // Creation time as "yyyymmddhhmmss".
  std::string creation_time;
  // Buyer-block lines are also recognised by print-size sequences alone.
  bool buyer_by_sequences = false;
  // Host path of the logo (raw 8-bit RGB pixels, 659 x 144); empty for none.
  std::string logo_path;
};

// Converts the print file at host path `source` into a PDF at host path
// `target`. `*pages` (when given) receives the number of pages written.
runtime::Status WritePdfDocument(const std::string& source,
                                 const std::string& target,
                                 const PdfOptions& options,
                                 int* pages = nullptr);

}  // namespace serwis::formats
