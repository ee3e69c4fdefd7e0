/*
 * Runs the full-screen report viewer over a TextFileReader. FillFrom sets a byte offset, and
 * FILL_ARRAY reads one window of lines into offsets_ and texts_. DISP_ARRAY redraws only when the
 * first offset or the horizontal offset changed. PROCESS_KEY turns each key into a new offset, a
 * new horizontal offset or a command from viewer_commands. Run saves the screen and loops
 * display-then-key until a key returns false; a local guard then restores the screen and closes
 * the file, also when an exception leaves Run.
 */
#include "ui/text_viewer.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "ui/viewer_commands.h"

namespace serwis::ui {

using platform::make_attr;
using platform::screen;
namespace k = platform::keys;

namespace {

constexpr platform::Attr kTextAttr = make_attr(0, 7);     // black on white
constexpr platform::Attr kBrightAttr = make_attr(15, 0);  // bright white
constexpr platform::Attr kNameAttr = make_attr(6, 0);     // brown on black
constexpr platform::Attr kHelpLineAttr = make_attr(7, 4);  // white on red
constexpr platform::Attr kHelpMarkAttr = make_attr(15, 0);  // bright white

// Only the last path component is compared, upper-cased, so "rob\pomoc.txt" and "C:POMOC.TXT" both
// count; backslash, slash and colon end a folder part.
bool IsHelpFile(const std::string& file) {
  std::string upper = runtime::Upper(file);
  size_t slash = upper.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? upper : upper.substr(slash + 1);
  return base == "POMOC.TXT";
}

}  // namespace

// Members are initialised in declaration order (file_, help_, height_), so help_ is already set
// when height_ picks 23 rows for the help file, which leaves row 23 for its coloured line.
TextViewer::TextViewer(std::string dos_file)
    : file_(std::move(dos_file)), help_(IsHelpFile(file_)), height_(help_ ? 23 : 24) {
  // From here on both arrays hold exactly height_ entries, and every row index used elsewhere runs
  // from 0 to height_ - 1.
  offsets_.assign(height_, 0);
  texts_.assign(height_, std::string());
}

bool TextViewer::Open() { return reader_.Open(platform::to_host_path(file_)); }

void TextViewer::Close() { reader_.Close(); }

int64_t TextViewer::REWIND(int64_t offset, int n) { return reader_.Rewind(offset, n); }

void TextViewer::FILL_ARRAY() {
  int64_t pos = read_pos_;
  int row = 0;
  for (; row < height_ && pos < reader_.size(); ++row) {
    offsets_[row] = pos;
    pos = reader_.ReadLine(pos, &texts_[row]);
  }
  for (; row < height_; ++row) {
    offsets_[row] = reader_.size();
    texts_[row].clear();
  }
  read_pos_ = pos;
  end_read_ = pos >= reader_.size();
}

void TextViewer::FillFrom(int64_t offset) {
  read_pos_ = offset;
  FILL_ARRAY();
}

void TextViewer::DrawRow(int row) {
  const std::string& text = texts_[row];
  // horizontal_ is 1-based: a value of 9 skips 8 bytes of each line.
  int skip = horizontal_ - 1;
  platform::Attr attr = kTextAttr;
  if (help_ && !text.empty() && static_cast<unsigned char>(text[0]) == 0xFF) {
    ++skip;  // the marker byte is not shown
    attr = kHelpMarkAttr;
  }
  std::string shown;
  // A line shorter than the skip shows as blanks; the resize pads every row to 80 so earlier
  // content is overwritten.
  if (skip < static_cast<int>(text.size())) shown = text.substr(skip, kWidth);
  shown.resize(kWidth, ' ');
  screen().put(row, 0, shown, attr);
}

int TextViewer::DISP_ARRAY() {
  // If nothing moved, the loop in Run still gets a key: a 0 from this poll makes it wait.
  if (horizontal_ == last_horizontal_ && first_offset() == last_first_) {
    return platform::poll_key(0);
  }
  platform::clear_typeahead();
  // Clears only the window rows, so the status row 24 survives a redraw.
  screen().fill(0, 0, height_ - 1, kWidth - 1, kTextAttr);
  int key = 0;
  for (int row = 0; row < height_; ++row) {
    DrawRow(row);
    // A key pressed while drawing is handled next without waiting. Once one
    // is pending no more are taken, so that none is lost.
    if (key == 0) key = platform::poll_key(0);
  }
  last_horizontal_ = horizontal_;
  // Invalidate sets last_first_ to -1, which no real offset equals, so the next call redraws.
  last_first_ = first_offset();
  return key;
}

void TextViewer::DrawStatus() {
  std::string name = file_;
  // Pads the name to at least 23 so that the legend text always starts at column 23.
  name.resize(std::max<size_t>(name.size(), 23), ' ');
  std::string legend =
      name.substr(0, 23) + "Keys: ^V<> PgUp PgDn     F5-Druk (Alt_F5)     Esc-Wyjscie";
  legend.resize(kWidth, ' ');
  screen().put(24, 0, legend);
  screen().put(24, 0, name.substr(0, std::min<size_t>(file_.size(), 23)), kNameAttr);
  // Legend "Keys: " fills columns 23 to 28, so the arrow glyphs land at column 29 over "^V<>".
  // "F5" sits at 29 + 14 + 5 = 48, and "Esc" at 48 + 16 + 5 = 69.
  screen().put(24, 29, "\x18\x19\x1B\x1A PgUp PgDn", kBrightAttr);
  screen().put(24, 48, "F5", kBrightAttr);
  screen().put(24, 69, "Esc", kBrightAttr);
  if (help_) {
    bool mono = !screen().colour_display();
    screen().fill(23, 0, 23, kWidth - 1, mono ? make_attr(0, 7) : kHelpLineAttr);
  }
}

bool TextViewer::PROCESS_KEY(int key) {
  // Only kLeave makes PROCESS_KEY return false. kToStart and kRedraw also redraw the status row,
  // because a command may have written over row 24.
  auto apply = [this](ViewerNext next) {
    switch (next) {
      case ViewerNext::kLeave: return false;
      case ViewerNext::kToStart: FillFrom(0); Invalidate(); DrawStatus(); return true;
      case ViewerNext::kRedraw: Invalidate(); DrawStatus(); return true;
      case ViewerNext::kStay: return true;
    }
    return true;
  };
  switch (key) {
    case k::kUp:
      // At offset 0 the first line is already shown, so Up and PgUp do nothing.
      if (first_offset() != 0) FillFrom(REWIND(first_offset(), 1));
      return true;
    case k::kPgUp:
      if (first_offset() != 0) FillFrom(REWIND(first_offset(), height_));
      return true;
    case k::kDown:
      // offsets_[1] is the start of the second shown line; Down stops once the end of the file is
      // inside the window.
      if (!end_read_) FillFrom(offsets_[1 % height_]);
      return true;
    case k::kPgDn:
      // Continues from read_pos_, the first line not shown.
      if (!end_read_) FILL_ARRAY();
      return true;
    case k::kCtrlPgUp:
      FillFrom(0);
      return true;
    case k::kCtrlPgDn:
      // Going back height_ lines from the file size shows the last page; a shorter file stops at
      // offset 0.
      FillFrom(REWIND(reader_.size(), height_));
      return true;
    case k::kRight:
      // Counting from 1, the steps give 9, 17, ... up to 801.
      horizontal_ = horizontal_ < 800 ? horizontal_ + 8 : 800;
      return true;
    case k::kLeft:
      horizontal_ = horizontal_ > 8 ? horizontal_ - 8 : 1;
      return true;
    case k::kEnd:
      // Counting from 1, End gives 41, 81, ... up to 401, then 800.
      horizontal_ = horizontal_ < 400 ? horizontal_ + 40 : 800;
      return true;
    case k::kHome:
      horizontal_ = horizontal_ > 40 ? horizontal_ - 40 : 1;
      return true;
    case k::kEnter:
      horizontal_ = 1;
      return true;
    case k::kEsc:
      return false;
    default:
      break;
  }
  if (key == k::f(5)) return apply(PrintWholeFile(*this));
  if (key == k::alt_f(5)) return apply(PrintPartOfFile(*this));
  if (key == k::ctrl_f(5)) return apply(PrintAfterBlankLines(*this));
  if (key == k::alt('K')) return apply(ShowCalculator(*this));
  if (key == k::alt('P')) return apply(CopyForPdf(*this));
  if (key == k::alt('E')) return apply(SendByMail(*this));
  if (key == k::alt('W')) return apply(CopyAndEdit(*this));
  if (key == k::alt('T')) return apply(CopyUnderTypedName(*this));
  if (key == k::alt('B')) return apply(CopyTableToDbf(*this));
  return true;  // any other key is ignored
}

void TextViewer::Run() {
  platform::Screen& scr = screen();
  platform::SavedRegion saved = scr.save(0, 0, platform::Screen::kRows - 1,
                                         platform::Screen::kCols - 1);
  bool cursor = scr.cursor_visible();
  int cursor_row = scr.cursor_row(), cursor_col = scr.cursor_col();
  std::string colour = scr.colour().text;
  scr.set_cursor_visible(false);
  // The screen comes back however the viewer is left (a key script that
  // runs out ends an unattended run by an exception).
  struct Restore {
    platform::Screen& scr;
    platform::SavedRegion& saved;
    bool cursor;
    int row, col;
    std::string colour;
    TextViewer* viewer;
    ~Restore() {
      scr.set_colour(colour);
      scr.restore(saved);
      scr.set_cursor(row, col);
      scr.set_cursor_visible(cursor);
      // Because the file is closed here, READTEXT does not close it.
      viewer->Close();
    }
  } restore{scr, saved, cursor, cursor_row, cursor_col, colour, this};

  DrawStatus();
  FillFrom(0);
  horizontal_ = 1;
  // The viewer may be reused, so the first display is forced to draw.
  Invalidate();
  int key = DISP_ARRAY();
  for (;;) {
    // A key caught during drawing is handled first; the viewer waits only when none is pending.
    if (key == 0) key = platform::wait_key("report viewer");
    if (!PROCESS_KEY(key)) break;
    key = DISP_ARRAY();
  }
}

int READTEXT(const std::string& file) {
  TextViewer viewer(file);
  if (!viewer.Open()) return 0;
  viewer.Run();
  // Returns 0 whether or not the file opened.
  return 0;
}

}  // namespace serwis::ui
