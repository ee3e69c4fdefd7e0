/*
 * Turns a report text file into printer output in two ways. W32TYPEFILE checks the file opens,
 * draws it through DrawTextFile into a temporary PDF, and submits that to the printer.
 * DrawTextFile reads the file in fixed chunks and feeds them to TypeFileParser, which keeps the
 * line count across chunks, turns CR, form feed, backspace overstrikes and escapes into
 * PagePrinter calls, and reports how many bytes it used so the next read starts there. PRNTYPEFILE
 * instead copies the chosen lines unchanged to the global printer channel. FindPrintFile resolves
 * bare names against the folders kept by SetPrintSearchFolders.
 */
#include "ui/print/windows_print.h"

#include <cctype>
#include <cstdio>
#include <iterator>
#include <memory>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/printer.h"
#include "runtime/printer.h"
#include "ui/message_window.h"
#include "ui/print/page_printer.h"
#include "ui/print/pdf_surface.h"

namespace serwis::ui {

namespace {

constexpr size_t kChunk = 20000;
// How close to a chunk's end the parser goes before it reads on: the longest
// sequences it decodes in one step (an escape, an overstrike, CR LF) then
// never straddle two chunks.
constexpr size_t kChunkReserve = 11;

// Function-local statics shared by every call and changed only by SetPrintSearchFolders; both
// start empty.
std::string& DefaultFolder() {
  static std::string folder;
  return folder;
}
std::string& SearchPath() {
  static std::string path;
  return path;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads an optional minus and the digits after leading blanks, stopping at the first other
// character: " -12x" gives -12, and "" or "abc" gives 0.
int ToInt(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (s[i] == '-') {
    negative = true;
    ++i;
  }
  long v = 0;
  while (i < s.size() && IsDigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
  return static_cast<int>(negative ? -v : v);
}

// Opens the file for reading and writing, as the report routines require;
// on failure asks whether to retry. Returns the host path, or "" when the
// user gives up.
std::string OpenForPrinting(std::string_view file) {
  // The open is only a test: the handle closes at the end of each pass and the host path is
  // returned. Each retry searches the folders again.
  for (;;) {
    std::string host = platform::to_host_path(FindPrintFile(file));
    std::unique_ptr<platform::File> f;
    if (platform::Files().Open(host, platform::OpenOptions{}, &f).ok()) return host;
    if (!OKNO("Open Error: " + std::string(file) + "  Ponowic ?", "N")) return {};
  }
}

// One document being drawn: the line counter and the escape decoder across
// the chunks of the file.
class TypeFileParser {
 public:
  // first and last are line numbers counted from 1; line_ carries the count from one Parse call to
  // the next.
  TypeFileParser(PagePrinter& printer, int first, int last)
      : printer_(printer), first_(first), last_(last) {}

  // Parses bytes [0, n) of a chunk; `final` when no more of the file
  // follows. Returns how many bytes were used up; *stop when the last line
  // has been passed.
  size_t Parse(const char* buf, size_t n, bool final, bool* stop);

 private:
  enum class Escape { kRecognised, kUnknown, kIncomplete };
  Escape DecodeEscape(const char* buf, size_t n, size_t at, bool final, size_t* after);
  bool Apply(const std::string& command, int value, char terminator);
  void Segment(const char* buf, size_t from, size_t to) {
    if (to > from) printer_.PrintSegment(std::string_view(buf + from, to - from));
  }

  PagePrinter& printer_;
  int first_, last_;
  int line_ = 1;
};

size_t TypeFileParser::Parse(const char* buf, size_t n, bool final, bool* stop) {
  *stop = false;
  // Except in the final chunk, the last kChunkReserve bytes are left for the next read: n = 20000
  // gives limit 19989, and a chunk of 11 bytes or fewer gives 0.
  size_t limit = final ? n : (n > kChunkReserve ? n - kChunkReserve : 0);
  size_t p = 0;
  // While skipping, only CRs are looked at, so escapes in skipped lines have no effect.
  while (line_ < first_ && p < limit) {
    if (buf[p++] == '\r') {
      ++line_;
      if (p < n && buf[p] == '\n') ++p;
    }
  }
  // Still before `first`: everything up to p is used up, and the next chunk goes on counting.
  if (line_ < first_) return p;
  size_t seg = p;
  while (p < limit) {
    unsigned char c = static_cast<unsigned char>(buf[p]);
    if (c == '\r') {
      Segment(buf, seg, p);
      ++line_;
      // Stops at the CR that ends line `last`, so nothing after that line is printed or counted.
      if (line_ > last_) {
        *stop = true;
        return p;
      }
      printer_.NewLine();
      ++p;
      if (p < n && buf[p] == '\n') ++p;
      seg = p;
    } else if (c == 0x0C) {
      Segment(buf, seg, p);
      // Counts only the bytes left in this chunk, reserve included. A form feed followed by 7 or
      // fewer bytes adds no page, so a form feed at the end of the file leaves no blank page.
      if (n - (p + 1) > 7) printer_.NewPage();
      seg = ++p;
    } else if (c == 0x1B) {
      Segment(buf, seg, p);
      size_t after = p;
      Escape e = DecodeEscape(buf, n, p, final, &after);
      if (e == Escape::kIncomplete) return p;  // read on from the ESC
      if (e == Escape::kRecognised) {
        p = seg = after;
      } else {
        seg = p++;  // the ESC prints as a blank, the rest as text
      }
    } else if (c == 0x08 && p > seg && p + 1 < n) {
      Segment(buf, seg, p - 1);
      const char three[3] = {buf[p - 1], buf[p], buf[p + 1]};
      printer_.PrintSegment(POLSKIE(std::string_view(three, 3)));
      p += 2;
      seg = p;
    } else {
      ++p;
    }
  }
  // A letter whose overstrike follows in the next chunk goes with it.
  if (!final && p > seg && p < n && buf[p] == 0x08) --p;
  Segment(buf, seg, p);
  return p;
}

TypeFileParser::Escape TypeFileParser::DecodeEscape(const char* buf, size_t n, size_t at,
                                                    bool final, size_t* after) {
  // A final chunk has nothing more to read, so an escape cut off at its end is treated as unknown
  // and prints as text.
  const Escape incomplete = final ? Escape::kUnknown : Escape::kIncomplete;
  size_t q = at + 1;
  if (q >= n) return incomplete;
  if (buf[q] == 'I') {
    size_t cr = q;
    while (cr < n && buf[cr] != '\r') ++cr;
    if (cr >= n && !final) return Escape::kIncomplete;
    std::vector<std::string> parts = ADVD(std::string_view(buf + q, cr - q), ";");
    size_t end = cr < n ? cr + 1 : n;
    if (end < n && buf[end] == '\n') ++end;
    else if (end >= n && cr < n && !final) return Escape::kIncomplete;
    *after = end;
    // Fewer than six parts, or a missing file, consumes the escape and draws nothing.
    if (parts.size() >= 6) {
      std::string host = platform::to_host_path(parts[1]);
      if (platform::file_exists(parts[1])) {
        PictureRect rect{ToInt(parts[2]), ToInt(parts[3]), ToInt(parts[4]), ToInt(parts[5])};
        printer_.DrawPicture(host, rect);
      }
    }
    return Escape::kRecognised;
  }
  if (q + 1 >= n) return incomplete;
  // The command is one character when a digit follows it, otherwise two; then come a decimal value
  // and one terminator byte. ESC "&l1O" gives command "&l", value 1 and terminator 'O'.
  size_t len = IsDigit(static_cast<unsigned char>(buf[q + 1])) ? 1 : 2;
  std::string command(buf + q, len);
  size_t r = q + len;
  int value = 0;
  while (r < n && IsDigit(static_cast<unsigned char>(buf[r]))) value = value * 10 + (buf[r++] - '0');
  // No terminator inside this chunk yet.
  if (r >= n) return incomplete;
  *after = r + 1;
  return Apply(command, value, buf[r]) ? Escape::kRecognised : Escape::kUnknown;
}

bool TypeFileParser::Apply(const std::string& command, int value, char terminator) {
  // A copy of the current font is changed and set back only in the branches that alter it.
  PrintFont font = printer_.font();
  if (command == "&l") {
    if (terminator != 'O') return false;
    printer_.SetOrientation(value == 1 ? Orientation::kLandscape : Orientation::kPortrait);
    return true;
  }
  if (command == "&d") {
    if (terminator == '@') font.underline = false;
    else if (terminator == 'D') font.underline = value == 1;
    else return false;
    printer_.SetFont(font);
    return true;
  }
  // Accepted and ignored, whatever the value or terminator.
  if (command == "&k") return true;
  // Accepted only with terminator U, and changes nothing.
  if (command == "(") return terminator == 'U';
  if (command == "(s") {
    switch (terminator) {
      // Accepted with no effect.
      case 'P': case 'T': case 'Q': return true;
      case 'H': font.width = value; break;
      case 'V': font.point_size = value; break;
      case 'S': font.italic = value == 1; break;
      // The value is scaled: 3 gives weight 600.
      case 'B': font.weight = value * 200; break;
      default: return false;
    }
    printer_.SetFont(font);
    return true;
  }
  return false;
}

}  // namespace

void SetPrintSearchFolders(std::string default_folder, std::string search_path) {
  DefaultFolder() = std::move(default_folder);
  SearchPath() = std::move(search_path);
}

std::string FindPrintFile(std::string_view file) {
  std::string name(file);
  // A name with a folder, slash or drive part is used as given, without searching.
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  std::string folders = DefaultFolder() + ";" + SearchPath();
  // Commas also separate: default "C:\R" and search "D:\A,E:\B" are tried in the order C:\R, D:\A,
  // E:\B.
  for (char& c : folders)
    if (c == ',') c = ';';
  while (!folders.empty() && folders.back() == ';') folders.pop_back();
  for (const std::string& folder : ADVD(folders, ";")) {
    if (folder.empty()) continue;
    std::string candidate = folder;
    // A backslash is added only when the folder does not already end in a slash.
    if (candidate.back() != '\\' && candidate.back() != '/') candidate += '\\';
    candidate += name;
    if (platform::file_exists(candidate)) return candidate;
  }
  return name;
}

std::string POLSKIE(std::string_view three) {
  if (three.empty()) return {};
  char letter = three[0];
  // Only the first and third characters are used; the backspace between them is never checked.
  char mark = three.size() > 2 ? three[2] : ' ';
  unsigned char out = 0;
  switch (letter) {
    case 'a': out = 0xA5; break;
    case 'A': out = 0xA4; break;
    case 'c': out = 0x86; break;
    case 'C': out = 0x8F; break;
    case 'e': out = 0xA9; break;
    case 'E': out = 0xA8; break;
    case 'l': out = 0x88; break;
    case 'L': out = 0x9D; break;
    case 'n': out = 0xE4; break;
    case 'N': out = 0xE3; break;
    case 'o': out = 0xA2; break;
    case 'O': out = 0xE0; break;
    case 's': out = 0x98; break;
    case 'S': out = 0x97; break;
    // For z and Z the mark "." chooses one result, and any other mark the other.
    case 'z': out = mark == '.' ? 0xBE : 0xAB; break;
    case 'Z': out = mark == '.' ? 0xBD : 0x8D; break;
    default: {
      // Not one of the listed letters: the letter and its mark come back, and the backspace is
      // dropped.
      std::string same(1, letter);
      if (three.size() > 2) same += mark;
      return same;
    }
  }
  return std::string(1, static_cast<char>(out));
}

std::vector<std::string> ADVD(std::string_view text, std::string_view separator) {
  // An empty separator would match everywhere, so it is replaced by ";".
  if (separator.empty()) separator = ";";
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    parts.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  // There is always at least one part: "" gives one empty part, and "a;" gives "a" and "".
  parts.emplace_back(text.substr(start));
  return parts;
}

bool DrawTextFile(const std::string& host_path, DrawSurface& surface, std::string_view title,
                  int left_margin, int first, int last, std::string* error) {
  platform::OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<platform::File> f;
  std::uint64_t size = 0;
  if (!platform::Files().Open(host_path, read_only, &f).ok() || !f->Size(&size).ok()) {
    if (error) *error = "cannot read " + host_path;
    return false;
  }
  PagePrinter printer(surface);
  if (!printer.StartDoc(title, left_margin)) {
    if (error) *error = "StartDoc() failed";
    return false;
  }
  // Any `first` above zero, 1 included, starts from this fixed orientation and font.
  if (first > 0) {
    PrintFont font = printer.font();
    font.width = 20;
    font.weight = 400;
    printer.SetOrientation(Orientation::kPortrait);
    printer.SetFont(font);
  }
  TypeFileParser parser(printer, first, last);
  std::vector<char> buf(kChunk);
  std::uint64_t offset = 0;
  for (;;) {
    size_t n = 0;
    if (!f->ReadAt(offset, buf.data(), kChunk, &n).ok() || n == 0) break;
    // Final when this read reaches the size taken at open.
    bool final = offset + n >= size;
    bool stop = false;
    size_t used = parser.Parse(buf.data(), n, final, &stop);
    if (stop || final) break;
    if (used == 0) used = n;  // nothing decodable: never loop in place
    // Restarting at offset + used re-reads the reserved tail and any escape that was cut off.
    offset += used;
  }
  // The file is closed before the document is finished.
  f.reset();
  if (!printer.EndDoc()) {
    if (error) *error = "the document could not be written";
    return false;
  }
  return true;
}

bool W32TYPEFILE(std::string_view file, std::string_view printer, int left_margin, int first,
                 int last) {
  std::string host = OpenForPrinting(file);
  if (host.empty()) return false;
  // Only a printer that is not selected is refused here; any other state goes on.
  platform::PrinterState state = platform::printer_state(printer);
  if (state.condition == platform::PrinterCondition::kNotSelected) {
    OKNO_("Cannot Create Printer", 0);
    return false;
  }
  std::string pdf;
  if (!platform::MakeTemporaryFile("serwis_print_", &pdf).ok()) {
    OKNO_("StartDoc() failed", 0);
    return false;
  }
  const char* title = "Win32Prn(Doc name in Printer Properties)";
  bool drawn;
  {
    PdfSurface surface(pdf);
    std::string error;
    drawn = DrawTextFile(host, surface, title, left_margin, first, last, &error);
  }
  if (!drawn) {
    (void)platform::Files().Remove(pdf);
    OKNO_("StartDoc() failed", 0);
    return false;
  }
  platform::Status sent = platform::print_file(printer, title, platform::JobFormat::kPdf, pdf);
  (void)platform::Files().Remove(pdf);
  if (!sent.ok()) {
    OKNO_(sent.message(), 0);
    return false;
  }
  return true;
}

bool PRNTYPEFILE(std::string_view file, int left_margin, int first, int last) {
  std::string host = OpenForPrinting(file);
  if (host.empty()) return false;
  std::string text;
  if (!platform::ReadWholeFile(host, &text).ok()) text.clear();
  runtime::PrinterChannel& channel = runtime::PrinterChannel::Global();
  // The channel's previous state is kept and put back at the end; its target is left untouched.
  bool was_on = channel.PrinterOn(), was_console = channel.Console();
  channel.SetConsole(false);
  channel.SetPrinterOn(true);
  channel.Raw("\r\n");
  std::string margin(left_margin > 0 ? static_cast<size_t>(left_margin) : 0, ' ');
  int line = 1;
  size_t p = 0;
  while (p < text.size() && line <= last) {
    size_t cr = text.find('\r', p);
    // A line ends at its CR, and an LF after it stays in the line; a last line without a CR is the
    // rest of the text. "A\r\nB" with first = last = 2 sends only the margin and "B".
    size_t end = cr == std::string::npos ? text.size() : cr + 1;
    if (end < text.size() && text[end] == '\n') ++end;
    // Lines before `first` are stepped over and not sent.
    if (line >= first) channel.Raw(margin + text.substr(p, end - p));
    p = end;
    ++line;
  }
  channel.SetPrinterOn(was_on);
  channel.SetConsole(was_console);
  return true;
}

}  // namespace serwis::ui
