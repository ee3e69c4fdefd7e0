// The settlement rebuild's shared pieces: the work areas it uses, the party
// tables by party type, locked writes with their report, and the run's
// record of what it could not do.
#pragma once

#include <string>
#include <string_view>

#include "maintenance/record_fields.h"
#include "opening/store_area_numbers.h"
#include "runtime/value.h"
#include "store/net_routines.h"

namespace serwis::settlement {

using maintenance::RecordFields;

// The store's work areas the rebuild uses, then its own.
using store::kCustomerArea;
using store::kFirmArea;
using store::kHeadersArea;
using store::kKindsArea;
using store::kLedgerArea;
inline constexpr int kMatchesArea = 8;   // fa_nx
inline constexpr int kCopyArea = 61;     // a kept party copy (KOR_ZO)
inline constexpr int kEntryArea = 62;    // the saved entry totals

// The party types and their tables: "O" zo, "D" zd, "P" zp, "F" zf.
struct PartyTable {
  char type;
  int area;
  const char* name;
};
inline constexpr PartyTable kPartyTables[] = {{'O', 3, "zo"}, {'D', 103, "zd"}, {'P', 104, "zp"}, {'F', 203, "zf"}};
// The area of a party type, 0 for a type that has no table.
int PartyArea(std::string_view kto);

// What a run could not do. A write whose lock was not had is skipped and
// the run goes on, as the system does, but each skip is shown and appended
// to "error.log" with the record it concerns, and the run ends incomplete.
class RunReport {
 public:
  explicit RunReport(std::string routine) : routine_(std::move(routine)) {}
  void Skipped(const std::string& what);
  // A document or record the run cannot handle at all.
  void Problem(const std::string& what);
  // Something worth knowing that is no failure.
  void Note(const std::string& what);
  bool complete() const { return skipped_ == 0 && problems_ == 0; }
  int skipped() const { return skipped_; }

 private:
  void Tell(const std::string& text);
  std::string routine_;
  int skipped_ = 0;
  int problems_ = 0;
};

// --- Work areas -----------------------------------------------------------
runtime::Table* TableIn(int area);
// The field access of an area's table, its names resolved once per table.
const RecordFields& FieldsIn(int area);
using store::AppendIn;
using store::LockIn;
using store::ReleaseIn;
bool SeekIn(int area, const std::string& key);
bool DeleteIn(int area);  // the current record; the caller holds its lock

// --- Run variables and markers ---------------------------------------------
std::string TextVar(const char* name);
runtime::Date DateVar(const char* name);
bool Marker(const std::string& file);
std::string Period();  // HH, "yy\mm"

// The party of type `kto` and code `odb` made current in its area,
// appended with the code and `name` when missing (a second seek from the
// top first). False when the type has no table or the append was refused.
bool FindOrCreateParty(const std::string& kto, const std::string& odb, const std::string& name, double seconds,
                       RunReport& report);

// Amount helpers: money rounded to the grosz.
double Round2(double value);
// A settlement's amount in the home currency: times the rate, rounded,
// when the record has one.
double InHomeCurrency(double amount, double kurs);

}  // namespace serwis::settlement
