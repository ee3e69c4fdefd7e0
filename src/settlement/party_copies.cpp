// Step 1 of the settlement rebuild: a party table kept by a repeated month
// close (`HH`\name_.dbf) merged back into the live table, then deleted.
#include "platform/paths.h"
#include "runtime/work_area.h"
#include "settlement/rebuild_steps.h"
#include "settlement/settlement_routines.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::settlement {
namespace {

using maintenance::Trim;
using runtime::Value;

// Taken from the copy when the copy's value is not empty.
constexpr const char* kWhenFilled[] = {"NODB",     "BODB",     "NRBO",   "TEL",    "REGON",    "NOTES",  "NIP1",
                                       "TRASA",    "KODB",     "MODB",   "UODB",   "NODB1",    "NODB2",  "K_E",
                                       "KIER",     "AUTO",     "NIP_KRAJ", "KOMU", "KOD_POD",  "DATA_INI",
                                       "NR_INI",   "DATA_KON", "DATA_KO2", "E_MAIL", "E_UWAGI"};
// Always taken from the copy.
constexpr const char* kAlways[] = {"MIEJSCE", "MIEJSCE2", "SPZ",      "TEZ",   "RABAT",    "RABAT2",  "RABAT3",
                                   "KREDYT",  "TARGET",   "KOPIE",    "RD",    "KARENCJA", "STOPA",   "KOMU_ZAM",
                                   "REGION",  "DOSTAWA",  "POZIOM",   "GAL1",  "GAL2"};

// A character value counts when non-blank after trimming, a date when not empty, a number when
// non-zero, and a logical only when true; any other type counts as empty.
bool Filled(const Value& v) {
  if (v.is_char()) return !Trim(v.str()).empty();
  if (v.is_date()) return !v.date().empty();
  if (v.is_num()) return v.num() != 0;
  return v.is_logical() && v.logical();
}

// The copy's fields onto the live record (current, locked or appended);
// each only when both tables have it.
void TakeFields(const RecordFields& copy, const RecordFields& live) {
  // A blank field in the copy never erases the live value for these names.
  for (const char* name : kWhenFilled) {
    if (!copy.Has(name) || !live.Has(name)) continue;
    const Value v = copy.Get(name);
    if (Filled(v)) live.Put(name, v);
  }
  // These are overwritten even when the copy holds an empty or zero value.
  for (const char* name : kAlways)
    if (copy.Has(name) && live.Has(name)) live.Put(name, copy.Get(name));
}

// Deletes the current record of the live table under its lock.
void DeleteParty(int area, const std::string& what, RunReport& report) {
  // On a refused lock the record stays in the table and the skip is reported.
  if (!LockIn(area, kPartyWait)) {
    report.Skipped(what + ": usuniecie");
    return;
  }
  (void)DeleteIn(area);
  ReleaseIn(area);
}

}  // namespace

bool MergePartyCopy(int area, const std::string& name, RunReport& report) {
  // For name "zo" this is `HH`\zo_, with .dbf and .ntx added where the files are used.
  const std::string file = Period() + "\\" + name + "_";
  // No kept copy means nothing to merge, which counts as success.
  if (!platform::file_exists(file + ".dbf")) return true;
  ui::OKNO_("Sprawdzam " + name + " (" + name + "_)", 1.0);
  auto& areas = runtime::WorkAreas::Global();
  (void)areas.Select(kCopyArea);
  bool opened = false;
  try {
    opened = store::NET_USE(file, name + "_", true, int(kCopyOpenTries));
  } catch (const store::TableOpenError& e) {
    report.Problem(e.what());
    return false;
  }
  // A busy copy is only noted, so the report stays complete while the merge returns false.
  if (!opened) {
    report.Note("Kopia " + file + " zajeta - scalenie pozostawione");
    return false;
  }
  // The index lets SeekIn find a copy record by its padded code; if it fails, the copy is closed
  // and nothing is merged.
  if (!store::IndexOn("odb+STR(RECNO(),6)", file).ok()) {
    areas.Close(kCopyArea);
    report.Problem("Indeks " + file + " nie utworzony");
    return false;
  }
  runtime::Table* copy = TableIn(kCopyArea);
  runtime::Table* live = TableIn(area);
  RecordFields from(copy), to(live);
  const int order = live->Order();
  (void)live->SetOrder(0);
  // In the first pass, live records with a blank code are deleted. Records missing from the copy
  // are deleted only when both totals are zero. Records found with a blank name in the copy are
  // left as they are, and the rest take the copy's fields under lock.
  for ((void)live->GoTop(); !live->Eof(); (void)live->Skip()) {
    const std::string odb = to.Text("ODB");
    const std::string what = name + " " + Trim(odb);
    if (Trim(odb).empty()) {
      DeleteParty(area, what, report);
      continue;
    }
    if (!SeekIn(kCopyArea, maintenance::PadRight(odb, 8))) {
      if (to.Num("OBWN") == 0 && to.Num("OBMA") == 0) DeleteParty(area, what, report);
      continue;
    }
    if (Trim(from.Text("NODB")).empty()) continue;
    if (!LockIn(area, kPartyWait)) {
      report.Skipped(what + ": dane z kopii");
      continue;
    }
    TakeFields(from, to);
    ReleaseIn(area);
  }
  (void)live->SetOrder(order);
  (void)copy->SetOrder(0);
  // In the second pass, copy records with a name and a code absent from the live table are
  // appended, with ODB written before the other fields.
  for ((void)copy->GoTop(); !copy->Eof(); (void)copy->Skip()) {
    const std::string odb = from.Text("ODB");
    if (Trim(from.Text("NODB")).empty() || Trim(odb).empty() || SeekIn(area, maintenance::PadRight(odb, 8)))
      continue;
    if (!AppendIn(area, kPartyWait)) {
      report.Skipped(name + " " + Trim(odb) + ": dopisanie z kopii");
      continue;
    }
    to.Put("ODB", Value(odb));
    TakeFields(from, to);
    ReleaseIn(area);
  }
  areas.Close(kCopyArea);
  // The report is shared across every table in KeptPartyCopies, so a skip from an earlier table
  // also keeps this copy.
  if (!report.complete()) return false;  // the copy stays for the next run
  (void)platform::delete_file(file + ".dbf");
  (void)platform::delete_file(file + ".ntx");
  return true;
}

// Only party types whose table is open are merged, and each result is ignored.
void KeptPartyCopies(RunReport& report) {
  for (const PartyTable& t : kPartyTables)
    if (TableIn(t.area) != nullptr) (void)MergePartyCopy(t.area, t.name, report);
}

bool KOR_ZO(int area, const std::string& name) {
  RunReport report("KOR_ZO");
  return TableIn(area) != nullptr && MergePartyCopy(area, name, report);
}

}  // namespace serwis::settlement
