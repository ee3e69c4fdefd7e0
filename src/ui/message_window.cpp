#include "ui/message_window.h"

#include <cctype>
#include <string>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/screen.h"

namespace serwis::ui {

namespace pf = serwis::platform;
using G = MessageWindowGeometry;

int MessageWindowGeometry::text_column(int length) {
  // Integer division truncates toward zero, as INT() does for negatives.
  return (41 - length) / 2 + 31;
}

namespace {

const pf::Attr kFallback = pf::make_attr(7, 0);

pf::Attr colour(std::string_view pair) { return pf::parse_colour_pair(pair, kFallback); }

// Screen state a window puts back when it closes.
struct SavedState {
  pf::SavedRegion region;
  std::string colour;
  int row, col;
  bool visible;
};

SavedState save_state(bool with_region) {
  pf::Screen& s = pf::screen();
  SavedState st{{}, s.colour().text, s.cursor_row(), s.cursor_col(), s.cursor_visible()};
  if (with_region) st.region = s.save(G::kTop, G::kLeft, G::kSavedBottom, G::kRight);
  return st;
}

void restore_state(const SavedState& st, bool with_region) {
  pf::Screen& s = pf::screen();
  if (with_region) s.restore(st.region);
  s.set_colour(st.colour);
  s.set_cursor_visible(st.visible);
  s.set_cursor(st.row, st.col);
}

// The frame with a blank inside, and the message on its row.
void draw_window(std::string_view text, pf::Attr frame, pf::Attr text_attr) {
  pf::Screen& s = pf::screen();
  s.box(G::kTop, G::kLeft, G::kBottom, G::kRight, pf::BoxStyle::Double, frame, true);
  s.put(G::kTextRow, G::text_column(static_cast<int>(text.size())), text, text_attr);
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

MessageWindowLog& window_log() {
  static MessageWindowLog log;
  return log;
}

void log_window(std::string_view text) {
  if (window_log()) window_log()(text);
}

}  // namespace

void SetMessageWindowLog(MessageWindowLog log) { window_log() = std::move(log); }
void LogStatusLine(std::string_view text) { log_window(text); }

bool OKNO_(std::string_view text) { return OKNO_(text, 1.0); }

bool OKNO_(std::string_view text, double seconds) {
  SavedState st = save_state(true);
  pf::Attr frame = colour("N/W"), text_attr = colour("W+/N");
  if (seconds != 1) {
    frame = colour("W+/R");
    text_attr = seconds == 0 ? colour("\"GR+/N\"") : colour("\"R+/N\"");
  }
  draw_window(text, frame, text_attr);
  log_window(text);
  pf::pause(seconds);
  restore_state(st, true);
  return true;
}

bool OKNO_(std::string_view text, std::string_view /*progress_marker*/) {
  return OKNO_PROGRESS(text);
}

bool OKNO_PROGRESS(std::string_view text) {
  SavedState st = save_state(false);
  draw_window(text, colour("N/W"), colour("W+/N"));
  log_window(text);
  restore_state(st, false);
  return true;
}

bool OKNO(std::string_view question, std::string_view default_answer) {
  pf::Screen& s = pf::screen();
  SavedState st = save_state(true);

  std::string upper(question);
  for (char& c : upper) c = platform::AsciiUpper(c);
  pf::Attr question_attr = starts_with(upper, "CZY DODAC") ? colour("GR+/N") : colour("W+/N");
  pf::Attr frame = colour("N/W");
  draw_window(question, frame, question_attr);

  // The answer box sits over the lower part of the frame.
  s.box(18, 37, 20, 65, pf::BoxStyle::Single, frame, true);
  const std::string prompt = "      [T/N]  ? ";
  s.put(19, 38, prompt, frame);
  const int answer_col = 38 + static_cast<int>(prompt.size());
  pf::Attr answer_attr = s.colour_display() ? colour("W+/R") : colour("N/W");
  s.put(19, answer_col, default_answer, answer_attr);
  s.set_cursor_visible(true);
  s.set_cursor(19, answer_col);

  std::string answer(default_answer);
  const std::string waiting_for = "pytanie: " + pf::cp852_to_utf8(question);
  while (true) {
    int k = pf::wait_key(waiting_for);
    if (k == 'T' || k == 't' || k == 'N' || k == 'n') {
      answer = std::string(1, platform::AsciiUpper(static_cast<char>(k)));
      break;
    }
    if (k == pf::keys::kEnter && !default_answer.empty()) break;
  }

  restore_state(st, true);
  log_window(std::string(question) + " [T/N] " + answer);
  return starts_with(answer, "T");
}

bool OKNO(std::string_view question, std::string_view default_answer,
          std::string_view automatic) {
  if (starts_with(automatic, "T")) return true;
  return OKNO(question, default_answer);
}

std::string MIESIAC(std::string_view mm, std::string_view yy) {
  static const char* const kNames[] = {
      "    Styczen", "       Luty", "     Marzec", "   Kwiecien", "        Maj",
      "   Czerwiec", "     Lipiec", "   Sierpien", "   Wrzesien", "Pazdziernik",
      "   Listopad", "   Grudzien", "  Trzynasty"};
  std::string name = "nieznany   ";
  if (mm.size() == 2 && std::isdigit(static_cast<unsigned char>(mm[0])) &&
      std::isdigit(static_cast<unsigned char>(mm[1]))) {
    int m = (mm[0] - '0') * 10 + (mm[1] - '0');
    if (m >= 1 && m <= 13) name = kNames[m - 1];
  }
  return name + " '" + std::string(yy);
}

std::string CENTRUJ(std::string_view text) {
  int pad = (80 - static_cast<int>(text.size())) / 2;
  return std::string(pad > 0 ? pad : 0, ' ') + std::string(text);
}

bool MONITOR() { return MONITOR(false); }

bool MONITOR(bool argument_given) {
  pf::Screen& s = pf::screen();
  if (argument_given) s.set_colour(s.colour_display() ? "N/W" : "U+");
  else s.set_colour(s.colour_display() ? "W,W+" : "U,U+");
  return true;
}

// Creates the folders of a DOS path one level at a time. One leading and one
// trailing backslash are dropped; spaces are skipped. At each backslash the
// folder named by the characters collected so far is created, except while
// they are only a drive ("C:"); the full path is created last. Folders that
// exist are left alone, and a folder that cannot be created is not an error
// here: the caller finds out when it writes there.
bool FUN_FOLDER(std::string_view path) {
  if (path.empty()) return true;
  std::string p(path);
  if (!p.empty() && p.front() == '\\') p.erase(0, 1);
  if (!p.empty() && p.back() == '\\') p.pop_back();
  if (p.size() >= 2 && p[1] == ':' && !pf::drive_ready(p[0])) {
    OKNO_("Dysk " + std::string(1, p[0]) + " nie gotowy", 2);
    return false;
  }
  auto make = [](const std::string& folder) {
    if (folder.empty()) return;
    bool bare_drive = folder.find(':') != std::string::npos && folder.size() < 4;
    if (!bare_drive) (void)pf::make_folder(folder);
  };
  std::string collected;
  for (char c : p) {
    if (c == ' ') continue;
    if (c == '\\') make(collected);
    collected.push_back(c);
  }
  make(collected);
  return true;
}

}  // namespace serwis::ui
