/*
 * Shows the records of one work area's table in a screen window as columns under a heading and a
 * rule, with one highlighted row moved by keys and an optional typed-prefix search. rows_ holds
 * what each screen row shows (a record number, the end-of-table row, or blank), and row_ is the
 * highlighted one. Reload rebuilds rows_ around the table's current record. Each move either
 * shifts row_ when the neighbouring record is already shown, scrolls the screen one line, or
 * reloads; Restore then puts the table back on the highlighted record. Draw repaints only stale
 * rows, and Run loops over drawing, hooks and keys.
 */
#include "ui/table_browse.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"

namespace serwis::ui {

namespace k = platform::keys;
using platform::screen;
using runtime::Value;

namespace {

constexpr char kBar = '\xB3';    // │ in code page 852
constexpr char kRule = '\xC4';   // ─
constexpr char kCross = '\xC5';  // ┼

// Pads with blanks or cuts to the width; a negative width gives "".
std::string Fit(std::string text, int width) {
  text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return text;
}

// Keeps the current work area and selects another while columns are
// evaluated, so that functions of the current area see the browsed one.
class SelectArea {
 public:
  // The destructor puts the previous area back even when an evaluation throws.
  explicit SelectArea(int area) : kept_(runtime::WorkAreas::Global().Current()) {
    (void)runtime::WorkAreas::Global().Select(area);
  }
  ~SelectArea() { (void)runtime::WorkAreas::Global().Select(kept_); }

 private:
  int kept_;
};

}  // namespace

struct TableBrowse::ColumnDef {
  std::string heading;
  std::string picture;
  runtime::Expression expression;
  // Set by EnsureWidths from the heading and one evaluated value.
  int width = 0;
};

TableBrowse::TableBrowse(int area, int top, int left, int bottom, int right)
    : area_(area), top_(top), left_(left), bottom_(bottom), right_(right) {
  // At least one row even when the window has no data rows, so rows_[row_] is always valid.
  rows_.resize(static_cast<size_t>(std::max(data_rows(), 1)));
}

TableBrowse::~TableBrowse() = default;

TableBrowse& TableBrowse::Column(std::string_view heading, std::string_view expression,
                                 std::string_view picture) {
  auto c = std::make_unique<ColumnDef>();
  c->heading = std::string(heading);
  c->picture = std::string(picture);
  runtime::Status s = runtime::Expression::Compile(expression, &c->expression);
  // A bad expression throws a RuntimeError naming it, and the column is not added.
  if (!s.ok()) throw runtime::RuntimeError("kolumna " + std::string(expression) + ": " + s.message());
  s = c->expression.Bind(area_);
  if (!s.ok()) throw runtime::RuntimeError("kolumna " + std::string(expression) + ": " + s.message());
  columns_.push_back(std::move(c));
  // Widths are worked out again at the next Draw or horizontal scroll.
  widths_known_ = false;
  return *this;
}

TableBrowse& TableBrowse::Search(std::string charset, int max_length, std::function<std::string()> base) {
  // Upper-cased so it can be compared with the upper-cased key in IsSearchKey.
  charset_ = runtime::Upper(charset);
  search_max_ = max_length;
  search_base_ = std::move(base);
  return *this;
}

TableBrowse& TableBrowse::EndRow(bool allowed) {
  end_row_ = allowed;
  return *this;
}

TableBrowse& TableBrowse::Colours(platform::Attr normal, platform::Attr highlight) {
  normal_ = normal;
  highlight_ = highlight;
  return *this;
}

TableBrowse& TableBrowse::OnKey(std::function<BrowseAction(int key)> hook) {
  key_hook_ = std::move(hook);
  return *this;
}

TableBrowse& TableBrowse::OnSettle(std::function<BrowseAction()> hook) {
  settle_hook_ = std::move(hook);
  return *this;
}

TableBrowse& TableBrowse::Named(std::string name) {
  name_ = std::move(name);
  return *this;
}

runtime::Table* TableBrowse::table() const { return runtime::WorkAreas::Global().TableAt(area_); }

bool TableBrowse::on_end_row() const { return rows_[static_cast<size_t>(row_)].kind == RowKind::kEnd; }

// --- Layout ---------------------------------------------------------------

void TableBrowse::Reload(bool fill) {
  runtime::Table* t = table();
  const int n = static_cast<int>(rows_.size());
  // The row the highlight should stay on, within the window.
  const int want = std::clamp(row_, 0, n - 1);
  rows_.assign(static_cast<size_t>(n), Row{});
  row_ = 0;
  if (t == nullptr) return;
  bool at_end = t->Eof();
  // Without an end row, a table past its end goes to its last record; only an empty table is still
  // at its end afterwards.
  if (at_end && !end_row_) {
    (void)t->GoBottom();
    at_end = t->Eof();
  }
  // The records above the highlighted one, nearest first: as many as keep
  // it on its row (filling, more when the table ends before the window
  // does).
  std::vector<uint32_t> above;
  uint32_t current = 0;
  if (at_end) {
    (void)t->GoBottom();
    if (!t->Eof()) {
      // With fill, at least n - 1 records go above the end position so the window is full.
      const int wanted = fill ? std::max(want, n - 1) : want;
      above.push_back(t->RecNo());
      while (static_cast<int>(above.size()) < wanted && t->Skip(-1).ok() && !t->Bof()) above.push_back(t->RecNo());
    }
  } else {
    current = t->RecNo();
    int below = 0;
    if (fill) {
      while (below < n && t->Skip(1).ok() && !t->Eof()) ++below;
      (void)t->GoTo(current);
    }
    // With fill, enough records go above to fill the window given how many follow. n = 10 with 3
    // records below and an end row gives max(want, 5).
    const int wanted = fill ? std::max(want, n - 1 - below - (end_row_ ? 1 : 0)) : want;
    while (static_cast<int>(above.size()) < wanted && t->Skip(-1).ok() && !t->Bof()) above.push_back(t->RecNo());
  }
  int i = 0;
  // The records above were gathered nearest first, so they are written in reverse to put the
  // farthest at the top.
  for (auto it = above.rbegin(); it != above.rend() && i < n; ++it) rows_[static_cast<size_t>(i++)] = {RowKind::kRecord, *it};
  row_ = std::min(i, n - 1);
  if (at_end) {
    // The table is left past its last record, matching the end row, or the blank window of an
    // empty table.
    if (end_row_ && i < n) rows_[static_cast<size_t>(i)] = {RowKind::kEnd, 0};
    GoEnd();
    return;
  }
  (void)t->GoTo(current);
  rows_[static_cast<size_t>(i++)] = {RowKind::kRecord, current};
  // Records below fill the window; the end row follows the last record when there is room.
  while (i < n) {
    if (!t->Skip(1).ok() || t->Eof()) {
      if (end_row_) rows_[static_cast<size_t>(i)] = {RowKind::kEnd, 0};
      break;
    }
    rows_[static_cast<size_t>(i++)] = {RowKind::kRecord, t->RecNo()};
  }
  // Counting and filling moved the table, so it is put back on the highlighted record.
  Restore();
}

void TableBrowse::GoEnd() const {
  // The end row stands for record number RecCount() + 1.
  if (runtime::Table* t = table()) (void)t->GoTo(t->RecCount() + 1);
}

void TableBrowse::Restore() const {
  runtime::Table* t = table();
  if (t == nullptr) return;
  const Row& r = rows_[static_cast<size_t>(row_)];
  if (r.kind == RowKind::kRecord) {
    // Repositions only when the table is not already on that record.
    if (t->Eof() || t->RecNo() != r.recno) (void)t->GoTo(r.recno);
  } else if (!t->Eof()) {
    GoEnd();
  }
}

// --- Drawing --------------------------------------------------------------

std::string TableBrowse::Format(const ColumnDef& c) const {
  const Value v = c.expression.Evaluate();
  // A picture takes precedence; otherwise the value is shown by type, and any other value (NIL
  // included) as "".
  if (!c.picture.empty()) return runtime::Transform(v, c.picture);
  if (v.is_char()) return v.str();
  if (v.is_num()) return runtime::Str(v.num());
  if (v.is_date()) return runtime::Dtoc(v.date());
  if (v.is_logical()) return v.logical() ? "T" : "F";
  return "";
}

void TableBrowse::EnsureWidths() {
  if (widths_known_) return;
  SelectArea select(area_);
  for (auto& c : columns_)
    c->width = std::max(static_cast<int>(c->heading.size()), static_cast<int>(Format(*c).size()));
  widths_known_ = true;
}

std::vector<int> TableBrowse::VisibleColumns() const {
  const int width = right_ - left_ + 1;
  std::vector<int> shown;
  int used = 0;
  for (int i = first_column_; i < static_cast<int>(columns_.size()); ++i) {
    // A separator counts before each column after the first; the first column is always shown,
    // even when it is wider than the window.
    const int w = columns_[static_cast<size_t>(i)]->width + (shown.empty() ? 0 : 1);
    if (!shown.empty() && used + w > width) break;
    shown.push_back(i);
    used += w;
  }
  return shown;
}

std::string TableBrowse::Cell(int column) const {
  SelectArea select(area_);
  return Format(*columns_[static_cast<size_t>(column)]);
}

void TableBrowse::DrawHeadings() {
  std::string heads, rule;
  for (int i : VisibleColumns()) {
    const ColumnDef& c = *columns_[static_cast<size_t>(i)];
    if (!heads.empty()) {
      heads += kBar;
      rule += kCross;
    }
    heads += Fit(c.heading, c.width);
    rule += std::string(static_cast<size_t>(c.width), kRule);
  }
  const int width = right_ - left_ + 1;
  const platform::Attr normal = normal_.value_or(screen().colour().standard);
  screen().put(top_, left_, Fit(heads, width), normal);
  screen().put(top_ + 1, left_, Fit(rule, width), normal);
  headings_shown_ = true;
}

void TableBrowse::DrawRow(int i) {
  Row& r = rows_[static_cast<size_t>(i)];
  // A blank row is never lit, even when it is row_.
  const bool lit = i == row_ && r.kind != RowKind::kBlank;
  std::string line;
  const std::vector<int> shown = VisibleColumns();
  if (r.kind == RowKind::kRecord) {
    runtime::Table* t = table();
    // The table is moved to the row's record before its columns are formatted; Draw restores the
    // position afterwards.
    if (t->Eof() || t->RecNo() != r.recno) (void)t->GoTo(r.recno);
  } else if (r.kind == RowKind::kEnd) {
    GoEnd();
  }
  for (int c : shown) {
    const ColumnDef& col = *columns_[static_cast<size_t>(c)];
    if (!line.empty()) line += kBar;
    line += Fit(r.kind == RowKind::kRecord ? Format(col) : "", col.width);
  }
  const platform::Attr attr =
      lit ? highlight_.value_or(screen().colour().enhanced) : normal_.value_or(screen().colour().standard);
  screen().put(first_data_row() + i, left_, Fit(line, right_ - left_ + 1), attr);
  // Keeps what is on screen, so Draw can skip this row until it changes.
  r.shown = true;
  r.lit = lit;
  ++rows_drawn_;
}

void TableBrowse::Draw() {
  if (table() == nullptr) return;
  EnsureWidths();
  {
    SelectArea select(area_);
    if (!headings_shown_) DrawHeadings();
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      const Row& r = rows_[static_cast<size_t>(i)];
      const bool lit = i == row_ && r.kind != RowKind::kBlank;
      if (!r.shown || r.lit != lit) DrawRow(i);
    }
    Restore();
  }
  screen().set_cursor(screen_row(), left_);
}

void TableBrowse::Invalidate() {
  headings_shown_ = false;
  // The next Draw repaints the headings and every row.
  for (Row& r : rows_) r.shown = false;
}

// --- Movement -------------------------------------------------------------

void TableBrowse::MoveTo(int new_row) {
  row_ = new_row;
  Restore();
}

// The rows move up one line on screen and in the state; the new record
// comes in at the bottom.
void TableBrowse::ScrollUp(const Row& incoming) {
  const int n = static_cast<int>(rows_.size());
  if (n > 1) {
    // Data rows 2 to n are copied one line up and written back at the shifted rectangle, so only
    // the new bottom row needs painting.
    platform::SavedRegion moved = screen().save(first_data_row() + 1, left_, first_data_row() + n - 1, right_);
    moved.top -= 1;
    moved.bottom -= 1;
    screen().restore(moved);
  }
  rows_.erase(rows_.begin());
  rows_.push_back(incoming);
  // The highlight is on the incoming bottom row.
  row_ = n - 1;
}

void TableBrowse::ScrollDown(const Row& incoming) {
  const int n = static_cast<int>(rows_.size());
  if (n > 1) {
    platform::SavedRegion moved = screen().save(first_data_row(), left_, first_data_row() + n - 2, right_);
    moved.top += 1;
    moved.bottom += 1;
    screen().restore(moved);
  }
  rows_.pop_back();
  rows_.insert(rows_.begin(), incoming);
  row_ = 0;
}

void TableBrowse::Down() {
  runtime::Table* t = table();
  // Nothing follows the end row.
  if (on_end_row() || t->Eof()) return;
  (void)t->Skip(1);
  Row incoming{RowKind::kRecord, t->RecNo()};
  if (t->Eof()) {
    // Past the last record without an end row: Restore undoes the skip and the highlight stays.
    if (!end_row_) {
      Restore();
      return;
    }
    incoming = {RowKind::kEnd, 0};
  }
  const int n = static_cast<int>(rows_.size());
  if (row_ + 1 >= n) {
    ScrollUp(incoming);
    return;
  }
  const Row& next = rows_[static_cast<size_t>(row_ + 1)];
  // The next screen row already shows this record, so only the highlight moves. Otherwise rows_ no
  // longer matches the table, and it is rebuilt with the highlight one row lower.
  if (next.kind == incoming.kind && next.recno == incoming.recno) {
    MoveTo(row_ + 1);
  } else {
    ++row_;
    Reload();
  }
}

void TableBrowse::Up() {
  runtime::Table* t = table();
  // From the end row, Up goes to the last record.
  if (on_end_row() || t->Eof()) {
    (void)t->GoBottom();
    if (t->Eof()) return;  // an empty table
  } else {
    (void)t->Skip(-1);
    // Already at the first record: Restore undoes the skip.
    if (t->Bof()) {
      Restore();
      return;
    }
  }
  const Row incoming{RowKind::kRecord, t->RecNo()};
  if (row_ == 0) {
    ScrollDown(incoming);
    return;
  }
  const Row& previous = rows_[static_cast<size_t>(row_ - 1)];
  if (previous.kind == incoming.kind && previous.recno == incoming.recno) {
    MoveTo(row_ - 1);
  } else {
    --row_;
    Reload();
  }
}

void TableBrowse::PageDown() {
  runtime::Table* t = table();
  if (on_end_row() || t->Eof()) return;
  const int n = static_cast<int>(rows_.size());
  // A last row that is not a record means the end of the table is in view, so PgDn only moves to
  // the last row that is not blank.
  if (rows_.back().kind != RowKind::kRecord) {
    // The end of the table is in the window: its last row.
    int i = n - 1;
    while (i > 0 && rows_[static_cast<size_t>(i)].kind == RowKind::kBlank) --i;
    MoveTo(i);
    return;
  }
  (void)t->Skip(n);
  if (t->Eof()) {
    // Past the end the highlight goes to the bottom row: the end row when there is one, otherwise
    // the last record.
    if (!end_row_) (void)t->GoBottom();
    row_ = n - 1;
  }
  Reload();
}

void TableBrowse::PageUp() {
  runtime::Table* t = table();
  const int n = static_cast<int>(rows_.size());
  if (rows_[0].kind != RowKind::kRecord) return;  // an empty table
  // The window already starts at the top of the table: its first row.
  (void)t->GoTo(rows_[0].recno);
  (void)t->Skip(-1);
  // The window's first row already holds the first record.
  const bool at_top = t->Bof();
  Restore();
  if (at_top) {
    MoveTo(0);
    return;
  }
  // From the end row, the page back is counted from the last record, one fewer because the end row
  // takes a line.
  if (on_end_row()) {
    (void)t->GoBottom();
    (void)t->Skip(-(n - 1));
  } else {
    (void)t->Skip(-n);
  }
  // Ran off the top: the first record goes on the top row.
  if (t->Bof()) {
    (void)t->GoTop();
    row_ = 0;
  }
  Reload();
}

void TableBrowse::TableTop() {
  runtime::Table* t = table();
  (void)t->GoTop();
  row_ = 0;
  Reload();
}

void TableBrowse::TableBottom() {
  runtime::Table* t = table();
  (void)t->GoBottom();
  // The last record goes on the bottom row, or just above the end row when Reload adds one.
  row_ = static_cast<int>(rows_.size()) - 1;
  Reload();
}

bool TableBrowse::Key(int key) {
  if (table() == nullptr) return false;
  // Search keys take precedence over everything else; any other key ends the prefix.
  if (IsSearchKey(key)) {
    SearchKey(key);
    return true;
  }
  const int n = static_cast<int>(rows_.size());
  switch (key) {
    case k::kDown: ClearPrefix(); Down(); return true;
    case k::kUp: ClearPrefix(); Up(); return true;
    case k::kPgDn: ClearPrefix(); PageDown(); return true;
    case k::kPgUp: ClearPrefix(); PageUp(); return true;
    case k::kCtrlPgUp: ClearPrefix(); TableTop(); return true;
    case k::kCtrlPgDn: ClearPrefix(); TableBottom(); return true;
    case k::kHome:
      ClearPrefix();
      if (rows_[0].kind != RowKind::kBlank) MoveTo(0);
      return true;
    case k::kEnd: {
      ClearPrefix();
      int i = n - 1;
      while (i > 0 && rows_[static_cast<size_t>(i)].kind == RowKind::kBlank) --i;
      MoveTo(i);
      return true;
    }
    case k::kLeft:
    case k::kRight: {
      ClearPrefix();
      EnsureWidths();
      int first = 0;
      if (key == k::kRight) {
        // Right shows the last column with as many before it as fit, separators counted; Left
        // returns to the first. Width 20 and column widths 8, 6, 7 give 7, then 14, then 23, which
        // is too wide, so the view starts at the second column.
        const int width = right_ - left_ + 1;
        first = static_cast<int>(columns_.size()) - 1;
        int used = first >= 0 ? columns_[static_cast<size_t>(first)]->width : 0;
        while (first > 0 && used + 1 + columns_[static_cast<size_t>(first - 1)]->width <= width)
          used += 1 + columns_[static_cast<size_t>(--first)]->width;
        first = std::max(first, 0);
      }
      if (first != first_column_) {
        first_column_ = first;
        Invalidate();
      }
      return true;
    }
    default: break;
  }
  ClearPrefix();
  // An unhandled key returns false so Run can look for Esc.
  return false;
}

// --- Incremental search ---------------------------------------------------

bool TableBrowse::IsSearchKey(int key) const {
  if (search_max_ <= 0) return false;
  // Backspace belongs to the search only while a prefix exists.
  if (key == k::kBackspace) return !prefix_.empty();
  // Only single-byte keys can be search characters.
  if (key < 32 || key > 255) return false;
  const char c = runtime::Upper(std::string(1, static_cast<char>(key)))[0];
  return charset_.find(c) != std::string::npos;
}

void TableBrowse::SearchKey(int key) {
  if (key == k::kBackspace) {
    prefix_.pop_back();
    if (prefix_.empty()) {
      ClearPrefix();
      return;
    }
    (void)SeekPrefix(prefix_);
    EchoPrefix();
    return;
  }
  // Once the prefix is at its maximum length, further characters are ignored.
  if (static_cast<int>(prefix_.size()) >= search_max_) return;  // full: dropped
  // The base is taken once, when a new search starts, and put in front of every prefix sought.
  if (prefix_.empty()) base_ = search_base_ ? search_base_() : std::string();
  const std::string candidate = prefix_ + runtime::Upper(std::string(1, static_cast<char>(key)));
  // A key joins the prefix only when the longer prefix is found; otherwise it is ignored and the
  // highlight stays.
  if (SeekPrefix(candidate)) prefix_ = candidate;
  if (!prefix_.empty()) EchoPrefix();
}

bool TableBrowse::SeekPrefix(const std::string& prefix) {
  runtime::Table* t = table();
  (void)t->Seek(Value(base_ + prefix), false);
  if (!t->Found() || t->Eof()) {
    Restore();  // the cursor stays on its record
    return false;
  }
  const uint32_t found = t->RecNo();
  // A found record already in the window is highlighted there; otherwise the window is rebuilt
  // around it, keeping row_.
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
    if (rows_[static_cast<size_t>(i)].kind == RowKind::kRecord && rows_[static_cast<size_t>(i)].recno == found) {
      MoveTo(i);
      return true;
    }
  Reload();
  return true;
}

void TableBrowse::EchoPrefix() {
  constexpr int kEchoRow = 24;
  if (!echo_saved_) echo_saved_ = screen().save(kEchoRow, 0, kEchoRow, 79);
  const int width = std::max(search_max_, 1);
  screen().put(kEchoRow, left_, Fit(prefix_, width), highlight_.value_or(screen().colour().enhanced));
}

void TableBrowse::ClearPrefix() {
  prefix_.clear();
  if (echo_saved_) {
    screen().restore(*echo_saved_);
    echo_saved_.reset();
  }
}

// --- The loop -------------------------------------------------------------

BrowseAction TableBrowse::Apply(BrowseAction action) {
  // kRedraw repaints only; kReload reads the records again and then repaints.
  if (action == BrowseAction::kRedraw) Invalidate();
  if (action == BrowseAction::kReload) {
    Reload(/*fill=*/true);
    Invalidate();
  }
  return action;
}

int TableBrowse::Run() {
  Reload(/*fill=*/true);
  Invalidate();
  for (;;) {
    Draw();
    if (settle_hook_) {
      // A search being typed on goes on before the browse settles.
      const int waiting = prefix_.empty() ? 0 : platform::next_key();
      if (waiting == 0 || !IsSearchKey(waiting)) {
        if (Apply(settle_hook_()) == BrowseAction::kLeave) return 0;
        Draw();
      }
    }
    const int key = platform::wait_key(name_);
    // The key hook sees every key first; kPass hands the key to Key.
    const BrowseAction action = key_hook_ ? key_hook_(key) : BrowseAction::kPass;
    if (action == BrowseAction::kPass) {
      if (Key(key)) continue;
      // Esc leaves, returning the key; other unhandled keys are ignored.
      if (key == k::kEsc) return key;
      continue;
    }
    // Any hook action other than kPass ends the search.
    ClearPrefix();
    // Leaving through a key hook returns that key, while leaving through the settle hook returns
    // 0.
    if (Apply(action) == BrowseAction::kLeave) return key;
  }
}

}  // namespace serwis::ui
