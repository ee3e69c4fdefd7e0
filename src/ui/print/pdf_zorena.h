// Converting print files to PDF on request: choosing the file name, preparing
// the source and writing the document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace serwis::ui {

// What the PDF writer needs from the screen. The screen layer supplies a
// real one; the default asks nothing and shows nothing.
class PdfScreen {
 public:
  virtual ~PdfScreen() = default;
  // Asks "nazwa pliku PDF:" (30 characters, boxed at rows 9-11) offering
  // `proposal`; returns the answer.
  virtual std::string AskName(const std::string& proposal) { return proposal; }
  // Shows `text` for `seconds`.
  virtual void Notice(const std::string& /*text*/, int /*seconds*/) {}
  // Puts back the screen and cursor as they were before the conversion.
  virtual void Restore() {}
};

// On whose behalf the conversion runs, as seen in the calling chain.
enum class PdfCaller {
  kOther,
  kInvoicePrintout,  // the invoice printout: the document names the file
  kOrderSender,      // the order sender: the order number names the file
};

// Everything one conversion reads from the shared variables.
struct PdfJob {
  std::string print_file;    // source, DOS path (PLIK)
  std::string printer;       // printer model (M_DRUKARKA)
  int station = 1;           // station number (STACJA)
  std::string name;          // file name, or the document type
  std::string number;        // document number; empty for a plain name
  std::string folder;        // output folder; empty means "PDF"
};

// The DOS path of the PDF of `job`: folder + "\" + name + ".PDF", or for a
// document folder + "\" + type without trailing blanks + "_" + number without
// leading blanks + ".PDF".
std::string PdfTarget(const PdfJob& job);

// Writes the PDF of `job` and returns its DOS path. "" when nothing was
// written: a missing source ("Brak " + source) or a file or folder that
// cannot be made is shown through `screen` and, in an unattended (headless)
// run, appended to error.log. A
// dot-matrix print file from the station folder "ROB\" is first converted to
// laser-printer sequences in "ROB\PDF" + station + ".TXT". The logo
// "LOGO.data" and the marker "FAPI.TXT" are looked up in the working folder;
// the creation time comes from the clock.
std::string CreatePdf(const PdfJob& job, PdfScreen& screen);

// CreatePdf with the source, printer and station taken from PLIK,
// M_DRUKARKA and STACJA; the path written is also stored in WYDRUK2.
std::string TWORZ_PDF(std::string_view name, std::string_view number = {},
                      std::string_view folder = {});
std::string TWORZ_PDF(std::string_view name, std::string_view number,
                      std::string_view folder, PdfScreen& screen);

// Converts a print file to PDF and returns the path written ("" when nothing
// was written). `args`:
//  - none: the current print file (PLIK); for the order sender the order
//    number M_NR_ZAM names the file, otherwise the name is asked with the
//    print file's name as proposal. A missing print file shows
//    "Brak " + PLIK_PRN.
//  - one existing file: that file, the name asked as above. The proposal
//    is the file name less its first 4 and last 4 characters, and of what
//    is left only the part after the last folder separator.
//  - type, number[, folder]: the document's PDF.
// For the invoice printout the document (M_RD, M_NRD) names the file.
std::string PDF_ZORENA(const std::vector<runtime::Value>& args,
                       PdfCaller caller, PdfScreen& screen);

}  // namespace serwis::ui
