/*
 * Builds and rewrites printer control sequences: overstruck letters, raw mode settings sent to the
 * printer channel, and the translation of dot-matrix sequences into the laser sequences the PDF
 * writer reads. CopyPrintFileInLaserCodes streams a print file line by line through ToLaserCodes.
 */
#include "ui/print/print_codes.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "formats/line_reader.h"
#include "formats/pdf_line.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "runtime/printer.h"

namespace serwis::ui {

using formats::kLargePrint;
using formats::kSmallPrint;
using formats::ZMIEN_CIAG;

namespace {

const std::string kEsc = "\x1b";

char ByteOf(const runtime::Value& v, char fallback) {
  // Numbers keep their low 8 bits, so 300 gives byte 44; strings give their first byte.
  if (v.is_num()) return static_cast<char>(static_cast<int>(v.num()) & 0xFF);
  if (v.is_char() && !v.str().empty()) return v.str()[0];
  return fallback;
}

}  // namespace

std::string L(std::string_view letter) {
  if (letter.empty()) return {};
  char c = letter[0];
  char mark = 0;
  switch (c) {
    case 'a': case 'e': case 'A': case 'E':
      mark = ',';
      break;
    case 'c': case 'n': case 'o': case 's': case 'z':
    case 'C': case 'N': case 'O': case 'S':
      mark = '\'';
      break;
    case 'l': case 'L':
      mark = '/';
      break;
    case 'Z':
      mark = '-';
      break;
    default:
      return {};
  }
  // Returns the letter, a backspace and the mark, so "a" gives a, backspace, comma, and the
  // printer strikes the mark over the letter. Letters not listed give an empty string.
  return std::string{c, '\x08', mark};
}

std::string DRUK(const runtime::Value& spacing, const runtime::Value& mode) {
  std::string line_spacing{'\x1B', '3', ByteOf(spacing, '\x1C')};
  std::string print_mode{'\x1B', '!', ByteOf(mode, '\x01')};
  // Both sequences go to the printer, but only the mode sequence is returned.
  runtime::PrinterChannel::Global().Raw(line_spacing + print_mode);
  return print_mode;
}

std::string ZMIEN_XXX(std::string_view text, std::string_view pattern,
                      std::string_view new_text) {
  const std::string_view head = pattern.substr(0, 2);
  if (head.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at; (at = text.find(head, start)) != std::string_view::npos;) {
    out.append(text, start, at - start).append(new_text);
    // Only the pattern's first two bytes are matched, and one more byte after each match is
    // dropped, so ESC ! plus any mode byte is replaced. The min keeps a match at the very end of
    // the text in range.
    start = std::min(text.size(), at + head.size() + 1);
  }
  out.append(text.substr(start));
  return out;
}

std::string ToLaserCodes(std::string_view line) {
  // Longer sequences are replaced before the shorter ones they begin with, so the combined pair
  // becomes a single kSmallPrint. Any other mode byte after ESC ! ends up as kSmallPrint in the
  // last step.
  std::string s = ZMIEN_CIAG(line, kEsc + "3\x1e", "");
  s = ZMIEN_CIAG(s, kEsc + "3", "");
  s = ZMIEN_CIAG(s, kEsc + "!!", kLargePrint);
  s = ZMIEN_CIAG(s, kEsc + "!\x01" + kEsc + "!\x05", kSmallPrint);
  s = ZMIEN_CIAG(s, kEsc + "!\x05", kSmallPrint);
  s = ZMIEN_CIAG(s, kEsc + "!\x01", "");
  return ZMIEN_XXX(s, kEsc + "!?", kSmallPrint);
}

runtime::Status CopyPrintFileInLaserCodes(std::string_view source, std::string_view target) {
  platform::OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<platform::File> in;
  if (!platform::Files().Open(platform::to_host_path(source), read_only, &in).ok())
    return runtime::Status::NotFound("Brak " + std::string(source));
  std::unique_ptr<platform::OutputFile> out;
  if (!platform::OutputFile::Open(platform::to_host_path(target), platform::OutputFile::Mode::kReplace, &out).ok())
    return runtime::Status::IoError("cannot create " + std::string(target));

  bool converting = false;
  std::string line;
  std::uint64_t position = 0;
  while (formats::FREADLINE(*in, &position, &line)) {
    // Lines before the first one containing ESC 3 are copied unchanged; from that line on, every
    // line is converted.
    if (!converting && line.find(kEsc + "3") != std::string::npos) {
      converting = true;
    }
    if (converting) line = ToLaserCodes(line);
    line += "\r\n";
    if (!out->Write(line).ok()) return runtime::Status::IoError("cannot write " + std::string(target));
  }
  if (!out->Close().ok()) return runtime::Status::IoError("cannot write " + std::string(target));
  return runtime::Status::Ok();
}

}  // namespace serwis::ui
