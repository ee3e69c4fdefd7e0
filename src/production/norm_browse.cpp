/*
 * Shows the norm lines of the product under the cursor in a table browse over the station copy,
 * rows 0 to 13. Which columns appear depends on whether the table has UPUST0 and on the dimension
 * variant. NormBrowse::OnKey maps keys to jumps, the line forms, deletion, printouts and the
 * write-back on Esc. After each movement the settle hook redraws the batch cost and the line
 * extras below the window. DBU_NORMY selects the copy's area only for as long as the browse runs.
 */
#include "production/norm_browse.h"

#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "production/costing.h"
#include "production/norm_station_copy.h"
#include "production/production_support.h"
#include "production/screen_keys.h"
#include "production/screen_support.h"
#include "production/stock_picker.h"
#include "runtime/conversions.h"
#include "ui/calculator.h"
#include "ui/message_window.h"
#include "ui/table_browse.h"

namespace serwis::production {

namespace k = platform::keys;
using runtime::Value;
using ui::BrowseAction;

namespace {

// Rows 14 and 15, just below kBottom, are left free for the add form and for the cost and
// dimension lines.
constexpr int kTop = 0, kBottom = 13;

bool IsSearchCharacter(int key) {
  // Space (32) and control codes fail the range test, so only printable non-blank characters
  // listed in kSearchCharacters start a jump.
  return key > 32 && key < 127 && std::string(kSearchCharacters).find(static_cast<char>(key)) != std::string::npos;
}

// The first line whose material code begins with the character; the top
// when none does.
void JumpTo(char c) {
  runtime::Table* copy = TableIn(kStationNormArea);
  RecordFields line(copy);
  // Both sides are upper-cased, so typing 'a' stops on a line whose material code begins with 'A'
  // or 'a'.
  const char wanted = runtime::Upper(std::string(1, c))[0];
  for (runtime::Status s = copy->GoTop(); s.ok() && !copy->Eof(); s = copy->Skip(1))
    if (runtime::Upper(line.Text("INDEKSS")).front() == wanted) return;
  (void)copy->GoTop();
}

class NormBrowse {
 public:
  explicit NormBrowse(bool colour)
      : browse_(kStationNormArea, kTop, 0, kBottom, FieldsIn(kStationNormArea).Has("UPUST0") ? 79 : 65) {
    RecordFields line = FieldsIn(kStationNormArea);
    const bool discount = line.Has("UPUST0");
    browse_.Column("M", "mags")
        .Column("INDEKS", "indekss")
        .Column("NAZWY SUROWCOW", "nazwas")
        .Column("JM ", "jms")
        .Column(" ILOSC", "norma", DimensionVariant() ? "999.999999" : "999999.999");
    // The net price column appears only with a discount field outside the dimension variant;
    // otherwise the average cost "cena0" is shown.
    if (discount && !DimensionVariant()) browse_.Column("Cena N ", "cena", "99999.99");
    else browse_.Column("Cena sr", "cena0", "9999.9999");
    if (discount) {
      browse_.Column("%", "upust0", "99.99");
      // This is evaluated for each row; for example norma 2, cena 10 and upust0 5 give 2*10*1.05 =
      // 21.00.
      browse_.Column("  NETTO", "norma*cena*(1+upust0/100)", "99999.99");
    }
    if (colour)
      browse_.Colours(platform::parse_colour_pair("N/W", platform::screen().colour().standard),
                      platform::parse_colour_pair("W+/N", platform::screen().colour().enhanced));
    browse_.Named("normy wyrobu (DBU_NORMY)");
    browse_.OnKey([this](int key) { return OnKey(key); });
    browse_.OnSettle([] {
      ShowCost();
      ShowNormLineExtras();
      // kPass lets the browse go on with its own handling after the extras are drawn.
      return BrowseAction::kPass;
    });
  }

  void Run() { browse_.Run(); }

 private:
  static void ShowCost() {
    // NOR_WAR0 is called with the copy as the selected area; the keeper around it keeps that
    // selection change local to ShowCost.
    AreaKeeper keep({kStationNormArea});
    (void)runtime::WorkAreas::Global().Select(kStationNormArea);
    (void)NOR_WAR0();
  }

  BrowseAction OnKey(int key) {
    runtime::Table* copy = TableIn(kStationNormArea);
    // Search characters are tested before the switch, so they never reach any case below.
    if (IsSearchCharacter(key)) {
      JumpTo(static_cast<char>(key));
      return BrowseAction::kReload;
    }
    switch (key) {
      case k::kEsc: {
        ChangeReport report("DBU_NORMY", /*acknowledged=*/true);
        (void)WriteBackNorms(report);
        return BrowseAction::kLeave;
      }
      case k::kF4:
        // On the end row there is no line to edit, so lines are added; otherwise ED_NOR gets the
        // browse's screen row so it edits the line in place.
        if (copy->Eof()) AddLines();
        else (void)CallIfPresent("ED_NOR", {Value(double(browse_.screen_row()))});
        return BrowseAction::kReload;
      case k::kF5:
      case k::kEnter:
        AddLines();
        return BrowseAction::kReload;
      case k::kF8: {
        // Nothing happens on the end row, or when the question's default answer "N" is kept.
        if (copy->Eof() || !ui::OKNO("Skasowac pozycje ?", "N")) return BrowseAction::kStay;
        ChangeReport report("DBU_NORMY", /*acknowledged=*/true);
        (void)DeleteNormLine(report);
        return BrowseAction::kReload;
      }
      case k::kF9:
        ShowPrintout("DRUK1_NORM");
        return BrowseAction::kRedraw;
      case k::kF1: {
        const RecordFields line = FieldsIn(kStationNormArea);
        (void)PickerAt(line.Text("MAGS"), line.Text("INDEKSS"));
        return BrowseAction::kRedraw;
      }
      default:
        break;
    }
    if (key == k::ctrl_f(1)) {
      ShowPrintout("F1_RTP");
      return BrowseAction::kRedraw;
    }
    if (key == k::alt('K')) {
      ui::RunCalculator();
      return BrowseAction::kRedraw;
    }
    // Movement and any other unhandled key go to the browse.
    return BrowseAction::kPass;
  }

  // DOD_NOR until a form is abandoned. The forms are asked under the
  // window (rows 14 and 15), which are given back afterwards.
  static void AddLines() {
    // Both rows below the window are saved across the full width, because each DOD_NOR form draws
    // on row 14 and the dimensions on row 15.
    const platform::SavedRegion below = platform::screen().save(kBottom + 1, 0, kBottom + 2, 79);
    // Each call adds at most one line; the loop ends on the first call that stores nothing.
    while (CalledTrue("DOD_NOR")) {
    }
    platform::screen().restore(below);
  }

  ui::TableBrowse browse_;
};

}  // namespace

bool DBU_NORMY(bool colour) {
  // The copy must already be open; when it is not, nothing is shown and false is returned.
  if (TableIn(kStationNormArea) == nullptr) return false;
  AreaKeeper keep({});
  (void)runtime::WorkAreas::Global().Select(kStationNormArea);
  NormBrowse browse(colour);
  browse.Run();
  return true;
}

}  // namespace serwis::production
