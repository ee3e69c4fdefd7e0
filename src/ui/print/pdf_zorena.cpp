/*
 * Turns a print file into a PDF for the scripts that call PDF_ZORENA and TWORZ_PDF. These build a
 * PdfJob from PLIK, M_DRUKARKA and STACJA plus a name that is given, read from a variable or asked
 * through PdfScreen. CreatePdf checks the source and folder, converts dot-matrix codes when
 * needed, and passes the file to WritePdfDocument. Failures reach the screen, and error.log when
 * headless; the path written, possibly empty, is stored in WYDRUK2.
 */
#include "ui/print/pdf_zorena.h"

#include <cstdio>

#include "formats/pdf_document.h"
#include "ui/print/print_codes.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"

namespace serwis::ui {

using formats::PdfOptions;
using formats::WritePdfDocument;

namespace {

std::string TrimRight(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? "" : std::string(s.substr(0, end + 1));
}

std::string TrimLeft(std::string_view s) {
  const size_t start = s.find_first_not_of(' ');
  return start == std::string_view::npos ? "" : std::string(s.substr(start));
}

std::string TextVar(std::string_view name, std::string_view fallback = "") {
  const runtime::Value* v = runtime::Variables::Global().Find(name);
  // Only character values count; a missing or numeric variable yields the fallback.
  return v && v->is_char() ? v->str() : std::string(fallback);
}

// A variable as text: numbers in their shortest form.
std::string ValueText(std::string_view name) {
  const runtime::Value* v = runtime::Variables::Global().Find(name);
  if (v == nullptr) return "";
  if (v->is_num()) return TrimLeft(runtime::Str(v->num()));
  return v->is_char() ? v->str() : "";
}

int NumberVar(std::string_view name, int fallback) {
  const runtime::Value* v = runtime::Variables::Global().Find(name);
  // Fractional values are truncated toward zero.
  return v && v->is_num() ? static_cast<int>(v->num()) : fallback;
}

std::string CreationTime() {
  const platform::DateTime t = platform::now();
  char buf[32];
  // The result is fourteen digits, running from the year down to the second.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.year, t.month,
                t.day, t.hour, t.minute, t.second);
  return buf;
}

// Print file name without the folder "rob\" and the extension. A file from
// elsewhere ("C:\VAT\VAT_R.TXT") leaves a path; the proposal is only its
// last part, a plain name for the PDF folder.
std::string ProposedName(std::string_view file) {
  // The name lies between a 4-character prefix and a 4-character extension. "ROB\FAKTURA.TXT"
  // gives "FAKTURA", and "C:\VAT\VAT_R.TXT" gives "AT\VAT_R", which is cut to "VAT_R". Eight
  // characters or fewer give "".
  if (file.size() <= 8) return "";
  std::string_view name = file.substr(4, file.size() - 8);
  const size_t separator = name.find_last_of("\\/:");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  return std::string(name);
}

// A PDF that could not be made is said on screen; an unattended run has no
// one watching, so it is also written to error.log.
void ReportFailure(PdfScreen& screen, const std::string& text) {
  screen.Notice(text, 3);
  if (platform::screen().headless()) runtime::AppendErrorLog(text, "TWORZ_PDF");
}

std::string AskName(PdfScreen& screen, std::string_view file) {
  const std::string proposal = ProposedName(file);
  const std::string answer = TrimRight(screen.AskName(proposal));
  // A blank answer, including one of only spaces, keeps the proposal.
  return answer.empty() ? proposal : answer;
}

PdfJob JobFromVariables(std::string_view name, std::string_view number,
                        std::string_view folder) {
  PdfJob job;
  job.print_file = TextVar("PLIK");
  job.printer = TextVar("M_DRUKARKA");
  job.station = NumberVar("STACJA", 1);
  job.name = name;
  job.number = number;
  job.folder = folder;
  return job;
}

}  // namespace

std::string PdfTarget(const PdfJob& job) {
  const std::string folder = job.folder.empty() ? "PDF" : job.folder;
  // Only the document form trims: name "FV  " with number "  12" gives "PDF\FV_12.PDF", while a
  // plain name is used as it stands.
  if (job.number.empty()) return folder + "\\" + job.name + ".PDF";
  return folder + "\\" + TrimRight(job.name) + "_" + TrimLeft(job.number) +
         ".PDF";
}

std::string CreatePdf(const PdfJob& job, PdfScreen& screen) {
  const std::string target = PdfTarget(job);
  const std::string folder = job.folder.empty() ? "PDF" : job.folder;
  if (!platform::file_exists(job.print_file)) {
    ReportFailure(screen, "Brak " + job.print_file);
    return "";
  }
  if (!platform::make_folder(folder).ok()) {
    ReportFailure(screen, "Nie utworzono folderu " + folder);
    return "";
  }

  std::string source = job.print_file;
  const std::string upper_source = runtime::Upper(source);
  // Conversion runs only when the printer name does not start with PACKARD and the source lies in
  // ROB\, both compared in upper case. Each station gets its own converted file name.
  if (runtime::Upper(job.printer).rfind("PACKARD", 0) != 0 &&
      upper_source.rfind("ROB\\", 0) == 0) {
    const std::string converted = "ROB\\PDF" + runtime::STR2(job.station) + ".TXT";
    screen.Notice("Tworze " + target + " z " + converted, 2);
    if (!CopyPrintFileInLaserCodes(source, converted).ok()) {
      ReportFailure(screen, "Nie utworzono " + converted);
      return "";
    }
    source = converted;
  } else {
    screen.Notice("Tworze " + target, 1);
  }

  PdfOptions options;
  options.creation_time = CreationTime();
  // Only the presence of FAPI.TXT matters, not its content.
  options.buyer_by_sequences = platform::file_exists("FAPI.TXT");
  if (platform::file_exists("LOGO.data")) {
    options.logo_path = platform::to_host_path("LOGO.data");
  }
  // The writer gets host paths, while the DOS paths stay in use for messages and the return value.
  const runtime::Status status = WritePdfDocument(
      platform::to_host_path(source), platform::to_host_path(target), options);
  if (!status.ok()) {
    ReportFailure(screen, "Nie utworzono " + target);
    return "";
  }
  return target;
}

namespace {

// Writes the PDF and keeps its path in WYDRUK2 (public when not declared).
std::string CreateAndRemember(const PdfJob& job, PdfScreen& screen) {
  const std::string path = CreatePdf(job, screen);
  runtime::Variables& vars = runtime::Variables::Global();
  // The variable is set even when the path is empty, so a failure also replaces the previous
  // value.
  if (!vars.Exists("WYDRUK2")) vars.DeclarePublic("WYDRUK2");
  vars.Set("WYDRUK2", runtime::Value(path));
  return path;
}

}  // namespace

std::string TWORZ_PDF(std::string_view name, std::string_view number,
                      std::string_view folder, PdfScreen& screen) {
  return CreateAndRemember(JobFromVariables(name, number, folder), screen);
}

std::string TWORZ_PDF(std::string_view name, std::string_view number,
                      std::string_view folder) {
  // The default screen shows nothing and answers every question with the proposal.
  PdfScreen quiet;
  return TWORZ_PDF(name, number, folder, quiet);
}

std::string PDF_ZORENA(const std::vector<runtime::Value>& args,
                       PdfCaller caller, PdfScreen& screen) {
  auto text_arg = [&args](size_t i) -> std::string {
    return i < args.size() && args[i].is_char() ? args[i].str() : "";
  };
  std::string result;
  if (caller == PdfCaller::kInvoicePrintout) {
    // For the invoice printout, the third argument (the folder) is the only one read from args.
    result = TWORZ_PDF(TextVar("M_RD"), TextVar("M_NRD"), text_arg(2), screen);
  } else if (args.size() >= 2) {
    result = TWORZ_PDF(text_arg(0), text_arg(1), text_arg(2), screen);
  } else if (args.size() == 1) {
    const std::string file = text_arg(0);
    if (!platform::file_exists(file)) {
      screen.Notice("Brak " + file, 2);
    } else {
      // The job's print file is replaced by the argument, so PLIK is not the source here; the
      // printer and station still come from the variables.
      PdfJob job = JobFromVariables(AskName(screen, file), "", "");
      job.print_file = file;
      result = CreateAndRemember(job, screen);
    }
  } else {
    const std::string file = TextVar("PLIK");
    if (!platform::file_exists(file)) {
      screen.Notice("Brak " + TextVar("PLIK_PRN", file), 2);
    } else {
      // Trimming both ends keeps any padding of the order number out of the file name.
      const std::string name = caller == PdfCaller::kOrderSender
                                   ? TrimLeft(TrimRight(ValueText("M_NR_ZAM")))
                                   : AskName(screen, file);
      result = TWORZ_PDF(name, "", "", screen);
    }
  }
  // Restore runs on every path, including a missing file and a failed conversion.
  screen.Restore();
  return result;
}

}  // namespace serwis::ui
