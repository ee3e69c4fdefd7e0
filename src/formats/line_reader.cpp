#include "formats/line_reader.h"

#include <cstring>

namespace serwis::formats {

bool FREADLINE(std::FILE* handle, std::string* line) {
  line->clear();
  const long start = std::ftell(handle);
  char buf[kLineWindow];
  const size_t n = std::fread(buf, 1, sizeof buf, handle);
  if (n == 0) return false;

  const char* cr = static_cast<const char*>(std::memchr(buf, '\r', n));
  if (cr != nullptr) {
    const size_t len = static_cast<size_t>(cr - buf);
    line->assign(buf, len);
    const size_t used = len + 1 < n && buf[len + 1] == '\n' ? len + 2 : len + 1;
    std::fseek(handle, start + static_cast<long>(used), SEEK_SET);
    return true;
  }
  if (n < sizeof buf) {  // the end of the file without a line end
    line->assign(buf, n);
    return true;
  }
  // Too long for a line: skip to just past its line end.
  for (;;) {
    int c = std::getc(handle);
    if (c == EOF) return true;
    if (c == '\r') {
      c = std::getc(handle);
      if (c != '\n' && c != EOF) std::ungetc(c, handle);
      return true;
    }
  }
}

}  // namespace serwis::formats
