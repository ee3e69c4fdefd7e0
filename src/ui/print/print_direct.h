// Printing a report file line by line to the station's printer port, with
// page control: optional page footers from the print-format table, a page
// length taken from the printer model, and waiting out printer faults.
#pragma once

#include <string>
#include <string_view>

#include "platform/printer.h"
#include "runtime/printer.h"

namespace serwis::ui {

// The page footer of line-by-line printing (FF_STOPA). After each printed
// line the counter grows; a footer is due when it reaches lines per page - 1
// on a blank line or a line whose first character is ".", "*", "#", "-",
// "=", byte CD or byte C4, when it reaches lines per page + 3, or when the
// line holds "FF.BAT", "VAT.BAT" or "ST.BAT" in upper case (a batch marker). The footer: two line
// breaks, the firm name in 60 characters, byte AF, the mark, byte AE,
// "   Strona:" and the page number in 3 positions; after a batch marker the
// line "--- KONIEC ---"; a form feed; except after a batch marker, the next
// page's header line (title, 30 blanks, AF, mark, AE, "   Strona:", number).
class PageFooter {
 public:
  PageFooter(int lines_per_page, std::string title, std::string mark, std::string firm);
  // Called after `line` was printed; writes what is due. True when the line
  // was a batch marker: the print ends after its footer.
  bool AfterLine(std::string_view line, runtime::PrinterChannel& out);
  int page() const { return page_; }

 private:
  int lines_per_page_;
  std::string title_, mark_, firm_;
  int counter_ = 0;
  int page_ = 1;
};

// DRUK_BLAD: while the port's printer is not ready and Esc is not pressed,
// shows the fault's message and asks again every half second. True when the
// printer is ready; on Esc a bell, "PRZERWANO WYDRUK" for a second, false.
bool DRUK_BLAD(std::string_view port);
// The message shown for a printer condition.
std::string PrinterFaultMessage(platform::PrinterCondition condition);

// MOJ_DRUK: prints `file` line by line to the station port (see
// print_routines.h, StationPort) after DRUKOWAC. With `from_text`, lines
// before the first whose trimmed upper-case text begins with it are
// skipped and the printer set-up for M_DRUKARKA precedes it; with `to_text`
// the first printed line beginning with it is the last. Page layout from
// the print-format table in work area 111 (fields WIERSZY, PROGRAM,
// PROCEDURA, NODB, NODB1) when it is positioned on a record with WIERSZY >
// 0; a page length after the model name in M_DRUKARKA ("EPSON66") adds a
// rule and a form feed after that many lines. A print that reaches the end
// of the file gets four empty lines; every print ends with a line holding
// byte 1A. False when DRUKOWAC is refused.
bool MOJ_DRUK(std::string_view file, std::string_view from_text = "",
              std::string_view to_text = "");

}  // namespace serwis::ui
