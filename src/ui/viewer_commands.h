// The viewer's commands beyond moving through the file: printing (through
// the printing routines, called by name), the calculator, copies of the
// report, the PDF request and e-mail.
#pragma once

#include <string>
#include <string_view>

namespace serwis::ui {

class TextViewer;

// What the viewer does after a command.
enum class ViewerNext {
  kStay,     // nothing changed on the screen
  kRedraw,   // something drew over the window: show it again
  kToStart,  // back to the start of the file
  kLeave,    // leave the viewer
};

ViewerNext PrintWholeFile(TextViewer& viewer);        // F5
ViewerNext PrintPartOfFile(TextViewer& viewer);       // Alt+F5
ViewerNext PrintAfterBlankLines(TextViewer& viewer);  // Ctrl+F5
ViewerNext ShowCalculator(TextViewer& viewer);        // Alt+K
ViewerNext CopyForPdf(TextViewer& viewer);            // Alt+P
ViewerNext SendByMail(TextViewer& viewer);            // Alt+E
ViewerNext CopyAndEdit(TextViewer& viewer);           // Alt+W
ViewerNext CopyUnderTypedName(TextViewer& viewer);    // Alt+T
ViewerNext CopyTableToDbf(TextViewer& viewer);        // Alt+B

// The copy named by the user: "TXT\" + name when it contains ".TXT", else
// "TXT\" + name + ".TXT" (`extension` in place of ".TXT" for table copies).
// The name is trimmed first.
std::string CopyTarget(std::string_view typed, std::string_view extension = ".TXT");

// The name of the editing copy: the report name without its first four and
// last four characters ("rob\wydruk1.prn" gives "wydruk1").
std::string EditCopyName(std::string_view report_file);

// The file name that Alt+F5 and Ctrl+F5 print from: the report name without
// its last character.
std::string PartialCopyName(std::string_view report_file);

}  // namespace serwis::ui
