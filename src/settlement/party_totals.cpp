// The party-total jobs: every party's totals recomputed from the open
// settlements (TOTAL_ALT_F2), and suppliers merged into customers
// (SCAL_ZO_ZD), with their steps.
#include "runtime/runtime_error.h"
#include "runtime/work_area.h"
#include "settlement/rebuild_steps.h"
#include "settlement/settlement_routines.h"
#include "ui/message_window.h"

namespace serwis::settlement {
namespace {

using maintenance::Trim;
using runtime::Value;

// Lock waits in seconds, for the totals writes and for the type change.
constexpr double kTotalsWait = 10;
constexpr double kTypeWait = 1;

// Parties whose totals are already zero are not locked. False means only that the area has no
// table; refused locks go to the report.
bool ZeroParties(int area, RunReport& report) {
  runtime::Table* t = TableIn(area);
  if (t == nullptr) return false;
  RecordFields p(t);
  const int order = t->Order();
  (void)t->SetOrder(0);
  for ((void)t->GoTop(); !t->Eof(); (void)t->Skip()) {
    if (p.Num("OBWN") == 0 && p.Num("OBMA") == 0) continue;
    if (!LockIn(area, kTotalsWait)) {
      report.Skipped("kontrahent " + Trim(p.Text("ODB")) + ": zerowanie obrotow");
      continue;
    }
    p.Put("OBWN", Value(0.0));
    p.Put("OBMA", Value(0.0));
    ReleaseIn(area);
  }
  (void)t->SetOrder(order);
  return true;
}

// The amounts are added, not stored, so correct totals depend on ZeroParties having run first; an
// unknown type or a closed table is passed over silently.
void AddToParty(const std::string& kto, const std::string& odb, double wn, double ma, RunReport& report) {
  const int area = PartyArea(kto);
  if (area == 0 || TableIn(area) == nullptr) return;
  if (!FindOrCreateParty(kto, odb, "", kTotalsWait, report)) return;
  if (!LockIn(area, kTotalsWait)) {
    report.Skipped("kontrahent " + kto + Trim(odb) + ": obroty z rozrachunkow");
    return;
  }
  const RecordFields& p = FieldsIn(area);
  p.Put("OBWN", Value(p.Num("OBWN") + wn));
  p.Put("OBMA", Value(p.Num("OBMA") + ma));
  ReleaseIn(area);
}

// All parties are zeroed, then fa_N is walked by type and party, summing home-currency amounts per
// KTO+ODB. For example, O A001 with 100 at kurs 0 and 50 at kurs 2 adds a debit of 200 to that
// party in zo.
bool RecountTotals(RunReport& report) {
  for (const PartyTable& t : kPartyTables) (void)ZeroParties(t.area, report);
  runtime::Table* fa = TableIn(kLedgerArea);
  if (fa == nullptr) return false;
  const RecordFields& f = FieldsIn(kLedgerArea);
  const int order = fa->Order();
  (void)fa->SetOrder(2);  // type + party
  std::string party;
  double wn = 0, ma = 0;
  for ((void)fa->GoTop(); !fa->Eof(); (void)fa->Skip()) {
    const std::string odb = f.Text("ODB");
    // A settlement with no party code is deleted, or reported when its lock is refused.
    if (Trim(odb).empty()) {
      if (LockIn(kLedgerArea, kTotalsWait)) {
        (void)DeleteIn(kLedgerArea);
        ReleaseIn(kLedgerArea);
      } else {
        report.Skipped("fa_N rekord " + std::to_string(fa->RecNo()) + ": usuniecie (brak kontrahenta)");
      }
      continue;
    }
    const std::string key = f.Text("KTO") + odb;
    // The empty starting key means nothing is flushed before the first record; the last group is
    // flushed after the loop.
    if (key != party) {
      if (!party.empty()) AddToParty(party.substr(0, 1), party.substr(1), wn, ma, report);
      party = key;
      wn = ma = 0;
    }
    const double kurs = f.Num("KURS");
    wn += InHomeCurrency(f.Num("OBWN"), kurs);
    ma += InHomeCurrency(f.Num("OBMA"), kurs);
  }
  if (!party.empty()) AddToParty(party.substr(0, 1), party.substr(1), wn, ma, report);
  (void)fa->SetOrder(order);
  // Any skip in the run, including one made while zeroing, makes the recount report failure.
  return report.complete();
}

bool TypeDToO(int area, RunReport& report) {
  runtime::Table* t = TableIn(area);
  // Tables without a KTO field are left alone and give false.
  if (t == nullptr || t->FieldIndex("KTO") < 0) return false;
  RecordFields f(t);
  const int order = t->Order();
  (void)t->SetOrder(0);
  for ((void)t->GoTop(); !t->Eof(); (void)t->Skip()) {
    if (f.Text("KTO") != "D") continue;
    if (!LockIn(area, kTypeWait)) {
      report.Skipped("obszar " + std::to_string(area) + " rekord " + std::to_string(t->RecNo()) + ": KTO D na O");
      continue;
    }
    f.Put("KTO", Value("O"));
    ReleaseIn(area);
  }
  (void)t->SetOrder(order);
  return true;
}

bool MergeSuppliers(RunReport& report) {
  // Areas 5 to 9 have D changed to O wherever they are open; the results are ignored.
  for (int area = 5; area <= 9; ++area) (void)TypeDToO(area, report);
  runtime::Table* zd = TableIn(PartyArea("D"));
  runtime::Table* zo = TableIn(kCustomerArea);
  if (zd == nullptr || zo == nullptr) return false;
  RecordFields from(zd), to(zo);
  const int order = zd->Order();
  (void)zd->SetOrder(0);
  for ((void)zd->GoTop(); !zd->Eof(); (void)zd->Skip()) {
    const std::string odb = from.Text("ODB");
    // A supplier whose code already exists in zo is not moved, and no merge of the two records is
    // attempted.
    if (Trim(odb).empty() || SeekIn(kCustomerArea, maintenance::PadRight(odb, 8))) continue;
    if (!AppendIn(kCustomerArea, kTotalsWait)) {
      report.Skipped("dostawca " + Trim(odb) + ": przeniesienie do zo");
      continue;
    }
    // Every zd field is copied by name, including the totals, which the recount below replaces.
    for (int i = 0; i < zd->FieldCount(); ++i) to.Put(zd->Field(i).name, zd->Get(i));
    ReleaseIn(kCustomerArea);
  }
  (void)zd->SetOrder(order);
  return RecountTotals(report);
}

}  // namespace

bool TOTAL_ALT_F2() {
  runtime::RoutineFrame frame("TOTAL_ALT_F2");
  RunReport report("TOTAL_ALT_F2");
  return RecountTotals(report);
}

bool SCAL_ZO_ZD() {
  runtime::RoutineFrame frame("SCAL_ZO_ZD");
  RunReport report("SCAL_ZO_ZD");
  return MergeSuppliers(report);
}

// True only when the table has KTO and no change was skipped.
bool KTO_WITH_D(int area) {
  RunReport report("KTO_WITH_D");
  return TypeDToO(area, report) && report.complete();
}

// True only when the table is open and no party was skipped.
bool OBWN_OBMA_W0(int area) {
  RunReport report("OBWN_OBMA_W0");
  return ZeroParties(area, report) && report.complete();
}

bool KTO_OBWN(const std::string& type_and_party) {
  RunReport report("KTO_OBWN");
  // The first character is the type and the rest is the code, so fewer than two characters cannot
  // name a party.
  if (type_and_party.size() < 2) return false;
  return FindOrCreateParty(type_and_party.substr(0, 1), type_and_party.substr(1), "", kTotalsWait, report);
}

}  // namespace serwis::settlement
