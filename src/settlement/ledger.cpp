/*
 * Implements the rebuild's shared helpers: mapping a party type to its work area, the run report
 * that counts skipped writes and problems, thin access to the global work areas and run variables,
 * finding or appending a party, and money rounding. FieldsIn keeps one resolved field map per
 * area, and it is rebuilt when the area holds a different table. FindOrCreateParty leaves the
 * found or appended party current in its area, ready for the caller's locked write.
 */
#include "settlement/ledger.h"

#include <map>

#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::settlement {

using runtime::Value;

// A type that is not exactly one character, such as "OD" or "", gets 0 without a search; otherwise
// the first matching table gives the area, so "D" yields 103.
int PartyArea(std::string_view kto) {
  if (kto.size() != 1) return 0;
  for (const PartyTable& t : kPartyTables)
    if (t.type == kto[0]) return t.area;
  return 0;
}

// Skipped and Problem each raise their own counter, so either one makes complete() false; Note
// does not.
void RunReport::Skipped(const std::string& what) {
  ++skipped_;
  Tell("Nie zapisano: " + what);
}

void RunReport::Problem(const std::string& what) {
  ++problems_;
  Tell(what);
}

void RunReport::Note(const std::string& what) { Tell(what); }

// Each message is shown in a window for 2 seconds and also logged under the routine's name.
void RunReport::Tell(const std::string& text) {
  ui::OKNO_(text, 2.0);
  runtime::AppendErrorLog(text, routine_);
}

runtime::Table* TableIn(int area) { return runtime::WorkAreas::Global().TableAt(area); }

const RecordFields& FieldsIn(int area) {
  static std::map<int, RecordFields> fields;
  runtime::Table* t = TableIn(area);
  auto it = fields.find(area);
  // The entry is checked against the table pointer, so an area reopened with another table gets
  // its names resolved again.
  if (it == fields.end() || it->second.table() != t) it = fields.insert_or_assign(area, RecordFields(t)).first;
  return it->second;
}

bool SeekIn(int area, const std::string& key) {
  runtime::Table* t = TableIn(area);
  return t != nullptr && t->Seek(Value(key), false).ok() && t->Found();
}

bool DeleteIn(int area) {
  runtime::Table* t = TableIn(area);
  return t != nullptr && t->Delete().ok();
}

std::string TextVar(const char* name) {
  const Value* v = runtime::Variables::Global().Find(name);
  // A missing variable, or one not of character type, gives an empty string rather than an error.
  return v != nullptr && v->is_char() ? v->str() : std::string();
}

runtime::Date DateVar(const char* name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_date() ? v->date() : runtime::Date{};
}

bool Marker(const std::string& file) { return store::FILE_X(file); }

std::string Period() { return TextVar("HH"); }

bool FindOrCreateParty(const std::string& kto, const std::string& odb, const std::string& name, double seconds,
                       RunReport& report) {
  const int area = PartyArea(kto);
  runtime::Table* t = TableIn(area);
  if (t == nullptr) return false;
  // The code is padded to 8 characters to match the width of the index key it is sought by.
  const std::string code = maintenance::PadRight(odb, 8);
  if (SeekIn(area, code)) return true;
  (void)t->GoTop();
  // The seek is tried once more from the top record, and a party is appended only when both seeks
  // miss.
  if (SeekIn(area, code)) return true;
  if (!AppendIn(area, seconds)) {
    report.Skipped("kontrahent " + kto + maintenance::Trim(odb) + " (dopisanie)");
    return false;
  }
  // The appended record is current, so its code and name are written to it before the append's
  // hold is released.
  RecordFields party(t);
  party.Put("ODB", Value(code));
  party.Put("NODB", Value(name));
  ReleaseIn(area);
  return true;
}

double Round2(double value) { return runtime::NEWROUND(value, 2); }

// With amount 100 and kurs 4.2567 the result is 425.67; a zero or negative kurs returns the amount
// unchanged and unrounded.
double InHomeCurrency(double amount, double kurs) { return kurs > 0 ? Round2(amount * kurs) : amount; }

}  // namespace serwis::settlement
