// A table browse: the records of a work area shown in a window, one row per
// record, with a highlighted row that follows the area's current record.
//
// Columns are expressions evaluated on the record a row shows (through the
// execution model: nothing of the table is kept in memory but the record
// numbers of the rows on screen), each with a heading and an optional
// TRANSFORM picture. The window's first row holds the headings, the second a
// rule, the others the records. Navigation follows the area's current order,
// filter and deleted-record rule. Below the last record there may be an
// empty end-of-table row; on it the area is at end of file.
//
// Keys the browse knows:
//   Up/Down            previous/next record (onto the end row after the last)
//   PgUp/PgDn          a window's worth of records back/forward
//   Home/End           first/last row of the window
//   Ctrl-PgUp/PgDn     first/last record of the table
//   Left/Right         pan to the first/last column (when they do not all fit)
//   search characters  incremental search: the upper-cased character is
//                      added to a prefix (at most a given length), which is
//                      echoed on row 24 and sought on the current order
//                      (after a base text the caller may give, such as the
//                      warehouse); when nothing matches, the cursor stays on
//                      its record and the character is dropped
//   Backspace          drops the prefix's last character and seeks again
//   Esc                leaves (unless the key hook takes it)
// Any other key leaves the prefix and goes to the caller's key hook, which
// is asked first about every key and says what the browse does next.
//
// A search prefix echoed when the browse ends stays on row 24: the caller
// restores its screen.
//
// Drawing is lazy: a row is drawn only when what it shows or its highlight
// changed, so moving the highlight within the window repaints two rows, and
// scrolling by one record moves the rows on screen and paints two.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colour.h"
#include "platform/screen.h"
#include "runtime/expression.h"
#include "runtime/work_area.h"

namespace serwis::ui {

// What the browse does after a hook has seen a key or the browse settled.
enum class BrowseAction {
  kPass,    // the key is the browse's (movement, search, Esc)
  kStay,    // handled; nothing on screen changed
  kRedraw,  // handled; draw every row again (something drew over the window)
  kReload,  // handled; the table changed: lay the window out again around
            // the current record of the area
  kLeave,   // end the browse
};

class TableBrowse {
 public:
  // A browse of the table in `area`, inside the window top..bottom,
  // left..right (the first two rows hold the headings and a rule).
  TableBrowse(int area, int top, int left, int bottom, int right);
  ~TableBrowse();
  TableBrowse(const TableBrowse&) = delete;
  TableBrowse& operator=(const TableBrowse&) = delete;

  // A column; the expression is compiled now and bound to the area (a
  // RuntimeError when it does not compile). The width is the widest of the
  // heading and the formatted value.
  TableBrowse& Column(std::string_view heading, std::string_view expression, std::string_view picture = "");
  // Incremental search with the characters of `charset` (compared after
  // upper-casing), a prefix of at most `max_length` characters, sought
  // after the text `base` gives when the prefix starts (none by default).
  TableBrowse& Search(std::string charset, int max_length, std::function<std::string()> base = {});
  // Changes the longest prefix (a picker whose orders allow different ones).
  void SetSearchLength(int max_length) { search_max_ = max_length; }
  // Whether the end-of-table row exists (default: yes).
  TableBrowse& EndRow(bool allowed);
  TableBrowse& Colours(platform::Attr normal, platform::Attr highlight);
  // Asked first about every key read.
  TableBrowse& OnKey(std::function<BrowseAction(int key)> hook);
  // Called whenever the browse has settled: drawn after a key, unless a
  // search is being typed and its next character is already waiting.
  // kPass and kStay wait for a key.
  TableBrowse& OnSettle(std::function<BrowseAction()> hook);
  // The text of the key read's waiting_for (what is on screen).
  TableBrowse& Named(std::string name);

  // Lays out, draws and reads keys until Esc or a hook leaves; returns the
  // key that ended the browse (0 when a settle hook left).
  int Run();

  // The pieces Run is made of, for callers with a loop of their own.
  // Lays the window out around the area's current record, keeping the
  // highlight's row where the records allow. With `fill`, used when Run
  // opens the window and after the table changed under the browse, the
  // highlight moves down rather than leave records hidden above blank rows
  // at the end of the table.
  void Reload(bool fill = false);
  // Draws the headings and every row not yet shown as it should be.
  void Draw();
  // Every row and the headings are drawn again at the next Draw.
  void Invalidate();
  // The highlighted row is drawn again at the next Draw (its record changed).
  void RefreshRow() { rows_[static_cast<size_t>(row_)].shown = false; }
  // Applies a browse key; false when the key is not one of the browse's.
  bool Key(int key);

  // State, for the callers and for tests.
  int area() const { return area_; }
  int data_rows() const { return bottom_ - top_ - 1; }
  int first_data_row() const { return top_ + 2; }
  int row() const { return row_; }  // 0-based among the data rows
  int screen_row() const { return first_data_row() + row_; }
  bool on_end_row() const;
  const std::string& prefix() const { return prefix_; }
  int first_column() const { return first_column_; }
  int rows_drawn() const { return rows_drawn_; }
  // The text a column shows for the current record.
  std::string Cell(int column) const;

 private:
  struct ColumnDef;
  enum class RowKind { kBlank, kRecord, kEnd };
  struct Row {
    RowKind kind = RowKind::kBlank;
    uint32_t recno = 0;
    bool shown = false;
    bool lit = false;
  };

  runtime::Table* table() const;
  void EnsureWidths();
  std::vector<int> VisibleColumns() const;
  std::string Format(const ColumnDef& c) const;
  void DrawHeadings();
  void DrawRow(int i);
  void Restore() const;  // back to the highlighted row's record
  void GoEnd() const;
  void MoveTo(int new_row);  // highlight to another row of the window
  void ScrollUp(const Row& incoming);
  void ScrollDown(const Row& incoming);
  void Down();
  void Up();
  void PageDown();
  void PageUp();
  void TableTop();
  void TableBottom();
  bool IsSearchKey(int key) const;
  void SearchKey(int key);
  bool SeekPrefix(const std::string& prefix);
  void EchoPrefix();
  void ClearPrefix();
  BrowseAction Apply(BrowseAction action);

  int area_;
  int top_, left_, bottom_, right_;
  std::vector<std::unique_ptr<ColumnDef>> columns_;
  bool widths_known_ = false;
  int first_column_ = 0;
  std::vector<Row> rows_;
  int row_ = 0;
  bool headings_shown_ = false;
  bool end_row_ = true;
  std::optional<platform::Attr> normal_, highlight_;
  std::function<BrowseAction(int)> key_hook_;
  std::function<BrowseAction()> settle_hook_;
  std::string name_ = "przegladanie tabeli";

  std::string charset_;
  int search_max_ = 0;
  std::function<std::string()> search_base_;
  std::string base_;
  std::string prefix_;
  std::optional<platform::SavedRegion> echo_saved_;
  int rows_drawn_ = 0;
};

}  // namespace serwis::ui
