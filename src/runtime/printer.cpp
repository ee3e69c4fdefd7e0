/*
 * PrinterChannel sends output to a file or collects it for a printer device, and can echo it to
 * the screen. Write is the single printer sink, gated by printer_on_. Line and Continue pass
 * through Emit, which also echoes to the screen, while PrintAt, Eject and Raw reach only the
 * printer. row_ and col_ track the print position for PrintAt and are advanced by line output too.
 * CloseTarget ends a target, closing the file or submitting the collected job, and runs from
 * SetPrinterTo and the destructor.
 */
#include "runtime/printer.h"

#include <cctype>

#include "platform/ascii.h"
#include "platform/paths.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"

namespace serwis::runtime {

// A device job still collected is submitted here; its result is discarded.
PrinterChannel::~PrinterChannel() { (void)CloseTarget(); }

PrinterChannel& PrinterChannel::Global() {
  // The print host is set up first, so that it is still there when the
  // channel ends at program exit and submits what a device still holds.
  static PrinterChannel& channel = [] () -> PrinterChannel& {
    platform::print_host();
    static PrinterChannel c;
    return c;
  }();
  return channel;
}

bool IsPrinterDevice(std::string_view target) {
  // Only spaces are trimmed before the name is upper-cased and compared.
  size_t b = target.find_first_not_of(' ');
  if (b == std::string_view::npos) return false;
  size_t e = target.find_last_not_of(' ');
  std::string name(target.substr(b, e - b + 1));
  for (char& c : name) c = platform::AsciiUpper(c);
  return name == "LPT1" || name == "LPT2" || name == "PRN";
}

Status PrinterChannel::CloseTarget() {
  Status result;
  if (file_) {
    Status written = file_->Close();
    file_.reset();
    if (!written.ok()) result = Status::IoError("cannot write printer file " + target_ + ": " + written.message());
  }
  if (device_) {
    device_ = false;
    // A device that collected no bytes submits nothing and leaves LastJob unchanged.
    if (!job_.empty()) {
      platform::Status sent = platform::print_raw(target_, target_, job_);
      result = sent.ok() ? Status::Ok()
                         : Status::IoError("printing to " + target_ + " failed: " +
                                           sent.message());
      last_job_ = result;
    }
    job_.clear();
  }
  return result;
}

Status PrinterChannel::SetPrinterTo(std::string_view target, bool overwrite) {
  Status closed = CloseTarget();
  target_.clear();
  // Each new target starts at print row and column 0.
  row_ = col_ = 0;
  if (target.empty()) return closed;
  if (IsPrinterDevice(target)) {
    // Appending or overwriting makes no difference to a printer: every
    // opening starts a job of its own.
    device_ = true;
    target_ = std::string(target);
    return Status::Ok();
  }
  std::string path = platform::to_host_path(target);
  using Mode = platform::OutputFile::Mode;
  // When the open fails, no target is left open and Target() is empty.
  if (!platform::OutputFile::Open(path, overwrite ? Mode::kReplace : Mode::kAppend, &file_).ok())
    return Status::IoError("cannot open printer file " + std::string(target));
  target_ = std::string(target);
  return Status::Ok();
}

void PrinterChannel::Write(std::string_view bytes) {
  // While the printer is off nothing reaches the file or device, yet Emit still echoes to the
  // screen.
  if (!printer_on_) return;
  if (file_) (void)file_->Write(bytes);
  else if (device_) job_.append(bytes);
}

// Console echo: the text continues at the screen cursor; CR LF moves the
// cursor to the start of the next row (the last row is reused, nothing
// scrolls).
void PrinterChannel::Emit(std::string_view bytes) {
  Write(bytes);
  if (!console_) return;
  platform::Screen& scr = platform::screen();
  size_t start = 0;
  // "AB\r\nCD" puts AB at the cursor, moves the cursor to the start of the next row, then puts CD.
  // A trailing CR LF leaves an empty last piece, which writes nothing.
  while (start <= bytes.size()) {
    size_t nl = bytes.find("\r\n", start);
    std::string_view piece = bytes.substr(start, nl == std::string_view::npos ? nl : nl - start);
    if (!piece.empty()) scr.put(scr.cursor_row(), scr.cursor_col(), piece);
    if (nl == std::string_view::npos) break;
    int row = scr.cursor_row() + 1;
    scr.set_cursor(row > platform::Screen::kRows - 1 ? platform::Screen::kRows - 1 : row, 0);
    start = nl + 2;
  }
}

std::string OutputText(const Value& v) {
  switch (v.kind()) {
    case Kind::kCharacter: return v.str();
    case Kind::kNumeric: return Str(v.num());
    case Kind::kDate: return Dtoc(v.date());
    case Kind::kLogical: return v.logical() ? ".T." : ".F.";
    // Any other kind, NIL included, prints as "NIL".
    default: return "NIL";
  }
}

namespace {
std::string Joined(const std::vector<Value>& values) {
  std::string s;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) s.push_back(' ');
    s.append(OutputText(values[i]));
  }
  return s;
}
}  // namespace

void PrinterChannel::Line(const std::vector<Value>& values) {
  std::string text = Joined(values);
  // The CR LF comes before the text, so the print row advances by one and the column ends at the
  // text's length.
  Emit("\r\n");
  Emit(text);
  ++row_;
  col_ = static_cast<int>(text.size());
}

void PrinterChannel::Continue(const std::vector<Value>& values) {
  std::string text = Joined(values);
  Emit(text);
  col_ += static_cast<int>(text.size());
}

void PrinterChannel::PrintAt(int row, int col, std::string_view text) {
  std::string out;
  // A row above the current one starts a new page. From row 3, PrintAt(1, 0, "X") writes a form
  // feed, one CR LF, then X.
  if (row < row_) {
    out.push_back('\f');
    row_ = 0;
    col_ = 0;
  }
  while (row_ < row) {
    out.append("\r\n");
    ++row_;
    col_ = 0;
  }
  // A column to the left on the same row overprints: at column 10, PrintAt(row, 4, "X") writes a
  // CR, four spaces and X, leaving column 5.
  if (col < col_) {
    out.push_back('\r');
    col_ = 0;
  }
  if (col > col_) out.append(static_cast<size_t>(col - col_), ' ');
  out.append(text);
  col_ = col + static_cast<int>(text.size());
  Write(out);
}

void PrinterChannel::Eject() {
  Write("\f");
  row_ = col_ = 0;
}

// Raw bytes leave row_ and col_ unchanged.
void PrinterChannel::Raw(std::string_view bytes) { Write(bytes); }

}  // namespace serwis::runtime
