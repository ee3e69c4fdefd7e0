/*
 * Signs a station in and out of the shared firm table by claiming and freeing one character of its
 * ST slot string, and answers the alone test, the who-works screen and the rights checks. IN_NET
 * keeps the single-instance record, finishes an interrupted recorded copy and creates an empty
 * firm table before trying an exclusive open. If that open succeeds, SignInAlone resets the slots
 * and may upgrade the layout; if it fails, SignInBeside takes the first free slot under the record
 * lock. OUT_NET writes '0' back at STACJA, so STACJA must hold the number IN_NET returned.
 */
#include "startup/sign_in.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/colour.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "startup/command_line.h"
#include "startup/entry.h"
#include "opening/catalog_context.h"
#include "opening/catalog_layout.h"
#include "store/dbf_table.h"
#include "opening/table_steps.h"
#include "store/mem_file.h"
#include "store/net_routines.h"
#include "opening/recorded_copy.h"
#include "opening/store_area_numbers.h"
#include "store/table_utilities.h"
#include "ui/message_window.h"

namespace serwis::startup {
namespace {

using runtime::Status;
using runtime::Value;
using store::DbfTable;
using store::FieldSpec;
using store::FILE_X;
namespace sd = store::init_dbf;

using store::kFirmArea;
using store::kOperatorArea;
using store::kProgramArea;
constexpr char kShadedSlot = static_cast<char>(177);
constexpr char kVerticalLine = static_cast<char>(179);
constexpr char kHorizontalLine = static_cast<char>(196);

// Keeps only the last two decimal digits before formatting, so year 2024 is formatted from 24 and
// month 11 stays 11.
std::string Two(int n) { return runtime::STR2(n % 100); }

std::string Today() {
  const platform::DateTime d = platform::now();
  return runtime::Dtoc(runtime::MakeDate(d.year, d.month, d.day));
}

DbfTable* Firm() { return sd::TableIn(kFirmArea); }

// Empty text when no firm table is open or the field does not exist, so optional fields can be
// read without checks.
std::string FirmText(const char* field) {
  DbfTable* f = Firm();
  const int i = f ? f->FieldIndex(field) : -1;
  return i >= 0 ? f->Get(i).str() : std::string();
}

// False when the table or field is missing or the Put fails; the callers here ignore the result.
bool PutFirm(const char* field, const std::string& text) {
  DbfTable* f = Firm();
  const int i = f ? f->FieldIndex(field) : -1;
  return i >= 0 && f->Put(i, Value(text)).ok();
}

void Alert(const std::string& text, double seconds) { ui::OKNO_(text, seconds); }

// The firm table's field list as the store's layout declares it, used both to create the table and
// to re-create it on upgrade.
std::vector<FieldSpec> FirmLayout() {
  store::StoreLayoutContext ctx("");
  return store::ResolveFields(*store::FindStoreTable("firma"), ctx);
}

// The single-instance record: a second copy on this computer must not start.
void SingleInstance() {
  // The single-instance record is kept only when FILE_X finds VATJEDEN.TXT.
  if (!FILE_X("VATJEDEN.TXT")) return;
  const std::string folder = "C:\\VAT_ROB";
  const std::string table = folder + "\\PROGRAM";
  if (!platform::folder_exists(folder)) (void)platform::make_folder(folder);
  // Writes today's date and the time into the PROGRAM table's first record, appending it when the
  // table is empty; a failed append leaves nothing written.
  auto stamp = [] {
    DbfTable* t = sd::TableIn(kProgramArea);
    if (t->RecCount() == 0) {
      if (!t->AppendBlank().ok()) return;
    } else {
      (void)t->GoTop();
    }
    const platform::DateTime d = platform::now();
    (void)t->Put(t->FieldIndex("DATA"), Value(runtime::MakeDate(d.year, d.month, d.day)));
    (void)t->Put(t->FieldIndex("CZAS_IN"), Value(platform::time_text()));
    (void)t->Commit();
  };
  if (FILE_X(table + ".DBF")) {
    // A failed exclusive open of an existing PROGRAM table is taken as another copy holding it, so
    // this copy shows a notice and ends with kNotStarted.
    if (!sd::OpenInArea(kProgramArea, table, "program", true, 1).ok()) {
      Alert("Program juz otwarty na pasku", 5);
      throw ProgramEnd{exit_code::kNotStarted};
    }
    stamp();
    return;
  }
  // With VATJEDEN.XXX present but no VATJEDEN.TXT in the folder, no PROGRAM table is created and
  // the check is skipped.
  if (FILE_X("VATJEDEN.XXX") && !FILE_X(folder + "\\VATJEDEN.TXT")) return;
  store::StoreLayoutContext ctx("");
  // A failed create or open here only shows a notice; the program still goes on.
  if (!sd::CreateTable(table, store::ResolveFields(*store::FindStoreTable("program"), ctx)).ok() ||
      !sd::OpenInArea(kProgramArea, table, "program", true, 1).ok()) {
    Alert("Co jest grane ?", 5);
    return;
  }
  stamp();
}

// True when any listed field is missing, a field is narrower than the current layout needs, WWW
// starts with "3", or a marker file asks for a field the table lacks; e.g. ST99.TXT present with
// ST 9 wide forces re-creation.
bool FirmNeedsUpgrade(const DbfTable& firm) {
  const std::vector<FieldSpec> f = store::FieldsOf(firm);
  auto has = [&](const char* n) { return sd::HasField(firm, n); };
  auto width = [&](const char* n) { return sd::FieldWidth(firm, n); };
  for (const char* name : {"ST", "KP_KW", "NODB4", "BODB4", "NIP_KRAJ", "KRS_NR", "SMTP", "BDO", "WYCIAGI"})
    if (!has(name)) return true;
  return width("NRBO") < 40 || width("KRS_SAD") < 80 || width("BODB") <= 50 ||
         sd::TextVar("WWW").starts_with("3") || (FILE_X("KOD_QR.TXT") && !has("KOD_POD")) ||
         (FILE_X("ST99.TXT") && width("ST") < 99) || (FILE_X("ST2.TXT") && width("ST") < 2) ||
         (FILE_X("KP_.TXT") && !has("KP_")) || (FILE_X("WEGIEL.TXT") && !has("REGON0"));
}

// Re-creates the firm table with its current layout, keeping its record(s)
// by the store's recorded-copy rule.
bool UpgradeFirm() {
  // On false the caller reports the firm table as unavailable and stops the sign-in.
  if (!sd::RecreateInArea(kFirmArea, "firma", "firma", FirmLayout(), true, 20)) return false;
  (void)Firm()->GoTop();
  return true;
}

// A "MM.YY" argument switches the current period when its folder holds the
// stock table. Runs with the firm record locked.
void PeriodChange(bool alone) {
  const std::string www = sd::TextVar("WWW");
  if (!IsPeriodArgument(www)) return;
  // Only the alone program applies this block, and only for a firm whose NODB name contains the
  // given text. A YY starting with 9 means 19YY, so "05.99" is May 1999 and is refused, while
  // "05.24" is May 2024.
  if (alone && store::FirmTextContains(store::FirmNames{FirmText("NODB"), "", "", ""},
                                       store::FirmText::kName, "PROMAN")) {
    const int year = (www[3] == '9' ? 1900 : 2000) + static_cast<int>(runtime::Val(www.substr(3, 2)));
    const runtime::Date first = runtime::MakeDate(year, static_cast<int>(runtime::Val(www.substr(0, 2))), 1);
    if (first < runtime::MakeDate(2001, 6, 1)) {
      ui::OKNO_(std::string("Zmiana okresu zablokowana Z.O."), 1.0);
      return;
    }
  }
  // The period folder is YY\MM, so "05.24" needs 24\05\as.dbf; without it WWW is cleared so
  // ApplyArgument and later jobs do not act on it.
  const std::string folder = www.substr(3, 2) + "\\" + www.substr(0, 2);
  if (!FILE_X(folder + "\\as.dbf")) {
    ui::OKNO_(www + " - to jakas pomylka!!!", 1.0);
    ui::OKNO_(www + " - to jakas pomylka!!!", 1.0);
    runtime::set_var("WWW", Value(""));
    return;
  }
  // The accepted period goes into BMR of the firm record, which is why both callers hold the
  // record lock around PeriodChange.
  PutFirm("BMR", www);
}

void AskForRebuild() {
  sd::SetRunVar("INDEKSOWAC", Value(true));
  sd::SetRunVar("KOREKTA__AS", Value(false));
}

void ApplyArgument(bool alone) {
  const std::string www = sd::TextVar("WWW");
  // A CD argument turns both flags off after any rebuild request made earlier in the sign-in; "3"
  // and "888" ask for the rebuild only in the alone program.
  if (www.starts_with("CD") || www.starts_with("cd")) {
    sd::SetRunVar("INDEKSOWAC", Value(false));
    sd::SetRunVar("KOREKTA__AS", Value(false));
  } else if (alone && (www.starts_with("3") || www.starts_with("888"))) {
    AskForRebuild();
  }
}

int SignInAlone(bool flag_given, bool restored_copy) {
  DbfTable* firm = Firm();
  // A new firm table gets its record with the current period as MM.YY in BMR and C:\FF in FK; a
  // failed append leaves the table empty.
  if (firm->RecCount() == 0 && firm->AppendBlank().ok()) {
    const platform::DateTime d = platform::now();
    PutFirm("BMR", Two(d.month) + "." + Two(d.year));
    PutFirm("FK", "C:\\FF");
    (void)firm->Unlock();
  }
  sd::SetRunVar("PIERWSZE_WEJSCIE", Value(true));
  if (FirmNeedsUpgrade(*firm) && !UpgradeFirm()) {
    sd::Unavailable("firma");
    return 0;
  }
  // The upgrade re-creates the table, so the pointer is fetched again rather than reused.
  firm = Firm();
  (void)firm->GoTop();
  // Markers still in ST when the alone program starts belong to programs that ended without
  // OUT_NET; they are shown, logged to bledy.txt with date and time, and trigger the rebuild.
  const std::string markers = MarkerList(FirmText("ST"));
  if (!markers.empty()) {
    platform::screen().put(20, 30, markers + " - zle wyszedl z programu");
    const platform::DateTime d = platform::now();
    store::DOKLEJ_TXT("bledy.txt", Today() + ", " + Two(d.hour) + ":" + Two(d.minute) + " " +
                                       kVerticalLine + " " + markers);
    AskForRebuild();
  } else if (!flag_given || restored_copy) {
    // A table put back from its copy has stale indexes.
    AskForRebuild();
  }
  // Under the lock every slot is reset: slot 1 becomes "?" and the rest "0", e.g. a 5-wide ST
  // becomes "?0000". Without the lock, ST and the period are left unchanged.
  if (store::REC_LOCK(10)) {
    const size_t width = static_cast<size_t>(sd::FieldWidth(*firm, "ST"));
    if (width > 0) PutFirm("ST", "?" + std::string(width - 1, '0'));
    PeriodChange(true);
    store::UNLOCK();
  }
  ApplyArgument(true);
  // The alone program is always station 1.
  return 1;
}

int SignInBeside() {
  if (!sd::OpenInArea(kFirmArea, "firma", "firma", false, 1).ok()) {
    Alert("2.Mam problemy z wejsciem", 5);
    return 0;
  }
  DbfTable* firm = Firm();
  // Re-creation runs only in SignInAlone, so a table without ST stops this program with a request
  // to close the others.
  if (!sd::HasField(*firm, "ST")) {
    ui::OKNO_PROGRESS("Prosze wyjsc z programow ..");
    return 0;
  }
  platform::screen().put(21, 30, MarkerList(FirmText("ST")) + " - PRACUJE");
  if (!store::REC_LOCK(20)) {
    Alert("1.Mam problemy z wejsciem", 5);
    return 0;
  }
  std::string slots = FirmText("ST");
  size_t at = slots.find('0');
  if (at == std::string::npos) at = slots.find(' ');
  if (at == std::string::npos) {
    store::UNLOCK();
    Alert("Wszystkie stacje zajete", 5);
    return 0;
  }
  slots[at] = '?';
  PutFirm("ST", slots);
  PeriodChange(false);
  store::UNLOCK();
  ApplyArgument(false);
  // The station number is the 1-based slot index.
  return static_cast<int>(at) + 1;
}

// Keeps the current work area and its record across a display routine.
class KeepPosition {
 public:
  // recno_ stays 0 when no table is open in the current area.
  KeepPosition() : area_(runtime::WorkAreas::Global().Current()) {
    if (runtime::Table* t = runtime::WorkAreas::Global().TableAt(area_)) recno_ = t->RecNo();
  }
  // Restoring in the destructor covers every exit from the display routines; without a saved
  // record only the area is reselected.
  ~KeepPosition() {
    auto& areas = runtime::WorkAreas::Global();
    (void)areas.Select(area_);
    if (runtime::Table* t = areas.TableAt(area_); t != nullptr && recno_ > 0) (void)t->GoTo(recno_);
  }

 private:
  int area_;
  std::uint32_t recno_ = 0;
};

}  // namespace

// E.g. slots "?0 A" give "?A"; code 177 is written as "0", so a "0" in the output is a taken slot,
// not a free one.
std::string MarkerList(std::string_view slots) {
  std::string out;
  for (char c : slots) {
    if (c == ' ' || c == '0') continue;
    out += c == kShadedSlot ? '0' : c;
  }
  return out;
}

int IN_NET(bool flag_given) {
  runtime::RoutineFrame frame("IN_NET");
  SingleInstance();
  sd::SetRunVar("M_ZO", Value(1));
  sd::SetRunVar("M_DBF", Value(""));
  auto& areas = runtime::WorkAreas::Global();
  // Closing first makes the exclusive open below a fresh attempt, whatever open an earlier call
  // left behind.
  areas.Close(kFirmArea);
  // A re-creation that a stop cut short is finished first, before anything
  // else touches the copy or its table.
  std::string restore_note;
  const store::RestoreResult restore = store::RestoreRecordedCopy(&restore_note);
  if (restore != store::RestoreResult::kNothing) ui::OKNO_(restore_note, 2.0);
  // An empty firm file is replaced by a new table before any open; a failed create makes the table
  // unavailable and returns 0.
  if (store::TableFileEmpty("firma") && !sd::CreateTable("firma", FirmLayout()).ok()) {
    sd::Unavailable("firma");
    return 0;
  }
  (void)areas.Select(kFirmArea);
  // Whether the exclusive open succeeds decides the path; a copy just restored counts as a rebuild
  // request in SignInAlone.
  if (sd::OpenInArea(kFirmArea, "firma", "firma", true, 1).ok())
    return SignInAlone(flag_given, restore == store::RestoreResult::kRestored);
  return SignInBeside();
}

namespace {

// The station's document buffer (work area 4) and its quantity field.
runtime::Table* StationBuffer(int* ilosc) {
  // Only a table in area 4 under alias DD with an ILOSC field counts; otherwise null is returned
  // and the callers answer false.
  runtime::Table* buffer = runtime::WorkAreas::Global().TableAt(4);
  if (buffer == nullptr || runtime::WorkAreas::Global().Alias(4) != "DD") return nullptr;
  *ilosc = buffer->FieldIndex("ILOSC");
  return *ilosc < 0 ? nullptr : buffer;
}

bool BufferFirstLineHasQuantity() {
  int ilosc = -1;
  runtime::Table* buffer = StationBuffer(&ilosc);
  if (buffer == nullptr) return false;
  (void)buffer->GoTop();
  // Only the first record's ILOSC is tested; an empty buffer gives false.
  return !buffer->Eof() && buffer->Get(ilosc).num() != 0;
}

bool BufferHasQuantity() {
  int ilosc = -1;
  runtime::Table* buffer = StationBuffer(&ilosc);
  if (buffer == nullptr) return false;
  // Stops at the first nonzero ILOSC or when a move fails, leaving the buffer on that record or at
  // its end.
  for (Status s = buffer->GoTop(); s.ok() && !buffer->Eof(); s = buffer->Skip(1))
    if (buffer->Get(ilosc).num() != 0) return true;
  return false;
}

}  // namespace

bool OUT_NET() {
  runtime::RoutineFrame frame("OUT_NET");
  auto& areas = runtime::WorkAreas::Global();
  const int previous = areas.Current();
  // The transfers run only with AUTO_GG.TXT present and HH naming the current YY\MM, e.g. "24\05"
  // in May 2024.
  if (FILE_X("AUTO_GG.TXT")) {
    const platform::DateTime d = platform::now();
    if (sd::TextVar("HH") == Two(d.year) + "\\" + Two(d.month)) {
      // The station's leftover document is posted first, before AUTO_GG
      // clears the buffer for its transfers; then each warehouse's transfer
      // document is posted after its AUTO_GG, as the month close does.
      if (BufferFirstLineHasQuantity()) runtime::CallHook("REP_DOW_WITH_D");
      // Warehouses 1 and 3 to 9 are processed; 2 is skipped.
      for (int n = 1; n <= 9; ++n) {
        if (n == 2) continue;
        runtime::CallHook("AUTO_GG", {Value(std::to_string(n))});
        if (BufferHasQuantity()) runtime::CallHook("REP_DOW_WITH_D");
      }
    }
  }
  // The slot is freed only when the firm table is open in its area under alias FIRMA.
  if (Firm() != nullptr && areas.Alias(kFirmArea) == "FIRMA") {
    (void)areas.Select(kFirmArea);
    (void)Firm()->GoTop();
    if (store::REC_LOCK(20)) {
      std::string slots = FirmText("ST");
      const int station = static_cast<int>(sd::NumVar("STACJA"));
      // An out-of-range STACJA leaves ST unchanged; a failed lock leaves the slot taken, and the
      // next alone program logs it as a bad exit.
      if (station >= 1 && static_cast<size_t>(station) <= slots.size()) {
        slots[static_cast<size_t>(station - 1)] = '0';
        PutFirm("ST", slots);
      }
      store::UNLOCK();
    }
  }
  (void)areas.Select(previous);
  // The old file is deleted so SaveMem writes a fresh copy of the J_* variables; if the delete
  // fails, the save is skipped.
  if (FILE_X("parametr.txt")) (void)platform::delete_file("parametr.txt");
  if (!FILE_X("parametr.txt")) (void)store::SaveMem("parametr.txt", "J_*", true);
  return true;
}

bool JESTES_SAM() {
  auto& areas = runtime::WorkAreas::Global();
  // Closing first lets the exclusive open be tried even when this program already holds the table
  // shared.
  areas.Close(kFirmArea);
  if (sd::OpenInArea(kFirmArea, "firma", "firma", true, 1).ok()) return true;
  // Not even a shared open works, so the program signs out and ends with kRefused.
  if (!sd::OpenInArea(kFirmArea, "firma", "firma", false, 1).ok()) {
    OUT_NET();
    throw ProgramEnd{exit_code::kRefused};
  }
  // The table stays open shared in area 1.
  return false;
}

void KTO_PRACUJE() {
  KeepPosition keep;
  auto& areas = runtime::WorkAreas::Global();
  std::string markers;
  if (Firm() != nullptr) {
    (void)areas.Select(kFirmArea);
    // ST is read whether or not the lock was obtained.
    if (store::REC_LOCK(1)) store::UNLOCK();
    markers = MarkerList(FirmText("ST"));
  }
  auto& scr = platform::screen();
  scr.put(0, 44, "Monitoring sprzedazy na POSach", platform::parse_colour("G+/N").standard);
  const platform::Attr normal = scr.colour().standard;
  // Rows 6-14 and 20-24 are cleared before PRAWA__NAZ writes the names.
  scr.fill(6, 0, 14, 79, normal);
  scr.fill(20, 0, 24, 79, normal);
  PRAWA__NAZ(markers);
}

void PRAWA__NAZ(std::string_view markers) {
  KeepPosition keep;
  auto& areas = runtime::WorkAreas::Global();
  // A table the caller already opened is used as is and left open; one opened here is closed at
  // the end.
  const bool opened_here = sd::TableIn(kOperatorArea) == nullptr;
  // If this open fails the area is closed and every marker gets the placeholder text.
  if (opened_here && !sd::OpenInArea(kOperatorArea, "prawa", "prawa", false, 20).ok()) {
    areas.Close(kOperatorArea);
  }
  DbfTable* operators = sd::TableIn(kOperatorArea);
  auto& scr = platform::screen();
  scr.put(6, 0, "osoby zalogowane: " + std::string(markers));
  scr.put(7, 0, std::string(17, kHorizontalLine));
  for (size_t i = 0; i < markers.size(); ++i) {
    const char marker = markers[i];
    std::string line;
    if (operators != nullptr) {
      const int nr = operators->FieldIndex("NR"), name = operators->FieldIndex("NAZWISKO");
      // Each marker is looked up by a natural-order scan comparing NR as one-character text; the
      // caller's index order is restored afterwards.
      const int saved_order = operators->Order();
      (void)operators->SetOrder(0);
      for (Status s = operators->GoTop(); s.ok() && !operators->Eof() && nr >= 0; s = operators->Skip(1))
        if (operators->Get(nr).str() == std::string(1, marker)) {
          line = std::string(1, marker) + " " + (name >= 0 ? operators->Get(name).str() : "");
          break;
        }
      (void)operators->SetOrder(saved_order);
    }
    // The first seven markers go to column 0, rows 8-14; later ones to column 40 from row 8, e.g.
    // index 9 lands at row 10, column 40.
    const bool first_column = i < 7;
    if (line.empty()) {
      line = std::string(1, marker) + " ktos nie wybral nazwiska";
      // A lone marker means only one program is signed in, so the hint says it is probably the
      // viewer.
      if (first_column && markers.size() == 1) line += ", pewnie TY";
    }
    const int row = 8 + static_cast<int>(first_column ? i : i - 7);
    scr.put(row, first_column ? 0 : 40, line);
  }
  if (opened_here) areas.Close(kOperatorArea);
}

bool PRAWA(int n) {
  const std::string rights = sd::TextVar("M_PRAWA");
  // Any n outside M_PRAWA, including n < 1, counts as granted; e.g. M_PRAWA "TNT" denies only
  // right 2.
  return n < 1 || static_cast<size_t>(n) > rights.size() || rights[static_cast<size_t>(n - 1)] != 'N';
}

bool PRAWA1(int n) {
  const std::string rights = sd::TextVar("M_PRAWA1");
  // The opposite default: out-of-range n is denied and only "T" grants; e.g. M_PRAWA1 "TN" grants
  // right 1 only.
  return n >= 1 && static_cast<size_t>(n) <= rights.size() && rights[static_cast<size_t>(n - 1)] == 'T';
}

void RegisterSignInRoutines() {
  using Args = std::vector<Value>;
  // A missing or non-numeric first argument becomes 0, which PRAWA grants and PRAWA1 denies.
  auto number = [](const Args& a) { return !a.empty() && a[0].is_num() ? static_cast<int>(a[0].num()) : 0; };
  // The flag is true whenever any argument is passed, whatever its value.
  runtime::RegisterRoutine("IN_NET", [](const Args& a) { return Value(IN_NET(!a.empty())); });
  runtime::RegisterRoutine("OUT_NET", [](const Args&) { return Value(OUT_NET()); });
  runtime::RegisterRoutine("JESTES_SAM", [](const Args&) { return Value(JESTES_SAM()); });
  runtime::RegisterRoutine("KTO_PRACUJE", [](const Args&) {
    KTO_PRACUJE();
    return Value();
  });
  runtime::RegisterRoutine("PRAWA__NAZ", [](const Args& a) {
    // A non-text argument gives an empty marker list, so only the heading and rule are drawn.
    PRAWA__NAZ(!a.empty() && a[0].is_char() ? a[0].str() : "");
    return Value();
  });
  runtime::RegisterRoutine("PRAWA", [number](const Args& a) { return Value(PRAWA(number(a))); });
  runtime::RegisterRoutine("PRAWA1", [number](const Args& a) { return Value(PRAWA1(number(a))); });
}

}  // namespace serwis::startup
