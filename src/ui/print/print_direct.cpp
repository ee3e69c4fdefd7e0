/*
 * Prints a report file line by line to the station port by pointing the global printer channel at
 * a temporary file and then handing that file to the platform print queue as a raw job. MOJ_DRUK
 * reads the page layout from the format table and picks a start line, printer set-up and page
 * length from the model name. For each line it first waits out printer faults through DRUK_BLAD,
 * then writes the line with any margin, then lets a PageFooter decide on footers and page breaks.
 * The loop ends at the last line, at the to-text line, at a batch marker or on Esc.
 */
#include "ui/print/print_direct.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "ui/message_window.h"
#include "ui/print/print_routines.h"
#include "ui/print/print_text.h"
#include "ui/print/report_output.h"

namespace serwis::ui {

namespace k = platform::keys;
using runtime::Value;

namespace {

// Work area of the print-format table read by LayoutFromFormatTable.
constexpr int kFormatArea = 111;

// A missing variable, or one that is not a character value, gives the fallback.
std::string TextVar(std::string_view name, std::string_view fallback = "") {
  const Value* v = runtime::Variables::Global().Find(name);
  return v && v->is_char() ? v->str() : std::string(fallback);
}

// The bell byte goes to stdout only when there is a visible screen.
void Bell() {
  if (!platform::screen().headless()) {
    std::fputc('\a', stdout);
    std::fflush(stdout);
  }
}

// A missing field or a non-character value gives "", so layout texts never hold numbers.
std::string FieldText(runtime::Table* t, const char* name) {
  int i = t->FieldIndex(name);
  if (i < 0) return {};
  Value v = t->Get(i);
  return v.is_char() ? v.str() : std::string();
}

struct PageLayout {
  int lines_per_page = 0;  // 0: no footers
  std::string title, mark = "FF", firm;
};

// Every early return leaves lines_per_page at 0, which turns footers off in PageFooter::AfterLine.
// Footers need a table that is open and not at EOF, both WIERSZY and PROGRAM present, and WIERSZY
// a positive number.
PageLayout LayoutFromFormatTable() {
  PageLayout layout;
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(kFormatArea);
  if (!t || t->Eof()) return layout;
  int rows = t->FieldIndex("WIERSZY"), program = t->FieldIndex("PROGRAM");
  if (rows < 0 || program < 0) return layout;
  Value n = t->Get(rows);
  if (!n.is_num() || n.num() <= 0) return layout;
  layout.lines_per_page = static_cast<int>(n.num());
  layout.title = FieldText(t, "PROCEDURA");
  layout.mark = TrimText(FieldText(t, "PROGRAM"));
  layout.firm = FieldText(t, "NODB") + " " + FieldText(t, "NODB1");
  return layout;
}

// The page length that may follow the model name: "EPSON66" -> 66.
int PageLengthOfModel(const std::string& model) {
  std::string rest;
  // PACKARDL is tested before PACKARD because "PACKARDL60" also starts with PACKARD and would
  // leave "L60", giving 0. Only the first two digits count: "EPSON123" gives 12, and "EPSON6" or
  // any other model gives 0, which means no page-length breaks.
  if (model.rfind("PACKARDL", 0) == 0) rest = model.substr(8);
  else if (model.rfind("PACKARD", 0) == 0) rest = model.substr(7);
  else if (model.rfind("EPSON", 0) == 0) rest = model.substr(5);
  if (rest.size() >= 2 && std::isdigit(static_cast<unsigned char>(rest[0])) &&
      std::isdigit(static_cast<unsigned char>(rest[1])))
    return (rest[0] - '0') * 10 + (rest[1] - '0');
  return 0;
}

// Same prefix order as PageLengthOfModel; any other model, including an empty one, gets the Epson
// set-up with spacing byte 1E.
std::string SetupForModel(const std::string& model) {
  if (model.rfind("PACKARDL", 0) == 0) return PclSetup22Pitch();
  if (model.rfind("PACKARD", 0) == 0) return PclSetup20Pitch();
  return EpsonSetup('\x1E');
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // rfind from position 0 tests only a match at the start; an empty prefix always matches.
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

PageFooter::PageFooter(int lines_per_page, std::string title, std::string mark, std::string firm)
    : lines_per_page_(lines_per_page),
      title_(std::move(title)),
      mark_(std::move(mark)),
      firm_(std::move(firm)) {
  // Pads a short firm name with blanks and cuts a long one, so the tail after it starts in column
  // 61 on every page.
  firm_.resize(60, ' ');
}

bool PageFooter::AfterLine(std::string_view line, runtime::PrinterChannel& out) {
  // Zero or negative lines per page turns footers off completely; the counter does not even grow.
  if (lines_per_page_ <= 0) return false;
  ++counter_;
  // Both tests read the line as written: the batch markers in upper case,
  // the rule characters in the first column (an indented rule is text).
  bool batch = line.find("FF.BAT") != std::string_view::npos ||
               line.find("VAT.BAT") != std::string_view::npos ||
               line.find("ST.BAT") != std::string_view::npos;
  bool blank = line.find_first_not_of(' ') == std::string_view::npos;
  // When the line is blank the || stops before line[0] is read, so an empty line, which counts as
  // blank, is never indexed.
  bool breakable = blank || std::string_view(".*#-=\xCD\xC4").find(line[0]) !=
                                std::string_view::npos;
  // With 60 lines per page: from counter 59 a blank or rule line breaks the page, and at 63 the
  // page breaks whatever the line holds.
  bool due = batch || counter_ >= lines_per_page_ + 3 ||
             (counter_ >= lines_per_page_ - 1 && breakable);
  if (!due) return false;
  // The same tail closes the footer and the next page's header.
  std::string tail = "\xAF" + mark_ + "\xAE" + "   Strona:";
  out.Line("");
  out.Line(firm_ + tail + runtime::Str(page_, 3));
  if (batch) out.Line("                            --- KONIEC ---                  ");
  out.Eject();
  counter_ = 0;
  // After a batch marker the page number stays and the counter stays at 0; the caller stops
  // printing.
  if (batch) return true;
  ++page_;
  out.Continue(title_ + std::string(30, ' ') + tail + runtime::Str(page_, 3));
  // The header just written takes the first line of the new page.
  counter_ = 1;
  return false;
}

std::string PrinterFaultMessage(platform::PrinterCondition condition) {
  using C = platform::PrinterCondition;
  switch (condition) {
    case C::kTimeOut: return "DRUKARKA (przekroczony czas)";
    case C::kOutOfPaper: return "BRAK PAPIERU !!!";
    case C::kOffLine: return "DRUKARKA OFF-LINE";
    case C::kPaperEnd: return "Brak papieru !";
    case C::kFault: return "PROBLEM Z DRUKARKA ??";
    case C::kNotSelected: return "DRUKARKE NIEDOSTEPNA";
    // Any other condition gets this general message.
    default: return "NAPRAW DRUKARKE !";
  }
}

bool DRUK_BLAD(std::string_view port) {
  platform::PrinterState state = platform::printer_state(port);
  // A printer that is already ready returns at once, without saving the screen.
  if (state.ready()) return true;
  using G = MessageWindowGeometry;
  platform::Screen& s = platform::screen();
  platform::SavedRegion saved = s.save(G::kTop, G::kLeft, G::kSavedBottom, G::kRight);
  while (!state.ready()) {
    OKNO_PROGRESS(PrinterFaultMessage(state.condition));
    // Waits up to half a second for a key, so the printer is asked again about twice a second.
    if (platform::poll_key(0.5) == k::kEsc) {
      Bell();
      OKNO_("PRZERWANO WYDRUK");
      s.restore(saved);
      return false;
    }
    state = platform::printer_state(port);
  }
  s.restore(saved);
  return true;
}

bool MOJ_DRUK(std::string_view file, std::string_view from_text, std::string_view to_text) {
  PageLayout layout = LayoutFromFormatTable();
  // The layout is read before the prompt; when DRUKOWAC refuses, nothing is written.
  if (!DRUKOWAC()) return false;
  std::vector<std::string> lines;
  ReadTextLines(file, &lines);
  std::string model = runtime::Upper(TrimText(TextVar("M_DRUKARKA", "EPSON")));
  std::string from = runtime::Upper(TrimText(from_text));
  std::string to = runtime::Upper(TrimText(to_text));
  size_t start = 0;
  std::string setup;
  // When no line matches `from`, start ends at lines.size(): nothing is printed and the set-up is
  // left out, yet the job is still sent.
  if (!from.empty()) {
    while (start < lines.size() && !StartsWith(runtime::Upper(TrimText(lines[start])), from))
      ++start;
    setup = SetupForModel(model);
  }
  std::string margin = MarginWanted() ? MARGINES() : std::string();
  std::string port = StationPort();
  std::string tmpl;
  // Failing to make the temporary file returns false after the user has already confirmed the
  // printer.
  if (!platform::MakeTemporaryFile("serwis_lpt_", &tmpl).ok()) return false;
  runtime::PrinterChannel& out = runtime::PrinterChannel::Global();
  // Output from here on collects in the temporary file, which is removed when it cannot be opened.
  if (!out.SetPrinterTo(tmpl).ok()) {
    (void)platform::Files().Remove(tmpl);
    return false;
  }
  OKNO_PROGRESS("Drukuje");
  out.SetConsole(false);
  out.SetPrinterOn(true);
  out.Raw("\r");
  out.SetPosition(0, 0);
  if (start < lines.size()) out.Raw(setup);
  int page_length = PageLengthOfModel(model);
  PageFooter footer(layout.lines_per_page, layout.title, layout.mark, layout.firm);
  size_t longest = 0;
  int on_page = 0;
  bool to_end = true;
  for (size_t i = start; i < lines.size(); ++i) {
    if (!DRUK_BLAD(port)) {
      to_end = false;
      break;
    }
    // The margin is added only to the printed text; the footer and to-text tests use the line
    // without it.
    std::string text = margin + lines[i];
    out.Line(text);
    longest = std::max(longest, text.size());
    // With page length 66, after the 66th line comes a dash rule as wide as the longest line so
    // far, then a form feed. on_page runs apart from the footer counter.
    if (page_length > 0 && ++on_page >= page_length) {
      out.Line(std::string(longest, '-'));
      out.Eject();
      on_page = 0;
    }
    if (footer.AfterLine(lines[i], out)) {
      to_end = false;
      break;
    }
    // The to-line has already been printed when it matches, so it is the last line on paper.
    if (!to.empty() && StartsWith(runtime::Upper(TrimText(lines[i])), to)) {
      to_end = false;
      break;
    }
    // Zero-wait key check: Esc between lines stops the print without blocking.
    if (platform::poll_key(0) == k::kEsc) {
      to_end = false;
      break;
    }
  }
  if (to_end)
    for (int i = 0; i < 4; ++i) out.Line("");
  out.Line("\x1A");
  (void)out.SetPrinterTo("");
  // The temporary file is removed whatever the result. A failed send is only shown in a message,
  // and MOJ_DRUK still returns true.
  platform::Status sent = platform::print_file(port, file, platform::JobFormat::kRaw, tmpl);
  (void)platform::Files().Remove(tmpl);
  CLOSEDRUK();
  if (!sent.ok()) OKNO_(sent.message(), 0);
  return true;
}

}  // namespace serwis::ui
