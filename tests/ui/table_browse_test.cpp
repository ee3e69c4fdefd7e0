/*
 * Tests of TableBrowse, a scrolling window over a table in work area 7. Stock builds a DBF stock
 * table indexed on MAG+INDEKS. Browse lays out four columns and an incremental search in window
 * rows 0 to 7, where two heading rows leave six record rows starting at screen row 2. Keys are fed
 * either one at a time through Key, each followed by Draw, or as a script through Run with the
 * OnKey and OnSettle hooks. The checks read back the current record, the highlight's window and
 * screen rows, the search prefix and the drawn screen text.
 */
#include "ui/table_browse.h"

#include "platform/keyboard.h"
#include "runtime/conversions.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/ui_fixture.h"

namespace serwis::ui {
namespace {

namespace k = platform::keys;
using runtime::Value;

// Every helper in the fixture addresses the table through this one work area.
constexpr int kArea = 7;

// A stock table in area 7, indexed on MAG+INDEKS: the codes given, each
// with a name and a price; the records are written in the order given.
class TableBrowseTest : public testing::UiFolderTest {
 protected:
  // Records get prices 1, 2, 3 and so on in append order. The index is built after the records are
  // added, so the browse shows them in key order whatever order they were written in.
  void Stock(const std::vector<std::string>& codes) {
    ASSERT_TRUE(store::DbfTable::Create("as.dbf", {{"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"NAZWA", 'C', 20},
                                                     {"CENA", 'N', 10, 2}})
                    .ok());
    ASSERT_TRUE(store::UseTable(kArea, "as", "AS", true).ok());
    ASSERT_TRUE(runtime::WorkAreas::Global().Select(kArea).ok());
    runtime::Table* t = T();
    double price = 1;
    for (const std::string& code : codes) {
      ASSERT_TRUE(t->AppendBlank().ok());
      (void)t->Put(0, Value(std::string("1")));
      (void)t->Put(1, Value(code));
      (void)t->Put(2, Value("Towar " + code));
      (void)t->Put(3, Value(price++));
    }
    ASSERT_TRUE(store::IndexOn("mag+indeks", "as").ok());
    ASSERT_TRUE(t->GoTop().ok());
  }
  // The warehouse and the first three characters of the code on a row.
  static std::string Lead(int row) { return Row(row).substr(0, 7); }
  // The table is looked up again on each call, so the helpers always see the table that Stock
  // opened in the area.
  static runtime::Table* T() { return runtime::WorkAreas::Global().TableAt(kArea); }
  // The code of the current record; "EOF" at end of file.
  static std::string Here() {
    // Here reports the end of the table as "EOF", which matches the browse's end row in the
    // movement cases.
    if (T()->Eof()) return "EOF";
    std::string c = T()->Get(1).str();
    // This strips the blank padding of the 8-character INDEKS field. If the field is all blanks,
    // find_last_not_of gives npos, npos + 1 wraps to 0, and the result is an empty string.
    return c.substr(0, c.find_last_not_of(' ') + 1);
  }
  // A browse of rows 0-7 (six records) over the whole screen width.
  static std::unique_ptr<TableBrowse> Browse(int left = 0, int right = 79) {
    // The window spans rows 0 to 7 and columns left to right. Headings and the rule take rows 0
    // and 1, which leaves six record rows.
    auto b = std::make_unique<TableBrowse>(kArea, 0, left, 7, right);
    // The picture "9999.99" makes CENA 7 characters wide, so a price of 1 is shown as "   1.00".
    b->Column("M", "mag").Column("INDEKS", "indeks").Column("NAZWA", "nazwa").Column("CENA", "cena", "9999.99");
    // The search accepts only the listed characters, keeps at most 8 of them, and uses "1" as the
    // key part in front of the typed code. This matches MAG in the MAG+INDEKS index.
    b->Search("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 8, [] { return std::string("1"); });
    return b;
  }
  static void Press(TableBrowse& b, std::initializer_list<int> keys) {
    for (int key : keys) {
      // Every key here must be taken by the browse. Drawing after each key mirrors what Run does
      // between keys.
      EXPECT_TRUE(b.Key(key)) << key;
      b.Draw();
    }
  }
  static std::vector<std::string> Codes(int n) {
    std::vector<std::string> codes;
    // The codes come out as A01, A02 and so on, so their order as text equals their numeric order.
    for (int i = 1; i <= n; ++i) codes.push_back("A" + runtime::STR2(i));
    return codes;
  }
};

TEST_F(TableBrowseTest, ShowsHeadingsRuleRecordsAndTheHighlight) {
  Stock(Codes(3));
  auto b = Browse();
  b->Reload();
  b->Draw();
  // The column widths are 1, 8, 20 and 7, joined by │. The rule row below crosses the joins with
  // ┼.
  EXPECT_EQ(Row(0), "M│INDEKS  │NAZWA               │CENA");
  EXPECT_EQ(Row(1), "─┼────────┼────────────────────┼───────");
  EXPECT_EQ(Row(2), "1│A01     │Towar A01           │   1.00");
  EXPECT_EQ(Row(4), "1│A03     │Towar A03           │   3.00");
  EXPECT_EQ(Row(5), " │        │                    │");  // the end-of-table row is blank
  // Only the current record's row, screen row 2, is drawn in the enhanced colour. The rows below
  // use the standard colour.
  EXPECT_EQ(platform::screen().cell(2, 0).attr, platform::screen().colour().enhanced);
  EXPECT_EQ(platform::screen().cell(3, 0).attr, platform::screen().colour().standard);
  // Cell gives the current record's column as shown, padded to the column's width of 8.
  EXPECT_EQ(b->Cell(1), "A01     ");
}

TEST_F(TableBrowseTest, MovementKeys) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::string here;
    int row;
  } cases[] = {
      {"down", {k::kDown}, "A02", 1},
      {"up at the top stays", {k::kUp}, "A01", 0},
      {"down past the window scrolls", {k::kDown, k::kDown, k::kDown, k::kDown, k::kDown, k::kDown}, "A07", 5},
      {"scroll back up", {k::kDown, k::kDown, k::kDown, k::kDown, k::kDown, k::kDown, k::kHome, k::kUp}, "A01", 0},
      {"page down", {k::kPgDn}, "A07", 0},
      {"page down and up", {k::kPgDn, k::kPgUp}, "A01", 0},
      {"page up at the top: first row", {k::kDown, k::kDown, k::kPgUp}, "A01", 0},
      {"end of window", {k::kEnd}, "A06", 5},
      {"home of window", {k::kEnd, k::kHome}, "A01", 0},
      {"bottom of table", {k::kCtrlPgDn}, "A20", 5},
      {"top of table", {k::kCtrlPgDn, k::kCtrlPgUp}, "A01", 0},
      {"onto the end row", {k::kCtrlPgDn, k::kDown}, "EOF", 5},
      {"nothing below the end row", {k::kCtrlPgDn, k::kDown, k::kDown, k::kPgDn}, "EOF", 5},
      {"up from the end row", {k::kCtrlPgDn, k::kDown, k::kUp}, "A20", 4},
      {"page down reaching the end", {k::kPgDn, k::kPgDn, k::kPgDn, k::kPgDn}, "EOF", 2},
      {"page up from the end row", {k::kCtrlPgDn, k::kDown, k::kPgUp}, "A15", 5},
  };
  // Twenty records fill more than three windows of six rows, so paging, scrolling and the end row
  // are all reachable.
  Stock(Codes(20));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table position is shared between cases, so each case starts from the top with a fresh
    // browse.
    ASSERT_TRUE(T()->GoTop().ok());
    auto b = Browse();
    b->Reload();
    b->Draw();
    for (int key : c.keys) {
      ASSERT_TRUE(b->Key(key));
      b->Draw();
    }
    EXPECT_EQ(Here(), c.here);
    EXPECT_EQ(b->row(), c.row);
    // The end row is the position past the last record, where the table reports Eof.
    EXPECT_EQ(b->on_end_row(), c.here == "EOF");
    // The highlighted screen row shows the current record.
    const std::string shown = Row(b->screen_row());
    // Lead compares 7 bytes, because │ takes 3 bytes in UTF-8: "1│A01" is 1 + 3 + 3 bytes, and the
    // end row's " │   " is 1 + 3 + 3 bytes.
    EXPECT_EQ(shown.substr(0, 7), c.here == "EOF" ? " │   " : "1│" + c.here);
  }
}

TEST_F(TableBrowseTest, MovingTheHighlightRedrawsTwoRowsAndScrollingMovesTheScreen) {
  Stock(Codes(20));
  auto b = Browse();
  b->Reload();
  b->Draw();
  // A full first draw paints all six record rows.
  const int full = b->rows_drawn();
  EXPECT_EQ(full, 6);
  Press(*b, {k::kDown});
  // Moving the highlight within the window redraws only two rows: the row it leaves and the row it
  // reaches.
  EXPECT_EQ(b->rows_drawn() - full, 2);
  Press(*b, {k::kEnd});
  EXPECT_EQ(b->rows_drawn() - full, 4);
  Press(*b, {k::kDown});  // scrolls by one record
  // A Down on the last row scrolls the window by one record, and this costs two row draws, not
  // six.
  EXPECT_EQ(b->rows_drawn() - full, 6);
  Press(*b, {k::kHome, k::kUp});  // back up at the top row
  // Home costs 2 row draws and the scrolling Up costs 2 more, for a total of 10 after the first
  // draw.
  EXPECT_EQ(b->rows_drawn() - full, 10);
  // What the moved rows show equals a full redraw.
  const std::string moved = platform::screen().text();
  // Invalidate forces every row to be drawn again, so an equal screen proves that the partial
  // redraws left nothing stale.
  b->Invalidate();
  b->Draw();
  EXPECT_EQ(platform::screen().text(), moved);
  EXPECT_EQ(Lead(2), "1│A01");
  // After scrolling back up, the window shows A01 to A06 on screen rows 2 to 7.
  EXPECT_EQ(Lead(7), "1│A06");
}

TEST_F(TableBrowseTest, LeftAndRightPanToTheFirstAndLastColumn) {
  Stock(Codes(3));
  // The window is 31 columns wide. M, INDEKS and NAZWA take 1 + 1 + 8 + 1 + 20 = 31 columns, so
  // CENA does not fit.
  auto b = Browse(10, 40);  // 31 columns: M, INDEKS and NAZWA fit, CENA not
  b->Reload();
  b->Draw();
  EXPECT_EQ(Row(0), std::string(10, ' ') + "M│INDEKS  │NAZWA");
  Press(*b, {k::kRight});
  // Right pans so that NAZWA comes first. NAZWA and CENA together take 20 + 1 + 7 = 28 columns, so
  // the last column is now in view.
  EXPECT_EQ(b->first_column(), 2);
  EXPECT_EQ(Row(0), std::string(10, ' ') + "NAZWA               │CENA");
  EXPECT_EQ(Row(2), std::string(10, ' ') + "Towar A01           │   1.00");
  Press(*b, {k::kRight});
  // With the last column already shown, another Right leaves the first column at 2.
  EXPECT_EQ(b->first_column(), 2);
  Press(*b, {k::kLeft});
  EXPECT_EQ(b->first_column(), 0);
  EXPECT_EQ(Row(2), std::string(10, ' ') + "1│A01     │Towar A01");
}

TEST_F(TableBrowseTest, IncrementalSearchFindsKeepsAndShortens) {
  Stock({"AB01", "CH01", "CH02", "CZ10", "DR01"});
  auto b = Browse();
  b->Reload();
  b->Draw();
  // Row 24 is where the prefix is shown, and "stopka" checks that the row is given back when the
  // search ends.
  platform::screen().put(24, 0, "stopka");
  struct Step {
    int key;
    std::string here, prefix;
  } steps[] = {
      {'c', "CH01", "C"},     // upper-cased, found
      {'Z', "CZ10", "CZ"},
      {'9', "CZ10", "CZ"},    // nothing under CZ9: the cursor stays, the character goes
      {k::kBackspace, "CH01", "C"},
      {'h', "CH01", "CH"},
      {'0', "CH01", "CH0"},
      {'2', "CH02", "CH02"},
      {'X', "CH02", "CH02"},
      {k::kBackspace, "CH01", "CH0"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    ASSERT_TRUE(b->Key(s.key));
    b->Draw();
    EXPECT_EQ(Here(), s.here);
    EXPECT_EQ(b->prefix(), s.prefix);
    // The prefix typed so far is shown at the start of row 24.
    EXPECT_EQ(Row(24).substr(0, s.prefix.size()), s.prefix);
    // The code starts after "1│", which is 4 bytes, so the highlighted row shows the found record.
    EXPECT_EQ(Row(b->screen_row()).substr(4, 4), s.here);
  }
  // A movement key ends the search and gives row 24 back.
  Press(*b, {k::kDown});
  EXPECT_EQ(b->prefix(), "");
  EXPECT_EQ(Row(24), "stopka");
  EXPECT_EQ(Here(), "CH02");
}

TEST_F(TableBrowseTest, SearchPrefixIsLimitedAndBackspaceWithoutPrefixIsNotTheBrowses) {
  Stock({"ABCDEFGH"});
  auto b = Browse();
  // This replaces the fixture's search with one that accepts only A to J and a prefix of at most 3
  // characters.
  b->Search("ABCDEFGHIJ", 3, [] { return std::string("1"); });
  b->Reload();
  // With no prefix, Backspace is not taken by the browse.
  EXPECT_FALSE(b->Key(k::kBackspace));
  // "D" is taken, but the prefix is already at its limit of 3, so it stays "ABC".
  for (char c : std::string("ABCD")) ASSERT_TRUE(b->Key(c));
  EXPECT_EQ(b->prefix(), "ABC");
  // "Z", the upper-cased "z", is not in the set. The key is refused and the prefix is dropped.
  EXPECT_FALSE(b->Key('z'));  // not in the set
  EXPECT_EQ(b->prefix(), "");
}

TEST_F(TableBrowseTest, SearchFarAwayLaysTheWindowOutAgain) {
  Stock(Codes(40));
  auto b = Browse();
  b->Reload();
  b->Draw();
  Press(*b, {'A', '3', '5'});
  // A35 is far below the six-row window, so the window is laid out again around it.
  EXPECT_EQ(Here(), "A35");
  // A30 came in at the top of a new window, A35 is five rows below it.
  EXPECT_EQ(Lead(b->screen_row()), "1│A35");
  EXPECT_EQ(Lead(2), "1│A30");
  // A35 ends up on window row 5, which is screen row 2 + 5 = 7.
  EXPECT_EQ(b->row(), 5);
}

TEST_F(TableBrowseTest, EmptyTableShowsOnlyTheEndRow) {
  Stock({});
  auto b = Browse();
  b->Reload();
  b->Draw();
  // Every movement key, and a search for "A", is taken, yet the browse stays on the end row
  // because there is no record.
  for (int key : {k::kDown, k::kUp, k::kPgDn, k::kPgUp, k::kCtrlPgDn, k::kCtrlPgUp, k::kHome, k::kEnd, int('A')}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(b->Key(key));
    b->Draw();
    EXPECT_TRUE(b->on_end_row());
    EXPECT_TRUE(T()->Eof());
  }
  EXPECT_EQ(b->prefix(), "");
  EXPECT_EQ(Row(2), " │        │                    │");
  EXPECT_EQ(Row(3), " │        │                    │");
}

TEST_F(TableBrowseTest, DeletedAndFilteredRecordsAreNotShown) {
  Stock(Codes(5));
  // Record 2 in append order is A02. Deleting it and filtering out A04 leaves only A01, A03 and
  // A05 on view.
  ASSERT_TRUE(T()->GoTo(2).ok());
  ASSERT_TRUE(T()->Delete().ok());
  auto* dbf = store::DbfAt(kArea);
  const int indeks = T()->FieldIndex("INDEKS");
  dbf->SetFilter([&] { return T()->Get(indeks).str().substr(0, 3) != "A04"; });
  ASSERT_TRUE(T()->GoTop().ok());
  auto b = Browse();
  b->Reload();
  b->Draw();
  EXPECT_EQ(Lead(2), "1│A01");
  EXPECT_EQ(Lead(3), "1│A03");
  EXPECT_EQ(Lead(4), "1│A05");
  Press(*b, {k::kDown, k::kDown});
  EXPECT_EQ(Here(), "A05");
  Press(*b, {k::kDown});
  EXPECT_TRUE(b->on_end_row());
  // "A" and "0" find A01, the first visible code under "A0". "4" finds nothing visible, so the
  // cursor and the prefix "A0" stay.
  Press(*b, {'A', '0', '4'});  // the filtered record is not found
  EXPECT_EQ(Here(), "A01");
  EXPECT_EQ(b->prefix(), "A0");
  Press(*b, {'2'});  // nor the deleted one
  EXPECT_EQ(Here(), "A01");
  EXPECT_EQ(b->prefix(), "A0");
}

TEST_F(TableBrowseTest, RunGivesOtherKeysToTheHookAndSettlesAfterEachKey) {
  Stock(Codes(10));
  std::vector<std::string> seen, settled;
  auto b = Browse();
  // The hook's answer decides each key. kStay keeps the browse running, kLeave ends Run with that
  // key, and kPass lets the browse handle the key itself.
  b->OnKey([&](int key) {
    if (key == k::kF4) {
      seen.push_back("F4 " + Here());
      return BrowseAction::kStay;
    }
    if (key == k::kF8) {
      seen.push_back("F8 " + Here());
      return BrowseAction::kLeave;
    }
    return BrowseAction::kPass;
  });
  b->OnSettle([&] {
    settled.push_back(Here());
    return BrowseAction::kPass;
  });
  // A search typed ahead settles once, after its last character.
  Keys("{DOWN}{F4}A07{F4}{F8}");
  EXPECT_EQ(b->Run(), k::kF8);
  EXPECT_EQ(seen, (std::vector<std::string>{"F4 A02", "F4 A07", "F8 A07"}));
  // Settle is called once before the first key, again after DOWN, after each F4, and once after
  // the typed "A07". It is not called after F8, which leaves. That gives five entries.
  EXPECT_EQ(settled, (std::vector<std::string>{"A01", "A02", "A02", "A07", "A07"}));
}

// A hook that added records and answers kReload: the window is laid out
// again with every record that fits shown, the highlight on the current
// one, not the new records alone on the top rows.
TEST_F(TableBrowseTest, ReloadAfterRecordsWereAddedShowsTheRecordsAboveToo) {
  Stock({"A02"});
  auto add = [](const std::string& code) {
    runtime::Table* t = T();
    ASSERT_TRUE(t->AppendBlank().ok());
    (void)t->Put(0, Value(std::string("1")));
    (void)t->Put(1, Value(code));
    (void)t->Put(2, Value("Towar " + code));
  };
  auto b = Browse();
  b->OnKey([&](int key) {
    // The comma operator runs both appends under the one condition. Appending moves the table to
    // the new record, so A01 becomes current.
    if (key == k::kF5) add("A03"), add("A01");
    else if (key == k::kF6) add("A04");
    else return BrowseAction::kPass;
    return BrowseAction::kReload;
  });
  Keys("{F5}{ESC}");
  EXPECT_EQ(b->Run(), k::kEsc);
  // After the reload, A01 is on the top row with A02 and A03 below it. The records that were
  // already there are still shown.
  EXPECT_EQ(Here(), "A01");
  EXPECT_EQ(b->row(), 0);
  EXPECT_EQ(Lead(2), "1│A01");
  EXPECT_EQ(Lead(4), "1│A03");
  Keys("{F6}{ESC}");
  EXPECT_EQ(b->Run(), k::kEsc);
  EXPECT_EQ(Here(), "A04");
  // A04 is the fourth record in key order, so it is on window row 3, which is screen row 5.
  EXPECT_EQ(b->row(), 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Lead(2 + i), "1│A0" + std::to_string(i + 1));
  EXPECT_EQ(b->screen_row(), 5);
  // Many records: the highlight keeps its row.
  for (int i = 5; i <= 12; ++i) add("A" + runtime::STR2(i));
  ASSERT_TRUE(T()->GoTop().ok());
  auto fresh = Browse();
  fresh->OnKey([&](int key) {
    if (key != k::kF6) return BrowseAction::kPass;
    (void)T()->Seek(Value(std::string("1A08")), false);
    return BrowseAction::kReload;
  });
  Keys("{DOWN}{F6}{ESC}");
  EXPECT_EQ(fresh->Run(), k::kEsc);
  EXPECT_EQ(Here(), "A08");
  // The highlight stays on window row 1, where Down had put it, and the new window is laid out
  // around A08.
  EXPECT_EQ(fresh->row(), 1);
}

TEST_F(TableBrowseTest, EscLeavesUnlessTheHookTakesIt) {
  Stock(Codes(2));
  auto b = Browse();
  int escapes = 0;
  b->OnKey([&](int key) {
    // Only the first Esc is kept by the hook. The second Esc passes and ends Run.
    if (key == k::kEsc && ++escapes == 1) return BrowseAction::kStay;
    return BrowseAction::kPass;
  });
  Keys("{ESC}{DOWN}{ESC}");
  EXPECT_EQ(b->Run(), k::kEsc);
  EXPECT_EQ(escapes, 2);
  EXPECT_EQ(Here(), "A02");
}

}  // namespace
}  // namespace serwis::ui
