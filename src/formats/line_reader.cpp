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

bool FREADLINE(platform::File& file, std::uint64_t* position, std::string* line) {
  line->clear();
  // The window and the two bytes after it, which tell whether a CR LF
  // follows a full window.
  char buf[kLineWindow + 2];
  size_t got = 0;
  if (!file.ReadAt(*position, buf, sizeof buf, &got).ok() || got == 0) return false;
  const size_t n = got < kLineWindow ? got : kLineWindow;

  // A CR LF ends the line; a CR inside it is part of an overprint line
  // (the printer returns the carriage and strikes the same line again).
  const size_t crlf = FindCrLf(buf, n);
  if (crlf < n) {
    line->assign(buf, crlf);
    *position += crlf + 2;
    return true;
  }
  // A CR LF split by the end of the window still ends the line there.
  if (n == kLineWindow && buf[n - 1] == '\r' && got > n && buf[n] == '\n') {
    line->assign(buf, n - 1);
    *position += n + 1;
    return true;
  }
  // Only without a CR LF in the window does a lone CR end the line.
  const char* cr = static_cast<const char*>(std::memchr(buf, '\r', n));
  if (cr != nullptr) {
    const size_t len = static_cast<size_t>(cr - buf);
    line->assign(buf, len);
    *position += len + 1;
    return true;
  }
  line->assign(buf, n);
  *position += n;
  // Longer than the window: the line is read in pieces of the window's
  // size. A CR LF right after a piece ends the line there, so that a line of
  // exactly one window gives no extra empty line.
  if (got == sizeof buf && buf[n] == '\r' && buf[n + 1] == '\n') *position += 2;
  return true;
}

}  // namespace serwis::formats
