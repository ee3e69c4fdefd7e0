#include "opening/init_dbf.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "runtime/expression.h"
#include "runtime/runtime_error.h"
#include "runtime/work_area.h"
#include "opening/catalog_areas.h"
#include "opening/catalog_context.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "opening/init_dbf_internal.h"
#include "store/net_routines.h"
#include "opening/required_fields.h"
#include "opening/recorded_copy.h"

namespace serwis::store {

using runtime::Status;
using runtime::Value;
using namespace init_dbf;

namespace {

// Where the catalogue keeps a table: its work area, alias and file.
const StoreArea& AreaOf(std::string_view table) {
  const StoreArea* area = FindAreaOfTable(table);
  if (area == nullptr) throw runtime::RuntimeError("no work area for table " + std::string(table));
  return *area;
}

int Station() { return static_cast<int>(NumVar("STACJA")); }

// The table's file for this period and station.
std::string FileOf(const StoreArea& area, const LayoutContext& ctx) {
  return ResolveFileName(area.file, ctx.Period(), Station());
}

// The key the opening gives a settlement history it has to create.
constexpr const char* kHistoryKey = "DTOS(R_DATA) + R_CZAS + ZAP + STR(RECNO(),6)";

using runtime::Upper;

std::string FieldString(const runtime::Table& t, std::string_view name) {
  const int i = t.FieldIndex(name);
  if (i < 0) return {};
  const Value v = t.Get(i);
  return v.is_char() ? v.str() : std::string();
}

// "mm.yy" -> "yy\mm".
std::string PeriodOf(const std::string& bmr) {
  if (bmr.size() < 5) return {};
  return bmr.substr(3, 2) + "\\" + bmr.substr(0, 2);
}

// The stock needs the index rebuild, which opens the store itself.
InitDbfResult Rebuild(const std::string& stock_file) {
  if (!runtime::HasRoutine("INIT_NTX")) {
    Unavailable(stock_file);
    return InitDbfResult::kFailed;
  }
  const Value done = runtime::CallByName("INIT_NTX");
  return done.is_logical() && done.logical() ? InitDbfResult::kOpen : InitDbfResult::kFailed;
}

// Opens a table where the catalogue keeps it, with the orders the opening
// takes; on failure the notice.
bool OpenFromCatalogue(std::string_view table, const LayoutContext& ctx) {
  const StoreArea& area = AreaOf(table);
  const std::string file = FileOf(area, ctx);
  if (!OpenInArea(area.area, file, area.alias, false, 1).ok()) {
    Unavailable(file);
    return false;
  }
  const std::vector<FieldSpec> fields = FieldsOf(*TableIn(area.area));
  if (!OpenIndexes(area.area, OpeningOrders(table, ctx, &fields, Station())).ok()) {
    Unavailable(file);
    return false;
  }
  // A table without a field its layout always has is out of date (the
  // rebuild upgrades it); read as it is, the field would give blanks and 0.
  const Status missing = CheckRequiredFields(table, *TableIn(area.area));
  if (!missing.ok()) {
    runtime::WorkAreas::Global().Close(area.area);
    Notice("Plik " + file + " nieaktualny - " + missing.message());
    return false;
  }
  return true;
}

// Stock orders: as, then as2 ... as far as the files run without a gap (the
// rebuild numbers them in sequence).
std::vector<std::string> StockIndexes(const std::string& hh) {
  std::vector<std::string> files = {hh + "\\as"};
  for (int n = 2; n <= 5 && FILE_X(hh + "\\as" + std::to_string(n) + ".ntx"); ++n)
    files.push_back(hh + "\\as" + std::to_string(n));
  return files;
}

void ApplyQuardenFilter(DbfTable& stock) {
  const std::string own = TextVar("J_MAG_U") + TextVar("J_MAG_UU");
  const std::string closed = TextVar("J_MAG_K");
  const int mag = stock.FieldIndex("MAG");
  const int ilosc = stock.FieldIndex("ILOSC");
  const int nazwa = stock.FieldIndex("NAZWA");
  if (mag < 0 || ilosc < 0 || nazwa < 0) return;
  DbfTable* table = &stock;
  stock.SetFilter([=] {
    const std::string m = table->Get(mag).str();
    const bool listed = !m.empty() && own.find(m) != std::string::npos;
    const bool stocked = table->Get(ilosc).num() > 0 && !table->Get(nazwa).str().starts_with("#") &&
                         (m.empty() || closed.find(m) == std::string::npos);
    return listed || stocked;
  });
}

// The stock. Returns kOpen to go on, or the result to end with; a stock
// that needs the index rebuild (no order yet, or a bar code to widen that
// only a station alone may widen) is handed over to it, and it opens the
// store itself.
InitDbfResult OpenStock(const LayoutContext& ctx, bool* handed_over) {
  *handed_over = false;
  const StoreArea& area = AreaOf("as");
  const std::string file = FileOf(area, ctx);
  if (FILE_X(file + ".dbf") && !FILE_X(file + ".ntx")) {
    *handed_over = true;
    return Rebuild(file);
  }
  if (!OpenInArea(area.area, file, area.alias, false, 1).ok()) {
    Unavailable(file);
    return InitDbfResult::kFailed;
  }
  if (ctx.HasMarker("KOD20.TXT") && FieldWidth(*TableIn(area.area), "KOD13") < 20) {
    runtime::WorkAreas::Global().Close(area.area);
    if (OpenInArea(area.area, file, area.alias, true, 1).ok()) {
      runtime::WorkAreas::Global().Close(area.area);
      *handed_over = true;
      return Rebuild(file);
    }
    if (!OpenInArea(area.area, file, area.alias, false, 1).ok()) {
      Unavailable(file);
      return InitDbfResult::kFailed;
    }
  }
  DbfTable& as = *TableIn(area.area);
  SetRunVar("JEST_KOD13", Value(HasField(as, "KOD13")));
  if (HasField(as, "SUR")) SetRunVar("JEST_SUR", Value("T"));
  const std::string hh = ctx.Period();
  if (!OpenIndexes(area.area, StockIndexes(hh)).ok()) {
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
  // The group order is the last of as5..as3 whose key groups the stock.
  int group_order = 0;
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

// The firm table, shared, one attempt: a station that cannot have it is
// told to wait and signed out.
bool OpenFirm() {
  const StoreArea& area = AreaOf("firma");
  runtime::WorkAreas::Global().Close(area.area);
  if (OpenInArea(area.area, area.file, area.alias, false, 1).ok()) return true;
  Notice("Musisz zaczekac");
  CallIfRegistered("OUT_NET");
  return false;
}

// The local print folder keeps only the print files.
void ClearLocalPrintFolder() {
  if (!FILE_X("C:\\ROB.TXT")) return;
  if (!platform::folder_exists("C:\\ROB")) (void)platform::make_folder("C:\\ROB");
  const auto entries = platform::list_folder("C:\\ROB");
  if (entries.size() > 1)
    for (const auto& e : entries)
      if (!e.is_folder && Upper(e.name).find("WYDRUK") == std::string::npos)
        (void)platform::delete_file("C:\\ROB\\" + e.name);
}

// The print file, the firm's facts and the period the tables are taken
// from; returns the period folder.
std::string SetFirmFacts(std::string_view period) {
  SetRunVar("PLIK", Value("rob\\wydruk" + Station2() + ".prn"));
  const runtime::Table& firm = *TableIn(AreaOf("firma").area);
  SetRunVar("JEST_NODB1", Value(HasField(firm, "NODB1") ? "T" : "N"));
  if (HasField(firm, "ODDZIAL")) SetRunVar("M_ODDZIAL", Value(FieldString(firm, "ODDZIAL")));
  const std::string hh = period.empty() ? PeriodOf(FieldString(firm, "BMR")) : std::string(period);
  SetRunVar("HH", Value(hh));
  return hh;
}

// The folder of the accounting program's article table, when the firm
// works with it and the table is there.
void FindAccountingArticles() {
  if (!FILE_X("SYRIUSZ.DBF") || FILE_X("SYRIUSZ.---")) return;
  constexpr int kScratchArea = 50;
  std::string path;
  if (OpenInArea(kScratchArea, "SYRIUSZ", "syriusz", false, 1).ok()) {
    const runtime::Table& s = *TableIn(kScratchArea);
    if (s.RecCount() > 0 && HasField(s, "SCIEZKA")) {
      path = FieldString(s, "SCIEZKA");
      while (!path.empty() && path.back() == ' ') path.pop_back();
      if (!platform::file_exists(path + "\\mat_art.dbf")) path.clear();
    }
    runtime::WorkAreas::Global().Close(kScratchArea);
    platform::pause(1);
  }
  SetRunVar("M_SYRIUSZ", Value(path));
}

// The currency table, when the firm works in currencies and the period has
// one; then the stock says whether items carry a currency.
bool OpenCurrencies(const LayoutContext& ctx) {
  if (!Upper(TextVar("J_WALUTA")).starts_with("T")) return true;
  if (!FILE_X(FileOf(AreaOf("p23"), ctx) + ".dbf")) {
    SetRunVar("JEST_WALUTA", Value("N"));
    return true;
  }
  if (!OpenFromCatalogue("p23", ctx)) return false;
  SetRunVar("JEST_WALUTA", Value(HasField(*TableIn(AreaOf("as").area), "WALUTA") ? "T" : "N"));
  return true;
}

// Batches: another station holding them is noticed and the opening goes on.
void OpenBatches(const LayoutContext& ctx) {
  if (!ctx.HasMarker("PARTIA20.TXT")) return;
  const StoreArea& area = AreaOf("partia20");
  auto& areas = runtime::WorkAreas::Global();
  areas.Close(area.area);
  if (!OpenInArea(area.area, area.file, area.alias, false, 1).ok() ||
      !OpenIndexes(area.area, OpeningOrders("partia20", ctx, nullptr, Station())).ok()) {
    areas.Close(area.area);
    Notice("2.Ktos uzywa PARTIA20.DBF");
  }
}

// Settlement history: created (with its order) when the period has none.
bool OpenHistory(const LayoutContext& ctx) {
  const std::string file = FileOf(AreaOf("fa_nx"), ctx);
  if (TableFileEmpty(file)) {
    std::unique_ptr<DbfTable> table;
    Status s = CreateTable(file, ResolveFields(*FindStoreTable("fa_nx"), ctx));
    if (s.ok()) s = DbfTable::Open(TablePath(file), true, &table);
    if (s.ok()) s = table->CreateIndex(IndexPath(file), kHistoryKey);
    if (table) (void)table->Close();  // nothing pending: created and indexed above
    if (!s.ok()) {
      Unavailable(file);
      return false;
    }
  }
  return OpenFromCatalogue("fa_nx", ctx);
}

// Documents, settlements, the dictionary and the chart of accounts.
bool OpenDocuments(const LayoutContext& ctx) {
  if (!OpenFromCatalogue("dow", ctx) || !OpenFromCatalogue("dow_qr", ctx) ||
      !OpenFromCatalogue("dowod", ctx))
    return false;
  SetRunVar("JEST_OPERATOR", Value(HasField(*TableIn(AreaOf("dowod").area), "OPERATOR") ? "T" : "N"));
  if (!OpenFromCatalogue("fa_n", ctx) || !OpenHistory(ctx) || !OpenFromCatalogue("slow", ctx)) return false;
  SetRunVar("JEST_POZIOM", Value(HasField(*TableIn(AreaOf("slow").area), "POZIOM")));
  if (!OpenFromCatalogue("pk", ctx)) return false;
  DbfTable* accounts = TableIn(AreaOf("pk").area);
  if (accounts->RecCount() == 0) {
    // The chart of accounts is never left empty.
    (void)runtime::WorkAreas::Global().Select(AreaOf("pk").area);
    if (ADD_REC(10)) UNLOCK();
    (void)accounts->GoTop();
  }
  return true;
}

bool ExecutableIsProduction() {
  const std::string exe = Upper(TextVar("M_EXE"));
  for (const char* part : {"_RT", "RTP", "RT_", "4RT"})
    if (exe.find(part) != std::string::npos) return true;
  return false;
}

// The routines particular installations add to the opening.
void RunInstallationHooks(const LayoutContext& ctx) {
  if (FirmTextContains(ctx.Firm(), FirmText::kName, "BORLAN")) CallIfRegistered("WZ_WEDAK", {Value(1)});
  if (ctx.HasMarker("KROWA.TXT")) CallIfRegistered("RR_KROWA", {Value(1)});
  if (ctx.HasMarker("HURT_RTP.TXT") || ExecutableIsProduction()) CallIfRegistered("INIT_DBF_RTP");
  if (ctx.HasMarker("AKCYZANR.TXT")) CallIfRegistered("INIT_DBF_AKC");
}

// The station document buffer, related to the stock.
bool OpenBuffer(const LayoutContext& ctx) {
  const std::string file = FileOf(AreaOf("dd"), ctx);
  // The opening makes the buffer itself when no routine of that name does.
  if (TableFileEmpty(file) && runtime::HasRoutine("NOWE_DD")) CallIfRegistered("NOWE_DD");
  if (TableFileEmpty(file)) {
    std::unique_ptr<DbfTable> table;
    const std::vector<FieldSpec> fields = ResolveFields(*FindStoreTable("dd"), ctx);
    Status s = CreateTable(file, fields);
    if (s.ok()) s = DbfTable::Open(TablePath(file), true, &table);
    for (const IndexPlan& plan : PlanIndexes("dd", ctx, &fields, Station()))
      if (s.ok()) s = table->CreateIndex(IndexPath(plan.file), plan.expression);
    if (table) (void)table->Close();  // nothing pending: created and indexed above
    if (!s.ok()) {
      Unavailable(file);
      return false;
    }
  }
  if (!OpenFromCatalogue("dd", ctx)) return false;
  DbfTable* dd = TableIn(AreaOf("dd").area);
  DbfTable* stock = TableIn(AreaOf("as").area);
  const int mag = dd->FieldIndex("MAG");
  const int indeks = dd->FieldIndex("INDEKS");
  if (stock != nullptr && mag >= 0 && indeks >= 0) {
    dd->AddRelation(stock, [dd, mag, indeks] {
      return Value(dd->Get(mag).str() + dd->Get(indeks).str());
    });
  }
  return true;
}

// The station's QR-code buffer: created when missing, ordered when the
// installation keeps QR codes ("KOD_QR.TXT"). The file belongs to this
// station alone, so a missing order is built on the spot.
bool OpenQrBuffer(const LayoutContext& ctx) {
  const std::string file = FileOf(AreaOf("dd_qr"), ctx);
  const std::vector<FieldSpec> fields = ResolveFields(*FindStoreTable("dd_qr"), ctx);
  const std::vector<IndexPlan> plans = PlanIndexes("dd_qr", ctx, &fields, Station());
  const bool missing = TableFileEmpty(file);
  bool unordered = false;
  for (const IndexPlan& plan : plans) unordered = unordered || !FILE_X(plan.file + ".ntx");
  if (missing || unordered) {
    std::unique_ptr<DbfTable> table;
    Status s = missing ? CreateTable(file, fields) : Status::Ok();
    if (s.ok()) s = DbfTable::Open(TablePath(file), true, &table);
    for (const IndexPlan& plan : plans)
      if (s.ok() && (missing || !FILE_X(plan.file + ".ntx")))
        s = table->CreateIndex(IndexPath(plan.file), plan.expression);
    if (table) (void)table->Close();  // nothing pending: created and indexed above
    if (!s.ok()) {
      Unavailable(file);
      return false;
    }
  }
  return OpenFromCatalogue("dd_qr", ctx);
}

// Unlock commits what is pending first; a commit that fails has lost a
// write, which must not pass without a trace.
void ReleaseLocksOf(DbfTable& t) {
  if (const Status s = t.Unlock(); !s.ok()) runtime::AppendErrorLog(s.message(), "INIT_DBF");
}

void ReleaseAllLocks() {
  auto& areas = runtime::WorkAreas::Global();
  for (int area = 1; area <= runtime::WorkAreas::kMaxArea; ++area)
    if (DbfTable* t = dynamic_cast<DbfTable*>(areas.TableAt(area))) ReleaseLocksOf(*t);
}

// The station buffers, left current on the document buffer's first record;
// the first special firm posts what a previous run left in the buffer.
bool OpenStationBuffers(const LayoutContext& ctx) {
  if (!OpenBuffer(ctx) || !OpenQrBuffer(ctx)) return false;
  ReleaseAllLocks();
  const int buffer = AreaOf("dd").area;
  (void)runtime::WorkAreas::Global().Select(buffer);
  (void)TableIn(buffer)->GoTop();
  if (IsFirstSpecialFirm(ctx) && TableIn(buffer)->RecCount() > 0) {
    SetRunVar("M_NAZWA", Value("()"));
    CallIfRegistered("REP_DOW_WITH_D");
    CallIfRegistered("NOWE_DD");
  }
  return true;
}

// A run started for the hand-held terminals ("888...") exports to them and
// ends; true when it did.
bool ExportedToTerminals(const LayoutContext& ctx) {
  if (!Upper(TextVar("WWW")).starts_with("888")) return false;
  if (ctx.HasMarker("MIRTAL.TXT") && ctx.HasMarker("NOTEBOOK.TXT")) {
    CallIfRegistered("OTB_RWZ_N");
  } else {
    (void)runtime::WorkAreas::Global().Select(AreaOf("as").area);
    CallIfRegistered("HELVAN_ZAM", {Value("WEDAK")});
  }
  CallIfRegistered("OUT_NET");
  CloseAllAreas();
  Notice("ZROBILEM EXPORT DO PALMY");
  return true;
}

// The station's currency rates, made afresh from the shared rate table and
// printed when there are any; then the settlements are reconciled.
bool LoadStationRates(const LayoutContext& ctx) {
  if (!ctx.HasMarker("WAL.DBF") || !ctx.HasMarker("WAL.INI")) return true;
  const StoreArea& area = AreaOf("rob_wal");
  const std::string file = FileOf(area, ctx);
  const std::vector<FieldSpec> fields = ResolveFields(*FindStoreTable("rob_wal"), ctx);
  bool ok = CreateTable(file, fields).ok() && OpenInArea(area.area, file, area.alias, true, 1).ok();
  if (ok) {
    const auto plans = PlanIndexes("rob_wal", ctx, &fields, Station());
    ok = !plans.empty() && TableIn(area.area)->CreateIndex(IndexPath(plans[0].file), plans[0].expression).ok();
  }
  if (!ok) {
    Notice("Plik wal.dbf niedostepny");
    return false;
  }
  auto& areas = runtime::WorkAreas::Global();
  constexpr int kRateTableArea = 32;
  const std::vector<std::string> rate_orders = OpeningOrders("wal", ctx, nullptr, Station());
  if (OpenInArea(kRateTableArea, "wal", "wal", false, 1).ok() && OpenIndexes(kRateTableArea, rate_orders).ok()) {
    SetRunVar("M_SZ", Value("SZ"));
    CallIfRegistered("MIESIAC_WAL");
  } else {
    Unavailable("wal");
  }
  areas.Close(kRateTableArea);
  if (TableIn(area.area)->RecCount() > 0) {
    (void)areas.Select(area.area);
    CallIfRegistered("VIEW_DRUK", {Value("WAL_INI_DRUK"), Value(TextVar("PLIK"))});
  }
  areas.Close(area.area);
  CallIfRegistered("UZGODNIJ_FA_N");
  (void)areas.Select(AreaOf("dd").area);
  return true;
}

}  // namespace

// The firm table first (it says which period to open), then the stock and
// every table of the period in the work areas of the catalogue. A failure
// leaves the program without a store; a hand-over to the rebuild or the
// terminal export ends the opening here.
InitDbfResult INIT_DBF(std::string_view period) {
  runtime::RoutineFrame frame("INIT_DBF");
  if (!OpenFirm()) return InitDbfResult::kEndProgram;
  ClearLocalPrintFolder();
  const std::string hh = SetFirmFacts(period);
  CloseStoreAreas();
  FindAccountingArticles();
  const StoreLayoutContext ctx(hh);

  bool handed_over = false;
  const InitDbfResult stock = OpenStock(ctx, &handed_over);
  if (handed_over || stock != InitDbfResult::kOpen) return stock;
  if (!OpenCurrencies(ctx)) return InitDbfResult::kFailed;
  const runtime::Table& as = *TableIn(AreaOf("as").area);
  SetRunVar("LEN_KOD13", Value(HasField(as, "KOD13") ? FieldWidth(as, "KOD13") : 13));
  OpenBatches(ctx);
  switch (OpenContractorLists(ctx, hh)) {
    case ListsResult::kOpen: break;
    case ListsResult::kFailed: return InitDbfResult::kFailed;
    case ListsResult::kEndProgram: return InitDbfResult::kEndProgram;
  }
  if (!OpenDocuments(ctx)) return InitDbfResult::kFailed;
  RunInstallationHooks(ctx);
  if (!OpenStationBuffers(ctx)) return InitDbfResult::kFailed;
  if (ExportedToTerminals(ctx)) return InitDbfResult::kEndProgram;
  if (!LoadStationRates(ctx)) return InitDbfResult::kFailed;
  if (FILE_X("ROB0\\GAZETKA1.DBF") && ctx.HasMarker("GAZETKA1.TXT")) CallIfRegistered("GAZETKA1");
  return InitDbfResult::kOpen;
}

}  // namespace serwis::store
