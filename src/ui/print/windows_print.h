// Printing a text report: drawn on an ordinary office printer (W32TYPEFILE)
// or copied unchanged to the printer channel for a printer that understands
// the report's escape sequences itself (PRNTYPEFILE).
//
// Drawn printing reads the file in chunks of 20000 bytes and interprets:
// CR (next line; an LF after it is skipped), form feed (new page unless at
// most 7 bytes follow it), backspace overstrikes of Polish letters
// (POLSKIE), and the escapes that select orientation, pitch, point size,
// slant, weight and underline, plus ESC "I;file;left;top;right;bottom"
// pictures. Other bytes below 32 print as blanks. An escape that is not
// understood prints as it stands, its ESC as a blank. Lines before `first`
// are skipped (their escapes unread: printing from a later line starts in
// portrait, 20 pitch, normal weight); printing stops after line `last`.
// Lines are counted from 1 by their CRs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/print/draw_surface.h"

namespace serwis::ui {

// The folders tried for a file name without a folder part: the default
// folder, then each folder of the search path (";" or "," separated).
void SetPrintSearchFolders(std::string default_folder, std::string search_path);
// The name under which the file is found: the first of those folders that
// holds it, else the name as given.
std::string FindPrintFile(std::string_view file);

// POLSKIE: letter, backspace, accent mark -> one code page 852 letter; any
// other first character gives the first and third characters unchanged.
std::string POLSKIE(std::string_view three);

// ADVD: the parts of `text` between separators; the last part is what
// follows the last separator (possibly empty).
std::vector<std::string> ADVD(std::string_view text, std::string_view separator = ";");

// Draws lines `first`..`last` of the host file onto `surface` as one
// document named `title`, with the left margin in characters. False (and
// the reason in *error) when the document cannot be started or finished or
// the file read.
bool DrawTextFile(const std::string& host_path, DrawSurface& surface, std::string_view title,
                  int left_margin, int first, int last, std::string* error);

// W32TYPEFILE: draws the lines into a PDF document and submits it to the
// destination of `printer` (see platform/printer.h). Shows "Cannot Create
// Printer" when the destination does not exist and "StartDoc() failed"
// when the document cannot be made; false then, and when the file cannot be
// opened (after the "Open Error: " question, answered without retry).
bool W32TYPEFILE(std::string_view file, std::string_view printer, int left_margin, int first,
                 int last);

// PRNTYPEFILE: writes CR LF, then lines `first`..`last` of the file, each
// preceded by `left_margin` blanks and followed by its own line end, to the
// printer channel (printer on, screen echo off while it runs; both are put
// back afterwards). The channel's target is the caller's business.
bool PRNTYPEFILE(std::string_view file, int left_margin, int first, int last);

}  // namespace serwis::ui
