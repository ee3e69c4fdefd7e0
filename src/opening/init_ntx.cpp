/*
 * Runs the store rebuild and then, unless told not to, the opening. Rebuild works through the
 * stock, the optional tables, the contractor lists, the documents, the dictionary, the orders and
 * the settlements in a fixed order. Each table is described as a TablePass for RunTablePass: the
 * triggers decide whether the table is re-created, and the before_indexes hooks do one-off repairs
 * while the table is held in its area. Run variables (HH, PLIK, I_SUR, ILE_KSG, KOREKTA__AS) carry
 * state between the steps and out to other routines. The first step that fails returns false and
 * skips everything after it.
 */
#include "opening/init_ntx.h"

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/work_area.h"
#include "opening/catalog_context.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "opening/init_dbf.h"
#include "opening/init_dbf_internal.h"
#include "opening/init_ntx_internal.h"
#include "opening/store_area_numbers.h"
#include "store/dbf_record_count.h"
#include "store/net_routines.h"
#include "ui/message_window.h"
#include "opening/recorded_copy.h"
#include "opening/recount_entry.h"

namespace serwis::store {

using runtime::Status;
using runtime::Value;
using namespace init_dbf;
using namespace init_ntx;

namespace {

using runtime::Upper;

// Exact, case-sensitive match on the field name; the first match wins and a missing field gives
// nullptr.
const FieldSpec* FindField(const std::vector<FieldSpec>& fields, std::string_view name) {
  for (const FieldSpec& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}
// A missing field has width 0, so every "Width(...) < N" test below also counts an absent field as
// an old form; callers wrap it in Has where absence must not count.
int Width(const std::vector<FieldSpec>& fields, std::string_view name) {
  const FieldSpec* f = FindField(fields, name);
  return f ? f->width : 0;
}
bool Has(const std::vector<FieldSpec>& fields, std::string_view name) {
  return FindField(fields, name) != nullptr;
}
// False for a missing field, so an absent field never looks like an old form by its decimals.
bool Decimals(const std::vector<FieldSpec>& fields, std::string_view name, int decimals) {
  const FieldSpec* f = FindField(fields, name);
  return f != nullptr && f->decimals == decimals;
}

// Old field forms of the stock that ask for its re-creation.
bool StockOldForm(const LayoutContext& ctx, const std::vector<FieldSpec>& f) {
  return Decimals(f, "CENA_PZ", 2) || (ctx.HasMarker("OP7.TXT") && Has(f, "OP") && Width(f, "OP") < 7) ||
         (Has(f, "T_W_O_K") && Width(f, "T_W_O_K") < 8) || Decimals(f, "HEKTO", 2) ||
         (ctx.HasMarker("KOD20.TXT") && Width(f, "KOD13") < 20) ||
         (Has(f, "REZERWA9W") && !ctx.HasMarker("DURVEN.TXT")) ||
         (Has(f, "UBYTEK") && !Has(f, "UBYTEK_MIN"));
}

// For the WERANT firm the old width is a TEZ of at most 3 characters; for every other firm it is a
// NETTO with 2 decimals. UODB counts as old only at exactly 25 and only when UODB35.TXT is
// present.
bool HeadersOldForm(const LayoutContext& ctx, const std::vector<FieldSpec>& f) {
  const bool werant = FirmTextContains(ctx.Firm(), FirmText::kNameLines, "WERANT");
  const bool old_width = werant ? (Has(f, "TEZ") && Width(f, "TEZ") <= 3) : Decimals(f, "NETTO", 2);
  return old_width || (Has(f, "X_BM") && !Has(f, "Y_BM")) || (!Has(f, "R_DATA") && !Has(f, "KOMU")) ||
         (ctx.HasMarker("UODB35.TXT") && Width(f, "UODB") == 25);
}

// A table without OPIS or KSG_OPIS reads as width 0 and is therefore re-created as well.
bool DictionaryOldForm(const std::vector<FieldSpec>& f) {
  return Width(f, "OPIS") < 74 || Width(f, "KSG_OPIS") < 50;
}

// The stock's one-off repairs and the merge of duplicates, with the table
// open exclusively in area 2. Each repair belongs to the order it prepares:
// the bar codes to the order on bar code and warehouse, the raw-material
// codes to the order on them (whose number becomes I_SUR).
bool StockRepairs(const LayoutContext& ctx, const std::string& hh, bool without_opening) {
  DbfTable* as = TableIn(kStockArea);
  const std::vector<FieldSpec> fields = FieldsOf(*as);
  // Order numbers are the 1-based positions of the plans. For example, plans [X,
  // "descend(kod13+mag)", "SUR+INDEKS"] give barcode_order 2 and sur_order 3; Upper makes the key
  // match case-insensitive, and when several keys start with SUR+ the last one wins.
  const std::vector<IndexPlan> plans = PlanIndexes("as", ctx, &fields, 0);
  int barcode_order = 0, sur_order = 0;
  for (size_t i = 0; i < plans.size(); ++i) {
    const std::string key = Upper(plans[i].expression);
    if (key == "DESCEND(KOD13+MAG)") barcode_order = static_cast<int>(i) + 1;
    if (key.starts_with("SUR+") || key.starts_with("MAG+SUR+")) sur_order = static_cast<int>(i) + 1;
  }
  const int kod13 = as->FieldIndex("KOD13"), disp = as->FieldIndex("KOD13DISP");
  // The marker makes this repair run once: every KOD13 is overwritten with its KOD13DISP, then the
  // marker file is deleted.
  if (barcode_order > 0 && ctx.HasMarker("KOD13REP.TXT") && kod13 >= 0 && disp >= 0) {
    for (Status s = as->GoTop(); s.ok() && !as->Eof(); s = as->Skip(1)) (void)as->Put(kod13, as->Get(disp));
    (void)platform::delete_file("kod13rep.txt");
  }
  if (sur_order > 0) {
    const int sur = as->FieldIndex("SUR"), indeks = as->FieldIndex("INDEKS");
    if (ctx.HasMarker("SUR_REP.TXT") && sur >= 0 && indeks >= 0) {
      for (Status s = as->GoTop(); s.ok() && !as->Eof(); s = as->Skip(1)) (void)as->Put(sur, as->Get(indeks));
      (void)platform::delete_file("sur_rep.txt");
    }
    // I_SUR is set whenever an order on SUR exists, whether or not the repair ran.
    SetRunVar("I_SUR", Value(sur_order));
  }
  // Balances are prepared when a recount was requested through KOREKTA__AS, or when the rebuild
  // runs without the opening; the tylko.fan marker suppresses both cases.
  if ((runtime::lvar("KOREKTA__AS") || without_opening) && !ctx.HasMarker("tylko.fan")) {
    Notice("BO miesiaca na as", 1);
    PrepareStockBalances(*as, KeepCostAtOpening(hh));
  }
  if (FirmTextContains(ctx.Firm(), FirmText::kName, "TAMBIRA")) {
    const int cena0 = as->FieldIndex("CENA0"), pz = as->FieldIndex("CENA_PZ"), c01 = as->FieldIndex("CENA_01");
    if (cena0 >= 0)
      for (Status s = as->GoTop(); s.ok() && !as->Eof(); s = as->Skip(1)) {
        // The second test reads CENA0 after the first Put, so CENA_01 is used only when CENA_PZ
        // was also zero.
        if (as->Get(cena0).num() == 0 && pz >= 0) (void)as->Put(cena0, as->Get(pz));
        if (as->Get(cena0).num() == 0 && c01 >= 0) (void)as->Put(cena0, as->Get(c01));
      }
  }
  Notice("Indeksowanie pliku as.dbf", 1);
  // The merge needs the table closed, so the area is closed, merged and reopened exclusively. A
  // failure at either step reports the file and returns false to the pass.
  if (ArgumentThree()) {
    runtime::WorkAreas::Global().Close(kStockArea);
    if (!MergeDuplicateStock(hh)) {
      Unavailable(hh + "\\as");
      return false;
    }
    if (!OpenInArea(kStockArea, hh + "\\as", "as", true, 20).ok()) {
      Unavailable(hh + "\\as");
      return false;
    }
  }
  return true;
}

// Dates written with the wrong century (years 1900-1949, from programs that
// kept two-digit years) are moved forward a hundred years. Works on the
// table open exclusively in `area`; the notice names the file once.
void ConvertCentury(int area, const std::string& file) {
  DbfTable* t = TableIn(area);
  std::vector<int> dates;
  // Only fields of type 'D' are converted; a table with no date fields is left untouched.
  for (int i = 0; i < t->FieldCount(); ++i)
    if (t->Field(i).type == 'D') dates.push_back(i);
  if (dates.empty()) return;
  bool noticed = false;
  (void)t->SetOrder(0);
  for (Status s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1)) {
    for (int i : dates) {
      const std::string_view raw = t->Raw(i);
      // Raw dates are eight characters, year first. Only 1900-1949 match: "19230415" passes (third
      // character '2'), while "19870415" is skipped because '8' > '4'.
      if (raw.size() < 8 || raw[0] != '1' || raw[1] != '9' || raw[2] > '4' || raw[2] < '0') continue;
      if (!noticed) {
        Notice("Konwertuje daty w pliku " + file, 1);
        noticed = true;
      }
      (void)t->Put(i, Value(runtime::Stod("20" + std::string(raw.substr(2)))));
    }
  }
}

// Any result other than kFailed counts as success.
bool Run(const TablePass& pass, const LayoutContext& ctx, const std::string& hh) {
  return RunTablePass(pass, ctx, hh) != PassResult::kFailed;
}

// Tables of the working folder that are indexed only when they exist.
bool OptionalTables(const LayoutContext& ctx, const std::string& hh) {
  const bool three = ArgumentThree();
  TablePass opak("opak", 19);
  opak.purge_deleted = true;
  // Re-created when OPAK_FO.TXT is present without OPAK.NTX, or always under argument three.
  opak.triggers.old_form = [&](const auto&) {
    return (ctx.HasMarker("OPAK_FO.TXT") && !ctx.HasMarker("OPAK.NTX")) || three;
  };
  TablePass as_zb("as_zb", 22);
  as_zb.triggers.missing_fields = false;
  // The bar-code list is re-created only under argument three, and only when either code field
  // differs from the configured bar-code width.
  as_zb.triggers.old_form = [&](const auto& f) {
    const int width = BarcodeWidth(ctx);
    return three && (Width(f, "KOD13DISP") != width || Width(f, "KOD13") != width);
  };
  TablePass wal("wal", 32);
  wal.create_missing = (ctx.HasMarker("WAL.TXT") || FirmTextContains(ctx.Firm(), FirmText::kName, "WERANT"));
  TablePass dostawcy("dostawcy", 232);
  dostawcy.create_missing = ctx.HasMarker("DOSTAWCY.XXX");
  // A missing WIEPRZOWE counts as width 0 and so triggers re-creation.
  dostawcy.triggers.old_form = [](const auto& f) { return Width(f, "WIEPRZOWE") < 100; };
  const std::pair<TablePass*, const char*> passes[] = {
      {&opak, "opak"}, {&as_zb, "as_zb.dbf"}, {&wal, "wal.dbf"}, {&dostawcy, "dostawcy.dbf"}};
  // The passes run in the listed order and stop at the first failure; a failure of opak returns
  // false without a notice.
  for (auto [pass, name] : passes) {
    const PassResult r = RunTablePass(*pass, ctx, hh);
    if (r == PassResult::kFailed) {
      if (pass->id != "opak") Notice(std::string("Plik ") + name + " niedostepny");
      return false;
    }
  }
  return true;
}

bool LanguageAndBatches(const LayoutContext& ctx, const std::string& hh) {
  // Failures of these two tables only produce a notice; the rebuild carries on.
  if (ctx.HasMarker("AS_EX.TXT")) {
    TablePass as_ex0("as_ex0", 126);
    as_ex0.create_missing = true;
    if (RunTablePass(as_ex0, ctx, hh) == PassResult::kFailed) Notice("Ktos uzywa AS_EX0.DBF");
    TablePass as_ex("as_ex", 125);
    as_ex.create_missing = true;
    as_ex.triggers.missing_fields = false;
    as_ex.triggers.old_form = [](const auto& f) { return !Has(f, "JEZYK"); };
    if (RunTablePass(as_ex, ctx, hh) == PassResult::kFailed) Notice("Ktos uzywa AS_EX.DBF");
  }
  if (ctx.HasMarker("PARTIA20.TXT")) {
    TablePass batches("partia20", 202);
    batches.create_missing = true;
    batches.before_indexes = [&] {
      // Packing is done only when PACK20.TXT asks for it, and it runs before the orders are built.
      if (ctx.HasMarker("PACK20.TXT")) (void)TableIn(202)->Pack();
      return true;
    };
    if (RunTablePass(batches, ctx, hh) == PassResult::kFailed) Notice("Ktos uzywa PARTIA20.DBF");
  }
  if (FILE_X(hh + "\\p23.dbf")) {
    if (!OpenInArea(12, hh + "\\p23", "p23", true, 20).ok()) {
      Unavailable(hh + "\\p23");
      return false;
    }
    // Area 12 is closed before the result is checked, so p23 is never left open after a failure.
    const bool built = BuildOrders("p23", 12, ctx, {});
    runtime::WorkAreas::Global().Close(12);
    if (!built) return false;
  }
  return true;
}

// The discounts carry the customer's KOMU; it is copied again from the
// customers table (the discount table is open exclusively in area 88).
void RefreshDiscountOwners(const std::string& hh) {
  DbfTable* rabat = TableIn(88);
  const int odb = rabat->FieldIndex("ODB"), komu = rabat->FieldIndex("KOMU");
  std::unique_ptr<DbfTable> zo;
  // Returns quietly when either table lacks the fields or the customers table cannot be opened;
  // KOMU then stays as it was.
  if (odb < 0 || komu < 0 || !DbfTable::Open(TablePath(hh + "\\zo"), false, &zo).ok()) return;
  const int zo_odb = zo->FieldIndex("ODB"), zo_komu = zo->FieldIndex("KOMU");
  if (zo_odb < 0 || zo_komu < 0) return;
  std::map<std::string, Value> owners;
  // emplace keeps the first customer found for a repeated ODB.
  for (Status s = zo->GoTop(); s.ok() && !zo->Eof(); s = zo->Skip(1)) owners.emplace(zo->Get(zo_odb).str(), zo->Get(zo_komu));
  Notice("Odswiezam KOMU w hlp\\rabat.dbf", 2);
  (void)rabat->SetOrder(0);
  for (Status s = rabat->GoTop(); s.ok() && !rabat->Eof(); s = rabat->Skip(1)) {
    auto it = owners.find(rabat->Get(odb).str());
    // Discounts whose ODB has no customer keep their current KOMU.
    if (it != owners.end()) (void)rabat->Put(komu, it->second);
  }
}

// The four contractor lists (the customers are indexed with them only when
// asked): made present and indexed; the opening brings them up to their
// layout.
bool IndexLists(const LayoutContext& ctx, const std::string& hh, bool with_customers) {
  // The five entries are (id, work area) pairs; zo is the customers table and is skipped unless
  // with_customers is set.
  const std::pair<const char*, int> lists[] = {{"zo", 3}, {"zd", 103}, {"zp", 104}, {"zf", 203}, {"zn", 204}};
  for (auto [id, area] : lists) {
    if (!with_customers && std::string(id) == "zo") continue;
    TablePass pass(id, area);
    pass.create_missing = true;
    pass.triggers.missing_fields = false;
    if (!Run(pass, ctx, hh)) return false;
  }
  return true;
}

// Without the opening only the customers are indexed here; the other four lists are left to
// INDEX_CONTRACTOR_LISTS, which the caller runs after the rebuild.
bool ContractorLists(const LayoutContext& ctx, const std::string& hh, bool without_opening) {
  if (without_opening) {
    TablePass customers("zo", 3);
    customers.create_missing = true;
    customers.triggers.missing_fields = false;
    if (!Run(customers, ctx, hh)) return false;
  } else if (!IndexLists(ctx, hh, true)) {
    return false;
  }
  // The discounts are refreshed after the customers have been through their pass, so KOMU is
  // copied from the rebuilt customers table.
  if (FILE_X("hlp\\rabat.dbf")) {
    if (!OpenInArea(88, "hlp\\rabat", "rabat", true, 20).ok()) {
      Unavailable("hlp\\rabat");
      return false;
    }
    RefreshDiscountOwners(hh);
    const bool built = BuildOrders("rabat", 88, ctx, {});
    runtime::WorkAreas::Global().Close(88);
    if (!built) return false;
  }
  return true;
}

bool Documents(const LayoutContext& ctx, const std::string& hh) {
  TablePass lines("dow", 5);
  lines.create_missing = true;
  lines.triggers.when_empty = lines.triggers.when_three = true;
  lines.triggers.message = "Zaciagam dow.dbf";
  // Dates are converted before the orders are built, so the indexes are built on the corrected
  // years.
  lines.before_indexes = [&] {
    ConvertCentury(5, hh + "\\dow");
    return true;
  };
  if (!Run(lines, ctx, hh)) return false;
  TablePass qr("dow_qr", 15);
  qr.create_missing = true;
  if (!Run(qr, ctx, hh)) return false;
  TablePass headers("dowod", 6);
  headers.create_missing = true;
  headers.triggers.when_empty = headers.triggers.when_three = true;
  headers.triggers.message = "Zaciagam dowod.dbf";
  headers.triggers.old_form = [&](const auto& f) { return HeadersOldForm(ctx, f); };
  // The customer-name order is a convenience of one installation: when its
  // key cannot be built the headers are still usable.
  headers.optional_orders = {"dowod3"};
  headers.before_indexes = [&] {
    ConvertCentury(6, hh + "\\dowod");
    Notice("Indeksowanie pliku dowod.dbf", 1);
    return true;
  };
  return Run(headers, ctx, hh);
}

bool OrdersAndAdvances(const LayoutContext& ctx, const std::string& hh) {
  const bool orders = FILE_X("fv_zam\\dow.dbf") || FILE_X("fv_zam\\dowod.dbf");
  if (platform::folder_exists("fv_zam") && !orders) Notice("Brak plikow w FV_ZAM", 1);
  if (orders) {
    // hh is "YY\MM": for "24\11", substr(3,2) is "11" and substr(0,2) is "24", which gives
    // "11/24".
    const std::string period = hh.substr(3, 2) + "/" + hh.substr(0, 2);
    Notice("Indeksuje " + period + "/dow - prosze czekac", 1);
    TablePass lines("dowzam", 165);
    if (!Run(lines, ctx, hh)) return false;
    Notice("Indeksuje " + period + "/dowod - prosze czekac", 1);
    TablePass headers("dowodzam", 166);
    headers.triggers.when_three = true;
    headers.triggers.message = "Kopiuje";
    headers.triggers.refill_message = "zaciagam";
    if (!Run(headers, ctx, hh)) return false;
  }
  // The advances pass runs even when there are no order files.
  TablePass advances("dowodzal", 167);
  advances.triggers.when_three = true;
  return Run(advances, ctx, hh);
}

bool Settlements(const LayoutContext& ctx, const std::string& hh) {
  TablePass fa("fa_n", 7);
  fa.create_missing = true;
  fa.purge_deleted = true;
  fa.triggers.when_three = true;
  fa.before_indexes = [&] {
    ConvertCentury(7, hh + "\\fa_N");
    Notice("Uzgadniam rozrachunki ...", 1);
    return true;
  };
  if (!Run(fa, ctx, hh)) return false;
  // The station's work copy of the settlements: created, then closed.
  const TableLayout* work = FindStoreTable("rob_fa_n");
  // The work file name depends on the station number taken from STACJA, so each station has its
  // own copy.
  const std::string work_file = ResolveFileName(work->file, hh, static_cast<int>(NumVar("STACJA")));
  if (!CreateTable(work_file, ResolveFields(*work, ctx)).ok()) {
    Unavailable(work_file);
    return false;
  }
  TablePass history("fa_nx", 8);
  history.create_missing = true;
  history.triggers.when_three = true;
  if (!Run(history, ctx, hh)) return false;
  TablePass accounts("pk", 10);
  accounts.create_missing = true;
  accounts.triggers.old_form = [&](const auto& f) { return ctx.HasMarker("WAL.DBF") && !Has(f, "SK_WN"); };
  // Account numbers of one character are an old form of the chart.
  accounts.triggers.old_content = [](DbfTable& pk) {
    const int nrkon = pk.FieldIndex("NRKON");
    if (nrkon < 0 || pk.RecCount() == 0 || !pk.GoTop().ok() || pk.Eof()) return false;
    std::string first = pk.Get(nrkon).str();
    while (!first.empty() && first.back() == ' ') first.pop_back();
    return first.size() == 1;
  };
  accounts.before_indexes = [] {
    DbfTable* pk = TableIn(10);
    // An empty chart gets one blank record before it is indexed; the lock taken by the append is
    // released straight away.
    if (pk->RecCount() == 0 && pk->AppendBlank().ok()) (void)pk->Unlock();
    return true;
  };
  return Run(accounts, ctx, hh);
}

bool IsProductionExecutable() {
  // Both executable names are joined and uppercased, so any of the four fragments in either name
  // matches.
  const std::string exe = Upper(TextVar("M_EXE") + TextVar("L_EXE"));
  for (const char* part : {"_RT", "RTP", "RT_", "4RT"})
    if (exe.find(part) != std::string::npos) return true;
  return false;
}

// Kinds of the period's dictionary that carry an export description.
int CountExportDescriptions(const std::string& hh) {
  std::unique_ptr<DbfTable> slow;
  if (!FILE_X(hh + "\\slow.dbf") || !DbfTable::Open(TablePath(hh + "\\slow"), false, &slow).ok()) return 0;
  std::vector<int> fields;
  for (const char* name : {"KSG_OPIS", "KSG_RT", "KSG_RV"})
    if (const int i = slow->FieldIndex(name); i >= 0) fields.push_back(i);
  int count = 0;
  // A record counts once when any present export field is not blank; the break stops a second
  // count for the same record. A missing or unopenable file gives 0.
  for (Status s = slow->GoTop(); s.ok() && !slow->Eof(); s = slow->Skip(1))
    for (int i : fields)
      if (slow->Get(i).str().find_first_not_of(' ') != std::string::npos) {
        ++count;
        break;
      }
  return count;
}

// Builds the period folder name "YY\MM" from a date, e.g. November 2024 gives "24\11".
std::string Hh(const platform::DateTime& d) { return runtime::STR2(d.year % 100) + "\\" + runtime::STR2(d.month); }

// The rebuild proper (steps before the opening).
// A record count that a stop left wrong (an append cut off between the
// record and the count) keeps every job from opening the table. The rebuild,
// holding each table alone, sets the count to the records the file holds and
// leaves a trace in error.log.
void RepairRecordCounts(const std::string& hh) {
  // Covers only the files in the period folder itself; subfolders are skipped.
  for (const platform::FolderEntry& e : platform::list_folder(hh, "*.DBF")) {
    if (e.is_folder) continue;
    const std::string dos = hh + "\\" + e.name;
    bool repaired = false;
    std::string note;
    const Status s = RepairRecordCount(platform::to_host_path(dos), &repaired, &note);
    // A failed repair is only logged; the loop goes on to the next file and the rebuild continues.
    if (!s.ok()) {
      runtime::AppendErrorLog(s.message(), "INIT_NTX");
    } else if (repaired) {
      Notice("Poprawiam licznik rekordow w pliku " + dos, 2);
      runtime::AppendErrorLog(note, "INIT_NTX");
    }
  }
}

bool Rebuild(bool without_opening) {
  auto& areas = runtime::WorkAreas::Global();
  // 1.
  if (FILE_X("PELCAR.TXT") && !FILE_X("UWAGI.DOW")) (void)platform::copy_file("PELCAR.TXT", "UWAGI.DOW");
  // 2.
  if (!without_opening) ShowUnfinishedCloses();
  // 3. A re-creation that a stop cut short is put back before any table
  //    is touched (the start-up does this too; a rebuild may be called
  //    without it).
  CloseStoreAreas();
  std::string restored;
  if (const RestoreResult r = RestoreRecordedCopy(&restored); r != RestoreResult::kNothing) Notice(restored, 2);
  // The file is deleted only while no other job holds it.
  if (FILE_X("kierowca.ntx") && !FileInUse("kierowca.ntx")) (void)platform::delete_file("kierowca.ntx");
  // The firm table is opened only if no table is already in its area.
  if (TableIn(kFirmArea) == nullptr && !OpenInArea(kFirmArea, "firma", "firma", false, 1).ok()) {
    Unavailable("firma");
    return false;
  }
  StoreLayoutContext firm_ctx("");
  if (FirmTextContains(firm_ctx.Firm(), FirmText::kSecondLine, "VILTON")) (void)platform::make_folder("VILTON");
  DbfTable* firm = TableIn(kFirmArea);
  (void)firm->GoTop();
  const std::string bmr = firm->Get(firm->FieldIndex("BMR")).str();
  // BMR holds "MM.YY": "11.24" gives substr(3,2) "24" and substr(0,2) "11", so hh is "24\11". A
  // BMR shorter than 5 characters falls back to the current month.
  std::string hh = bmr.size() >= 5 ? bmr.substr(3, 2) + "\\" + bmr.substr(0, 2) : Hh(platform::now());
  platform::screen().set_cursor_visible(false);
  Notice("Indeksowanie - prosze czekac", 1);
  (void)platform::delete_file("koniec.txt");
  // 4.
  const std::string found = FindPeriod(hh);
  // When FindPeriod settles on another period, or the period folder does not exist, BMR is
  // rewritten as "MM.YY" under a record lock; if the lock fails BMR stays as it was but the new hh
  // is still used.
  if (found != hh || !platform::folder_exists(hh)) {
    hh = found;
    (void)areas.Select(kFirmArea);
    if (REC_LOCK(1)) {
      (void)firm->Put(firm->FieldIndex("BMR"), Value(hh.substr(3, 2) + "." + hh.substr(0, 2)));
      UNLOCK();
    }
  }
  // The year folder is made before the period folder inside it. The record counts are repaired
  // before any pass opens a table of the period.
  SetRunVar("HH", Value(hh));
  (void)platform::make_folder(hh.substr(0, 2));
  (void)platform::make_folder(hh);
  RepairRecordCounts(hh);
  // 5-6.
  ClearOldWorkFiles(hh);
  // PLIK is set here for the steps of the rebuild and set again by INIT_NTX after the add-on
  // routines.
  SetRunVar("PLIK", Value("rob\\wydruk" + Station2() + ".prn"));
  const StoreLayoutContext ctx(hh);
  // 7-8.
  TrimOperatorNames();
  if (!ArchiveTransferOrders()) return false;
  if (FILE_X("PP.DBF")) {
    TablePass pp("pp", 19);
    // pp goes through its pass but no orders are built for it.
    pp.build_indexes = false;
    if (!Run(pp, ctx, hh)) return false;
  }
  if (!OptionalTables(ctx, hh)) return false;
  // 9. Stock.
  TablePass stock("as", kStockArea);
  stock.create_missing = true;
  stock.purge_deleted = true;
  stock.triggers.when_empty = stock.triggers.when_three = true;
  stock.triggers.old_form = [&](const auto& f) { return StockOldForm(ctx, f); };
  // The repairs need the stock open exclusively, which the pass provides before its hook runs.
  stock.before_indexes = [&] { return StockRepairs(ctx, hh, without_opening); };
  if (!Run(stock, ctx, hh)) return false;
  // The duplicate check runs only when the store is going to be opened.
  if (!without_opening) CallIfRegistered("AS_DUBLOWANE");
  // 10-11.
  if (!LanguageAndBatches(ctx, hh)) return false;
  if (!ContractorLists(ctx, hh, without_opening)) return false;
  // 12-13.
  if (!Documents(ctx, hh)) return false;
  // The export descriptions of the dictionary are kept through a
  // re-creation only when some kind has one.
  SetRunVar("ILE_KSG", Value(CountExportDescriptions(hh)));
  TablePass dictionary("slow", 9);
  dictionary.create_missing = true;
  dictionary.purge_deleted = true;
  dictionary.triggers.when_three = true;
  dictionary.triggers.old_form = [](const auto& f) { return DictionaryOldForm(f); };
  if (!Run(dictionary, ctx, hh)) return false;
  RaiseNumbersFromOldDictionary(hh);
  // Orders for the old dictionary are skipped when J_ZER_NRD is "T". Area 59 is closed even if the
  // open failed, and the result of building the orders is ignored.
  if (FILE_X(hh + "\\slow_old.dbf") && TextVar("J_ZER_NRD") != "T") {
    if (OpenInArea(59, hh + "\\slow_old", "slow_old", true, 20).ok()) (void)BuildOrders("slow_old", 59, ctx, {});
    areas.Close(59);
  }
  // 14-15.
  if (!OrdersAndAdvances(ctx, hh)) return false;
  if (!Settlements(ctx, hh)) return false;
  // 16.
  if (ctx.HasMarker("CMR.TXT")) CallIfRegistered("FUN_CMR");
  if (ctx.HasMarker("ZEBRA.TXT")) CallIfRegistered("FUN_ZEBRA");
  // Runs after every table has been indexed.
  FillEmptyWarehouse(hh);
  return true;
}

// 17: the recount passes, when a recount was asked for with a mode. The
// recount opens the tables it needs itself (the rebuild has closed them) and
// prepares the header totals before its first pass.
void Recount(bool mode_given) {
  // Both conditions are needed: INIT_NTX passes true for any non-empty mode, including
  // "BEZ_INIT_DBF".
  if (!runtime::lvar("KOREKTA__AS") || !mode_given) return;
  (void)RunRecountPasses(RebuildRecountPasses());
}

// 18: the price-checker export, once a day.
void PriceChecker(const LayoutContext& ctx, const std::string& hh) {
  // Applies only to the LUXA firm or to installations with ALT_W.TXT.
  if (!FirmTextContains(ctx.Firm(), FirmText::kNameLines, "LUXA") && !ctx.HasMarker("ALT_W.TXT")) return;
  platform::DateTime marker;
  const platform::DateTime today = platform::now();
  // A marker file dated today means the export has already run today.
  if (platform::file_date("ALT_W.TXT", &marker) && marker.year == today.year && marker.month == today.month &&
      marker.day == today.day)
    return;
  std::unique_ptr<DbfTable> as;
  if (!DbfTable::Open(TablePath(hh + "\\as"), false, &as).ok()) return;
  (void)as->OpenIndex(IndexPath(hh + "\\as"));  // the lowest warehouse first
  (void)as->GoTop();
  const int mag = as->FieldIndex("MAG");
  // Due only when the first record in index order has a MAG below "1" in string order, e.g. "0" or
  // a blank.
  const bool due = as->RecCount() > 0 && mag >= 0 && as->Get(mag).str() < "1";
  (void)as->Close();
  if (!due || !runtime::HasRoutine("DO_WERYFIKATORA")) return;
  runtime::CallByName("DO_WERYFIKATORA", {Value("KASUJ")});
  (void)platform::copy_file("firma.dbf", "alt_w.txt");
}

// 22-23: the operator log and the reconciliations the operator asked for.
void AfterOpening(const std::string& hh) {
  const platform::DateTime today = platform::now();
  platform::DateTime prev = today;
  // January wraps to December of the previous year: in January 2025 the log is
  // "OPERATOR\2024_12.TXT".
  prev.month = today.month == 1 ? 12 : today.month - 1;
  prev.year = today.month == 1 ? today.year - 1 : today.year;
  const std::string log = "OPERATOR\\20" + runtime::STR2(prev.year % 100) + "_" + runtime::STR2(prev.month) + ".TXT";
  platform::DateTime unused;
  std::vector<platform::FolderEntry> op = platform::list_folder(".", "OPERATOR.TXT");
  // KAS_KANTY runs only when OPERATOR.TXT is non-empty, hh is the current month's period and last
  // month's log does not exist yet.
  if (!op.empty() && op[0].size > 0 && hh == Hh(today) && !FILE_X(log) && !platform::file_date(log, &unused))
    CallIfRegistered("KAS_KANTY");
  // On "no" the marker is renamed to its .TX_ name, after any older file of that name is deleted,
  // so the question is not asked again.
  auto ask = [&](const char* marker, const std::string& question, const char* routine, const char* renamed) {
    if (ui::OKNO(question, "N")) {
      CallIfRegistered(routine);
    } else {
      (void)platform::delete_file(renamed);
      (void)platform::rename_file(marker, renamed);
    }
  };
  // At most one question is asked per run; SCAL_O_D.TXT takes precedence over CTRL_F2.TXT.
  if (FILE_X("SCAL_O_D.TXT")) {
    ask("SCAL_O_D.TXT", hh + ": scalic zo, zd ?", "SCAL_ZO_ZD", "SCAL_O_D.TX_");
  } else if (FILE_X("CTRL_F2.TXT")) {
    ask("CTRL_F2.TXT", hh + ": uzgodnic fa_n ?", "TOTAL_ALT_F2", "CTRL_F2.TX_");
  }
}

}  // namespace

bool INDEX_CONTRACTOR_LISTS() {
  runtime::RoutineFrame frame("INIT_NTX");
  // These areas are closed first because each list is held exclusively while it is indexed. HH
  // comes from the rebuild that ran before.
  for (int a : {103, 104, 203, 204}) runtime::WorkAreas::Global().Close(a);
  const std::string hh = TextVar("HH");
  return IndexLists(StoreLayoutContext(hh), hh, false);
}

bool INIT_NTX(std::string_view mode, bool* ended) {
  runtime::RoutineFrame frame("INIT_NTX");
  if (ended != nullptr) *ended = false;
  // The mode is matched on its prefix, ignoring case, so "bez_init_dbf..." also skips the opening.
  const bool without_opening = Upper(std::string(mode)).starts_with("BEZ_INIT_DBF");
  if (!Rebuild(without_opening)) return false;
  const std::string hh = TextVar("HH");
  const StoreLayoutContext ctx(hh);
  Recount(!mode.empty());
  PriceChecker(ctx, hh);
  // 19.
  if (!without_opening) {
    if (ctx.HasMarker("HURT_RTP.TXT") || IsProductionExecutable()) CallIfRegistered("INIT_NTX_RTP");
    if (ctx.HasMarker("AKCYZANR.TXT")) CallIfRegistered("INIT_NTX_AKC");
  }
  // 20.
  SetRunVar("PLIK", Value("rob\\wydruk" + Station2() + ".prn"));
  // Cleared after the recount and stock balances have used it, so the next run does not repeat
  // them.
  SetRunVar("KOREKTA__AS", Value(false));
  // 21. The opening finds every index in place and does not come back here.
  if (!without_opening) {
    // On kEndProgram the program has already ended; ended tells the caller, and the after-opening
    // steps are skipped.
    switch (INIT_DBF()) {
      case InitDbfResult::kOpen: break;
      case InitDbfResult::kFailed: return false;
      case InitDbfResult::kEndProgram:
        if (ended != nullptr) *ended = true;
        return false;
    }
  }
  // 22-23 hold in every mode.
  AfterOpening(hh);
  return true;
}

}  // namespace serwis::store
