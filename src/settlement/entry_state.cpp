/*
 * Builds, keeps and restores the settlement rebuild's entry state. PrepareEntryState builds a kept
 * copy when one is missing or a month close is under way, then always puts it back. Building
 * copies fa_N and writes every party's totals to work-named tables, removes the bookings of the
 * period's headers from both, and renames them complete, totals first. Putting back copies the
 * kept settlements over fa_N, reopens them without indexes, zeroes every party's totals and bonus
 * fields and adds the kept totals; BuildOpenItemIndexes is then called once the bookings are in.
 * AloneInFirm is a scoped exclusive hold on the firm table.
 */
#include "settlement/entry_state.h"

#include <memory>

#include "platform/paths.h"
#include "platform/test_stop.h"
#include "runtime/work_area.h"
#include "opening/catalog_indexes.h"
#include "settlement/rebuild_steps.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"

namespace serwis::settlement {
namespace {

using runtime::Value;
using store::DbfTable;
using Status = runtime::Status;

// DOS-style names with a backslash; Host converts them where files are opened directly.
std::string In(const std::string& hh, const std::string& name) { return hh + "\\" + name; }
std::string Host(const std::string& dos) { return platform::to_host_path(dos); }

// The bonus fields the close starts every period at 0.
constexpr const char* kBonus[] = {"S_BM", "R_BM", "X_BM"};

// --- The settlements table of work area 7, closed and reopened around
// copies of its files.
bool CloseOpenItems() {
  // Area 7 is closed so its file can be copied; this never fails.
  runtime::WorkAreas::Global().Close(kLedgerArea);
  return true;
}

// The settlement table's indexes as the catalogue builds them.
std::vector<std::pair<std::string, std::string>> OpenItemIndexes(const std::string& hh) {
  std::vector<std::pair<std::string, std::string>> out;  // file, key
  for (const store::IndexEntry& e : store::IndexCatalogue()) {
    // Only catalogue entries of table fa_n with at least one key count, using the first key; a
    // file name starting with {HH} gets hh in place of those four characters.
    if (e.table != "fa_n" || e.keys.empty()) continue;
    std::string file = e.file;
    if (file.rfind("{HH}", 0) == 0) file = hh + file.substr(4);
    out.emplace_back(file, e.keys.front().expression);
  }
  return out;
}

// Reopens the settlements in area 7, with their indexes or (`indexed`
// false, after the table was replaced by a copy) without them until the
// bookings are in and BuildOpenItemIndexes builds them in one pass.
bool ReopenOpenItems(const std::string& hh, bool indexed, RunReport& report) {
  Status s = store::UseTable(kLedgerArea, In(hh, "fa_N"), "fa_N", false);
  if (s.ok() && indexed) {
    std::vector<std::string> files;
    for (const auto& [file, key] : OpenItemIndexes(hh)) files.push_back(file);
    (void)runtime::WorkAreas::Global().Select(kLedgerArea);
    s = store::SetIndex(files);
  }
  if (!s.ok()) report.Problem("Plik " + In(hh, "fa_N") + " niedostepny (" + s.message() + ")");
  return s.ok();
}

// Copies the settlements table (its indexes are built again from it).
bool CopySettlements(const std::string& from, const std::string& to, RunReport& report) {
  // Only the .dbf is copied; the indexes are built again from it.
  const Status s = platform::copy_file(from + ".dbf", to + ".dbf");
  if (!s.ok()) report.Problem("Kopia " + from + ".dbf: " + s.message());
  return s.ok();
}

std::unique_ptr<DbfTable> OpenAlone(const std::string& dos, RunReport& report) {
  std::unique_ptr<DbfTable> t;
  const Status s = DbfTable::Open(Host(dos + ".dbf"), true, &t);
  if (!s.ok()) {
    report.Problem("Plik " + dos + " niedostepny (" + s.message() + ")");
    return nullptr;
  }
  // Deleted records are hidden, so navigation skips what Unbook deletes.
  t->SetDeletedHidden(true);
  return t;
}

// --- Building the kept state -------------------------------------------

// The party totals of every party table, with each record's number.
bool WriteTotals(const std::string& dos, RunReport& report) {
  // RECNO is kept so PutBackTotals can go straight to the party record before falling back to a
  // seek.
  const std::vector<store::DbfField> fields = {
      {"KTO", 'C', 1, 0}, {"ODB", 'C', 8, 0}, {"RECNO", 'N', 10, 0}, {"OBWN", 'N', 15, 2}, {"OBMA", 'N', 15, 2}};
  if (!DbfTable::Create(Host(dos + ".dbf"), fields).ok()) {
    report.Problem("Plik " + dos + " nie utworzony");
    return false;
  }
  std::unique_ptr<DbfTable> out = OpenAlone(dos, report);
  if (!out) return false;
  RecordFields o(out.get());
  for (const PartyTable& pt : kPartyTables) {
    runtime::Table* t = TableIn(pt.area);
    if (t == nullptr) continue;
    RecordFields p(t);
    const int order = t->Order();
    (void)t->SetOrder(0);
    for ((void)t->GoTop(); !t->Eof(); (void)t->Skip()) {
      if (!out->AppendBlank().ok()) return false;
      o.Put("KTO", Value(std::string(1, pt.type)));
      o.Put("ODB", Value(p.Text("ODB")));
      o.Put("RECNO", Value(double(t->RecNo())));
      o.Put("OBWN", Value(p.Num("OBWN")));
      o.Put("OBMA", Value(p.Num("OBMA")));
    }
    (void)t->SetOrder(order);
  }
  return out->Close().ok();
}

// Takes the bookings of the period's own documents out of the copies: the
// settlement of a header (same kind, number, date and party) is deleted
// and its amounts come off the party's kept totals.
bool Unbook(const std::string& items_dos, const std::string& totals_dos, RunReport& report) {
  std::unique_ptr<DbfTable> items = OpenAlone(items_dos, report);
  std::unique_ptr<DbfTable> totals = OpenAlone(totals_dos, report);
  if (!items || !totals) return false;
  // Settlements are found by kind and number, totals by party type and party.
  if (!items->CreateIndex(Host(items_dos + "k.ntx"), "rd+nrd").ok() ||
      !totals->CreateIndex(Host(totals_dos + ".ntx"), "kto+odb").ok()) {
    report.Problem("Indeks kopii rozrachunkow nie utworzony");
    return false;
  }
  runtime::Table* headers = TableIn(kHeadersArea);
  RecordFields h(headers), it(items.get()), tot(totals.get());
  const int order = headers->Order();
  (void)headers->SetOrder(0);
  for ((void)headers->GoTop(); !headers->Eof(); (void)headers->Skip()) {
    const std::string key = h.Text("RD") + h.Text("NRD");
    const std::string kto = h.Text("KTO"), odb = h.Text("ODB");
    const runtime::Date data = h.Date("DATA");
    if (!items->Seek(Value(key), false).ok() || !items->Found()) continue;
    // Several settlements may share the kind and number; only those with the header's date, party
    // type and party are removed.
    for (; !items->Eof() && it.Text("RD") + it.Text("NRD") == key; (void)items->Skip()) {
      if (it.Date("DATA") != data || it.Text("KTO") != kto || it.Text("ODB") != odb) continue;
      const double kurs = it.Num("KURS");
      // Amounts go through InHomeCurrency with the item's KURS before leaving the totals.
      const double wn = InHomeCurrency(it.Num("OBWN"), kurs), ma = InHomeCurrency(it.Num("OBMA"), kurs);
      if (!items->Delete().ok()) return false;
      // An item whose party has no totals row is still deleted; the totals are left unchanged.
      if (totals->Seek(Value(kto + odb), false).ok() && totals->Found()) {
        tot.Put("OBWN", Value(tot.Num("OBWN") - wn));
        tot.Put("OBMA", Value(tot.Num("OBMA") - ma));
        (void)totals->Commit();
      }
    }
  }
  (void)headers->SetOrder(order);
  // The temporary indexes are deleted whether or not the tables closed.
  const bool closed = items->Close().ok() && totals->Close().ok();
  (void)platform::delete_file(items_dos + "k.ntx");
  (void)platform::delete_file(totals_dos + ".ntx");
  return closed;
}

void DeleteEntryFiles(const std::string& hh) {
  // The completing name first: a half-deleted state is never trusted.
  for (const char* name : {"fa_n0.dbf", "zo_fn0.dbf"})
    if (platform::file_exists(In(hh, name))) (void)platform::delete_file(In(hh, name));
}

bool BuildEntryCopy(const std::string& hh, RunReport& report) {
  DeleteEntryFiles(hh);
  // Work names, so an interrupted build leaves no file under a kept name.
  const std::string items = In(hh, "fa_n0w"), totals = In(hh, "zo_fn0w");
  CloseOpenItems();
  const bool copied = CopySettlements(In(hh, "fa_N"), items, report);
  // Area 7 is reopened even after a failed copy, so it is not left closed.
  if (!ReopenOpenItems(hh, true, report) || !copied) return false;
  // The totals must be written before Unbook subtracts from them.
  if (!WriteTotals(totals, report) || !Unbook(items, totals, report)) return false;
  platform::stop_point("ZO_FN_KOR:entry-built");
  // Named complete: the totals first, the settlements last.
  return platform::rename_file(totals + ".dbf", EntryTotalsFile(hh)).ok() &&
         platform::rename_file(items + ".dbf", EntrySettlementsFile(hh)).ok();
}

// --- Putting the kept state back -----------------------------------------

bool ZeroTotals(RunReport& report) {
  for (const PartyTable& pt : kPartyTables) {
    runtime::Table* t = TableIn(pt.area);
    if (t == nullptr) continue;
    RecordFields p(t);
    const int order = t->Order();
    (void)t->SetOrder(0);
    for ((void)t->GoTop(); !t->Eof(); (void)t->Skip()) {
      // Records with every total and bonus at zero are skipped and never locked.
      bool set = p.Num("OBWN") != 0 || p.Num("OBMA") != 0;
      for (const char* b : kBonus) set = set || p.Num(b) != 0;
      if (!set) continue;
      if (!LockIn(pt.area, kPartyWait)) {
        report.Skipped(std::string(pt.name) + " " + maintenance::Trim(p.Text("ODB")) + ": stan poczatkowy obrotow");
        // One lock failure aborts the whole put-back, and the rebuild must not book.
        return false;
      }
      p.Put("OBWN", Value(0.0));
      p.Put("OBMA", Value(0.0));
      for (const char* b : kBonus) p.Put(b, Value(0.0));
      ReleaseIn(pt.area);
    }
    (void)t->SetOrder(order);
  }
  return true;
}

bool PutBackTotals(const std::string& hh, RunReport& report) {
  std::unique_ptr<DbfTable> totals = OpenAlone(In(hh, "zo_fn0"), report);
  if (!totals) return false;
  RecordFields tot(totals.get());
  for ((void)totals->GoTop(); !totals->Eof(); (void)totals->Skip()) {
    const double wn = tot.Num("OBWN"), ma = tot.Num("OBMA");
    // Zero rows are skipped; ZeroTotals has already cleared those parties.
    if (wn == 0 && ma == 0) continue;
    const int area = PartyArea(tot.Text("KTO"));
    runtime::Table* t = TableIn(area);
    if (t == nullptr) continue;
    RecordFields p(t);
    const std::string odb = tot.Text("ODB");
    // The stored record number is trusted only when that record exists, is not deleted and has the
    // same ODB; otherwise the party is sought, and a party not found is skipped.
    const bool same = t->GoTo(uint32_t(tot.Num("RECNO"))).ok() && !t->Eof() && !t->Deleted() && p.Text("ODB") == odb;
    if (!same && !SeekIn(area, odb)) continue;
    if (!LockIn(area, kPartyWait)) {
      report.Skipped("kontrahent " + tot.Text("KTO") + maintenance::Trim(odb) + ": stan poczatkowy obrotow");
      return false;
    }
    // Added onto the zeroed fields, so two kept rows for one party sum.
    p.Put("OBWN", Value(p.Num("OBWN") + wn));
    p.Put("OBMA", Value(p.Num("OBMA") + ma));
    ReleaseIn(area);
  }
  return totals->Close().ok();
}

bool PutBack(const std::string& hh, RunReport& report) {
  CloseOpenItems();
  const bool copied = CopySettlements(In(hh, "fa_n0"), In(hh, "fa_N"), report);
  // The live settlements stay without indexes until BuildOpenItemIndexes.
  if (!ReopenOpenItems(hh, false, report) || !copied) return false;
  platform::stop_point("ZO_FN_KOR:entry-settlements");
  // ZeroTotals must run first, since PutBackTotals adds to the current values.
  return ZeroTotals(report) && PutBackTotals(hh, report);
}

}  // namespace

bool BuildOpenItemIndexes(const std::string& hh, RunReport& report) {
  auto* t = store::DbfAt(kLedgerArea);
  if (t == nullptr) return false;
  // The old indexes are closed before each is built anew.
  t->CloseIndexes();
  std::vector<std::string> files;
  Status s;
  for (const auto& [file, key] : OpenItemIndexes(hh)) {
    files.push_back(file);
    (void)runtime::WorkAreas::Global().Select(kLedgerArea);
    // After a failure no further index is built, but the file list is still filled.
    if (s.ok()) s = store::IndexOn(key, file);
  }
  (void)runtime::WorkAreas::Global().Select(kLedgerArea);
  if (s.ok()) s = store::SetIndex(files);
  if (!s.ok()) report.Problem("Indeksy " + In(hh, "fa_N") + " nie utworzone (" + s.message() + ")");
  return s.ok();
}

std::string EntrySettlementsFile(const std::string& hh) { return In(hh, "fa_n0.dbf"); }
std::string EntryTotalsFile(const std::string& hh) { return In(hh, "zo_fn0.dbf"); }

bool PrepareEntryState(const std::string& hh, RunReport& report) {
  if (TableIn(kLedgerArea) == nullptr || TableIn(kHeadersArea) == nullptr) {
    report.Problem("Rozrachunki lub dokumenty okresu " + hh + " nie sa otwarte");
    return false;
  }
  // The kept state counts only when both files exist.
  const bool kept = platform::file_exists(EntrySettlementsFile(hh)) && platform::file_exists(EntryTotalsFile(hh));
  // While the month close's fa_n_.dbf exists, the copy is built again even if kept.
  const bool close_rewrote = platform::file_exists(In(hh, "fa_n_.dbf"));
  if ((!kept || close_rewrote) && !BuildEntryCopy(hh, report)) return false;
  return PutBack(hh, report);
}

// Already exclusive: alone, nothing to undo. Exclusive reopen works: alone and taken here.
// Otherwise the firm table is reopened shared and alone() is false.
AloneInFirm::AloneInFirm() {
  auto* firm = store::DbfAt(kFirmArea);
  if (firm != nullptr && firm->exclusive()) {
    alone_ = true;
    return;
  }
  if (store::UseTable(kFirmArea, "firma", "firma", true).ok()) {
    alone_ = taken_here_ = true;
    return;
  }
  (void)store::UseTable(kFirmArea, "firma", "firma", false);
}

AloneInFirm::~AloneInFirm() {
  // Only a hold taken by this object is given back as a shared open.
  if (taken_here_) (void)store::UseTable(kFirmArea, "firma", "firma", false);
}

}  // namespace serwis::settlement
