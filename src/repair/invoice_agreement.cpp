// UZGODNIJ_FV: invoices up to 16.03.2021 agreed with their lines. Each
// line's VAT is worked out again from its value (net lines: value x rate;
// gross lines: the VAT contained in the value), the header takes the sums,
// and a non-cash invoice's open settlement takes the gross amount, the
// party's debit turnover changing by the same difference.
//
// Everything but the party's turnover is set, not added, so a second run
// changes nothing. The party's turnover is added to: the journal
// HH\uzgodnij_fv.jrn announces the settlement's change (its old and new
// amount) before it is written and the party's turnover as it was before
// it is changed, so that a run stopped between the two writes finishes
// the change once at its next start.
#include <cmath>
#include <map>

#include "platform/test_stop.h"
#include "repair/change_journal.h"
#include "repair/document_prices.h"
#include "repair/document_transfer.h"
#include "repair/repair_jobs.h"
#include "repair/stock_key.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"

namespace serwis::repair {
namespace {

constexpr const char* kJob = "UZGODNIJ_FV";

bool Near(double a, double b) { return std::fabs(a - b) < 0.005; }

// The invoice's open settlement of this month (not of warehouse "0").
uint32_t OpenSettlement(const Record& header) {
  uint32_t found = 0;
  EachUnderKey(kLedgerArea, header.Raw("RD") + header.Raw("NRD"), [&](const Record& s) {
    if (found == 0 && s.Raw("MAG") != "0") found = s.table()->RecNo();
  });
  return found;
}

// Positions the settlements on the open settlement of the invoice whose
// header is record `invoice`.
bool PositionSettlement(uint32_t invoice) {
  runtime::Table* headers = runtime::WorkAreas::Global().TableAt(kHeadersArea);
  if (!headers->GoTo(invoice).ok() || headers->Eof()) return false;
  const uint32_t found = OpenSettlement(Record(headers));
  return found != 0 && runtime::WorkAreas::Global().TableAt(kLedgerArea)->GoTo(found).ok();
}

// A settlement change announced in the journal.
// It names the invoice by its header record (headers keep their record
// numbers; settlements may be packed by a rebuild between two runs).
struct Adjustment {
  uint32_t invoice = 0;
  double before = 0, after = 0;  // the settlement's OBWN
  std::string party;
  bool party_known = false;      // the party's OBWN before was announced
  double party_before = 0;
};

class Agreement {
 public:
  explicit Agreement(SkippedWrites& skipped) : journal_(PeriodFile("uzgodnij_fv.jrn")), skipped_(skipped) {}

  std::vector<Adjustment> Interrupted() const {
    std::map<uint32_t, Adjustment> open;
    for (const auto& e : journal_.Load()) {
      const uint32_t rec = e.size() >= 2 ? static_cast<uint32_t>(std::stoul(e[1])) : 0;
      if (e[0] == "S" && e.size() >= 5) {
        open[rec] = Adjustment{rec, runtime::Val(e[2]), runtime::Val(e[3]), Fit(e[4], 8), false, 0};
      } else if (e[0] == "P" && e.size() >= 3 && open.count(rec)) {
        open[rec].party_known = true;
        open[rec].party_before = runtime::Val(e[2]);
      } else if (e[0] == "D") {
        open.erase(rec);
      }
    }
    std::vector<Adjustment> out;
    for (auto& [rec, a] : open) out.push_back(a);
    return out;
  }

  // Announces and makes the settlement's change and the party's.
  bool Adjust(Adjustment& a, bool announce) {
    if (announce && !Journal({"S", std::to_string(a.invoice), JournalNumber(a.before), JournalNumber(a.after),
                              Trim(a.party)}))
      return false;
    runtime::Table* fa = runtime::WorkAreas::Global().TableAt(kLedgerArea);
    if (!PositionSettlement(a.invoice)) return false;
    if (Near(Record(fa).Num("OBWN"), a.before) &&
        !WriteLocked(kLedgerArea, 30, skipped_, "fa_N " + Record(fa).Raw("RD") + Record(fa).Raw("NRD"), "OBWN",
                     [&](const Record& s) { s.Put("OBWN", runtime::Value(a.after)); }))
      return false;
    platform::stop_point("UZGODNIJ_FV:settlement");
    if (!SeekIn(kCustomerArea, a.party)) {
      skipped_.Add("zo " + Trim(a.party), "OBWN - brak kontrahenta");
      return false;
    }
    bool written = false;
    WriteLocked(kCustomerArea, 30, skipped_, "zo " + Trim(a.party), "OBWN", [&](const Record& p) {
      const double now = p.Num("OBWN");
      if (!a.party_known) {
        if (!Journal({"P", std::to_string(a.invoice), JournalNumber(now)})) return;
        platform::stop_point("UZGODNIJ_FV:party-announced");
      } else if (!Near(now, a.party_before)) {
        written = true;  // changed before the stop
        return;
      }
      p.Put("OBWN", runtime::Value(runtime::NEWROUND(now + a.after - a.before, 2)));
      written = true;
    });
    if (!written) return false;
    platform::stop_point("UZGODNIJ_FV:party");
    return Journal({"D", std::to_string(a.invoice)});
  }

  void Complete() { journal_.Remove(); }

 private:
  bool Journal(const std::vector<std::string>& words) {
    if (!journal_.Write(words)) throw runtime::RuntimeError("zapis dziennika " + PeriodFile("uzgodnij_fv.jrn"));
    return true;
  }
  ChangeJournal journal_;
  SkippedWrites& skipped_;
};

// The VAT of a line worked out from its value and rate.
double LineVat(const Record& line) {
  const double rate = runtime::Val(line.Raw("PODATEK0"));
  const double value = line.Num("WARTOSC");
  return line.Raw("NB") == "B" ? runtime::NEWROUND(value * rate / (100 + rate), 2)
                               : runtime::NEWROUND(value * rate / 100, 2);
}

struct Totals {
  double net = 0, vat = 0;
};

// Every line of the invoice with its VAT set again; the invoice's sums.
Totals AgreeLines(const Record& header, SkippedWrites& skipped) {
  Totals t;
  EachUnderKey(kLinesArea, header.Raw("RD") + header.Raw("NRD"), [&](const Record& line) {
    const double vat = LineVat(line);
    if (!Near(line.Num("PODATEK"), vat))
      WriteLocked(kLinesArea, 30, skipped, LineName(line), "PODATEK",
                  [&](const Record& l) { l.Put("PODATEK", runtime::Value(LineVat(l))); });
    t.vat += vat;
    t.net += line.Raw("NB") == "B" ? line.Num("WARTOSC") - vat : line.Num("WARTOSC");
  });
  t.net = runtime::NEWROUND(t.net, 2);
  t.vat = runtime::NEWROUND(t.vat, 2);
  return t;
}

bool FirstOrder(int area) {
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(area);
  return t != nullptr && t->OrderCount() >= 1 && t->SetOrder(1).ok();
}

}  // namespace

bool UZGODNIJ_FV() {
  SkippedWrites skipped(kJob);
  if (!FirstOrder(kHeadersArea) || !FirstOrder(kLinesArea) || !FirstOrder(kLedgerArea) || !PartiesByCode())
    return false;
  Agreement agreement(skipped);
  bool complete = true;
  for (Adjustment& a : agreement.Interrupted()) complete = agreement.Adjust(a, false) && complete;

  const runtime::Date last = runtime::MakeDate(2021, 3, 16);
  runtime::Table* headers = runtime::WorkAreas::Global().TableAt(kHeadersArea);
  const auto invoices =
      RecordsWhere(kHeadersArea, [&](const Record& h) { return h.Raw("RD") == "FV " && h.DateOf("DATA") <= last; });
  for (uint32_t rec : invoices) {
    if (!headers->GoTo(rec).ok() || headers->Eof()) continue;
    const Totals t = AgreeLines(Record(headers), skipped);
    (void)headers->GoTo(rec);
    const Record h(headers);
    const bool cash = h.Raw("SPZ") == "G";
    const double gross = runtime::NEWROUND(t.net + t.vat, 2);
    const double kwota = cash ? gross : 0;
    if (!Near(h.Num("NETTO"), t.net) || !Near(h.Num("VAT"), t.vat) || !Near(h.Num("KWOTA"), kwota))
      WriteLocked(kHeadersArea, 30, skipped, HeaderName(h), "NETTO,VAT,KWOTA", [&](const Record& w) {
        w.Put("NETTO", runtime::Value(t.net));
        w.Put("VAT", runtime::Value(t.vat));
        w.Put("KWOTA", runtime::Value(kwota));
      });
    if (cash) continue;
    if (!PositionSettlement(rec)) continue;
    const Record s = Record::InArea(kLedgerArea);
    if (Near(s.Num("OBWN"), gross)) continue;
    Adjustment a{rec, s.Num("OBWN"), gross, s.Raw("ODB"), false, 0};
    complete = agreement.Adjust(a, true) && complete;
  }
  CommitTables({kLinesArea, kHeadersArea, kLedgerArea, kCustomerArea});
  if (complete && skipped.none()) agreement.Complete();
  return Finish(skipped, "", 0) && complete;
}

}  // namespace serwis::repair
