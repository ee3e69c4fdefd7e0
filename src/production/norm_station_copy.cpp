/*
 * Keeps a station-specific working copy of one product's norm lines in area 13. OpenStationCopy
 * must run first: it recreates the file, opens it and indexes it on the norm key. CopyNormsIn
 * fills it from NOR for the product under the cursor. WriteBackNorms and DeleteNormLine carry
 * changes back to NOR. Both match lines by CopyKey: product plus material, plus LP in the
 * dimension variant.
 */
#include "production/norm_station_copy.h"

#include <utility>
#include <vector>

#include "opening/table_steps.h"
#include "production/production_tables.h"
#include "runtime/expression.h"
#include "runtime/runtime_error.h"
#include "store/net_routines.h"

namespace serwis::production {

namespace sd = store::init_dbf;
using runtime::Value;
using maintenance::TrimRight;

namespace {

std::string CopyFile() { return "rob\\nor" + Station2(); }

// The fields of NOR and the copy that carry the same name and type, as
// (NOR field, copy field).
std::vector<std::pair<int, int>> CommonFields(runtime::Table* nor, runtime::Table* copy) {
  std::vector<std::pair<int, int>> pairs;
  for (int j = 0; j < nor->FieldCount(); ++j) {
    const int i = copy->FieldIndex(nor->Field(j).name);
    // A field whose name matches but whose type differs is not copied.
    if (i >= 0 && copy->Field(i).type == nor->Field(j).type) pairs.emplace_back(j, i);
  }
  return pairs;
}

std::string CopyKey() {
  RecordFields line = FieldsIn(kStationNormArea);
  std::string key = line.Text("MAG") + line.Text("INDEKS") + line.Text("MAGS") + line.Text("INDEKSS");
  // In the dimension variant one material can have several lines, and LP tells them apart.
  if (DimensionVariant()) key += line.Text("LP");
  return key;
}

}  // namespace

std::string NormLineName() {
  RecordFields line = FieldsIn(kStationNormArea);
  std::string name = "norma " + line.Text("MAG") + " " + TrimRight(line.Text("INDEKS")) + ", " + line.Text("MAGS") +
                     " " + TrimRight(line.Text("INDEKSS"));
  if (DimensionVariant()) name += " lp " + TrimRight(line.Text("LP"));
  return name;
}

bool OpenStationCopy() {
  AreaKeeper keep({});
  // The area is closed first so the file can be recreated.
  runtime::WorkAreas::Global().Close(kStationNormArea);
  if (!TWORZ_NOR("rob")) return false;
  if (!sd::OpenInArea(kStationNormArea, CopyFile(), "NOR_ST", true, 1).ok()) return false;
  return sd::TableIn(kStationNormArea)->CreateIndex(sd::IndexPath(CopyFile()), NormKey()).ok();
}

void CloseStationCopy() { runtime::WorkAreas::Global().Close(kStationNormArea); }

void CopyNormsIn() {
  AreaKeeper keep({kNormArea});
  RecordFields product = FieldsIn(kProductArea);
  (void)TableIn(kNormArea)->SetOrder(1);
  (void)store::APPEND_X_FROM_Y(std::to_string(kStationNormArea), std::to_string(kNormArea),
                               Value(product.Text("MAG") + product.Text("INDEKS")),
                               "mag=wyr->mag .AND. indeks = wyr->indeks");
  (void)TableIn(kStationNormArea)->GoTop();
}

bool WriteBackNorms(ChangeReport& report) {
  AreaKeeper keep({kNormArea, kStationNormArea});
  runtime::Table* nor = TableIn(kNormArea);
  runtime::Table* copy = TableIn(kStationNormArea);
  const auto pairs = CommonFields(nor, copy);
  (void)nor->SetOrder(1);
  for (runtime::Status s = copy->GoTop(); s.ok() && !copy->Eof(); s = copy->Skip(1)) {
    const std::string key = CopyKey();
    // An existing NOR line is locked for the update and a missing one is appended; if either
    // fails, the line is reported and the next one is tried.
    if (SeekIn(kNormArea, key) ? !LockIn(kNormArea, kRecordWait) : !AppendIn(kNormArea, kRecordWait)) {
      report.Skipped(NormLineName());
      continue;
    }
    for (auto [j, i] : pairs) (void)nor->Put(j, copy->Get(i));
    ReleaseIn(kNormArea);
  }
  return report.complete();
}

bool DeleteNormLine(ChangeReport& report) {
  runtime::Table* nor = TableIn(kNormArea);
  runtime::Table* copy = TableIn(kStationNormArea);
  // The end row has no line, which counts as success.
  if (copy->Eof()) return true;
  AreaKeeper keep({kNormArea});
  RecordFields line(copy), stored(nor);
  (void)nor->SetOrder(1);
  const std::string key = CopyKey();
  bool found = SeekIn(kNormArea, key);
  if (DimensionVariant()) {
    // Lines of one material told apart by their dimensions.
    auto same = [&] {
      for (const char* f : {"X", "Y", "Z", "ILOSC_XYZ"})
        if (stored.Num(f) != line.Num(f)) return false;
      return true;
    };
    // Lines that share the key are walked forward until one has the same dimensions; found turns
    // false when the key changes or the table ends.
    while (found && !same()) {
      found = nor->Skip(1).ok() && !nor->Eof() &&
              stored.Text("MAG") + stored.Text("INDEKS") + stored.Text("MAGS") + stored.Text("INDEKSS") +
                      stored.Text("LP") ==
                  key;
    }
  }
  if (found) {
    if (!LockIn(kNormArea, kRecordWait)) {
      report.Skipped(NormLineName() + " (kasowanie)");
      // When the NOR lock fails, neither line is deleted and the copy keeps its line.
      return false;
    }
    (void)nor->Delete();
    ReleaseIn(kNormArea);
  }
  (void)copy->Delete();
  (void)copy->Skip(1);
  // After deleting the last line the cursor steps back, so it rests on a line rather than the end
  // row.
  if (copy->Eof()) (void)copy->Skip(-1);
  return true;
}

}  // namespace serwis::production
