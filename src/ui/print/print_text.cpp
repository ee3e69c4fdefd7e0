/*
 * Text helpers for printing. Trimming removes only blanks, not tabs. ReadTextLines splits on LF,
 * drops a CR just before it and adds no empty line after a final LF. A failed read leaves the
 * vector empty and returns false. WriteTextFile writes the bytes unchanged to the host form of a
 * DOS path.
 */
#include "ui/print/print_text.h"


#include "platform/file_system.h"
#include "platform/paths.h"

namespace serwis::ui {

std::string TrimText(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

std::string LeftTrimText(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

bool ReadTextLines(std::string_view file, std::vector<std::string>* lines) {
  lines->clear();
  std::string text;
  if (!platform::read_file(file, &text)) return false;
  size_t p = 0;
  while (p < text.size()) {
    size_t lf = text.find('\n', p);
    size_t end = lf == std::string::npos ? text.size() : lf;
    size_t stop = end;
    // The stop > p test keeps an empty line from losing a byte of the previous one.
    if (stop > p && text[stop - 1] == '\r') --stop;
    lines->push_back(text.substr(p, stop - p));
    p = lf == std::string::npos ? text.size() : lf + 1;
  }
  return true;
}

bool WriteTextFile(std::string_view file, std::string_view bytes) {
  return platform::WriteWholeFile(platform::to_host_path(file), bytes).ok();
}

}  // namespace serwis::ui
