/*
 * Opens the store's tables for one period into fixed work areas, in a set order: firm, stock,
 * optional currency and batch tables, contractor lists, documents and settlements, history,
 * dictionary and chart of accounts, then the station buffers and optional station rates. Each step
 * also sets run variables telling later code which optional fields and files exist. INIT_DBF
 * returns kOpen when all of it is open, kFailed after a notice when a needed table or index cannot
 * be opened, and kEndProgram when the firm table is busy, the contractor lists say so, or a
 * terminal export is done. Stock that must be rebuilt is handed to INIT_NTX, whose result is
 * returned as is. Tables this store owns (history, buffers, station rates) are created with their
 * indexes under an exclusive open before the shared opening.
 */
#include "store/init_dbf.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/paths.h"
#include "runtime/expression.h"
#include "runtime/runtime_error.h"
#include "runtime/work_area.h"
#include "store/catalog_context.h"
#include "store/catalog_indexes.h"
#include "store/catalog_layout.h"
#include "store/init_dbf_internal.h"
#include "store/net_routines.h"
#include "store/required_fields.h"
#include "store/recorded_copy.h"

namespace serwis::store {

using runtime::Status;
using runtime::Value;
using namespace init_dbf;

namespace {

// Areas used in more than one step; the rest appear as numbers at their single use.
constexpr int kFirmArea = 1;
constexpr int kStockArea = 2;
constexpr int kBufferArea = 4;
constexpr int kQrBufferArea = 14;

// The key the opening gives a settlement history it has to create.
constexpr const char* kHistoryKey = "DTOS(R_DATA) + R_CZAS + ZAP + STR(RECNO(),6)";

// The unsigned char cast keeps bytes above 127 from reaching toupper as negative values.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Empty when the field is absent or not character.
std::string FieldString(const runtime::Table& t, std::string_view name) {
  const int i = t.FieldIndex(name);
  if (i < 0) return {};
  const Value v = t.Get(i);
  return v.is_char() ? v.str() : std::string();
}

// "mm.yy" -> "yy\mm".
std::string PeriodOf(const std::string& bmr) {
  // Shorter input gives an empty period; for example "11.23" gives "23\11".
  if (bmr.size() < 5) return {};
  return bmr.substr(3, 2) + "\\" + bmr.substr(0, 2);
}

// The stock needs the index rebuild, which opens the store itself.
InitDbfResult Rebuild(const std::string& stock_file) {
  // Without a registered INIT_NTX the stock cannot be rebuilt; otherwise only a logical true
  // result counts as success.
  if (!runtime::HasRoutine("INIT_NTX")) {
    Unavailable(stock_file);
    return InitDbfResult::kFailed;
  }
  const Value done = runtime::CallByName("INIT_NTX");
  return done.is_logical() && done.logical() ? InitDbfResult::kOpen : InitDbfResult::kFailed;
}

// Opens a table of the period with its indexes; on failure the notice.
bool OpenWithIndexes(int area, const std::string& file, const std::string& alias,
                     const std::vector<std::string>& indexes) {
  // Opened shared; both a failed table open and a failed index open give the notice.
  if (!OpenInArea(area, file, alias, false, 1).ok() || !OpenIndexes(area, indexes).ok()) {
    Unavailable(file);
    return false;
  }
  // A table without a field its layout always has is out of date (the
  // rebuild upgrades it); read as it is, the field would give blanks and 0.
  const Status fields = CheckRequiredFields(alias, *TableIn(area));
  if (!fields.ok()) {
    // The outdated table is closed so later steps never read it.
    runtime::WorkAreas::Global().Close(area);
    Notice("Plik " + file + " nieaktualny - " + fields.message());
    return false;
  }
  return true;
}

// Stock orders: as, then as2 ... as far as the files run without a gap (the
// rebuild numbers them in sequence).
std::vector<std::string> StockIndexes(const std::string& hh) {
  // The search stops at the first missing file: with as, as2 and as3 present but no as4, an
  // existing as5 is not opened.
  std::vector<std::string> files = {hh + "\\as"};
  for (int n = 2; n <= 5 && FILE_X(hh + "\\as" + std::to_string(n) + ".ntx"); ++n)
    files.push_back(hh + "\\as" + std::to_string(n));
  return files;
}

// A record stays visible when its MAG appears in the concatenated own-warehouse text, or when it
// has quantity above 0, a name not starting with "#", and a MAG that is empty or absent from the
// closed list.
void ApplyQuardenFilter(DbfTable& stock) {
  const std::string own = TextVar("J_MAG_U") + TextVar("J_MAG_UU");
  const std::string closed = TextVar("J_MAG_K");
  const int mag = stock.FieldIndex("MAG");
  const int ilosc = stock.FieldIndex("ILOSC");
  const int nazwa = stock.FieldIndex("NAZWA");
  if (mag < 0 || ilosc < 0 || nazwa < 0) return;
  // The variables are read once here, so later changes to them leave the filter as it is; the
  // lambda keeps a raw pointer and field indexes, valid only while this table stays open.
  DbfTable* table = &stock;
  stock.SetFilter([=] {
    const std::string m = table->Get(mag).str();
    const bool listed = !m.empty() && own.find(m) != std::string::npos;
    const bool stocked = table->Get(ilosc).num() > 0 && !table->Get(nazwa).str().starts_with("#") &&
                         (m.empty() || closed.find(m) == std::string::npos);
    return listed || stocked;
  });
}

// Stock, work area 2. Returns kOpen to go on, or the result to end with.
InitDbfResult OpenStock(const std::string& hh, const LayoutContext& ctx, bool* handed_over) {
  *handed_over = false;
  const std::string file = hh + "\\as";
  // A table whose first index file is missing goes to the rebuild; handed_over makes the caller
  // return its result without further steps.
  if (FILE_X(file + ".dbf") && !FILE_X(file + ".ntx")) {
    *handed_over = true;
    return Rebuild(file);
  }
  if (!OpenInArea(kStockArea, file, "as", false, 1).ok()) {
    Unavailable(file);
    return InitDbfResult::kFailed;
  }
  if (ctx.HasMarker("KOD20.TXT") && FieldWidth(*TableIn(kStockArea), "KOD13") < 20) {
    // The bar code must be widened; only a station alone may do it.
    runtime::WorkAreas::Global().Close(kStockArea);
    // An exclusive open that succeeds shows no other station has the table; it is closed again
    // because the rebuild opens the store itself. Otherwise the table is reopened shared and used
    // with the narrow code.
    if (OpenInArea(kStockArea, file, "as", true, 1).ok()) {
      runtime::WorkAreas::Global().Close(kStockArea);
      *handed_over = true;
      return Rebuild(file);
    }
    if (!OpenInArea(kStockArea, file, "as", false, 1).ok()) {
      Unavailable(file);
      return InitDbfResult::kFailed;
    }
  }
  DbfTable& as = *TableIn(kStockArea);
  // Some flags are set as logicals (JEST_KOD13, JEST_NAZWA1, JEST_POZIOM) and others as "T"/"N"
  // text.
  SetRunVar("JEST_KOD13", Value(HasField(as, "KOD13")));
  // JEST_SUR is only ever set here, never cleared.
  if (HasField(as, "SUR")) SetRunVar("JEST_SUR", Value("T"));
  if (!OpenIndexes(kStockArea, StockIndexes(hh)).ok()) {
    Unavailable(file);
    return InitDbfResult::kFailed;
  }
  if (Upper(TextVar("M_DRUKARKA")).find("QUARDEN.ZZZ") != std::string::npos) {
    ApplyQuardenFilter(as);
    Notice("QUARDEN.ZZZ", 1);
  }
  SetRunVar("JEST_NAZWA1", Value(HasField(as, "NAZWA1")));
  if (Upper(TextVar("J_ATEST")).starts_with("T"))
    SetRunVar("JEST_ATEST", Value(HasField(as, "ATEST") ? "T" : "N"));
  if (NumVar("J_POZIOM") > 1 && !HasField(as, "CENAM")) SetRunVar("J_POZIOM", Value(1));
  int group_order = 0;
  // Picks the highest of orders 5, 4, 3 that is opened, has its file and whose key starts with one
  // of the group prefixes; 0 when none does.
  for (int n : {5, 4, 3}) {
    if (n > as.OrderCount() || !FILE_X(hh + "\\as" + std::to_string(n) + ".NTX")) continue;
    const std::string key = Upper(as.OrderKey(n));
    if (key.starts_with("T_W_O_K") || key.starts_with("ATEST") ||
        key.starts_with("MAG+STR(CENA2,7,2)")) {
      group_order = n;
      break;
    }
  }
  SetRunVar("I_AS_GRUPA", Value(group_order));
  (void)as.SetOrder(1);
  (void)as.GoTop();
  SetRunVar("JEST_NAZ46",
            Value(HasField(as, "NAZWA1") && ctx.HasMarker("NAZWA46.TXT") ? "T" : "N"));
  return InitDbfResult::kOpen;
}

// Settlement history, area 8: created when the period has none.
bool OpenHistory(const std::string& hh, const LayoutContext& ctx) {
  const std::string file = hh + "\\fa_nx";
  // Creates the table, opens it exclusively, builds the index, then closes it on every path where
  // it was opened, before the shared opening below.
  if (TableFileEmpty(file)) {
    std::unique_ptr<DbfTable> table;
    Status s = CreateTable(file, ResolveFields(*FindStoreTable("fa_nx_open"), ctx));
    if (s.ok()) s = DbfTable::Open(TablePath(file), true, &table);
    // The record number at the key's end orders records with equal date, time and ZAP by their
    // position.
    if (s.ok()) s = table->CreateIndex(IndexPath(file), kHistoryKey);
    if (table) (void)table->Close();
    if (!s.ok()) {
      Unavailable(file);
      return false;
    }
  }
  return OpenWithIndexes(8, file, "fa_nx", {file});
}

// The station document buffer, area 4, related to the stock.
bool OpenBuffer(const LayoutContext& ctx) {
  const std::string file = "rob\\d" + Station2();
  // The opening makes the buffer itself when no routine of that name does.
  if (TableFileEmpty(file) && runtime::HasRoutine("NOWE_DD")) CallIfRegistered("NOWE_DD");
  if (TableFileEmpty(file)) {
    std::unique_ptr<DbfTable> table;
    const std::vector<FieldSpec> fields = ResolveFields(*FindStoreTable("dd"), ctx);
    Status s = CreateTable(file, fields);
    if (s.ok()) s = DbfTable::Open(TablePath(file), true, &table);
    // Once a step fails, the remaining indexes are skipped because s is no longer ok.
    for (const IndexPlan& plan : PlanIndexes("dd", ctx, &fields, static_cast<int>(NumVar("STACJA"))))
      if (s.ok()) s = table->CreateIndex(IndexPath(plan.file), plan.expression);
    if (table) (void)table->Close();
    if (!s.ok()) {
      Unavailable(file);
      return false;
    }
  }
  // Opened with its index only when d<station>.ntx exists, otherwise without orders.
  if (!OpenWithIndexes(kBufferArea, file, "dd", FILE_X(file + ".ntx") ? std::vector<std::string>{file}
                                                                     : std::vector<std::string>{}))
    return false;
  DbfTable* dd = TableIn(kBufferArea);
  DbfTable* stock = TableIn(kStockArea);
  const int mag = dd->FieldIndex("MAG");
  const int indeks = dd->FieldIndex("INDEKS");
  // After each buffer move the stock seeks MAG + INDEKS of the buffer record; skipped when the
  // stock is not open or either field is missing.
  if (stock != nullptr && mag >= 0 && indeks >= 0) {
    dd->AddRelation(stock, [dd, mag, indeks] {
      return Value(dd->Get(mag).str() + dd->Get(indeks).str());
    });
  }
  return true;
}

// The station's QR-code buffer, area 14: created when missing, ordered when
// the installation keeps QR codes ("KOD_QR.TXT"). The file belongs to this
// station alone, so a missing order is built on the spot.
bool OpenQrBuffer(const LayoutContext& ctx) {
  const std::string file = "rob\\dd_qr" + Station2();
  const std::vector<FieldSpec> fields = ResolveFields(*FindStoreTable("dd_qr"), ctx);
  const std::vector<IndexPlan> plans =
      PlanIndexes("dd_qr", ctx, &fields, static_cast<int>(NumVar("STACJA")));
  const bool missing = TableFileEmpty(file);
  bool unordered = false;
  // Any missing planned index file counts as unordered.
  for (const IndexPlan& plan : plans) unordered = unordered || !FILE_X(plan.file + ".ntx");
  if (missing || unordered) {
    std::unique_ptr<DbfTable> table;
    // An existing table is kept and only its missing indexes are built; a new table gets all of
    // them.
    Status s = missing ? CreateTable(file, fields) : Status::Ok();
    if (s.ok()) s = DbfTable::Open(TablePath(file), true, &table);
    for (const IndexPlan& plan : plans)
      if (s.ok() && (missing || !FILE_X(plan.file + ".ntx")))
        s = table->CreateIndex(IndexPath(plan.file), plan.expression);
    if (table) (void)table->Close();
    if (!s.ok()) {
      Unavailable(file);
      return false;
    }
  }
  std::vector<std::string> orders;
  for (const IndexPlan& plan : plans) orders.push_back(plan.file);
  return OpenWithIndexes(kQrBufferArea, file, "dd_qr", orders);
}

// Unlock commits pending changes before releasing; areas that are empty or hold another table kind
// give null from the cast and are passed over.
void ReleaseAllLocks() {
  auto& areas = runtime::WorkAreas::Global();
  for (int area = 1; area <= runtime::WorkAreas::kMaxArea; ++area)
    if (DbfTable* t = dynamic_cast<DbfTable*>(areas.TableAt(area))) (void)t->Unlock();
}

bool ExecutableIsProduction() {
  // Production when the executable name contains any of these markers.
  const std::string exe = Upper(TextVar("M_EXE"));
  for (const char* part : {"_RT", "RTP", "RT_", "4RT"})
    if (exe.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

InitDbfResult INIT_DBF(std::string_view period) {
  runtime::RoutineFrame frame("INIT_DBF");
  auto& areas = runtime::WorkAreas::Global();

  // 1. The firm table, shared, one attempt.
  areas.Close(kFirmArea);
  // A busy firm table ends the program after OUT_NET.
  if (!OpenInArea(kFirmArea, "firma", "firma", false, 1).ok()) {
    Notice("Musisz zaczekac");
    CallIfRegistered("OUT_NET");
    return InitDbfResult::kEndProgram;
  }
  // 2. The local print folder keeps only the print files.
  if (FILE_X("C:\\ROB.TXT")) {
    if (!platform::folder_exists("C:\\ROB")) (void)platform::make_folder("C:\\ROB");
    const auto entries = platform::list_folder("C:\\ROB");
    // Entries are deleted only when the folder has more than one; subfolders and names containing
    // WYDRUK stay.
    if (entries.size() > 1)
      for (const auto& e : entries)
        if (!e.is_folder && Upper(e.name).find("WYDRUK") == std::string::npos)
          (void)platform::delete_file("C:\\ROB\\" + e.name);
  }
  // 3-5. Print file, firm facts, period.
  SetRunVar("PLIK", Value("rob\\wydruk" + Station2() + ".prn"));
  const runtime::Table& firm = *TableIn(kFirmArea);
  SetRunVar("JEST_NODB1", Value(HasField(firm, "NODB1") ? "T" : "N"));
  if (HasField(firm, "ODDZIAL")) SetRunVar("M_ODDZIAL", Value(FieldString(firm, "ODDZIAL")));
  // An empty period argument takes the period from the firm's BMR field.
  const std::string hh = period.empty() ? PeriodOf(FieldString(firm, "BMR")) : std::string(period);
  SetRunVar("HH", Value(hh));
  // 6.
  CloseStoreAreas();
  // 7. The path of the accounting program's article table.
  if (FILE_X("SYRIUSZ.DBF") && !FILE_X("SYRIUSZ.---")) {
    // M_SYRIUSZ stays empty when the table cannot be opened, has no records or no SCIEZKA field,
    // or the path (trailing blanks trimmed) holds no mat_art.dbf.
    std::string path;
    if (OpenInArea(50, "SYRIUSZ", "syriusz", false, 1).ok()) {
      const runtime::Table& s = *TableIn(50);
      if (s.RecCount() > 0 && HasField(s, "SCIEZKA")) {
        path = FieldString(s, "SCIEZKA");
        while (!path.empty() && path.back() == ' ') path.pop_back();
        if (!platform::file_exists(path + "\\mat_art.dbf")) path.clear();
      }
      areas.Close(50);
      platform::pause(1);
    }
    SetRunVar("M_SYRIUSZ", Value(path));
  }
  const StoreLayoutContext ctx(hh);

  // 8. Stock.
  bool handed_over = false;
  InitDbfResult r = OpenStock(hh, ctx, &handed_over);
  // A handed-over stock returns the rebuild's result, even kOpen, so nothing below runs.
  if (handed_over || r != InitDbfResult::kOpen) return r;
  const runtime::Table& as = *TableIn(kStockArea);
  // 9. Currency table.
  if (Upper(TextVar("J_WALUTA")).starts_with("T")) {
    if (FILE_X(hh + "\\p23.dbf")) {
      if (!OpenWithIndexes(12, hh + "\\p23", "p23", {hh + "\\p23"})) return InitDbfResult::kFailed;
      SetRunVar("JEST_WALUTA", Value(HasField(as, "WALUTA") ? "T" : "N"));
    } else {
      SetRunVar("JEST_WALUTA", Value("N"));
    }
  }
  // 10.
  SetRunVar("LEN_KOD13", Value(HasField(as, "KOD13") ? FieldWidth(as, "KOD13") : 13));
  // 11. Batches: busy is not fatal.
  if (ctx.HasMarker("PARTIA20.TXT")) {
    // A busy batch table is not fatal: its area is closed, the notice shown, and opening goes on.
    areas.Close(202);
    if (!OpenInArea(202, "partia20", "partia20", false, 1).ok() ||
        !OpenIndexes(202, {"partia20", "partia21"}).ok()) {
      areas.Close(202);
      Notice("2.Ktos uzywa PARTIA20.DBF");
    }
  }
  // 12-15. Contractor lists.
  switch (OpenContractorLists(ctx, hh)) {
    case ListsResult::kOpen: break;
    case ListsResult::kFailed: return InitDbfResult::kFailed;
    case ListsResult::kEndProgram: return InitDbfResult::kEndProgram;
  }
  // 16. Documents and settlements.
  if (!OpenWithIndexes(5, hh + "\\dow", "dow", {hh + "\\dow1", hh + "\\dow2", hh + "\\dow3"}) ||
      !OpenWithIndexes(15, hh + "\\dow_qr", "dow_qr", {hh + "\\dow_qr1"}))
    return InitDbfResult::kFailed;
  std::vector<std::string> header_orders = {hh + "\\dowod1", hh + "\\dowod2"};
  // The third header order is optional; the first two must exist.
  if (FILE_X(hh + "\\dowod3.ntx")) header_orders.push_back(hh + "\\dowod3");
  if (!OpenWithIndexes(6, hh + "\\dowod", "dowod", header_orders)) return InitDbfResult::kFailed;
  SetRunVar("JEST_OPERATOR", Value(HasField(*TableIn(6), "OPERATOR") ? "T" : "N"));
  if (!OpenWithIndexes(7, hh + "\\fa_N", "fa_N", {hh + "\\fa_N", hh + "\\fa_N_"}))
    return InitDbfResult::kFailed;
  // 17-19.
  if (!OpenHistory(hh, ctx)) return InitDbfResult::kFailed;
  if (!OpenWithIndexes(9, hh + "\\slow", "slow", {hh + "\\slow"})) return InitDbfResult::kFailed;
  SetRunVar("JEST_POZIOM", Value(HasField(*TableIn(9), "POZIOM")));
  if (!OpenWithIndexes(10, hh + "\\pk", "pk", {hh + "\\pk"})) return InitDbfResult::kFailed;
  // An empty chart of accounts gets one blank record; the unlock runs only when the append
  // succeeded.
  if (TableIn(10)->RecCount() == 0) {
    // The chart of accounts is never left empty.
    (void)areas.Select(10);
    if (ADD_REC(10)) UNLOCK();
    (void)TableIn(10)->GoTop();
  }
  // 20. Installation hooks.
  if (FirmTextContains(ctx.Firm(), FirmText::kName, "BORLAN")) CallIfRegistered("WZ_WEDAK", {Value(1)});
  if (ctx.HasMarker("KROWA.TXT")) CallIfRegistered("RR_KROWA", {Value(1)});
  if (ctx.HasMarker("HURT_RTP.TXT") || ExecutableIsProduction()) CallIfRegistered("INIT_DBF_RTP");
  if (ctx.HasMarker("AKCYZANR.TXT")) CallIfRegistered("INIT_DBF_AKC");
  // 21. The station buffers: documents and QR codes.
  if (!OpenBuffer(ctx) || !OpenQrBuffer(ctx)) return InitDbfResult::kFailed;
  // Releases every lock taken while opening and creating tables, with their pending changes
  // committed first.
  ReleaseAllLocks();
  (void)areas.Select(kBufferArea);
  (void)TableIn(kBufferArea)->GoTop();
  // For the first special firm a non-empty buffer has its document repeated and a new buffer made.
  if (IsFirstSpecialFirm(ctx) && TableIn(kBufferArea)->RecCount() > 0) {
    SetRunVar("M_NAZWA", Value("()"));
    CallIfRegistered("REP_DOW_WITH_D");
    CallIfRegistered("NOWE_DD");
  }
  // 22. Export to the hand-held terminals, then end.
  if (Upper(TextVar("WWW")).starts_with("888")) {
    if (ctx.HasMarker("MIRTAL.TXT") && ctx.HasMarker("NOTEBOOK.TXT")) {
      CallIfRegistered("OTB_RWZ_N");
    } else {
      (void)areas.Select(kStockArea);
      CallIfRegistered("HELVAN_ZAM", {Value("WEDAK")});
    }
    CallIfRegistered("OUT_NET");
    CloseAllAreas();
    Notice("ZROBILEM EXPORT DO PALMY");
    return InitDbfResult::kEndProgram;
  }
  // 23. Station currency rates.
  if (ctx.HasMarker("WAL.DBF") && ctx.HasMarker("WAL.INI")) {
    // The station rate table is created anew each time this step runs, opened exclusively, and
    // given its first planned index; no plan counts as a failure.
    const std::string file = "rob\\wal" + Station2();
    const std::vector<FieldSpec> fields = ResolveFields(*FindStoreTable("rob_wal"), ctx);
    bool ok = CreateTable(file, fields).ok() && OpenInArea(132, file, "rob_wal", true, 1).ok();
    if (ok) {
      const auto plans = PlanIndexes("rob_wal", ctx, &fields, static_cast<int>(NumVar("STACJA")));
      ok = !plans.empty() && TableIn(132)->CreateIndex(IndexPath(plans[0].file), plans[0].expression).ok();
    }
    if (!ok) {
      Notice("Plik wal.dbf niedostepny");
      return InitDbfResult::kFailed;
    }
    if (OpenWithIndexes(32, "wal", "wal", {"wal", "wal2"})) {
      SetRunVar("M_SZ", Value("SZ"));
      CallIfRegistered("MIESIAC_WAL");
    }
    // wal is closed whether or not it opened.
    areas.Close(32);
    // The rates are printed only when the station table holds records; it is closed afterwards
    // either way.
    if (TableIn(132)->RecCount() > 0) {
      (void)areas.Select(132);
      CallIfRegistered("VIEW_DRUK", {Value("WAL_INI_DRUK"), Value(TextVar("PLIK"))});
    }
    areas.Close(132);
    CallIfRegistered("UZGODNIJ_FA_N");
    (void)areas.Select(kBufferArea);
  }
  // 24.
  if (FILE_X("ROB0\\GAZETKA1.DBF") && ctx.HasMarker("GAZETKA1.TXT")) CallIfRegistered("GAZETKA1");
  return InitDbfResult::kOpen;
}

}  // namespace serwis::store
