/*
 * Copies one product's norm lines onto another product. CopyNorms snapshots the source lines found
 * by LinesOf and appends re-keyed copies. It then deletes the target's earlier lines, which were
 * listed before the appends so the new ones are never touched. Last, it updates or adds the target
 * product record. NOR_KOPIA asks for source and target with AskProduct and delegates. Every lock
 * or append that fails is recorded in a ChangeReport, which makes the result false.
 */
#include "production/norm_copy.h"

#include <vector>

#include "production/production_support.h"
#include "production/production_tables.h"
#include "runtime/runtime_error.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"

namespace serwis::production {
namespace {

using maintenance::PadRight;
using maintenance::Trim;
using runtime::Value;

using Fields = std::vector<Value>;

// Every field of the current record of an area.
Fields RecordOf(runtime::Table* t) {
  Fields f;
  // Values are kept by field position and are later put back by position into the same table.
  for (int i = 0; i < t->FieldCount(); ++i) f.push_back(t->Get(i));
  return f;
}

// The record numbers of the lines of a product, in key order.
std::vector<uint32_t> LinesOf(const std::string& key) {
  std::vector<uint32_t> out;
  runtime::Table* norms = TableIn(kNormArea);
  RecordFields n(norms);
  // MAG and INDEKS are compared as stored, so the key must be padded to 1+8 characters, e.g. "A" +
  // "123     ".
  for ((void)norms->Seek(Value(key), true); !norms->Eof() && n.Text("MAG") + n.Text("INDEKS") == key;
       (void)norms->Skip(1))
    out.push_back(norms->RecNo());
  return out;
}

}  // namespace

bool AskProduct(const std::string& label, std::string* mag, std::string* indeks) {
  Value m(PadRight(*mag, 1)), i(PadRight(*indeks, 8));
  if (!ui::Prompt(22, 2, label, &m, "!")) return false;
  // The code prompt starts three columns after the label; for a 24-character label that is column
  // 29.
  if (!ui::Prompt(22, 2 + int(label.size()) + 3, "", &i, "@!")) return false;
  *mag = PadRight(m.str(), 1);
  *indeks = PadRight(i.str(), 8);
  // A blank warehouse or code counts as a refusal, the same as Esc.
  return !Trim(*mag).empty() && !Trim(*indeks).empty();
}

bool CopyNorms(const std::string& mag_in, const std::string& indeks_in, const std::string& to_mag_in,
               const std::string& to_indeks_in) {
  runtime::RoutineFrame frame("NOR_KOPIA");
  const std::string mag = PadRight(mag_in, 1), indeks = PadRight(indeks_in, 8);
  const std::string to_mag = PadRight(to_mag_in, 1), to_indeks = PadRight(to_indeks_in, 8);
  // The comparison runs after padding, so "12" and "12      " name the same product and copying
  // onto itself is refused.
  if (Trim(to_mag).empty() || Trim(to_indeks).empty() || mag + indeks == to_mag + to_indeks) return false;
  if (!ProductionTablesOpen()) return false;
  AreaKeeper keep({kProductArea, kNormArea});
  ChangeReport report("NOR_KOPIA");
  runtime::Table* products = TableIn(kProductArea);
  runtime::Table* norms = TableIn(kNormArea);
  (void)products->SetOrder(1);
  (void)norms->SetOrder(1);
  std::vector<Fields> lines;
  for (uint32_t r : LinesOf(mag + indeks)) {
    (void)norms->GoTo(r);
    if (!norms->Deleted()) lines.push_back(RecordOf(norms));
  }
  if (lines.empty() || !SeekIn(kProductArea, mag + indeks)) {
    ui::OKNO_("Brak norm dla " + mag + " " + Trim(indeks), 3.0);
    return false;
  }
  const Fields source = RecordOf(products);
  // The target's old lines are listed before any appends, so the lines just added are never
  // deleted.
  const std::vector<uint32_t> old_lines = LinesOf(to_mag + to_indeks);

  RecordFields n(norms), p(products);
  for (const Fields& line : lines) {
    if (!AppendIn(kNormArea, kRecordWait)) {
      report.Skipped("nowa norma " + to_mag + " " + to_indeks);
      return false;  // the old lines stay: nothing is lost
    }
    // Every field is copied by position, and only the key fields are replaced afterwards.
    for (int i = 0; i < norms->FieldCount(); ++i) (void)norms->Put(i, line[i]);
    n.Put("MAG", Value(to_mag));
    n.Put("INDEKS", Value(to_indeks));
    ReleaseIn(kNormArea);
  }
  for (uint32_t r : old_lines) {
    (void)norms->GoTo(r);
    if (norms->Deleted()) continue;
    // An old line that cannot be locked is reported and kept; the remaining lines are still
    // deleted.
    if (!LockIn(kNormArea, kRecordWait)) {
      report.Skipped("usuniecie starej normy " + to_mag + " " + to_indeks + " (rekord " + std::to_string(r) + ")");
      continue;
    }
    (void)norms->Delete();
    ReleaseIn(kNormArea);
  }

  const bool exists = SeekIn(kProductArea, to_mag + to_indeks);
  if (exists ? !LockIn(kProductArea, kRecordWait) : !AppendIn(kProductArea, kRecordWait)) {
    report.Skipped("wyrob " + to_mag + " " + to_indeks);
    return false;
  }
  // On an existing target this is the target's own name, read before the source fields overwrite
  // it.
  const std::string name = p.Text("NAZWA");
  for (int i = 0; i < products->FieldCount(); ++i) (void)products->Put(i, source[i]);
  p.Put("MAG", Value(to_mag));
  p.Put("INDEKS", Value(to_indeks));
  if (exists) p.Put("NAZWA", Value(name));
  ReleaseIn(kProductArea);
  return report.complete();
}

bool NOR_KOPIA(bool ask_source) {
  if (!ProductionTablesOpen()) return false;
  RecordFields product = FieldsIn(kProductArea);
  std::string mag = product.Text("MAG"), indeks = product.Text("INDEKS");
  // Esc on either prompt is not a failure: true is returned and nothing is copied.
  if (ask_source && !AskProduct("normy wyrobu mag indeks:", &mag, &indeks)) return true;
  std::string to_mag, to_indeks;
  if (!AskProduct("te normy skopiowac dla wyrobu mag indeks:", &to_mag, &to_indeks)) return true;
  if (mag + indeks == to_mag + to_indeks) return true;
  return CopyNorms(mag, indeks, to_mag, to_indeks);
}

}  // namespace serwis::production
