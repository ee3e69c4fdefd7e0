/*
 * Runs a report routine with the print channel redirected into a text file, then shows, prints or
 * just keeps that file. Produce is the shared core: it picks the file, calls INITDRUK, runs the
 * body, and calls CLOSEDRUK from a scope guard, so the global PrinterChannel goes back to the
 * screen even when the body throws. VIEW_DRUK adds the viewer and the PDF hand-over, VIEW_DRUK2
 * only produces the file, and VIEW5_DRUK sends the produced file raw to a printer. Each variant
 * saves the message-box screen region first and restores it afterwards.
 */
#include "ui/print/report_output.h"

#include <cstdio>

#include "platform/file_system.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"
#include "runtime/variables.h"
#include "ui/message_window.h"
#include "ui/text_viewer.h"

namespace serwis::ui {

using runtime::PrinterChannel;
using runtime::Value;

namespace {

// The message box region (one row below the frame), restored after a report.
platform::SavedRegion SaveMessageBox() { return platform::screen().save(15, 30, 20, 72); }

// A file may be reused when it is missing, or no station has it open and it
// can be deleted.
bool Removable(const std::string& file) {
  if (!platform::file_exists(file)) return true;
  // A file still open at another station is never deleted here; FreeReportFile then tries the
  // numbered names.
  if (platform::FileInUse(platform::to_host_path(file).c_str())) return false;
  return platform::delete_file(file).ok();
}

void WriteRoutineName(std::string_view name) {
  // AAA.111 counts only by being present. The name is written before the body runs, so it is the
  // first output in the file.
  if (platform::file_exists("AAA.111")) PrinterChannel::Global().Continue(name);
}

// Runs `body` with the print output in the file; returns the name used.
std::string Produce(std::string_view name, const ReportBody& body, std::string_view file,
                    bool remove_old) {
  // With remove_old false the given name is used as it is, and INITDRUK overwrites the old
  // contents.
  std::string target = remove_old ? FreeReportFile(file) : std::string(file);
  INITDRUK(target);
  // Output goes back to the screen however the routine ends.
  struct Close {
    ~Close() { CLOSEDRUK(); }
  } close;
  WriteRoutineName(name);
  body();
  return target;
}

ReportBody ByName(std::string_view routine, const std::vector<Value>& args) {
  std::string name(routine);
  // The name and arguments are captured by value, so the body does not depend on the caller's
  // string_view.
  return [name, args] { runtime::CallByName(name, args); };
}

// True for an empty text or one of blanks only; callers take that to mean no routine was given.
bool Trimmed(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// After the viewer: a PDF request of this station hands the file to the PDF
// writer.
void PdfHandOver(const std::string& file) {
  if (!platform::file_exists("PDF.TXT")) return;
  if (!platform::file_exists(file)) return;
  // The request file belongs to one station: a StationCode of "03" looks for PDF03.TXT.
  std::string request = "PDF" + StationCode() + ".TXT";
  if (!platform::file_exists(request)) return;
  (void)platform::delete_file(request);
  runtime::CallByName("PDF_ZORENA", {Value(file)});
}

bool ViewProduced(std::string_view name, const ReportBody* body, std::string_view file,
                  std::string* used_file) {
  platform::SavedRegion box = SaveMessageBox();
  if (platform::file_exists("KOPIA.TXT")) OKNO_("PRACUJESZ NA KOPII");
  std::string target(file);
  // Without a body the file is expected to exist already and is only shown.
  if (body) target = Produce(name, *body, file, /*remove_old=*/true);
  // The name is passed back before the existence check, so the caller gets it even when the file
  // is missing.
  if (used_file) *used_file = target;
  if (platform::file_exists(target)) {
    READTEXT(target);
  } else {
    OKNO_("Brak pliku " + target);
  }
  // The box is restored before the PDF hand-over, so any window the PDF writer opens sees the
  // screen as it was.
  platform::screen().restore(box);
  PdfHandOver(target);
  return true;
}

}  // namespace

bool INITDRUK(std::string_view file) {
  PrinterChannel& p = PrinterChannel::Global();
  // Only the status of opening the target is returned; echo off and printer on are set whatever it
  // was.
  bool ok = p.SetPrinterTo(file, /*overwrite=*/true).ok();
  p.SetConsole(false);
  p.SetPrinterOn(true);
  return ok;
}

void CLOSEDRUK() {
  PrinterChannel& p = PrinterChannel::Global();
  p.SetConsole(true);
  p.SetPrinterOn(false);
  (void)p.SetPrinterTo("");
}

std::string FreeReportFile(std::string_view file) {
  std::string name(file);
  if (Removable(name)) return name;
  std::string tried = name;
  // The replaced characters are the sixth and fifth from the end: REPORT01.TXT becomes
  // REPORT51.TXT, REPORT52.TXT and so on. A name shorter than six characters has them replaced at
  // its start.
  size_t at = name.size() >= 6 ? name.size() - 6 : 0;
  for (int n = 51; n <= 99; ++n) {
    tried = name;
    tried.replace(at, std::min<size_t>(2, name.size() - at), std::to_string(n));
    if (Removable(tried)) return tried;
  }
  // When no numbered name can be freed, REPORT99.TXT (the last tried) is returned anyway.
  return tried;
}

std::string StationCode() { return runtime::STR2(static_cast<int>(runtime::nvar("STACJA"))); }

bool VIEW_DRUK(std::string_view routine, std::string_view file, const std::vector<Value>& args,
               std::string* used_file) {
  // No routine: only the existing file is shown.
  if (Trimmed(routine)) return ViewProduced(routine, nullptr, file, used_file);
  ReportBody body = ByName(routine, args);
  return ViewProduced(routine, &body, file, used_file);
}

bool VIEW_DRUK(std::string_view name, const ReportBody& body, std::string_view file,
               std::string* used_file) {
  return ViewProduced(name, &body, file, used_file);
}

bool VIEW_DRUK2(std::string_view routine, std::string_view file, const std::vector<Value>& args,
                std::string* used_file) {
  platform::SavedRegion box = SaveMessageBox();
  std::string target(file);
  if (!Trimmed(routine)) {
    OKNO_("PROSZE CZEKAC ...", "...");
    target = Produce(routine, ByName(routine, args), file, /*remove_old=*/true);
  }
  if (used_file) *used_file = target;
  platform::screen().restore(box);
  return true;
}

bool VIEW5_DRUK(std::string_view routine, std::string_view file, const std::vector<Value>& args) {
  platform::SavedRegion box = SaveMessageBox();
  std::string target(file);
  if (!Trimmed(routine)) {
    OKNO_("PROSZE CZEKAC ...", "...");
    // The file is not freed first, so a name held at another station is still used.
    Produce(routine, ByName(routine, args), file, /*remove_old=*/false);
  }
  platform::screen().restore(box);
  if (!platform::file_exists(target)) {
    OKNO_("Brak pliku " + target);
    return true;
  }
  Value ready = runtime::CallByName("DRUKOWAC");
  if (!ready.is_logical() || !ready.logical()) return true;
  std::string text;
  // An unreadable file gives an empty text, which is still sent.
  if (!platform::ReadWholeFile(platform::to_host_path(target), &text).ok()) text.clear();
  // Only the blanks at the very start of the whole text are dropped, not those of later lines.
  size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  // The printer: the channel's current target, else the station's port.
  PrinterChannel& p = PrinterChannel::Global();
  // A target still set on the channel wins. Otherwise the station's M_LPT value is used with
  // trailing blanks cut, and LPT1 when M_LPT is missing, not a text, or blank.
  std::string device = p.Target();
  if (device.empty()) {
    const Value* lpt = runtime::Variables::Global().Find("M_LPT");
    device = (lpt && lpt->is_char() && !Trimmed(lpt->str())) ? lpt->str() : "LPT1";
    while (!device.empty() && device.back() == ' ') device.pop_back();
  }
  (void)p.SetPrinterTo(device, /*overwrite=*/false);
  p.SetConsole(false);
  p.SetPrinterOn(true);
  p.Raw(text);
  // CLOSEDRUK also clears the target, so the next print picks its device again.
  CLOSEDRUK();
  return true;
}

}  // namespace serwis::ui
