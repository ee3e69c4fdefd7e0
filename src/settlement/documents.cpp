// Step 2 of the settlement rebuild: every document header booked as an open
// settlement of its party, with the party's totals raised.
#include <map>

#include "platform/test_stop.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "settlement/rebuild_steps.h"
#include "ui/message_window.h"

namespace serwis::settlement {
namespace {

using maintenance::Contains;
using maintenance::Trim;
using runtime::Value;

runtime::Date Plus(runtime::Date d, double days) {
  return d.empty() ? d : runtime::Date{d.day + static_cast<int32_t>(days)};
}

// The kinds' descriptions, looked up once per kind and run.
std::map<std::string, std::string> texts;

// The marker files the booking asks about, looked up once per run.
struct Markers {
  // Filled by Read at the start of each BookDocuments run and kept until the next one.
  bool rrr = false, polkard_off = false, rolnik_rr = false, rolnik_aa = false, rolnik_rr0 = false;
  void Read() {
    rrr = Marker("RRR.TXT");
    polkard_off = Marker("POLKARD.---");
    rolnik_rr = Marker("ROLNIK.RR");
    rolnik_aa = Marker("ROLNIK.AA");
    rolnik_rr0 = Marker("ROLNIK.RR0");
  }
};
Markers markers;

// Caches each kind's description, including an empty one for a kind not found, so every kind is
// sought at most once per run; std::map nodes stay put, so the returned reference survives later
// insertions.
const std::string& KindText(const std::string& rd) {
  auto it = texts.find(rd);
  if (it != texts.end()) return it->second;
  std::string opis;
  // SeekIn moves the record pointer of the kinds area.
  if (SeekIn(kKindsArea, rd)) opis = FieldsIn(kKindsArea).Text("OPIS");
  return texts.emplace(rd, opis).first->second;
}

// The period "yy\mm" as year * 12 + month (years "9x" are 19xx).
int PeriodMonths(const std::string& hh) {
  // A text shorter than 5 characters gives 0, which never reaches the 2009 threshold below.
  if (hh.size() < 5) return 0;
  const int yy = std::atoi(hh.substr(0, 2).c_str());
  // E.g. "09\07": yy 9, first digit '0', year 2009, giving 2009 * 12 + 7 = 24115; "98\12" gives
  // 1998 * 12 + 12.
  const int year = (hh[0] == '9' ? 1900 : 2000) + yy;
  return year * 12 + std::atoi(hh.substr(3, 2).c_str());
}

bool FarmerPurchaseAccepted(const Header& h) {
  // Accepted when the period is 2009-07 or later and ROLNIK.RR exists, otherwise only when
  // ROLNIK.AA exists and the document is dated before 2009-12-15.
  if (PeriodMonths(Period()) >= 2009 * 12 + 7 && markers.rolnik_rr) return true;
  return markers.rolnik_aa && h.data < runtime::MakeDate(2009, 12, 15);
}

}  // namespace

Header ReadHeader(const RecordFields& f) {
  Header h;
  h.r_p = f.Text("R_P");
  h.s_z = f.Text("S_Z");
  h.rd = f.Text("RD");
  h.nrd = f.Text("NRD");
  h.mag = f.Text("MAG");
  h.kto = f.Text("KTO");
  h.odb = f.Text("ODB");
  h.spz = f.Text("SPZ");
  h.odbiorca = f.Text("ODBIORCA");
  h.nodb = f.Text("NODB");
  h.waluta = f.Text("WALUTA");
  h.waluta_x = f.Text("WALUTA_X");
  h.data = f.Date("DATA");
  h.netto = f.Num("NETTO");
  h.vat = f.Num("VAT");
  h.reszta = f.Num("RESZTA");
  h.kwota = f.Num("KWOTA");
  h.tez = f.Num("TEZ");
  h.kurs = f.Num("KURS");
  // Both fields must exist for the bonus to count.
  h.has_bonus = f.Has("R_BM") && f.Has("X_BM");
  h.r_bm = f.Num("R_BM");
  h.x_bm = f.Num("X_BM");
  h.y_bm = f.Num("Y_BM");
  h.kwota2 = f.Num("KWOTA2");
  // Must follow the read of KWOTA2; SPZ2 and TEZ2 below are used only by SettledAs.
  h.second_payment = h.Goods() && h.Direction() == "RS" && h.kwota2 > 0;
  h.spz2 = f.Text("SPZ2");
  h.tez2 = f.Num("TEZ2");
  return h;
}

Booking DocumentAmounts(const Header& h) {
  Booking b;
  // a. Value.
  const bool with_rest = h.Goods() && ((h.spz != "G" && h.Receipt()) || (h.Sale() && markers.rrr));
  if (with_rest) {
    // The rest's VAT share in proportion: netto 100, vat 23, reszta 10 gives 10 / 100 * 23 = 2.3
    // and value 135.30; the zero checks also keep netto from being a divisor of 0.
    const double share = h.netto != 0 && h.reszta != 0 && h.vat != 0 ? Round2(h.reszta / h.netto * h.vat) : 0;
    b.value = Round2(h.netto + h.vat + h.reszta + share);
  } else {
    b.value = Round2(h.netto + h.vat);
  }
  // b. Paid.
  if (h.second_payment) {
    b.paid = h.kwota;
  } else if (h.Goods()) {
    // Opening-balance documents and non-G payment forms count as unpaid; form G counts as paid in
    // full.
    b.paid = h.rd == "BO " || h.spz != "G" ? 0 : b.value;
  } else {
    b.paid = h.kwota;
  }
  if (h.Purchase() && b.value != 0) b.levy = FarmerLevy(h, b.value);
  return b;
}

double FarmerLevy(const Header& h, double value) {
  if (value == 0) return 0;
  const std::string& opis = KindText(h.rd);
  // No levy unless the kind's description contains ROLNIK but not ROLNIK.---, and the purchase is
  // accepted above.
  if (!Contains(opis, "ROLNIK") || Contains(opis, "ROLNIK.---") || !FarmerPurchaseAccepted(h)) return 0;
  const runtime::Date threshold = DateVar("M_DATA_RR");
  // A threshold set in M_DATA_RR (and not 2001-01-01) exempts documents on or after it with netto
  // under 500.
  if (!threshold.empty() && threshold != runtime::MakeDate(2001, 1, 1) && h.data >= threshold && h.netto < 500)
    return 0;
  // 0.1% of netto: netto 1234.56 gives 1.23, or 1 when ROLNIK.RR0 exists.
  return runtime::NEWROUND(0.001 * h.netto, markers.rolnik_rr0 ? 0 : 2);
}

// DOW0_POPRAWNY.
bool DocumentSettlement(const Header& h, const Booking& b, RunReport& report) {
  // The result says whether the document counts as settled; BookDocuments ignores it.
  if (h.Sale() && h.spz == "B") return false;
  // Opening-balance documents are never booked; their header is only given payment form B, and a
  // lock failure is reported.
  if (h.rd == "BO ") {
    if (h.spz != "B") {
      if (LockIn(kHeadersArea, kPartyWait)) {
        FieldsIn(kHeadersArea).Put("SPZ", Value("B"));
        ReleaseIn(kHeadersArea);
      } else {
        report.Skipped("dokument " + h.rd + Trim(h.nrd) + ": forma platnosci B");
      }
    }
    return false;
  }
  // Paid forms count as settled without touching any party.
  if ((h.Goods() && h.spz == "G") || h.spz == "B" || (h.spz == "C" && markers.polkard_off)) return true;
  if (Trim(h.odb).empty()) {
    report.Problem("Spz<>G a brak odb. w katalogu: " + h.rd + h.nrd + " - Jak to rozliczyc ?");
    return false;
  }
  // An unknown party type falls back to the "O" party table.
  const std::string kto = PartyArea(h.kto) != 0 ? h.kto : "O";
  // Positions the party record, which BookParty needs to be current.
  if (!FindOrCreateParty(kto, h.odb, h.nodb, kPartyWait, report)) return false;
  BookParty(h, b, report);
  return true;
}

// ILE0_WPLACA. The party is current in its area.
void BookParty(const Header& h, const Booking& b, RunReport& report) {
  // The same fallback as in DocumentSettlement, so both reach the same party area.
  const std::string kto = PartyArea(h.kto) != 0 ? h.kto : "O";
  const int area = PartyArea(kto);
  const std::string what = "dokument " + h.rd + Trim(h.nrd) + ", kontrahent " + kto + Trim(h.odb);
  const bool rate = h.kurs > 0;
  double cv = b.value, cp = b.paid;
  if (rate) {
    // Purchases divide by the rate, other documents multiply: value 400 at rate 4 gives 100 for a
    // purchase, 1600 otherwise.
    cv = h.Purchase() ? Round2(b.value / h.kurs) : Round2(b.value * h.kurs);
    cp = h.Purchase() ? Round2(b.paid / h.kurs) : Round2(b.paid * h.kurs);
  }
  // The party's totals and the settlement go together: a party that cannot
  // be locked leaves the document unbooked (reported), never half booked.
  if (!LockIn(area, kPartyWait)) {
    report.Skipped(what + ": obroty i rozrachunek");
    return;
  }
  const RecordFields& party = FieldsIn(area);
  double wn = 0, ma = 0;
  if (h.Goods()) {
    // Issues put value on debit and payment on credit; other goods documents the reverse,
    // converted only when not purchases, and purchases less the levy.
    if (h.Issue()) {
      wn = rate ? cv : b.value;
      ma = rate ? cp : b.paid;
    } else {
      const bool converted = rate && !h.Purchase();
      wn = converted ? cp : b.paid;
      ma = converted ? cv : b.value;
      if (h.Purchase()) ma -= b.levy;
    }
  } else {
    const double amount = rate ? cp : b.paid;
    (h.rd == "NOU" || h.rd == "KP " ? ma : wn) = amount;
  }
  party.Put("OBWN", Value(party.Num("OBWN") + wn));
  party.Put("OBMA", Value(party.Num("OBMA") + ma));
  // Released before the ledger append, so a failed append leaves the totals raised; the message
  // below says so.
  ReleaseIn(area);

  if (!AppendIn(kLedgerArea, kPartyWait)) {
    report.Skipped(what + ": rozrachunek (obroty kontrahenta zapisane)");
    return;
  }
  const RecordFields& item = FieldsIn(kLedgerArea);
  item.Put("ODB", Value(h.odb));
  item.Put("DATA", Value(h.data));
  item.Put("RD", Value(h.rd));
  item.Put("NRD", Value(h.nrd));
  item.Put("TRESC", Value(h.odbiorca));
  item.Put("KTO", Value(h.kto));
  item.Put("TEZ", Value(h.tez));
  if (h.Goods()) {
    item.Put("MAG", Value(h.mag));
    item.Put("SPZ", Value(h.spz));
    item.Put("TERMIN", Value(Plus(h.data, h.tez)));
    item.Put("OBWN", Value(h.DebitSide() ? b.value : b.paid));
    // Credit is the converted value for a purchase with a rate, the value for receipts, otherwise
    // the payment; purchases always lose the levy.
    double credit = h.Purchase() && rate ? cv : h.Receipt() ? b.value : b.paid;
    if (h.Purchase()) credit -= b.levy;
    item.Put("OBMA", Value(credit));
  } else {
    item.Put("MAG", Value("0"));
    // KP, KW and BDW are settled in form G, PP in P, other kinds get an empty form.
    const std::string spz = h.rd == "KP " || h.rd == "KW " || h.rd == "BDW" ? "G" : h.rd == "PP " ? "P" : "";
    item.Put("SPZ", Value(spz));
    const bool credit = h.rd == "NOU" || h.rd == "KP ";
    item.Put("OBWN", Value(credit ? 0.0 : b.paid));
    item.Put("OBMA", Value(credit ? b.paid : 0.0));
    item.Put("ZAP", Value(" "));
    // Only NOO documents with a term get a due date.
    if (h.rd == "NOO" && h.tez != 0) item.Put("TERMIN", Value(Plus(h.data, h.tez)));
  }
  if (rate) {
    item.Put("KURS", Value(h.kurs));
    item.Put("WALUTA", Value(h.waluta));
    item.Put("WALUTA_X", Value(h.waluta_x));
  }
  ReleaseIn(kLedgerArea);
}

namespace {

// 2e. The sales bonus of a sale with a party, on the customer record.
void SalesBonus(const Header& h, RunReport& report) {
  if (!h.Sale() || Trim(h.odb).empty() || !h.has_bonus) return;
  if (h.r_bm == 0 && h.x_bm == 0 && h.y_bm == 0) return;
  const RecordFields& party = FieldsIn(kCustomerArea);
  if (!party.Has("R_BM") || !party.Has("X_BM")) return;
  // The party type must be that of the customer table or blank.
  if (PartyArea(h.kto) != kCustomerArea && !Trim(h.kto).empty()) return;
  // Customer keys are sought padded to 8 characters.
  if (!SeekIn(kCustomerArea, maintenance::PadRight(h.odb, 8))) return;
  if (!LockIn(kCustomerArea, kPartyWait)) {
    report.Skipped("dokument " + h.rd + Trim(h.nrd) + ": premia kontrahenta O" + Trim(h.odb));
    return;
  }
  party.Put("S_BM", Value(party.Num("S_BM") + h.netto + h.vat));
  party.Put("R_BM", Value(party.Num("R_BM") + h.r_bm));
  // Y_BM is added into X_BM; S_BM gets the gross netto + vat.
  party.Put("X_BM", Value(party.Num("X_BM") + h.x_bm + h.y_bm));
  ReleaseIn(kCustomerArea);
}

// The settlement form of a cash sale paid partly later: its second payment
// form and term (the routine the system hands such a sale to is not part
// of this program).
Header SettledAs(const Header& h, RunReport& report) {
  // second_payment stays true in the copy, so DocumentAmounts still takes KWOTA as paid while the
  // payment form and term become SPZ2 and TEZ2.
  if (!h.second_payment) return h;
  Header settled = h;
  settled.spz = h.spz2;
  settled.tez = h.tez2;
  report.Note("Dokument " + h.rd + Trim(h.nrd) + ": druga platnosc " + runtime::Str(h.kwota2, 12, 2) +
              " rozliczona jako " + h.spz2);
  return settled;
}

}  // namespace

void BookDocuments(RunReport& report) {
  ui::OKNO_("Sprawdzam rozrachunki (1)", 1.0);
  // Both per-run caches are reset before any header is read.
  texts.clear();
  markers.Read();
  runtime::Table* headers = TableIn(kHeadersArea);
  if (headers == nullptr) return;
  RecordFields fields(headers);
  const int order = headers->Order();
  (void)headers->SetOrder(0);
  int n = 0;
  for ((void)headers->GoTop(); !headers->Eof(); (void)headers->Skip()) {
    const Header h = SettledAs(ReadHeader(fields), report);
    const Booking b = DocumentAmounts(h);
    (void)DocumentSettlement(h, b, report);
    SalesBonus(h, report);
    // The named stop point is reached once, after the second header.
    if (++n == 2) platform::stop_point("ZO_FN_KOR:documents");
  }
  (void)headers->SetOrder(order);
}

}  // namespace serwis::settlement
