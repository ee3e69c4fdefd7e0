/*
 * Creates, repairs, indexes and opens the product table WYR and the norm table NOR. INIT_NTX_RTP
 * is the maintenance pass: it opens each table exclusively, rebuilds its structure from the
 * catalogue layout when fields are missing or a rebuild start is flagged, fixes data and rebuilds
 * the index, then closes both. OpenTables is the everyday path, which opens both tables shared
 * with their index and creates any missing file first. INIT_DBF_RTP combines the two: it opens the
 * tables and, once per installation, rolls up every product's cost, leaving a marker file when
 * that run is complete.
 */
#include "production/production_tables.h"

#include <map>
#include <memory>
#include <vector>

#include "opening/catalog_context.h"
#include "opening/catalog_layout.h"
#include "opening/table_steps.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "platform/test_stop.h"
#include "production/costing.h"
#include "production/production_support.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "store/net_routines.h"
#include "store/table_utilities.h"
#include "ui/message_window.h"

namespace serwis::production {
namespace {

using runtime::Value;
namespace sd = store::init_dbf;

// The layout is resolved against the HH memvar, so one catalogue entry can give different fields
// per installation.
std::vector<store::FieldSpec> LayoutOf(const std::string& id) {
  const store::StoreLayoutContext ctx(TextVar("HH"));
  return store::ResolveFields(*store::FindWorkTable(id), ctx);
}

// Failure is logged under the name TWORZ_ plus the upper-case id and returned as false; no message
// window is shown.
bool Create(const std::string& file, const std::string& id) {
  const runtime::Status s = sd::CreateTable(file, LayoutOf(id));
  if (!s.ok()) runtime::AppendErrorLog("tworzenie " + file + ": " + s.message(), "TWORZ_" + runtime::Upper(id));
  return s.ok();
}

// A WWW memvar beginning with "3" forces the full rebuild in both maintenance steps.
bool RebuildStart() { return runtime::Upper(TextVar("WWW")).starts_with("3"); }

// Opened exclusively with up to 5 tries, since structure changes and merges need the table alone.
bool OpenAlone(int area, const std::string& file) {
  return sd::OpenInArea(area, file, file, true, 5).ok();
}

// An index file built anew over the table of the area.
bool BuildIndex(int area, const std::string& file, const std::string& key) {
  store::DbfTable* t = sd::TableIn(area);
  const std::string path = sd::IndexPath(file);
  // The old .ntx is deleted first so a failed build never leaves an index that still looks
  // current.
  if (platform::file_exists(file + ".ntx")) (void)platform::delete_file(file + ".ntx");
  const runtime::Status s = t->CreateIndex(path, key);
  if (!s.ok()) runtime::AppendErrorLog("indeks " + file + ": " + s.message(), "INIT_NTX_RTP");
  return s.ok();
}

bool MaintainProducts() {
  // A missing WYR.DBF is created empty from the layout; failing that, nothing else is attempted.
  if (!store::FILE_X("WYR.DBF") && !TWORZ_WYR()) return false;
  if (!OpenAlone(kProductArea, "wyr")) return false;
  store::DbfTable* wyr = sd::TableIn(kProductArea);
  // A table without IL_JM, or any table on a rebuild start, is recreated from the layout before
  // the data pass.
  if (!sd::HasField(*wyr, "IL_JM") || RebuildStart())
    if (!sd::RecreateInArea(kProductArea, "wyr", "wyr", LayoutOf("wyr"), false, 5)) return false;
  // Recreation replaces the area's table, so the pointer is fetched again.
  wyr = sd::TableIn(kProductArea);
  RecordFields p(wyr);
  for (runtime::Status s = wyr->GoTop(); s.ok() && !wyr->Eof(); s = wyr->Skip(1))
    if (p.Num("IL_JM") == 0) p.Put("IL_JM", Value(1));
  return BuildIndex(kProductArea, "wyr", "mag+indeks");
}

// Duplicate lines of one product and material become one line carrying
// their summed norm (the first line of the run, in record order); lines of
// products missing from WYR are dropped (never while WYR is empty, which
// would take every norm with it). The merged lines are written into a copy
// that replaces NOR.DBF in one rename, so a stop leaves either the old
// table or the merged one, never a norm counted twice. False when the
// table could not be replaced and reopened.
bool MergeDuplicateNorms() {
  store::DbfTable* nor = sd::TableIn(kNormArea);
  RecordFields n(nor);
  store::DbfTable* wyr = sd::TableIn(kProductArea);
  (void)wyr->GoTop();
  // Checked once: an empty WYR turns off the dropping of orphan norms for the whole pass.
  const bool products_known = !wyr->Eof();
  const int norma = nor->FieldIndex("NORMA");
  std::vector<std::vector<Value>> lines;
  std::map<std::string, size_t> first_of;
  bool changed = false;
  for (runtime::Status s = nor->GoTop(); s.ok() && !nor->Eof(); s = nor->Skip(1)) {
    // Deleted records are neither merged nor copied, so the rewrite also drops them.
    if (nor->Deleted()) continue;
    if (products_known && !SeekIn(kProductArea, n.Text("MAG") + n.Text("INDEKS"))) {
      changed = true;
      continue;
    }
    // LP is not in this key, so lines told apart only by LP would merge; MaintainNorms skips the
    // merge in the dimension variant.
    const std::string key = n.Text("MAG") + n.Text("INDEKS") + n.Text("MAGS") + n.Text("INDEKSS");
    auto [it, added] = first_of.try_emplace(key, lines.size());
    if (!added) {
      std::vector<Value>& first = lines[it->second];
      // For example two lines of one product and material with norms 2 and 3 become one line with
      // norm 5, keeping the first line's other fields.
      first[size_t(norma)] = Value(first[size_t(norma)].num() + n.Num("NORMA"));
      changed = true;
      continue;
    }
    std::vector<Value> line;
    for (int i = 0; i < nor->FieldCount(); ++i) line.push_back(nor->Get(i));
    lines.push_back(std::move(line));
  }
  // Nothing dropped or merged means NOR.DBF is left untouched.
  if (!changed) return true;
  // The station number keeps the working copies of different stations apart.
  const std::string merged = "nor_m" + Station2();
  (void)platform::delete_file(merged + ".dbf");
  // The condition .F. selects no records, so the copy starts empty with NOR's field layout.
  runtime::Status s = store::CopyTo(*nor, sd::TablePath(merged), ".F.");
  std::unique_ptr<store::DbfTable> copy;
  if (s.ok()) s = store::DbfTable::Open(sd::TablePath(merged), true, &copy);
  for (size_t r = 0; s.ok() && r < lines.size(); ++r) {
    s = copy->AppendBlank();
    for (int i = 0; s.ok() && i < copy->FieldCount(); ++i) s = copy->Put(i, lines[r][size_t(i)]);
  }
  if (s.ok()) s = copy->Close();
  copy.reset();
  // The copy is flushed to disk before the rename, so the replacement is complete once it has the
  // old name.
  if (s.ok()) s = platform::sync_file(merged + ".dbf");
  if (!s.ok()) {
    runtime::AppendErrorLog("laczenie norm: " + s.message(), "INIT_NTX_RTP");
    (void)platform::delete_file(merged + ".dbf");
    return true;  // NOR.DBF is as it was
  }
  // NOR must be closed before its file can be replaced by the rename.
  runtime::WorkAreas::Global().Close(kNormArea);
  platform::stop_point("INIT_NTX_RTP:merged");
  s = platform::rename_file(merged + ".dbf", "nor.dbf");
  if (!s.ok()) {
    runtime::AppendErrorLog("laczenie norm: " + s.message(), "INIT_NTX_RTP");
    (void)platform::delete_file(merged + ".dbf");
  }
  // Reopened even after a failed rename, so the caller always gets NOR back in its area.
  return OpenAlone(kNormArea, "nor");
}

bool MaintainNorms() {
  if (!store::FILE_X("NOR.DBF") && !TWORZ_NOR()) return false;
  if (!OpenAlone(kNormArea, "nor")) return false;
  const bool dimension = DimensionVariant();
  // Merging runs only on a rebuild start and never in the dimension variant, where LP tells
  // repeated materials apart.
  if (RebuildStart() && !dimension && !MergeDuplicateNorms()) return false;
  store::DbfTable* nor = sd::TableIn(kNormArea);
  // Recreation also runs when the dimension variant's UPUST0 is missing, besides the CENA0 and LP
  // fields every variant needs.
  if (!sd::HasField(*nor, "CENA0") || !sd::HasField(*nor, "LP") || RebuildStart() ||
      (dimension && !sd::HasField(*nor, "UPUST0")))
    if (!sd::RecreateInArea(kNormArea, "nor", "nor", LayoutOf("nor"), false, 5)) return false;
  // The key follows the active variant, adding LP in the dimension variant.
  return BuildIndex(kNormArea, "NOR", NormKey());
}

bool OpenShared(int area, const std::string& file, const std::string& index, const std::string& key,
                int tries) {
  // Already open under this alias counts as done, so repeated calls cost nothing.
  if (sd::TableIn(area) != nullptr && runtime::WorkAreas::Global().Alias(area) == runtime::Upper(file)) return true;
  // Only wyr and nor are used here; any other name is created as NOR.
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
  // Both a fresh and a reused index end opened the same way, shared.
  return sd::OpenIndexes(area, {index}).ok();
}

bool OpenTables() {
  // WYR gets a single try but NOR gets five, so a busy WYR fails at once.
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
  // The case-insensitive folder ROB gives a per-station working table like rob\nor03 instead of
  // the shared NOR.
  if (runtime::Upper(folder) == "ROB") return Create("rob\\nor" + Station2(), "nor");
  return Create("NOR", "nor");
}

bool INIT_NTX_RTP() {
  runtime::RoutineFrame frame("INIT_NTX_RTP");
  const int current = runtime::WorkAreas::Global().Current();
  // Stock order 1 is set first because the product steps seek stock items by mag+indeks.
  if (runtime::Table* stock = TableIn(kStockArea)) (void)stock->SetOrder(1);
  bool ok = MaintainProducts();
  // Norms are only maintained after the products succeed, since the merge checks norms against
  // WYR.
  ok = ok && MaintainNorms();
  // Both tables are closed after maintenance, also on failure, so later shared opens start fresh.
  runtime::WorkAreas::Global().Close(kNormArea);
  runtime::WorkAreas::Global().Close(kProductArea);
  (void)runtime::WorkAreas::Global().Select(current);
  return ok;
}

bool ProductionTablesOpen() {
  // An empty keeper restores only the selected area, undoing the selection moves made while
  // opening.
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
  // The roll-up of all products runs only while the marker file is absent.
  if (!store::FILE_X("HURT_RTP.AKT")) {
    const bool rolled = AKT_WYR_TOTAL();
    // The marker says every cost was rolled up: left only after a complete run.
    if (rolled) {
      // The marker gets the contents of parametr.mem; an unreadable file still leaves a marker,
      // with empty contents.
      std::string bytes;
      (void)platform::read_file("parametr.mem", &bytes);
      (void)platform::replace_file("HURT_RTP.AKT", bytes);
    }
  }
  // True even when the roll-up was incomplete; only a failed open makes it false.
  return true;
}

}  // namespace serwis::production
