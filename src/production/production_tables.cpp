#include "production/production_tables.h"

#include "opening/catalog_context.h"
#include "opening/catalog_layout.h"
#include "opening/table_steps.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "production/costing.h"
#include "production/production_support.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::production {
namespace {

using runtime::Value;
namespace sd = store::init_dbf;

std::vector<store::FieldSpec> LayoutOf(const std::string& id) {
  const store::StoreLayoutContext ctx(TextVar("HH"));
  return store::ResolveFields(*store::FindWorkTable(id), ctx);
}

bool Create(const std::string& file, const std::string& id) {
  const runtime::Status s = sd::CreateTable(file, LayoutOf(id));
  if (!s.ok()) runtime::AppendErrorLog("tworzenie " + file + ": " + s.message(), "TWORZ_" + runtime::Upper(id));
  return s.ok();
}

bool RebuildStart() { return runtime::Upper(TextVar("WWW")).starts_with("3"); }

bool OpenAlone(int area, const std::string& file) {
  return sd::OpenInArea(area, file, file, true, 5).ok();
}

// An index file built anew over the table of the area.
bool BuildIndex(int area, const std::string& file, const std::string& key) {
  store::DbfTable* t = sd::TableIn(area);
  const std::string path = sd::IndexPath(file);
  if (platform::file_exists(file + ".ntx")) (void)platform::delete_file(file + ".ntx");
  const runtime::Status s = t->CreateIndex(path, key);
  if (!s.ok()) runtime::AppendErrorLog("indeks " + file + ": " + s.message(), "INIT_NTX_RTP");
  return s.ok();
}

bool MaintainProducts() {
  if (!store::FILE_X("WYR.DBF") && !TWORZ_WYR()) return false;
  if (!OpenAlone(kProductArea, "wyr")) return false;
  store::DbfTable* wyr = sd::TableIn(kProductArea);
  if (!sd::HasField(*wyr, "IL_JM") || RebuildStart())
    if (!sd::RecreateInArea(kProductArea, "wyr", "wyr", LayoutOf("wyr"), false, 5)) return false;
  wyr = sd::TableIn(kProductArea);
  RecordFields p(wyr);
  for (runtime::Status s = wyr->GoTop(); s.ok() && !wyr->Eof(); s = wyr->Skip(1))
    if (p.Num("IL_JM") == 0) p.Put("IL_JM", Value(1));
  return BuildIndex(kProductArea, "wyr", "mag+indeks");
}

// Duplicate lines of one product and material become one line carrying
// their summed norm; lines of products missing from WYR are deleted (never
// while WYR is empty, which would take every norm with it).
void MergeDuplicateNorms() {
  store::DbfTable* nor = sd::TableIn(kNormArea);
  const std::string temp = "rob\\nor_m" + Station2();
  if (!nor->CreateIndex(sd::IndexPath(temp), "mag+indeks+mags+indekss").ok()) return;
  RecordFields n(nor);
  std::string run_key;
  uint32_t first = 0;
  for (runtime::Status s = nor->GoTop(); s.ok() && !nor->Eof();) {
    const std::string key = n.Text("MAG") + n.Text("INDEKS") + n.Text("MAGS") + n.Text("INDEKSS");
    if (key != run_key || first == 0) {
      run_key = key;
      first = nor->RecNo();
      s = nor->Skip(1);
      continue;
    }
    const double norma = n.Num("NORMA");
    const uint32_t dup = nor->RecNo();
    s = nor->Skip(1);
    const uint32_t next = nor->RecNo();
    (void)nor->GoTo(first);
    n.Put("NORMA", Value(n.Num("NORMA") + norma));
    (void)nor->GoTo(dup);
    (void)nor->Delete();
    (void)nor->GoTo(next);
  }
  store::DbfTable* wyr = sd::TableIn(kProductArea);
  (void)wyr->GoTop();
  if (!wyr->Eof()) {
    for (runtime::Status s = nor->GoTop(); s.ok() && !nor->Eof(); s = nor->Skip(1))
      if (!SeekIn(kProductArea, n.Text("MAG") + n.Text("INDEKS"))) (void)nor->Delete();
  }
  nor->CloseIndexes();
  (void)platform::delete_file(temp + ".ntx");
}

bool MaintainNorms() {
  if (!store::FILE_X("NOR.DBF") && !TWORZ_NOR()) return false;
  if (!OpenAlone(kNormArea, "nor")) return false;
  const bool dimension = DimensionVariant();
  if (RebuildStart() && !dimension) MergeDuplicateNorms();
  store::DbfTable* nor = sd::TableIn(kNormArea);
  if (!sd::HasField(*nor, "CENA0") || !sd::HasField(*nor, "LP") || RebuildStart() ||
      (dimension && !sd::HasField(*nor, "UPUST0")))
    if (!sd::RecreateInArea(kNormArea, "nor", "nor", LayoutOf("nor"), false, 5)) return false;
  return BuildIndex(kNormArea, "NOR", NormKey());
}

bool OpenShared(int area, const std::string& file, const std::string& index, const std::string& key,
                int tries) {
  if (sd::TableIn(area) != nullptr && runtime::WorkAreas::Global().Alias(area) == runtime::Upper(file)) return true;
  if (!store::FILE_X(file + ".DBF") && !(file == "wyr" ? TWORZ_WYR() : TWORZ_NOR())) return false;
  if (!sd::OpenInArea(area, file, file, false, tries).ok()) return false;
  if (!store::FILE_X(index + ".NTX")) {
    // The index is built by this station alone, then opened as any other.
    runtime::WorkAreas::Global().Close(area);
    if (!sd::OpenInArea(area, file, file, true, tries).ok()) return false;
    const bool built = BuildIndex(area, index, key);
    runtime::WorkAreas::Global().Close(area);
    if (!built || !sd::OpenInArea(area, file, file, false, tries).ok()) return false;
  }
  return sd::OpenIndexes(area, {index}).ok();
}

bool OpenTables() {
  if (!OpenShared(kProductArea, "wyr", "wyr", "mag+indeks", 1)) {
    ui::OKNO_("wyr - mam problemy z wejsciem", 3.0);
    return false;
  }
  if (!OpenShared(kNormArea, "nor", "NOR", NormKey(), 5)) {
    ui::OKNO_("nor - mam problemy z wejsciem", 3.0);
    return false;
  }
  return true;
}

}  // namespace

bool TWORZ_WYR() { return Create("WYR", "wyr"); }

bool TWORZ_NOR(const std::string& folder) {
  if (runtime::Upper(folder) == "ROB") return Create("rob\\nor" + Station2(), "nor");
  return Create("NOR", "nor");
}

bool INIT_NTX_RTP() {
  runtime::RoutineFrame frame("INIT_NTX_RTP");
  const int current = runtime::WorkAreas::Global().Current();
  if (runtime::Table* stock = TableIn(kStockArea)) (void)stock->SetOrder(1);
  bool ok = MaintainProducts();
  ok = ok && MaintainNorms();
  runtime::WorkAreas::Global().Close(kNormArea);
  runtime::WorkAreas::Global().Close(kProductArea);
  (void)runtime::WorkAreas::Global().Select(current);
  return ok;
}

bool ProductionTablesOpen() {
  AreaKeeper keep({});
  try {
    return OpenTables();
  } catch (const store::TableOpenError& e) {
    ui::OKNO_(e.what(), 3.0);
    return false;
  }
}

bool INIT_DBF_RTP() {
  runtime::RoutineFrame frame("INIT_DBF_RTP");
  AreaKeeper keep({});
  if (!ProductionTablesOpen()) return false;
  if (!store::FILE_X("HURT_RTP.AKT")) {
    const bool rolled = AKT_WYR_TOTAL();
    // The marker says every cost was rolled up: left only after a complete run.
    if (rolled) {
      std::string bytes;
      (void)platform::read_file("parametr.mem", &bytes);
      (void)platform::replace_file("HURT_RTP.AKT", bytes);
    }
  }
  return true;
}

}  // namespace serwis::production
