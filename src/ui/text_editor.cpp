/*
 * Edits a text file with the words of $VISUAL or $EDITOR run as a program on the host path, or
 * else with a built-in full-screen editor. The built-in editor holds the file as a vector of lines
 * and redraws 24 rows of 80 columns around the cursor after every key. On F2 or Ctrl-End it writes
 * the lines back with CR LF ends.
 */
#include "ui/text_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/file_system.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/screen.h"

namespace serwis::ui {

namespace k = platform::keys;

std::vector<std::string> EditorCommand(const std::string& host_path) {
  std::vector<std::string> argv;
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(name);
    if (!value) continue;
    std::istringstream words(value);
    std::string w;
    while (words >> w) argv.push_back(w);
    // An unset or all-blank variable falls through to the next one, since the loop breaks only
    // once words were collected.
    if (!argv.empty()) break;
  }
  // With neither variable giving words, the result stays empty, and EditTextFile takes that as the
  // cue for the built-in editor.
  if (!argv.empty()) argv.push_back(host_path);
  return argv;
}

bool EditTextFile(std::string_view dos_path) {
  std::string host = platform::to_host_path(dos_path);
  std::vector<std::string> argv = EditorCommand(host);
  if (argv.empty()) {
    BuiltInEditor(dos_path);
    return true;
  }
  int code = 0;
  // The result reflects only whether the program could be run, not its exit code.
  return platform::run_program(argv, &code).ok();
}

namespace {

std::vector<std::string> LoadLines(const std::string& host) {
  std::vector<std::string> lines;
  std::string bytes;
  // A missing or unreadable file reads as empty.
  if (!platform::ReadWholeFile(host, &bytes).ok()) bytes.clear();
  // A final LF adds no empty line because `start` then equals the size, so "a\r\nb\n" gives the
  // lines "a" and "b".
  for (size_t start = 0; start < bytes.size();) {
    size_t lf = bytes.find('\n', start);
    if (lf == std::string::npos) lf = bytes.size();
    std::string line = bytes.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = lf + 1;
  }
  // The vector is never empty, so `lines[row]` is always valid.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

bool SaveLines(const std::string& host, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  return platform::WriteWholeFile(host, bytes).ok();
}

}  // namespace

bool BuiltInEditor(std::string_view dos_path) {
  std::string host = platform::to_host_path(dos_path);
  std::vector<std::string> lines = LoadLines(host);
  platform::Screen& scr = platform::screen();
  platform::SavedRegion saved = scr.save(0, 0, 24, 79);
  const int rows = 24;
  const platform::Attr text = platform::make_attr(0, 7);
  size_t row = 0, col = 0, top = 0, left = 0;
  bool saved_file = false;
  scr.set_cursor_visible(true);
  for (;;) {
    // The view scrolls just enough to keep the cursor inside 24 rows and 80 columns. For example,
    // column 100 with `left` 0 makes `left` 21, and the cursor is shown at screen column 79.
    if (row < top) top = row;
    if (row >= top + rows) top = row - rows + 1;
    if (col < left) left = col;
    if (col >= left + 80) left = col - 79;
    for (int r = 0; r < rows; ++r) {
      std::string shown;
      if (top + r < lines.size() && left < lines[top + r].size())
        shown = lines[top + r].substr(left, 80);
      shown.resize(80, ' ');
      scr.put(r, 0, shown, text);
    }
    std::string legend = " " + std::string(dos_path) + "   F2-Zapisz   Esc-Wyjscie";
    legend.resize(80, ' ');
    scr.put(24, 0, legend);
    scr.set_cursor(static_cast<int>(row - top), static_cast<int>(col - left));
    int key = platform::wait_key("text editor");
    std::string& line = lines[row];
    if (key == k::kEsc) break;
    if (key == k::f(2) || key == k::kCtrlEnd) {
      saved_file = SaveLines(host, lines);
      break;
    }
    switch (key) {
      case k::kUp: if (row > 0) --row; break;
      case k::kDown: if (row + 1 < lines.size()) ++row; break;
      case k::kPgUp: row = row > static_cast<size_t>(rows) ? row - rows : 0; break;
      case k::kPgDn: row = std::min(lines.size() - 1, row + rows); break;
      case k::kLeft: if (col > 0) --col; break;
      // The cursor may pass the end of the line. Typing there pads the line with blanks, and Del
      // there pads it and then joins the next line.
      case k::kRight: ++col; break;
      case k::kHome: col = 0; break;
      case k::kEnd: col = line.size(); break;
      case k::kEnter: {
        std::string rest = col < line.size() ? line.substr(col) : std::string();
        if (col < line.size()) line.erase(col);
        lines.insert(lines.begin() + static_cast<long>(row) + 1, rest);
        ++row;
        col = 0;
        break;
      }
      case k::kBackspace:
        if (col > 0) {
          // Past the end of the line, Backspace only moves the cursor left.
          if (col <= line.size()) line.erase(col - 1, 1);
          --col;
        } else if (row > 0) {
          col = lines[row - 1].size();
          lines[row - 1] += line;
          lines.erase(lines.begin() + static_cast<long>(row));
          --row;
        }
        break;
      case k::kDel:
        if (col < line.size()) {
          line.erase(col, 1);
        } else if (row + 1 < lines.size()) {
          line.resize(col, ' ');
          line += lines[row + 1];
          lines.erase(lines.begin() + static_cast<long>(row) + 1);
        }
        break;
      default:
        // Only codes 32 to 255 are inserted as text; any other key does nothing.
        if (key >= 32 && key <= 255) {
          if (line.size() < col) line.resize(col, ' ');
          line.insert(col, 1, static_cast<char>(key));
          ++col;
        }
        break;
    }
    // Keeps `row` inside the vector after lines were removed.
    if (row >= lines.size()) row = lines.size() - 1;
  }
  scr.restore(saved);
  // True only when a save key was pressed and the write succeeded.
  return saved_file;
}

}  // namespace serwis::ui
