// Steps 3-6 of the settlement rebuild: the matching transactions of fa_nx
// grouped into packages; a package whose debit and credit balance and whose
// every entry finds its open settlement marks them, and the marked
// settlements are then taken off their parties and deleted.
#include <cstdint>
#include <vector>

#include "platform/test_stop.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "settlement/rebuild_steps.h"
#include "ui/message_window.h"

namespace serwis::settlement {
namespace {

using maintenance::Trim;
using runtime::Value;

// Writes the work mark of the current record of `area` when it differs.
void Mark(int area, const std::string& mark, RunReport& report, const char* table) {
  const RecordFields& f = FieldsIn(area);
  if (f.Text("ZAP") == mark || (mark == " " && f.Text("ZAP").empty())) return;
  if (!LockIn(area, kMarkWait)) {
    report.Skipped(std::string(table) + " rekord " + std::to_string(TableIn(area)->RecNo()) + ": znacznik ZAP");
    return;
  }
  f.Put("ZAP", Value(mark));
  ReleaseIn(area);
}

// One entry of a package, as read from fa_nx.
struct Entry {
  std::uint32_t recno = 0;
  std::string rd, nrd, kto, odb, mag, tresc;
  runtime::Date data;
  double obwn = 0, obma = 0, kurs = 0;
  std::vector<std::pair<std::string, Value>> fields;  // a compensation's fields, for APP_FA_N_KO
};

struct Package {
  std::string key;
  std::vector<Entry> entries;
  double wn = 0, ma = 0;
};

Entry ReadEntry(runtime::Table& nx) {
  const RecordFields& f = FieldsIn(kMatchesArea);
  Entry e;
  e.recno = nx.RecNo();
  e.rd = f.Text("RD");
  e.nrd = f.Text("NRD");
  e.kto = f.Text("KTO");
  e.odb = f.Text("ODB");
  e.mag = f.Text("MAG");
  e.tresc = f.Text("TRESC");
  e.data = f.Date("DATA");
  e.obwn = f.Num("OBWN");
  e.obma = f.Num("OBMA");
  e.kurs = f.Num("KURS");
  if (e.rd == "KO ")  // only a compensation may be copied into fa_N
    for (int i = 0; i < nx.FieldCount(); ++i) e.fields.emplace_back(nx.Field(i).name, nx.Get(i));
  return e;
}

std::string Money(double v) { return runtime::Str(v, 12, 2); }

// The first open settlement of the entry's kind and number equal to it and
// not yet marked, made current in fa_N; false when there is none.
bool FindOpenItem(const Entry& e) {
  runtime::Table* fa = TableIn(kLedgerArea);
  const std::string key = e.rd + maintenance::PadRight(e.nrd, 8);
  if (!SeekIn(kLedgerArea, key)) return false;
  const RecordFields& f = FieldsIn(kLedgerArea);
  const bool rates = f.Has("KURS");
  for (; !fa->Eof(); (void)fa->Skip()) {
    if (f.Text("RD") + maintenance::PadRight(f.Text("NRD"), 8) != key) return false;
    const std::string zap = f.Text("ZAP");
    if (zap == "." || zap == "x") continue;
    if (f.Text("KTO") != e.kto || f.Text("ODB") != e.odb || f.Date("DATA") != e.data || f.Text("MAG") != e.mag)
      continue;
    if (Money(f.Num("OBWN")) != Money(e.obwn) || Money(f.Num("OBMA")) != Money(e.obma)) continue;
    if (f.Text("TRESC").substr(0, 12) != e.tresc.substr(0, 12)) continue;
    if (rates && runtime::Str(f.Num("KURS"), 12, 6) != runtime::Str(e.kurs, 12, 6)) continue;
    return true;
  }
  return false;
}

// APP_FA_N_KO: the compensation entry appended to fa_N marked "."; negated,
// its debit and credit change sign and a negative side moves to the other
// column, so that only one side is non-zero.
bool AppendCompensation(const Entry& e, bool negate, RunReport& report, std::vector<std::uint32_t>* appended) {
  if (!AppendIn(kLedgerArea, kMarkWait)) {
    report.Skipped("kompensata " + e.rd + Trim(e.nrd) + " w fa_N");
    return false;
  }
  runtime::Table* fa = TableIn(kLedgerArea);
  const RecordFields& f = FieldsIn(kLedgerArea);
  for (const auto& [name, value] : e.fields)
    if (name != "R_DATA" && name != "R_CZAS") f.Put(name, value);
  double wn = e.obwn, ma = e.obma;
  if (negate) {
    wn = -wn;
    ma = -ma;
    if (wn < 0) {
      ma -= wn;
      wn = 0;
    }
    if (ma < 0) {
      wn -= ma;
      ma = 0;
    }
  }
  f.Put("OBWN", Value(wn));
  f.Put("OBMA", Value(ma));
  f.Put("ZAP", Value("."));
  appended->push_back(fa->RecNo());
  ReleaseIn(kLedgerArea);
  return true;
}

// POPRAW_7NAX for the settlements this package marked: their marks are
// cleared again (marks of other packages stay).
void ClearMarks(const std::vector<std::uint32_t>& marked, RunReport& report) {
  runtime::Table* fa = TableIn(kLedgerArea);
  for (std::uint32_t recno : marked) {
    if (!fa->GoTo(recno).ok()) continue;
    Mark(kLedgerArea, " ", report, "fa_N");
  }
}

// ZLA_PACZKA: the package is left as it is in the matching history (never
// deleted: it is the record of what the operator matched) and reported;
// what its check marked or appended in fa_N is undone.
void BadPackage(const Package& p, const Entry& unmatched, const std::vector<std::uint32_t>& marked,
                const std::vector<std::uint32_t>& appended, RunReport& report) {
  ClearMarks(marked, report);
  runtime::Table* fa = TableIn(kLedgerArea);
  for (std::uint32_t recno : appended) {
    if (!fa->GoTo(recno).ok()) continue;
    if (!LockIn(kLedgerArea, kMarkWait)) {
      report.Skipped("fa_N rekord " + std::to_string(recno) + ": usuniecie kompensaty");
      continue;
    }
    (void)DeleteIn(kLedgerArea);
    ReleaseIn(kLedgerArea);
  }
  report.Note("Pomijam pakiet " + p.key + ": " + unmatched.rd + Trim(unmatched.nrd) + " bez rozrachunku");
}

// SPR_PACZKE. True when the package was matched.
bool CheckPackage(const Package& p, RunReport& report) {
  if (p.entries.empty() || Money(p.wn) != Money(p.ma)) return false;
  std::vector<std::uint32_t> marked, appended;
  for (const Entry& e : p.entries) {
    if (FindOpenItem(e)) {
      if (!LockIn(kLedgerArea, kMarkWait)) {
        report.Skipped("fa_N " + e.rd + Trim(e.nrd) + ": znacznik pakietu " + p.key);
        BadPackage(p, e, marked, appended, report);
        return false;
      }
      FieldsIn(kLedgerArea).Put("ZAP", Value("."));
      marked.push_back(TableIn(kLedgerArea)->RecNo());
      ReleaseIn(kLedgerArea);
      continue;
    }
    if (e.rd == "KO ") {
      if (marked.empty()) continue;  // a compensation before any match is passed over
      if (AppendCompensation(e, false, report, &appended) && AppendCompensation(e, true, report, &appended)) continue;
    }
    BadPackage(p, e, marked, appended, report);
    return false;
  }
  return !marked.empty();
}

}  // namespace

void ResetMarks(RunReport& report) {
  runtime::Table* fa = TableIn(kLedgerArea);
  const int order = fa->Order();
  (void)fa->SetOrder(0);
  for ((void)fa->GoTop(); !fa->Eof(); (void)fa->Skip()) Mark(kLedgerArea, " ", report, "fa_N");
  (void)fa->SetOrder(order);
  runtime::Table* nx = TableIn(kMatchesArea);
  if (nx == nullptr) return;
  RecordFields f(nx);
  const int nx_order = nx->Order();
  (void)nx->SetOrder(0);
  for ((void)nx->GoTop(); !nx->Eof(); (void)nx->Skip())
    Mark(kMatchesArea, f.Text("RD") == "KO " ? "x" : " ", report, "fa_nx");
  (void)nx->SetOrder(nx_order);
  platform::stop_point("ZO_FN_KOR:marks");
}

bool CheckPackages(RunReport& report) {
  runtime::Table* nx = TableIn(kMatchesArea);
  if (nx == nullptr) return false;
  RecordFields f(nx);
  if (!f.Has("R_DATA") || !f.Has("R_CZAS")) return false;
  ui::OKNO_("Sprawdzam rozrachunki (2)", 1.0);
  runtime::Table* fa = TableIn(kLedgerArea);
  const int fa_order = fa->Order();
  (void)fa->SetOrder(1);
  const int order = nx->Order();
  (void)nx->SetOrder(0);
  bool any = false;
  Package package;
  for ((void)nx->GoTop(); !nx->Eof(); (void)nx->Skip()) {
    const std::string kto = f.Text("KTO");
    if (PartyArea(kto) == 0 || Trim(f.Text("ODB")).empty()) {
      if (LockIn(kMatchesArea, kMarkWait)) {
        (void)DeleteIn(kMatchesArea);
        ReleaseIn(kMatchesArea);
      } else {
        report.Skipped("fa_nx rekord " + std::to_string(nx->RecNo()) + ": usuniecie (brak kontrahenta)");
      }
      continue;
    }
    const std::string key = runtime::Dtos(f.Date("R_DATA")) + f.Text("R_CZAS");
    if (key != package.key) {
      any = CheckPackage(package, report) || any;
      package = Package{key, {}, 0, 0};
    }
    package.entries.push_back(ReadEntry(*nx));
    package.wn += package.entries.back().obwn;
    package.ma += package.entries.back().obma;
  }
  any = CheckPackage(package, report) || any;
  (void)nx->SetOrder(order);
  (void)fa->SetOrder(fa_order);
  platform::stop_point("ZO_FN_KOR:packages");
  return any;
}

// ZALATW_X.
void SettleMatched(RunReport& report) {
  ui::OKNO_("Sprawdzam rozrachunki (3)", 1.0);
  runtime::Table* fa = TableIn(kLedgerArea);
  const RecordFields& f = FieldsIn(kLedgerArea);
  const int order = fa->Order();
  (void)fa->SetOrder(0);
  int n = 0;
  for ((void)fa->GoTop(); !fa->Eof(); (void)fa->Skip()) {
    const std::string zap = f.Text("ZAP");
    if (zap != "." && zap != "x") continue;
    const std::string kto = f.Text("KTO"), odb = f.Text("ODB");
    const int area = PartyArea(kto);
    if (area == 0) continue;
    const std::uint32_t recno = fa->RecNo();
    const double kurs = f.Num("KURS");
    const double wn = InHomeCurrency(f.Num("OBWN"), kurs), ma = InHomeCurrency(f.Num("OBMA"), kurs);
    const std::string what = "fa_N " + f.Text("RD") + Trim(f.Text("NRD")) + ", kontrahent " + kto + Trim(odb);
    if (!FindOrCreateParty(kto, odb, "", kPartyWait, report)) continue;
    if (!LockIn(area, kPartyWait)) {
      report.Skipped(what + ": rozliczenie");
      continue;
    }
    if (!LockIn(kLedgerArea, kMarkWait)) {
      ReleaseIn(area);
      report.Skipped(what + ": rozliczenie");
      continue;
    }
    const RecordFields& party = FieldsIn(area);
    party.Put("OBWN", Value(party.Num("OBWN") - wn));
    party.Put("OBMA", Value(party.Num("OBMA") - ma));
    (void)DeleteIn(kLedgerArea);
    ReleaseIn(kLedgerArea);
    ReleaseIn(area);
    if (fa->RecNo() != recno) (void)fa->GoTo(recno);
    if (++n == 1) platform::stop_point("ZO_FN_KOR:settling");
  }
  (void)fa->SetOrder(order);
}

}  // namespace serwis::settlement
