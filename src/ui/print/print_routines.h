// The printing routines of the report viewer and of the jobs: getting the
// printer ready, printing a report file whole or in part, the copies made
// for partial and padded printing, and printing a routine's output at once.
//
// Where a job goes (see platform/printer.h): the configuration setting
// "PRINTERNAME" names the printer ("" = the queue of port LPT1, "DEFAULT..."
// = the system's default queue); "PRINTERTYPE" "WIN32" draws the report as
// pages, any other type sends its bytes unchanged. Files whose names contain
// "ELTRON" or "ZEBRA" go unchanged to the label printer "ELTRON".
//
// The viewer and the jobs call these by name; RegisterPrintRoutines() puts
// them into the call-by-name registry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace serwis::ui {

// Registers DRUKOWAC, FILETOPRINTER, MOJSET_LPT, MARGINES, COPY_TXT (texts
// or a count), CZYT_TXT_, DRUKUJ, MOJ_DRUK (on the file named by PLIK) with
// DRUK_BLAD (see print_direct.h), W32TYPEFILE, PRNTYPEFILE and POLSKIE (see
// windows_print.h).
void RegisterPrintRoutines();

// The port the station prints to line by line ("LPT1" or "LPT2"), as
// MOJSET_LPT last set it.
std::string StationPort();

// DRUKOWAC: "PRZYGOTUJ DRUKARKE" and a key (none when Space was the last
// key); Esc gives false. Tab with the marker "LPT.TXT" offers the choice of
// LPT1/LPT2 (into M_LPT). Then MOJSET_LPT. True when the printer is ready,
// when M_LPT is "LPT2" or when "DRUKUJ.TXT" exists; otherwise
// "DRUKARKA NIE JEST GOTOWA " and a key: Esc gives false, any other key the
// printer's readiness.
bool DRUKOWAC();

// MOJSET_LPT: with the marker "LPT.TXT", the station port becomes M_LPT
// ("LPT2", else "LPT1"). Returns true.
bool MOJSET_LPT();

// MARGINES: asks "Lewy margines:" (two digits) in the message box; that
// many blanks, or "" on Esc or 0.
std::string MARGINES();

// Names of programs whose presence in the working folder makes a print
// started with F5 ask for a left margin first (none by default).
void SetMarginPrograms(std::vector<std::string> names);
// True when F5 was the last key and one of those programs is present.
bool MarginWanted();

// FILETOPRINTER: prints the file, or its lines `first`..`last` given as
// texts (empty: 0 and 999999). False after Esc as the last key or when
// first >= last; otherwise true (a job that fails is reported on screen).
bool FILETOPRINTER(std::string_view file, std::string_view first = "",
                   std::string_view last = "");

// COPY_TXT with texts: into `target` (created anew) the lines of `source`
// from the first whose left-trimmed upper-case text begins with `from_text`
// (left-trimmed, upper-cased) to the first written line that begins with
// `to_text`, preceded by ESC "3" blank ESC "!" 05. False when a file cannot
// be used.
bool COPY_TXT(std::string_view source, std::string_view target, std::string_view from_text,
              std::string_view to_text);
// COPY_TXT with a count: the printer set-up (PCL 20 pitch for a "PACKARD"
// M_DRUKARKA, else ESC "3" blank ESC "!" 05), `count` empty lines, then
// every line of `source`. Every line is followed by CR LF.
bool COPY_TXT(std::string_view source, std::string_view target, int count);

// CZYT_TXT_: the numbers (6 positions each) of the first line whose trimmed
// upper-case text begins with `from_text` (1 when none) and of the first
// later line that begins with `to_text` (999999 when none or `to_text` is
// empty).
std::string CZYT_TXT_(std::string_view file, std::string_view from_text,
                      std::string_view to_text);

// DRUKUJ: after DRUKOWAC, runs `routine` by name with `args` with the print
// output in "rob\druk" + station + ".prn", prints that file and deletes it.
// Nothing happens when DRUKOWAC is refused.
bool DRUKUJ(std::string_view routine, const std::vector<runtime::Value>& args = {});

// The printer set-up sequences the routines write.
std::string PclSetup20Pitch();   // ESC &l0O ... (s20H (s10V ...
std::string PclSetup22Pitch();  // the "PACKARDL" variant: (s22H (s4V
std::string EpsonSetup(char spacing);  // ESC "3" spacing ESC "!" 05

}  // namespace serwis::ui
