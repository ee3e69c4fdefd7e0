/*
 * Keeps the station's printer state in function-local statics: the port set through LPT.TXT and
 * M_LPT, and the programs that enable the margin prompt. The printing steps are built on that
 * state. DRUKOWAC is the gate that FILETOPRINTER's callers and DRUKUJ pass first. FILETOPRINTER
 * sends a file to the label printer, or to W32TYPEFILE, or through a temporary job file that the
 * global printer channel is redirected into, on to print_file. COPY_TXT and CZYT_TXT_ prepare
 * partial or padded copies and line ranges, and DRUKUJ captures a routine's print output in a
 * station file and prints it.
 */
#include "ui/print/print_routines.h"

#include <cstdio>

#include "formats/config.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"
#include "runtime/variables.h"
#include "ui/entry_form.h"
#include "ui/menu.h"
#include "ui/message_window.h"
#include "ui/print/print_text.h"
#include "ui/print/report_output.h"
#include "ui/print/windows_print.h"

namespace serwis::ui {

namespace k = platform::keys;
using runtime::Value;

namespace {

std::string& Port() {
  // LPT1 until MOJSET_LPT changes it; StationPort reads the same static.
  static std::string port = "LPT1";
  return port;
}

std::vector<std::string>& MarginPrograms() {
  // Empty by default, so MarginWanted stays false until SetMarginPrograms is called.
  static std::vector<std::string> names;
  return names;
}

std::string TextVar(std::string_view name, std::string_view fallback = "") {
  const Value* v = runtime::Variables::Global().Find(name);
  return v && v->is_char() ? v->str() : std::string(fallback);
}

platform::SavedRegion SaveBox() {
  using G = MessageWindowGeometry;
  return platform::screen().save(G::kTop, G::kLeft, G::kSavedBottom, G::kRight);
}

void DrawBox() {
  using G = MessageWindowGeometry;
  platform::screen().box(G::kTop, G::kLeft, G::kBottom, G::kRight, platform::BoxStyle::Double,
                         platform::make_attr(0, 7), true);
}

}  // namespace

bool MarginWanted() {
  // The file checks run only after F5.
  if (platform::last_key() != k::f(5)) return false;
  for (const std::string& name : MarginPrograms())
    if (platform::file_exists(name)) return true;
  return false;
}

namespace {

// The configured printer of this station and its kind.
std::string ConfiguredPrinter() { return TrimText(formats::GETCFGVALUE("PRINTERNAME").str()); }
std::string ConfiguredType() {
  // Upper-cased, so "win32" also selects page printing.
  return runtime::Upper(TrimText(formats::GETCFGVALUE("PRINTERTYPE").str()));
}

std::string ReadAll(std::string_view file) {
  std::string text;
  // A read failure leaves the text empty and reports nothing.
  platform::read_file(file, &text);
  return text;
}

std::string TempJobFile() {
  std::string path;
  // An empty path tells FILETOPRINTER that no job file could be made.
  if (!platform::MakeTemporaryFile("serwis_lpt_", &path).ok()) return {};
  return path;
}

void Bell() {
  if (!platform::screen().headless()) {
    std::fputc('\a', stdout);
    std::fflush(stdout);
  }
}

}  // namespace

std::string StationPort() { return Port(); }

void SetMarginPrograms(std::vector<std::string> names) { MarginPrograms() = std::move(names); }

std::string PclSetup20Pitch() {
  return "\x1B&l0O\x1B(10U\x1B(s0P\x1B(s20H\x1B(s10V\x1B(s0S\x1B(s0B\x1B(s4101T\x1B(s2Q";
}

std::string PclSetup22Pitch() {
  return "\x1B&l0O\x1B(10U\x1B(s0P\x1B(s22H\x1B(s4V\x1B(s0S\x1B(s0B\x1B(s4101T\x1B(s2Q";
}

std::string EpsonSetup(char spacing) {
  return std::string("\x1B" "3") + spacing + "\x1B!\x05";
}

bool MOJSET_LPT() {
  if (platform::file_exists("LPT.TXT"))
    Port() = runtime::Upper(TrimText(TextVar("M_LPT"))) == "LPT2" ? "LPT2" : "LPT1";
  return true;
}

bool DRUKOWAC() {
  platform::Screen& s = platform::screen();
  platform::SavedRegion saved = SaveBox();
  DrawBox();
  s.put(16, 40, "    PRZYGOTUJ  DRUKARKE", platform::make_attr(0, 7));
  s.box(17, 42, 19, 70, platform::BoxStyle::Single, platform::make_attr(0, 7));
  s.put(18, 43, "  Wcisnij dowolny klawisz", platform::make_attr(0, 7));
  // No key is awaited after a Space (the last key, or one typed ahead,
  // which is used up here rather than left for the next read).
  int key = platform::last_key();
  if (platform::next_key() == ' ') {
    key = platform::wait_key("PRZYGOTUJ DRUKARKE");  // the Space, already there
  } else if (key != ' ') {
    key = platform::wait_key("PRZYGOTUJ DRUKARKE");
  }
  if (key == k::kEsc) {
    s.restore(saved);
    return false;
  }
  // The menu opens on the current port; a choice other than 1 or 2 leaves M_LPT unchanged.
  if (key == k::kTab && platform::file_exists("LPT.TXT")) {
    bool second = runtime::Upper(TrimText(TextVar("M_LPT"))) == "LPT2";
    Menu menu;
    menu.Box(16, 50, 19, 62).Item(17, 52, "1. LPT1").Item(18, 52, "2. LPT2");
    int choice = menu.Choose(second ? 2 : 1);
    if (choice == 1) runtime::Variables::Global().Set("M_LPT", Value("LPT1"));
    if (choice == 2) runtime::Variables::Global().Set("M_LPT", Value("LPT2"));
  }
  // Applies the M_LPT that may just have changed to the station port.
  MOJSET_LPT();
  std::string printer = ConfiguredPrinter();
  // LPT2 or the DRUKUJ.TXT marker skips the readiness test; otherwise the configured printer name
  // is checked, not the port.
  bool ready = runtime::Upper(TrimText(TextVar("M_LPT"))) == "LPT2" ||
               platform::file_exists("DRUKUJ.TXT") || platform::printer_state(printer).ready();
  if (!ready) {
    DrawBox();
    s.put(MessageWindowGeometry::kTextRow, MessageWindowGeometry::text_column(25),
          "DRUKARKA NIE JEST GOTOWA ", platform::make_attr(15, 0));
    Bell();
    if (platform::wait_key("DRUKARKA NIE JEST GOTOWA") == k::kEsc) {
      s.restore(saved);
      return false;
    }
    // Asked only once more after the key; a printer still not ready gives false.
    ready = platform::printer_state(printer).ready();
  }
  s.restore(saved);
  return ready;
}

std::string MARGINES() {
  platform::SavedRegion saved = SaveBox();
  DrawBox();
  Value margin(0.0);
  // Picture "99" allows two digits: typing 5 gives five blanks.
  bool typed = Prompt(MessageWindowGeometry::kTextRow, 40, "Lewy margines:", &margin, "99");
  platform::screen().restore(saved);
  // Esc, a non-number or a value of 0 or less gives no margin.
  int n = typed && margin.is_num() ? static_cast<int>(margin.num()) : 0;
  return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string();
}

bool FILETOPRINTER(std::string_view file, std::string_view first_text,
                   std::string_view last_text) {
  if (platform::last_key() == k::kEsc) return false;
  int margin = MarginWanted() ? static_cast<int>(MARGINES().size()) : 0;
  int first = TrimText(first_text).empty() ? 0 : static_cast<int>(runtime::Val(first_text));
  int last = TrimText(last_text).empty() ? 999999 : static_cast<int>(runtime::Val(last_text));
  if (first >= last) return false;
  std::string upper = runtime::Upper(file);
  // ELTRON is found only in all-upper or all-lower case, ZEBRA in any case.
  if (std::string(file).find("ELTRON") != std::string::npos ||
      std::string(file).find("eltron") != std::string::npos ||
      upper.find("ZEBRA") != std::string::npos) {
    if (!platform::file_exists(file)) {
      OKNO_("Open Error: " + std::string(file), 0);
      return false;
    }
    // The whole file goes raw to the label printer; the line range and margin are not applied.
    platform::Status sent = platform::print_raw("ELTRON", file, ReadAll(file));
    if (!sent.ok()) OKNO_(sent.message(), 0);
    return sent.ok();
  }
  std::string printer = ConfiguredPrinter();
  if (ConfiguredType() == "WIN32") {
    W32TYPEFILE(file, printer, margin, first, last);
  } else {
    std::string job = TempJobFile();
    runtime::PrinterChannel& channel = runtime::PrinterChannel::Global();
    // PRNTYPEFILE writes into the job file through the redirected channel, which is pointed back
    // to "" before the job is sent. An empty printer name sends to LPT1.
    if (!job.empty() && channel.SetPrinterTo(job).ok()) {
      bool copied = PRNTYPEFILE(file, margin, first, last);
      (void)channel.SetPrinterTo("");
      if (copied) {
        platform::Status sent = platform::print_file(printer.empty() ? "LPT1" : printer, file,
                                                     platform::JobFormat::kRaw, job);
        if (!sent.ok()) OKNO_(sent.message(), 0);
      }
    }
    if (!job.empty()) (void)platform::Files().Remove(job);
  }
  // Both non-label paths end here and return true even when the job failed.
  CLOSEDRUK();
  return true;
}

bool COPY_TXT(std::string_view source, std::string_view target, std::string_view from_text,
              std::string_view to_text) {
  std::vector<std::string> lines;
  if (!ReadTextLines(source, &lines)) return false;
  // An empty `from` matches the first line. An empty `to` matches every line, so only that one
  // line is copied.
  std::string from = runtime::Upper(LeftTrimText(from_text));
  std::string to = runtime::Upper(LeftTrimText(to_text));
  std::string out;
  bool started = false;
  for (const std::string& line : lines) {
    std::string t = runtime::Upper(LeftTrimText(line));
    if (!started) {
      if (t.rfind(from, 0) != 0) continue;
      started = true;
      // The set-up is written once, just before the first copied line; without a match the target
      // is written empty.
      out += EpsonSetup(' ');
    }
    out += line + "\r\n";
    if (t.rfind(to, 0) == 0) break;
  }
  return WriteTextFile(target, out);
}

bool COPY_TXT(std::string_view source, std::string_view target, int count) {
  std::vector<std::string> lines;
  if (!ReadTextLines(source, &lines)) return false;
  // PACKARDL also starts with PACKARD and gets the 20-pitch set-up here.
  bool pcl = runtime::Upper(TrimText(TextVar("M_DRUKARKA", "EPSON"))).rfind("PACKARD", 0) == 0;
  std::string out = pcl ? PclSetup20Pitch() : EpsonSetup(' ');
  // A count of 0 or less adds no empty lines.
  for (int i = 0; i < count; ++i) out += "\r\n";
  for (const std::string& line : lines) out += line + "\r\n";
  return WriteTextFile(target, out);
}

std::string CZYT_TXT_(std::string_view file, std::string_view from_text,
                      std::string_view to_text) {
  std::vector<std::string> lines;
  ReadTextLines(file, &lines);
  std::string from = runtime::Upper(TrimText(from_text));
  std::string to = runtime::Upper(TrimText(to_text));
  size_t first = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (runtime::Upper(TrimText(lines[i])).rfind(from, 0) == 0) {
      // Line numbers are 1-based: a match at index 4 gives 5.
      first = i + 1;
      break;
    }
  }
  if (first == 0) first = 1;  // not found: line 1
  size_t last = 0;
  if (!to.empty()) {
    // The first line after the first one that begins with the second text.
    for (size_t i = first; i < lines.size(); ++i) {
      if (runtime::Upper(TrimText(lines[i])).rfind(to, 0) == 0) {
        last = i + 1;
        break;
      }
    }
  }
  if (last == 0) last = 999999;
  // Two numbers in 6 positions each, 12 characters in all.
  return runtime::Str(static_cast<double>(first), 6) + runtime::Str(static_cast<double>(last), 6);
}

bool DRUKUJ(std::string_view routine, const std::vector<Value>& args) {
  if (!DRUKOWAC()) return false;
  platform::SavedRegion saved = SaveBox();
  // One file per station in "rob"; a failure to make the folder is ignored.
  std::string file = "rob\\druk" + StationCode() + ".prn";
  (void)platform::make_folder("rob");
  INITDRUK(file);
  // The destructor runs CLOSEDRUK even when the routine throws; the throw then skips printing and
  // the screen restore.
  struct Restore {
    ~Restore() { CLOSEDRUK(); }
  };
  {
    Restore restore;
    runtime::CallByName(routine, args);
  }
  // Whole file; FILETOPRINTER prints nothing when the routine left Esc as the last key.
  FILETOPRINTER(file);
  (void)platform::delete_file(file);
  platform::screen().restore(saved);
  // Keys typed during the print are dropped.
  platform::clear_typeahead();
  return true;
}

}  // namespace serwis::ui
