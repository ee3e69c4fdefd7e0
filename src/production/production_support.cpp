/*
 * Gives the production routines their shared services: installation-variant tests based on marker
 * files and the firm's name, typed access to memvars, seeks and record fields by work-area number,
 * reporting of writes skipped for a busy lock, creating missing stock items, and saving and
 * restoring work-area positions. The variant functions read the firm table and check for files on
 * every call; nothing is cached.
 */
#include "production/production_support.h"

#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::production {

using runtime::Value;

// A variant is on while its marker file exists, checked anew on each call.
bool Marker(std::string_view file) { return store::FILE_X(file); }

bool DimensionVariant() { return Marker("DUNAR.TXT"); }

// An unopened firm area means no match, not an error.
bool FirmNamed(std::string_view word) {
  RecordFields firm = FieldsIn(kFirmArea);
  if (firm.table() == nullptr) return false;
  // Only the name is upper-cased, so the word must be given in upper case; "LUXA" matches
  // "...LUXA..." and "L U X A".
  const std::string name = runtime::Upper(firm.Text("NODB") + firm.Text("NODB1"));
  std::string spaced;
  for (char c : word) {
    if (!spaced.empty()) spaced += ' ';
    spaced += c;
  }
  return name.find(word) != std::string::npos || name.find(spaced) != std::string::npos;
}

bool MarginVariant() { return FirmNamed("LUXA") || Marker("KELNER.TXT") || DimensionVariant(); }

std::string NormKey() {
  return DimensionVariant() ? "mag+indeks+mags+indekss+lp" : "mag+indeks+mags+indekss";
}

std::string TextVar(std::string_view name) {
  const Value* v = runtime::Variables::Global().Find(name);
  // A missing memvar or one of another type gives an empty string, and NumVar gives 0, never an
  // error.
  return v != nullptr && v->is_char() ? v->str() : std::string();
}

double NumVar(std::string_view name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_num() ? v->num() : 0;
}

void SetVar(std::string_view name, Value value) {
  auto& vars = runtime::Variables::Global();
  // Declaring only when absent keeps an existing private or public variable in its own scope.
  if (vars.Find(name) == nullptr) vars.DeclarePublic(name, value);
  else vars.Set(name, std::move(value));
}

// STACJA is truncated before formatting, so 3.9 gives "03" as long as STR2 pads to two digits.
std::string Station2() { return runtime::STR2(int(NumVar("STACJA"))); }

double BatchSize(const RecordFields& product) {
  // Zero, negative or missing sizes become 1, so callers can always divide by the batch.
  const double b = product.Has("IL_JM") ? product.Num("IL_JM") : product.Num("ILOSC");
  return b > 0 ? b : 1;
}

runtime::Table* TableIn(int area) { return runtime::WorkAreas::Global().TableAt(area); }
RecordFields FieldsIn(int area) { return RecordFields(TableIn(area)); }

bool SeekIn(int area, const std::string& key) {
  runtime::Table* t = TableIn(area);
  // The Status of the seek and Found must both hold; a failed seek never reports a stale Found.
  return t != nullptr && t->Seek(Value(key), false).ok() && t->Found();
}

void ChangeReport::Skipped(const std::string& what) {
  ++skipped_;
  const std::string text = "Nie zapisano (rekord zajety): " + what;
  // A timeout of 0 on acknowledged reports keeps the window until a key; otherwise it closes after
  // 2 seconds.
  ui::OKNO_(text, acknowledged_ ? 0.0 : 2.0);
  runtime::AppendErrorLog(text, routine_);
}

bool EnsureStockItem(const std::string& mag, const std::string& indeks, const std::string& nazwa,
                     const std::string& jm, ChangeReport& report) {
  runtime::Table* stock = TableIn(kStockArea);
  (void)stock->SetOrder(1);
  if (SeekIn(kStockArea, mag + indeks)) return true;
  if (!AppendIn(kStockArea, kRecordWait)) {
    report.Skipped("nowa kartoteka " + mag + " " + indeks + " w as");
    return false;
  }
  RecordFields item(stock);
  item.Put("MAG", Value(mag));
  item.Put("INDEKS", Value(indeks));
  item.Put("NAZWA", Value(nazwa));
  item.Put("JM", Value(jm));
  item.Put("PODATEK0", Value(TextVar("J_VAT")));
  ReleaseIn(kStockArea);
  if (runtime::HasRoutine("KOBIN_POS")) (void)runtime::CallByName("KOBIN_POS", {Value(mag), Value(indeks)});
  (void)SeekIn(kStockArea, mag + indeks);
  return true;
}

// An area not open at construction is not kept and so not restored; an empty list only restores
// the selected area.
AreaKeeper::AreaKeeper(std::initializer_list<int> areas) : current_(runtime::WorkAreas::Global().Current()) {
  for (int area : areas)
    if (runtime::Table* t = TableIn(area)) kept_.push_back({area, t->Order(), t->RecNo()});
}

AreaKeeper::~AreaKeeper() {
  for (const Kept& k : kept_)
    if (runtime::Table* t = TableIn(k.area)) {
      (void)t->SetOrder(k.order);
      // A record number past the current end, from records removed meanwhile, leaves the table at
      // Eof instead of on a wrong record.
      if (k.recno <= t->RecCount()) (void)t->GoTo(k.recno);
      else (void)t->GoBottom(), (void)t->Skip(1);
    }
  (void)runtime::WorkAreas::Global().Select(current_);
}

}  // namespace serwis::production
