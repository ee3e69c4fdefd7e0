/*
 * Records a posted document against its contractor in two phases. PlanReceivable reads the
 * document kind from its dictionary and the document's values, and computes, without writing
 * anything, what goes on the contractor's OBWN/OBMA totals and into the settlement ledger.
 * WriteReceivable then raises the totals under a lock and writes the ledger entry through
 * WriteEntry. The document comes either from the run variables or from the header under the
 * headers area's cursor. ContractorTotals reads the totals before the writes, so that a caller can
 * keep them and pass them back with `guarded` to finish a stopped run without raising the totals
 * twice.
 */
#include "till/receivable.h"

#include <cmath>

#include "platform/test_stop.h"
#include "production/production_support.h"
#include "opening/store_area_numbers.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "store/net_routines.h"
#include "till/till_lookup.h"

namespace serwis::till {
namespace {

using maintenance::Contains;
using maintenance::PadRight;
using maintenance::Trim;
using production::FieldsIn;
using production::RecordFields;
using production::SeekIn;
using runtime::Date;
using runtime::Value;

using store::kHeadersArea;
using store::kKindsArea;
using store::kLedgerArea;
// Wait passed to every lock and append here.
constexpr double kWait = 15;

// Two decimals, with halves rounded away from zero.
double Round2(double v) { return runtime::RoundHalfAway(v, 2); }

// A missing variable, or one that holds no date, gives an empty Date.
Date DateVar(std::string_view name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_date() ? v->date() : Date{};
}

// The contractor table of a party: "O" customers (area 3), "D" 103, "P"
// 104, "F" 203; with the call's arguments always 203.
int ContractorArea(bool with_arguments, const std::string& party) {
  if (with_arguments) return 203;
  if (party == "D") return 103;
  if (party == "P") return 104;
  if (party == "F") return 203;
  return 3;
}

// JEST_RR: a purchase kind subject to the farmer-invoice deduction. The
// warehouse system enables it by marker: "ROLNIK.RR" from period 07.2009
// on, "ROLNIK.AA" for documents before 15 December 2009.
bool JEST_RR(Date data) {
  const std::string hh = production::TextVar("HH");  // "yy\mm"
  // Worked example: HH "09\07" gives yy 9, and its first character is not '9', so the century is
  // 2000. That makes 2000*12 + 9*12 + 7 = 2009*12 + 7, which meets the threshold. "98\05" counts
  // from 1900. A value shorter than 5 characters gives 2000*12, which is below the threshold.
  const int yy = hh.size() >= 5 ? std::atoi(hh.substr(0, 2).c_str()) : 0;
  const int months = ((hh.size() >= 5 && hh[0] == '9') ? 1900 : 2000) * 12 + yy * 12 +
                     (hh.size() >= 5 ? std::atoi(hh.substr(3, 2).c_str()) : 0);
  if (months >= 2009 * 12 + 7 && store::FILE_X("ROLNIK.RR")) return true;
  // ROLNIK.AA depends only on the document's date, not on HH.
  return store::FILE_X("ROLNIK.AA") && data < runtime::MakeDate(2009, 12, 15);
}

bool IssueType(const std::string& r_p, const std::string& s_z) {
  // Issue kinds: R_P "R" or "M", or R_P "K" with S_Z "S". Receipt kinds: R_P "P", or "K" with "Z".
  return r_p == "R" || r_p == "M" || r_p + s_z == "KS";
}
bool ReceiptType(const std::string& r_p, const std::string& s_z) { return r_p == "P" || r_p + s_z == "KZ"; }

// The settlement entry of this document for the contractor and party; with
// `reusable` the entry of a document saved again (same kind and number, the
// same month, MAG other than "0"), deleted or not.
bool FindEntry(const ReceivablePlan& plan, bool reusable) {
  runtime::Table* t = production::TableIn(kLedgerArea);
  // Order 0, as tested below, means no rd+nrd order was found, and the ledger is then scanned in
  // record order.
  const int order = OrderStartingWith(t, "rd+nrd");
  (void)t->SetOrder(order);
  RecordFields e(t);
  auto month = [](Date d) {
    int y = 0, m = 0, day = 0;
    (void)runtime::SplitDate(d, &y, &m, &day);
    // A month index, so a December and a January a year apart do not compare equal.
    return y * 12 + m;
  };
  auto matches = [&] {
    // Entries with MAG "0" never match.
    if (e.Text("RD") != plan.doc.rd || e.Text("NRD") != plan.doc.nrd || e.Text("MAG") == "0") return false;
    // A reusable entry ignores deletion, contractor and party, and needs only the same kind,
    // number and month.
    if (reusable) return month(e.Date("DATA")) == month(plan.doc.data);
    // ODB is stored padded to 8 characters and KTO is compared trimmed.
    return !t->Deleted() && e.Text("ODB") == PadRight(plan.contractor, 8) && Trim(e.Text("KTO")) == plan.party;
  };
  if (order != 0 && !reusable) {
    (void)t->Seek(Value(plan.doc.rd + plan.doc.nrd), true);
    for (; !t->Eof() && e.Text("RD") == plan.doc.rd && e.Text("NRD") == plan.doc.nrd; (void)t->Skip(1))
      if (matches()) return true;
    return false;
  }
  // Deleted entries are met only in record order read record by record.
  (void)t->SetOrder(0);
  // Record numbers 1 to RecCount; records that GoTo cannot reach are skipped.
  for (uint32_t r = 1; r <= t->RecCount(); ++r)
    if (t->GoTo(r).ok() && matches()) return true;
  return false;
}

bool WriteEntry(const ReceivablePlan& plan, bool guarded) {
  const ReceivableDocument& d = plan.doc;
  production::AreaKeeper keep({kLedgerArea});
  // Guarded: an entry that already exists was written by the stopped run, so nothing is written
  // and the call succeeds.
  if (guarded && FindEntry(plan, false)) return true;
  bool reused = false;
  // A resaved document overwrites its earlier entry, recalled if it was deleted, under the lock.
  // Otherwise a new record is appended. If the lock or the append fails, false is returned with
  // nothing written.
  if (d.resave && FindEntry(plan, true)) {
    if (!production::LockIn(kLedgerArea, kWait)) return false;
    if (production::TableIn(kLedgerArea)->Deleted()) (void)production::TableIn(kLedgerArea)->Recall();
    reused = true;
  } else if (!production::AppendIn(kLedgerArea, kWait)) {
    return false;
  }
  (void)reused;
  RecordFields e = FieldsIn(kLedgerArea);
  const bool issue = IssueType(plan.r_p, plan.s_z), receipt = ReceiptType(plan.r_p, plan.s_z);
  const bool farmer = plan.s_z == "Z" && plan.deduction != 0;
  e.Put("ODB", Value(plan.contractor));
  e.Put("DATA", Value(d.data));
  e.Put("MAG", Value(d.mag));
  e.Put("RD", Value(d.rd));
  e.Put("NRD", Value(d.nrd));
  // An existing TRESC of "!!!" is kept; every other text is replaced by the trimmed recipient.
  if (Trim(e.Text("TRESC")) != "!!!") e.Put("TRESC", Value(Trim(d.odbiorca)));
  e.Put("SPZ", Value(plan.kind));
  e.Put("TEZ", Value(d.tez));
  // The due date is the document's day count plus TEZ, with the fraction dropped; TEZ 14 gives 14
  // days after DATA.
  e.Put("TERMIN", Value(Date{d.data.day + static_cast<int32_t>(d.tez)}));
  e.Put("KTO", Value(plan.party));
  e.Put("OBWN", Value(issue ? plan.value : plan.paid));
  // With a deduction, a receipt puts value minus deduction in OBMA (value 1000, deduction 2 gives
  // 998), and any other kind puts 0.
  if (farmer)
    e.Put("OBMA", Value(receipt ? Round2(plan.value - plan.deduction) : 0.0));
  else
    e.Put("OBMA", Value(receipt ? plan.value : plan.paid));
  // On a resave these fields are written even when they are empty or zero, so a reused entry takes
  // the document's current currency.
  if ((d.kurs != 0 && !Trim(d.waluta).empty()) || d.resave) {
    e.Put("KURS", Value(d.kurs));
    e.Put("WALUTA", Value(d.waluta));
    e.Put("WALUTA_X", Value(d.waluta_x));
    e.Put("KURS_1", Value(d.kurs));
  }
  production::ReleaseIn(kLedgerArea);
  return true;
}

// The contractor record of the plan under the cursor; "POLKARD " and
// "ESERVICE" are made when missing.
bool SeekContractor(const ReceivablePlan& plan, bool create) {
  runtime::Table* t = production::TableIn(plan.area);
  if (t == nullptr) return false;
  const int order = OrderStartingWith(t, "odb");
  (void)t->SetOrder(order);
  const std::string code = PadRight(plan.contractor, 8);
  // Seeks only when an index on odb exists; otherwise every record is scanned.
  if (order != 0 ? SeekIn(plan.area, code) : false) return true;
  if (order == 0) {
    RecordFields c(t);
    for ((void)t->GoTop(); !t->Eof(); (void)t->Skip(1))
      if (c.Text("ODB") == code) return true;
  }
  // Only POLKARD and ESERVICE are created, and only when `create` is set and the append succeeds.
  if (!create || (code != "POLKARD " && code != "ESERVICE") || !production::AppendIn(plan.area, kWait)) return false;
  // Made with its code as its name.
  RecordFields c(t);
  c.Put("ODB", Value(code));
  c.Put("NODB", Value(code));
  production::ReleaseIn(plan.area);
  return true;
}

}  // namespace

ReceivableDocument DocumentFromVariables() {
  using production::NumVar;
  using production::TextVar;
  ReceivableDocument d;
  // Padded to 3 and 8 characters so that rd+nrd matches the header and ledger keys.
  d.rd = PadRight(TextVar("M_RD"), 3);
  d.nrd = PadRight(TextVar("M_NRD"), 8);
  d.data = DateVar("M_DATA");
  d.mag = TextVar("M_MAG");
  d.odb = TextVar("M_ODB");
  d.spz = TextVar("M_SPZ");
  d.odbiorca = TextVar("M_ODBIORCA");
  d.tez = NumVar("M_TEZ");
  d.wartosc = NumVar("M_WARTOSC");
  d.paid = NumVar("M_WPLATA");
  d.resave = NumVar("KLUCZ") == 2;
  const std::string wal = Trim(TextVar("M_WAL"));
  // Blank or PLN clears the global currency variables themselves, not only this document's copy,
  // before they are read below.
  if (wal.empty() || wal == "PLN") {
    for (const char* v : {"M_WALUTA", "M_WALUTA_X"}) production::SetVar(v, Value(""));
    production::SetVar("M_KURS", Value(0.0));
  }
  d.waluta = TextVar("M_WALUTA");
  d.waluta_x = TextVar("M_WALUTA_X");
  d.kurs = NumVar("M_KURS");
  production::AreaKeeper keep({kHeadersArea});
  runtime::Table* h = production::TableIn(kHeadersArea);
  if (h != nullptr) {
    (void)h->SetOrder(OrderStartingWith(h, "rd+nrd"));
    // With no header found, NETTO and VAT stay 0.
    if (SeekIn(kHeadersArea, d.rd + d.nrd)) {
      d.netto = FieldsIn(kHeadersArea).Num("NETTO");
      d.vat = FieldsIn(kHeadersArea).Num("VAT");
    }
  }
  return d;
}

ReceivableDocument DocumentFromHeader() {
  RecordFields h = FieldsIn(kHeadersArea);
  ReceivableDocument d;
  d.rd = PadRight(h.Text("RD"), 3);
  d.nrd = PadRight(h.Text("NRD"), 8);
  d.data = h.Date("DATA");
  d.mag = h.Text("MAG");
  d.odb = h.Text("ODB");
  d.spz = h.Text("SPZ");
  d.odbiorca = h.Text("ODBIORCA");
  d.tez = h.Num("TEZ");
  d.netto = h.Num("NETTO");
  d.vat = h.Num("VAT");
  // Taken from the header's NETTO plus VAT, not from a stored total.
  d.wartosc = Round2(d.netto + d.vat);
  d.paid = h.Num("KWOTA");
  const std::string wal = Trim(h.Text("WALUTA"));
  // Blank or PLN leaves the currency fields empty and the rate at 0.
  if (!wal.empty() && wal != "PLN") {
    d.waluta = h.Text("WALUTA");
    d.waluta_x = h.Text("WALUTA_X");
    d.kurs = h.Num("KURS");
  }
  return d;
}

ReceivablePlan PlanReceivable(const ReceivableDocument& doc, bool with_arguments, const std::string& kind,
                              const std::string& party, const std::string& contractor) {
  ReceivablePlan plan;
  plan.doc = doc;
  std::string opis;
  {
    production::AreaKeeper keep({kKindsArea});
    runtime::Table* kinds = production::TableIn(kKindsArea);
    if (kinds != nullptr) (void)kinds->SetOrder(OrderStartingWith(kinds, "rd"));
    // With no kind record, R_P, S_Z and party stay empty, so the kind counts as neither an issue
    // nor a receipt.
    if (kinds != nullptr && SeekIn(kKindsArea, doc.rd)) {
      RecordFields k = FieldsIn(kKindsArea);
      opis = k.Text("OPIS");
      plan.r_p = k.Text("R_P");
      plan.s_z = k.Text("S_Z");
      plan.party = Trim(k.Text("KTO"));
    }
  }
  plan.kind = with_arguments ? kind : doc.spz;
  if (with_arguments) plan.party = party;
  plan.contractor = with_arguments ? contractor : doc.odb;
  plan.area = ContractorArea(with_arguments, plan.party);
  // 1. What is never recorded (and nothing without a document).
  if (Trim(doc.rd).empty() || Trim(doc.nrd).empty()) return plan;
  runtime::Table* ledger = production::TableIn(kLedgerArea);
  // A pro forma document, or a ledger that is missing or has no MAG field, also returns false with
  // nothing recorded.
  if (Contains(opis, "PROFORMA") || Contains(doc.odbiorca, "PROFORMA") || ledger == nullptr ||
      ledger->FieldIndex("MAG") < 0)
    return plan;
  // A POLKARD call of kind "C" while POLKARD.--- exists returns true and records nothing.
  if (with_arguments && Trim(contractor) == "POLKARD" && plan.kind == "C" && store::FILE_X("POLKARD.---")) {
    plan.result = true;
    return plan;
  }
  // 2. Value and paid amount.
  plan.paid = doc.paid;
  if (plan.s_z == "S") {
    plan.value = Round2(doc.netto + doc.vat);
  } else if (plan.s_z == "Z" && (Contains(opis, "WEWN") || Contains(opis, "ODWROTNE"))) {
    // A purchase whose kind is internal or reverse charge is valued at net before 2019-11-01 and
    // at gross from then on. A nonzero payment is then set to that value.
    plan.value = doc.data < runtime::MakeDate(2019, 11, 1) ? doc.netto : Round2(doc.netto + doc.vat);
    if (plan.paid != 0) plan.paid = plan.value;
  } else {
    plan.value = doc.wartosc;
  }
  // 3. The farmer-invoice deduction.
  const bool farmer = plan.s_z == "Z" && Contains(opis, "ROLNIK") && !Contains(opis, "ROLNIK.---");
  if (farmer && plan.value != 0 && JEST_RR(doc.data)) {
    const Date threshold = DateVar("M_DATA_RR");
    // No deduction when M_DATA_RR is set, is not 2001-01-01, the document is dated on or after it,
    // and its net is under 500.
    const bool small = !threshold.empty() && threshold != runtime::MakeDate(2001, 1, 1) && doc.data >= threshold &&
                       doc.netto < 500;
    // 0.1% of net: a net of 1234 gives 1.23, or 1 when ROLNIK.RR0 exists.
    if (!small) plan.deduction = runtime::RoundHalfAway(0.001 * doc.netto, store::FILE_X("ROLNIK.RR0") ? 0 : 2);
  }
  // 4. The contractor's totals.
  if (IssueType(plan.r_p, plan.s_z)) {
    double v = plan.value, p = plan.paid;
    // Sales with WAL.DBF and a rate other than 0 or 1 are converted by the rate: a value of 100 at
    // rate 4.5 gives 450.
    if (plan.s_z == "S" && store::FILE_X("WAL.DBF") && doc.kurs != 0 && doc.kurs != 1)
      v = Round2(v * doc.kurs), p = Round2(p * doc.kurs);
    plan.add_obwn = v;
    plan.add_obma = p;
  } else if (farmer) {
    // A farmer purchase raises only OBMA, by the value less the deduction, even when the deduction
    // is 0.
    plan.add_obma = Round2(plan.value - plan.deduction);
  } else {
    // Every other kind puts the payment on OBWN and the value on OBMA.
    plan.add_obwn = plan.paid;
    plan.add_obma = plan.value;
  }
  plan.record = true;
  plan.result = true;
  return plan;
}

bool ContractorTotals(const ReceivablePlan& plan, double* obwn, double* obma) {
  production::AreaKeeper keep({plan.area});
  // False, with the outputs untouched, when the contractor record is missing.
  if (!SeekContractor(plan, false)) return false;
  RecordFields c = FieldsIn(plan.area);
  *obwn = c.Num("OBWN");
  *obma = c.Num("OBMA");
  return true;
}

bool WriteReceivable(const ReceivablePlan& plan, bool guarded, double obwn, double obma) {
  // A plan that records nothing succeeds without writing.
  if (!plan.record) return true;
  bool ok = production::TableIn(plan.area) != nullptr;
  if (ok) {
    production::AreaKeeper keep({plan.area});
    // Both of these contractors are created when missing on every call, whatever the plan's own
    // contractor is; the results are ignored.
    for (const char* own : {"POLKARD ", "ESERVICE"}) {
      ReceivablePlan made = plan;
      made.contractor = own;
      (void)SeekContractor(made, true);
    }
    // A missing contractor leaves the totals unraised and `ok` true, and the entry is still
    // written.
    if (SeekContractor(plan, false)) {
      RecordFields c = FieldsIn(plan.area);
      // Compared and raised under the lock (which reads the record again),
      // so another station's change made meanwhile is built on, never lost.
      if (production::LockIn(plan.area, kWait)) {
        // Within half a cent of the totals from before, so rounding in the stored numbers does not
        // count as a change.
        const bool before = std::fabs(c.Num("OBWN") - obwn) < 0.005 && std::fabs(c.Num("OBMA") - obma) < 0.005;
        // An unguarded call always raises. A guarded call raises only when the totals are
        // unchanged; totals that already equal before plus the raise mean the stopped run made it,
        // and nothing is done.
        if (!guarded || before) {
          c.Put("OBWN", Value(Round2(c.Num("OBWN") + plan.add_obwn)));
          c.Put("OBMA", Value(Round2(c.Num("OBMA") + plan.add_obma)));
        } else if (std::fabs(c.Num("OBWN") - Round2(obwn + plan.add_obwn)) >= 0.005 ||
                   std::fabs(c.Num("OBMA") - Round2(obma + plan.add_obma)) >= 0.005) {
          // Changed since the stopped run: whether its raise was made
          // cannot be told; taken as made, and said.
          runtime::AppendErrorLog("obroty kontrahenta " + Trim(plan.contractor) + ": naleznosc " + plan.doc.rd +
                                      Trim(plan.doc.nrd) + " przyjeta za zapisana - sprawdz OBWN/OBMA",
                                  "ILE_WPLACA");
        }
        production::ReleaseIn(plan.area);
      } else {
        // A failed lock marks the call failed, but the entry below is still attempted.
        ok = false;
      }
    }
  }
  platform::stop_point("ILE_WPLACA:totals");
  // WriteEntry runs whether the totals were written or not, because it comes first in the
  // expression.
  return WriteEntry(plan, guarded) && ok;
}

bool ILE_WPLACA(bool with_arguments, const std::string& kind, const std::string& party,
                const std::string& contractor) {
  const ReceivablePlan plan = PlanReceivable(DocumentFromVariables(), with_arguments, kind, party, contractor);
  if (!plan.record) return plan.result;
  // Unguarded, so the zero totals are never compared.
  return WriteReceivable(plan, false, 0, 0);
}

}  // namespace serwis::till
