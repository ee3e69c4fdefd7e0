// The report-to-file service: a routine's print output goes into a text
// file, which is then shown in the viewer (or printed).
//
// The routine is called by name through the call-by-name registry, with the
// extra arguments given. C++ callers that want results back through
// arguments pass a body instead (ReportBody), which captures what it needs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace serwis::ui {

using ReportBody = std::function<void()>;

// INITDRUK: print output to `file` (created anew), screen echo off.
bool INITDRUK(std::string_view file);
// CLOSEDRUK: screen echo on, print output back to the screen.
void CLOSEDRUK();

// The file a report is written to: `file` itself when it is missing or can
// be removed (it is removed); otherwise the first of the names with the two
// characters before the last four replaced by 51, 52 ... 99 that is missing
// or can be removed; when none can, the last name tried.
std::string FreeReportFile(std::string_view file);

// VIEW_DRUK: when `routine` is not empty, the file is removed (or replaced
// by a numbered name, see FreeReportFile), the print output is redirected
// into it with screen echo off, the routine runs by name with `args`, and
// the output is restored. Then the file is shown in the viewer, or
// "Brak pliku " + file when it does not exist. With "KOPIA.TXT" present
// "PRACUJESZ NA KOPII" is shown first; with "AAA.111" present the routine's
// name is the first line of the file. After the viewer a pending PDF
// request ("PDF.TXT" and "PDF" + station + ".TXT") hands the file to the PDF
// writer. Returns true. The name actually used is left in *used_file when
// given.
bool VIEW_DRUK(std::string_view routine, std::string_view file,
               const std::vector<runtime::Value>& args = {},
               std::string* used_file = nullptr);
// The same with a C++ body in place of a routine called by name; `name`
// stands for the routine where a name is written.
bool VIEW_DRUK(std::string_view name, const ReportBody& body, std::string_view file,
               std::string* used_file = nullptr);

// VIEW_DRUK2: produces the file like VIEW_DRUK, showing "PROSZE CZEKAC ..."
// while the routine runs, and shows no viewer.
bool VIEW_DRUK2(std::string_view routine, std::string_view file,
                const std::vector<runtime::Value>& args = {},
                std::string* used_file = nullptr);

// VIEW5_DRUK: produces the file like VIEW_DRUK2 (an old file is not removed
// first: it is overwritten), then, when the file exists and the printer is
// ready (DRUKOWAC), writes its lines with leading blanks removed straight to
// the printer channel; "Brak pliku " + file when it does not exist.
bool VIEW5_DRUK(std::string_view routine, std::string_view file,
                const std::vector<runtime::Value>& args = {});

// The station number as two digits ("PDF" + NN + ".TXT" and similar names).
std::string StationCode();

}  // namespace serwis::ui
