// Run variables, firm words, locks and seeks as the posting steps use them.
#include <algorithm>

#include "maintenance/posting_internal.h"
#include "opening/catalog_rule.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"

namespace serwis::maintenance::posting {

using runtime::Value;

std::string Var(const char* name) {
  const Value* v = runtime::Variables::Global().Find(name);
  // Each reader gives a blank of its own type when the variable is missing or holds another type,
  // so Var on a numeric variable returns "".
  return v != nullptr && v->is_char() ? v->str() : std::string();
}

double NumVar(const char* name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_num() ? v->num() : 0;
}

bool LogicalVar(const char* name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_logical() && v->logical();
}

runtime::Date DateVar(const char* name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_date() ? v->date() : runtime::Date{};
}

void SetVar(const char* name, Value value) {
  auto& vars = runtime::Variables::Global();
  // A variable that does not exist yet is first declared public with the value and then set.
  if (!vars.Exists(name)) vars.DeclarePublic(name, value);
  vars.Set(name, std::move(value));
}

bool Marker(const std::string& file) { return store::FILE_X(file); }

bool FirmHasWord(const std::string& word) {
  runtime::Table* firm = runtime::WorkAreas::Global().TableAt(kFirmArea);
  if (firm == nullptr) return false;
  RecordFields f(firm);
  // The word is looked for in NODB, NODB1 and NODB2 joined by spaces; with no firm table there is
  // no word.
  return store::FirmTextHasWord(f.Text("NODB") + " " + f.Text("NODB1") + " " + f.Text("NODB2"), word);
}

bool SeekIn(int area, const std::string& key, bool deleted_too) {
  store::DbfTable* t = store::DbfAt(area);
  if (t == nullptr) return false;
  // deleted_too shows deleted records for this one seek only; they are hidden again whatever the
  // seek found.
  if (deleted_too) t->SetDeletedHidden(false);
  const bool found = t->Seek(Value(key), false).ok() && t->Found();
  if (deleted_too) t->SetDeletedHidden(true);
  return found;
}

bool ReadKind(Posting& p) {
  RecordFields& k = p.kinds;
  // The dictionary is keyed by rd alone; on a miss the kind's other fields are left as they were.
  if (!SeekIn(kKindsArea, p.doc.kind.rd)) return false;
  Kind& kind = p.doc.kind;
  kind.opis = k.Text("OPIS");
  kind.r_p = k.Text("R_P");
  kind.s_z = k.Text("S_Z");
  kind.cuv = k.Text("CUV");
  kind.kto = k.Text("KTO");
  kind.mag = k.Text("MAG");
  kind.poziom = k.Num("POZIOM");
  return true;
}

}  // namespace serwis::maintenance::posting
