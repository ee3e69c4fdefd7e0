#include "formats/line_reader.h"

#include <cstring>

namespace serwis::formats {

namespace {

// Position of the first CR LF pair in buf[0, n), or n when there is none.
size_t FindCrLf(const char* buf, size_t n) {
  for (size_t i = 0; i + 1 < n; ++i) {
    if (buf[i] == '\r' && buf[i + 1] == '\n') return i;
  }
  return n;
}

}  // namespace

bool FREADLINE(std::FILE* handle, std::string* line) {
  line->clear();
  const long start = std::ftell(handle);
  char buf[kLineWindow];
  const size_t n = std::fread(buf, 1, sizeof buf, handle);
  if (n == 0) return false;

  // A CR LF ends the line; a CR inside it is part of an overprint line
  // (the printer returns the carriage and strikes the same line again).
  const size_t crlf = FindCrLf(buf, n);
  if (crlf < n) {
    line->assign(buf, crlf);
    std::fseek(handle, start + static_cast<long>(crlf + 2), SEEK_SET);
    return true;
  }
  // A CR LF split by the end of the window still ends the line there.
  if (n == sizeof buf && buf[n - 1] == '\r') {
    const int next = std::getc(handle);
    if (next == '\n') {
      line->assign(buf, n - 1);
      return true;
    }
    if (next != EOF) std::ungetc(next, handle);
  }
  // Only without a CR LF in the window does a lone CR end the line.
  const char* cr = static_cast<const char*>(std::memchr(buf, '\r', n));
  if (cr != nullptr) {
    const size_t len = static_cast<size_t>(cr - buf);
    line->assign(buf, len);
    std::fseek(handle, start + static_cast<long>(len + 1), SEEK_SET);
    return true;
  }
  if (n < sizeof buf) {  // the end of the file without a line end
    line->assign(buf, n);
    return true;
  }
  // Longer than the window: the line is read in pieces of the window's
  // size. A CR LF right after a piece ends the line there, so that a line of
  // exactly one window gives no extra empty line.
  line->assign(buf, n);
  const int c = std::getc(handle);
  if (c == '\r') {
    const int lf = std::getc(handle);
    if (lf == '\n') return true;
    if (lf != EOF) std::ungetc(lf, handle);
  }
  std::fseek(handle, start + static_cast<long>(n), SEEK_SET);
  return true;
}

}  // namespace serwis::formats
