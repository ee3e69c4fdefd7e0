/*
 * Carries out the viewer's commands. Each command talks to the user on status row 24 through a
 * Form or a message window, and may call printing and PDF routines by name. It copies the report
 * with CopyTextWithCrLf or the current table with CopyTableRecords. It returns a ViewerNext that
 * tells PROCESS_KEY whether to stay, redraw, go back to the start or leave. Copies made under
 * typed names go into the TXT folder through CopyTarget. The e-mail command reads M_SMTP and the
 * ZO table's E_MAIL field, checks them, builds a PDF and runs BLAT.EXE with the body in text.txt.
 */
#include "ui/viewer_commands.h"

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "ui/calculator.h"
#include "ui/entry_form.h"
#include "ui/mail_command.h"
#include "ui/message_window.h"
#include "ui/print/report_output.h"
#include "ui/table_copy.h"
#include "ui/text_editor.h"
#include "ui/text_files.h"
#include "ui/text_viewer.h"

namespace serwis::ui {

using runtime::CallByName;
using runtime::Value;
namespace k = platform::keys;

namespace {

// Trims blanks only, not tabs; an all-blank string gives "".
std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// A result that is not logical counts as false.
bool IsTrue(const Value& v) { return v.is_logical() && v.logical(); }

// A character variable, or `fallback` when it does not exist.
std::string TextVar(std::string_view name, std::string_view fallback = "") {
  const Value* v = runtime::Variables::Global().Find(name);
  return v && v->is_char() ? v->str() : std::string(fallback);
}

void ClearStatusRow() { platform::screen().put(24, 0, std::string(80, ' ')); }

// Printing goes ahead only when DRUKOWAC returns logical true.
bool PrinterReady() { return IsTrue(CallByName("DRUKOWAC")); }

// Asks for a copy name on row 24. Returns the trimmed name, or "" after
// telling why nothing is copied.
std::string AskCopyName(std::string_view label) {
  ClearStatusRow();
  Value name(std::string(50, ' '));
  Form form;
  form.Say(24, 0, label);
  form.Get(24, static_cast<int>(label.size()) + 1, &name, std::string(50, '!'));
  form.Read();
  std::string typed = Trim(name.str());
  // The message tells whether the form ended with Enter on an empty name or with another key.
  if (typed.empty()) {
    OKNO_(form.last_key() == k::kEnter ? "Nie kopiuje (nie podano pliku)"
                                       : "Nie kopiuje (brak Enter)");
  }
  return typed;
}

// Copies the report into the folder TXT under `name`; returns the copy.
std::string CopyReport(const TextViewer& viewer, const std::string& target) {
  (void)platform::make_folder("TXT");
  (void)platform::delete_file(target);
  // The copy's result is not checked; the target name is returned either way.
  CopyTextWithCrLf(viewer.file(), target);
  return target;
}

}  // namespace

std::string CopyTarget(std::string_view typed, std::string_view extension) {
  std::string name = Trim(typed);
  // The extension test is a case-insensitive substring search anywhere in the name. " dane " with
  // ".DBF" gives "TXT\dane.DBF", and "raport.txt" keeps its own extension.
  if (runtime::Upper(name).find(runtime::Upper(extension)) != std::string::npos)
    return "TXT\\" + name;
  return "TXT\\" + name + std::string(extension);
}

std::string EditCopyName(std::string_view report_file) {
  // Names of 8 characters or fewer give "". "rob\r1.prn" (10 characters) gives substr(4, 2) =
  // "r1".
  if (report_file.size() <= 8) return {};
  return std::string(report_file.substr(4, report_file.size() - 8));
}

std::string PartialCopyName(std::string_view report_file) {
  // An empty name stays empty instead of taking size() - 1 of zero. "rob\w.prn" gives "rob\w.pr".
  return std::string(report_file.substr(0, report_file.empty() ? 0 : report_file.size() - 1));
}

ViewerNext PrintWholeFile(TextViewer& viewer) {
  // Goes back to the start of the file even when the printer is not ready.
  if (PrinterReady()) CallByName("FILETOPRINTER", {Value(viewer.file())});
  return ViewerNext::kToStart;
}

ViewerNext PrintPartOfFile(TextViewer& viewer) {
  ClearStatusRow();
  Value from(std::string(20, ' ')), to(std::string(20, ' '));
  Form form;
  form.Say(24, 0, "Druk od wiersza :");
  form.Get(24, 18, &from, std::string(20, '!'));
  form.Say(24, 42, "     do wiersza :");
  form.Get(24, 60, &to, std::string(20, '!'));
  bool accepted = form.Read();
  std::string from_text = Trim(from.str()), to_text = Trim(to.str());
  // Esc, or both fields left blank, returns without printing.
  if (!accepted || (from_text.empty() && to_text.empty())) return ViewerNext::kRedraw;
  if (!PrinterReady()) return ViewerNext::kToStart;
  // The printer name defaults to "EPSON" when the M_DRUKARKA variable does not exist.
  std::string printer = runtime::Upper(TextVar("M_DRUKARKA", "EPSON"));
  // rfind at position 0 is a prefix test: any printer name starting with "PACKARD".
  if (printer.rfind("PACKARD", 0) == 0) {
    Value lines = CallByName("CZYT_TXT_", {Value(viewer.file()), Value(from_text), Value(to_text)});
    std::string numbers = lines.is_char() ? lines.str() : std::string();
    // The CZYT_TXT_ result is padded to 12 characters and split into two 6-character arguments. A
    // result that is not text gives two blank arguments.
    numbers.resize(12, ' ');
    CallByName("FILETOPRINTER",
               {Value(viewer.file()), Value(numbers.substr(0, 6)), Value(numbers.substr(6, 6))});
  } else {
    std::string copy = PartialCopyName(viewer.file());
    // For other printers, the chosen lines are first copied into the PartialCopyName file, and
    // that copy is printed.
    CallByName("COPY_TXT", {Value(viewer.file()), Value(copy), Value(from_text), Value(to_text)});
    CallByName("FILETOPRINTER", {Value(copy)});
  }
  return ViewerNext::kToStart;
}

ViewerNext PrintAfterBlankLines(TextViewer& viewer) {
  ClearStatusRow();
  Value count(0.0);
  // Prompt returning false, or an unready printer, only redraws.
  if (!Prompt(24, 0, "ILE zrobic pustych wierszy:", &count, "99")) return ViewerNext::kRedraw;
  if (!PrinterReady()) return ViewerNext::kRedraw;
  std::string copy = PartialCopyName(viewer.file());
  CallByName("COPY_TXT", {Value(viewer.file()), Value(copy), count});
  CallByName("FILETOPRINTER", {Value(copy)});
  return ViewerNext::kRedraw;
}

ViewerNext ShowCalculator(TextViewer&) {
  RunCalculator();
  return ViewerNext::kRedraw;
}

ViewerNext CopyForPdf(TextViewer& viewer) {
  // The viewer is left after the PDF request copy is written.
  CopyTextWithCrLf(viewer.file(), "PDF" + StationCode() + ".TXT");
  return ViewerNext::kLeave;
}

ViewerNext CopyAndEdit(TextViewer& viewer) {
  std::string target = CopyReport(viewer, CopyTarget(EditCopyName(viewer.file())));
  EditTextFile(target);
  return ViewerNext::kRedraw;
}

ViewerNext CopyUnderTypedName(TextViewer& viewer) {
  std::string name = AskCopyName("Skopiowac do pliku TXT:");
  if (name.empty()) return ViewerNext::kRedraw;
  std::string target = CopyReport(viewer, CopyTarget(name));
  OKNO_("Skopiowano do " + target, 10.0);
  return ViewerNext::kRedraw;
}

ViewerNext CopyTableToDbf(TextViewer&) {
  std::string name = AskCopyName("Kopiowac do pliku DBF:");
  if (name.empty()) return ViewerNext::kRedraw;
  // Copying needs a table open in the current work area.
  runtime::Table* table = runtime::WorkAreas::Global().CurrentTable();
  if (!table) {
    OKNO_("Brak bazy");
    return ViewerNext::kRedraw;
  }
  (void)platform::make_folder("TXT");
  std::string target = CopyTarget(name, ".DBF");
  (void)platform::delete_file(target);
  runtime::Status st = CopyTableRecords(*table, target);
  OKNO_(st.ok() ? "Skopiowano do " + target : "Nie skopiowano: " + st.message());
  return ViewerNext::kRedraw;
}

ViewerNext SendByMail(TextViewer& viewer) {
  std::string server = Trim(TextVar("M_SMTP"));
  // kStay: nothing was drawn, so no redraw is needed when mail is not set up.
  if (!platform::file_exists("BLAT.EXE") || server.empty()) return ViewerNext::kStay;

  // The address of the current customer, when the customer table is open,
  // positioned and has one.
  std::string address;
  runtime::WorkAreas& areas = runtime::WorkAreas::Global();
  // FindAlias gives 0 when there is no ZO alias. Eof guards against reading a field while no
  // record is current.
  if (int area = areas.FindAlias("ZO")) {
    runtime::Table* zo = areas.TableAt(area);
    int field = zo ? zo->FieldIndex("E_MAIL") : -1;
    if (zo && field >= 0 && !zo->Eof()) {
      Value v = zo->Get(field);
      if (v.is_char()) address = v.str();
    }
  }
  // The fields are padded to fixed widths (address 40, text 50), so the Form edits full-length
  // buffers.
  address.resize(40, ' ');
  std::string greeting = "Pozdrawiam";
  greeting.resize(50, ' ');
  Value to(address), text(greeting);
  ClearStatusRow();
  Form form;
  form.Say(24, 0, "e_mail:");
  form.Get(24, 8, &to, "@S30");
  form.Say(24, 40, "tekst:");
  form.Get(24, 47, &text, "@S32");
  if (!form.Read()) return ViewerNext::kLeave;  // Esc: no e-mail

  std::string addr = Trim(to.str());
  // Without an '@' or the file E_POCZTA.TXT, the viewer is left without a message.
  if (addr.empty() || addr.find('@') == std::string::npos ||
      !platform::file_exists("E_POCZTA.TXT"))
    return ViewerNext::kLeave;
  // The address and the server go to the mail program as arguments; one
  // that is not plain is refused rather than passed on.
  if (!IsPlainMailAddress(addr)) {
    OKNO_("Niepoprawny adres e-mail: " + addr, 3.0);
    return ViewerNext::kLeave;
  }
  if (!IsPlainServerName(server)) {
    OKNO_("Niepoprawny serwer poczty: " + server, 3.0);
    return ViewerNext::kLeave;
  }
  Value pdf = CallByName("PDF_ZORENA", {Value(viewer.file())});
  std::string attachment = pdf.is_char() ? Trim(pdf.str()) : std::string();
  // The mail goes only with its attachment: without the PDF nothing is sent.
  if (attachment.empty() || !platform::file_exists(attachment)) {
    OKNO_("Nie mozna utworzyc pliku PDF - e-mail nie wyslany", 3.0);
    return ViewerNext::kLeave;
  }
  TWORZ_TXT(Trim(text.str()), "text.txt");  // the message body
  // The subject is built from the attachment's base name without its extension: "rob\zl123.pdf"
  // gives "Dowod zl123".
  std::string stem = attachment;
  size_t slash = stem.find_last_of("\\/");
  if (slash != std::string::npos) stem.erase(0, slash + 1);
  size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.erase(dot);
  std::string program = platform::to_host_path("BLAT.EXE");
  // A program path without a slash gets "./", so it names the file in the working folder.
  if (program.find('/') == std::string::npos) program = "./" + program;
  int exit_code = 0;
  platform::Status st = platform::run_program(
      MailCommand(program, platform::to_host_path("text.txt"), addr, server, "Dowod " + stem,
                  platform::to_host_path(attachment)),
      &exit_code);
  // Only a failure to start the program is reported; exit_code is not examined.
  if (!st.ok()) OKNO_("Nie wyslano: " + st.message(), 3.0);
  return ViewerNext::kLeave;
}

}  // namespace serwis::ui
