/*
 * Converts dot-matrix print files into the laser-printer sequences the PDF writer reads. KOP_TXT
 * copies the source line by line. From the first line that contains ESC "3" on, it passes each
 * line through ToLaserCodes, a fixed chain of ZMIEN_CIAG replacements that ends with ZMIEN_XXX for
 * any ESC "!" left with its argument byte.
 */
#include "formats/print_codes.h"

#include <cstdio>
#include <memory>

#include "formats/line_reader.h"
#include "platform/paths.h"

namespace serwis::formats {

namespace {
const std::string kEsc = "\x1b";
}  // namespace

const std::string kLargePrint =
    "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s6H\x1b(s14V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q";
const std::string kSmallPrint =
    "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q";

std::string ZMIEN_CIAG(std::string_view text, std::string_view old_text,
                       std::string_view new_text) {
  // An empty pattern returns the text unchanged, because find would match at every position.
  if (old_text.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at; (at = text.find(old_text, start)) != std::string_view::npos;
       start = at + old_text.size()) {
    out.append(text, start, at - start).append(new_text);
  }
  out.append(text.substr(start));
  return out;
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
    // Skips the match and the byte after it, clamped at the end: an ESC "!" in the last two bytes
    // is replaced and nothing more is consumed.
    start = std::min(text.size(), at + head.size() + 1);
  }
  out.append(text.substr(start));
  return out;
}

std::string ToLaserCodes(std::string_view line) {
  // Order matters: ESC "3" 0x1E must go before plain ESC "3", which would otherwise leave the 0x1E
  // behind. The inserted laser sequences contain only ESC "&" and ESC "(", so later steps never
  // touch them.
  std::string s = ZMIEN_CIAG(line, kEsc + "3\x1e", "");
  s = ZMIEN_CIAG(s, kEsc + "3", "");
  s = ZMIEN_CIAG(s, kEsc + "!!", kLargePrint);
  s = ZMIEN_CIAG(s, kEsc + "!\x01" + kEsc + "!\x05", kSmallPrint);
  s = ZMIEN_CIAG(s, kEsc + "!\x05", kSmallPrint);
  s = ZMIEN_CIAG(s, kEsc + "!\x01", "");
  return ZMIEN_XXX(s, kEsc + "!?", kSmallPrint);
}

runtime::Status KOP_TXT(std::string_view source, std::string_view target) {
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  File in(std::fopen(platform::to_host_path(source).c_str(), "rb"), std::fclose);
  if (!in) return runtime::Status::NotFound("Brak " + std::string(source));
  File out(std::fopen(platform::to_host_path(target).c_str(), "wb"), std::fclose);
  // The target is created before any line is read, so a later failure leaves a partly written
  // file.
  if (!out) return runtime::Status::IoError("cannot create " + std::string(target));

  // Once switched on, conversion stays on for the rest of the file.
  bool converting = false;
  std::string line;
  while (FREADLINE(in.get(), &line)) {
    if (!converting && line.find(kEsc + "3") != std::string::npos) {
      converting = true;
    }
    if (converting) line = ToLaserCodes(line);
    // FREADLINE drops line ends, so every line is written with CR LF, including one that ended
    // with a lone CR or had no line end.
    line += "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), out.get()) != line.size()) {
      return runtime::Status::IoError("cannot write " + std::string(target));
    }
  }
  if (std::fflush(out.get()) != 0) {
    return runtime::Status::IoError("cannot write " + std::string(target));
  }
  return runtime::Status::Ok();
}

}  // namespace serwis::formats
