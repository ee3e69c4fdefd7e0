// Recount steps 5q-5r and 6: the VAT of a line, the header of its document
// (found, or made again) with its totals, and the pass over the headers.
#include <cmath>

#include "maintenance/record_fields.h"
#include "maintenance/stock_recount_internal.h"
#include "runtime/conversions.h"
#include "store/dbf_table.h"

namespace serwis::maintenance::recount {

using runtime::NEWROUND;
using runtime::Status;
using runtime::Value;

namespace {

// Text made only of spaces counts as blank.
bool Blank(const std::string& text) { return Trim(text).empty(); }
bool Retail(const std::string& s_z) { return s_z == "X" || s_z == "Y"; }

// The exempt codes ZW and NP carry a rate of 0. Any other code is read as a number after trimming,
// so "23" gives 23.
double Rate(const std::string& code) {
  const std::string c = Trim(code);
  return c == "ZW" || c == "NP" ? 0 : runtime::Val(c);
}

// Gives the tax contained in a gross amount. For example, 123.00 at a rate of 23 gives 123 * 23 /
// 123 = 23.00.
double Gross(double value, double rate) { return value * rate / (rate + 100); }

// Maps the KTO code to the party table's work area: D to 103 (zd), P to 104 (zp), F to 203 (zf),
// and any other code to the customer area.
int PartyArea(const std::string& kto) {
  if (kto == "D") return 103;
  if (kto == "P") return 104;
  if (kto == "F") return 203;
  return kCustomerArea;
}

// The party's name and tax number, blank when it is unknown.
std::pair<std::string, std::string> Party(const std::string& kto, const std::string& odb) {
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(PartyArea(kto));
  // The result is an empty pair when the party table is not open, the party code is blank, the
  // seek fails or the party is not found.
  if (t == nullptr || Blank(odb) || !t->Seek(Value(odb), false).ok() || !t->Found()) return {};
  const Fields f(t);
  return {f.Text(f.Of("NODB")), f.Text(f.Of("REGON"))};
}

// True only when the date splits and its year and month match the period being recounted.
bool InPeriod(const Recount& r, runtime::Date d) {
  int y = 0, m = 0, day = 0;
  return runtime::SplitDate(d, &y, &m, &day) && y == r.year && m == r.month;
}

}  // namespace

// Works out the VAT that the line contributes to its header, by the document kind. As side effects
// it may reprice the line (CENA, CENA0, WARTOSC, NB, PODATEK0), and it sets the line's own PODATEK
// by separate rules. With a null kind, only the final rounding and the PODATEK rule apply.
double LineVat(Recount& r, Line& l, Item& it, const Kind* k, bool repriceable) {
  double rate = Rate(l.podatek0);
  double vat = l.podatek;
  const double q = l.ilosc;
  auto revalue = [&] { l.wartosc = NEWROUND(q * l.cena, 2); };
  // Reprices an internal document at cost: the price becomes the cost price, the value is
  // recomputed, and both tax figures become 0.
  auto internal_c = [&] {
    l.cena = l.cena0;
    revalue();
    l.podatek = 0;
    vat = 0;
  };
  if (k != nullptr) {
    const bool issue_kind = k->r_p == "R" || k->rp_sz() == "KS";
    const bool receipt_kind = k->r_p == "P" || k->rp_sz() == "KZ";
    if (issue_kind && k->s_z == "D" && k->cuv == "C") {
      if (repriceable) internal_c();
    } else if (issue_kind && Retail(k->s_z)) {
      const bool pz = Contains(k->opis, "(PZ)");
      if (l.s_z == "D" || Blank(l.podatek0) || pz) {
        // A (PZ) kind takes the stock item's receipt price for a line that is not itself a
        // receipt, when that price is positive.
        if (!l.Receipt() && pz && it.cena_pz > 0) l.cena = l.cena0 = it.cena_pz;
        l.podatek0 = it.podatek0;
        rate = Rate(l.podatek0);
        // The net price is grossed up by the item's rate. For example, 10.00 at 23 becomes 12.30,
        // and NB "0" then marks the line as grossed up.
        l.cena = NEWROUND(l.cena * (1 + rate / 100), 2);
        revalue();
        l.nb = "0";
      }
      // An X kind without (PZ) taxes the value at cost price. Other kinds take the tax contained
      // in the gross value, for example 2 × 12.30 = 24.60 at 23 gives 4.60.
      vat = k->s_z == "X" && !pz ? NEWROUND(q * it.cena0, 2) * rate / 100 : Gross(NEWROUND(q * l.cena, 2), rate);
    } else if (issue_kind && k->s_z == "S" && l.nb == "B") {
      vat = Gross(NEWROUND(q * l.cena, 2), rate);
    } else if (issue_kind && (k->s_z == "D" || (k->s_z == "S" && l.nb == "N"))) {
      if (k->s_z == "D" && Retail(l.s_z)) {
        // A retail line under a D kind is brought back to net. For example, 12.30 / 1.23 = 10.00,
        // and NB becomes "N".
        l.cena = NEWROUND(l.cena / (1 + rate / 100), 2);
        revalue();
        l.nb = "N";
      }
    } else if (receipt_kind) {
      if (k->rp_sz() == "PX") vat = NEWROUND(q * l.cena0, 2) * rate / 100;
      else if (k->rp_sz() == "PY") vat = Gross(NEWROUND(q * l.cena, 2), rate);
    } else if (k->r_p == "M") {
      if (k->s_z == "X") vat = NEWROUND(q * it.cena0, 2) * rate / 100;
      else if (k->s_z == "Y") vat = Gross(NEWROUND(q * l.cena, 2), rate);
      else if (k->s_z == "D" && (k->cuv == "U" || k->cuv == "V")) vat = NEWROUND(q * l.cena, 2) * rate / 100;
      else if (k->s_z == "D" && k->cuv == "C" && repriceable) internal_c();
    }
  }
  vat = NEWROUND(vat, 2);
  // X lines are taxed on their cost value. S and Z lines keep their stored PODATEK. Every other
  // line takes the VAT worked out above.
  if (l.s_z == "X") l.podatek = NEWROUND(NEWROUND(q * l.cena0, 2) * rate / 100, 2);
  else if (l.s_z != "S" && l.s_z != "Z") l.podatek = vat;
  if (k != nullptr) {
    // The line takes the kind's S_Z only after all the checks above have used its previous S_Z.
    l.s_z = k->s_z;
    // An issue line with a positive quantity, whose kind code has '-' as its third character,
    // takes the stock item's cost price.
    if (repriceable && l.r_p == "R" && q > 0 && k->rd.size() >= 3 && k->rd[2] == '-') l.cena0 = it.cena0;
  }
  TraceStep(r, "5q", l, it);
  return vat;
}

// Positions the headers table on the line's document header, making a blank header when none
// exists. It then copies the line's fields into the header and caches header values in r for later
// steps. If appending fails, r.header stays false, so AddToHeader adds nothing.
void StartDocument(Recount& r, Line& l) {
  r.doc = l.rd + l.nrd;
  runtime::Table* h = r.dowod.table();
  const Fields& f = r.dowod;
  (void)h->SetOrder(1);
  // The seek looks up RD+NRD under order 1, which is set just above.
  r.header = h->Seek(Value(r.doc), false).ok() && h->Found();
  const int spz = f.Of("SPZ");
  if (!r.header) {
    if (!h->AppendBlank().ok()) {
      Report("Nie odtworzono naglowka " + l.rd + l.nrd);
      r.header = false;
      r.doc_date = {};
      return;
    }
    r.header = true;
    const auto [name, tax] = Party(l.kto, l.odb);
    f.Put(f.Of("RD"), Value(l.rd));
    f.Put(f.Of("NRD"), Value(l.nrd));
    f.Put(f.Of("NODB"), Value(name));
    f.Put(f.Of("REGON"), Value(tax));
    // The checks run in order, so a sale or purchase with a blank party gets "G" before the
    // purchase rule ("P") is tried.
    std::string pay = "B";
    if ((l.s_z == "S" || l.s_z == "Z") && Blank(l.odb)) pay = "G";
    else if (l.s_z == "Z") pay = "P";
    else if (l.rd == "WZ ") pay = "B";
    else if (l.r_p == "R" && (l.s_z == "S" || Retail(l.s_z))) pay = "T";
    f.Put(spz, Value(pay));
    f.Put(f.Of("ODBIORCA"), Value("naglowek odtworzony przez VAT"));
    // Counts recreated headers, and a notice asks the user to check each one.
    ++r.kept;
    Notice("Sprawdz " + l.rd + l.nrd, 9);
  } else if (Blank(f.Text(spz))) {
    // An existing header without a payment code gets "B" for WZ documents and "T" for all others.
    f.Put(spz, Value(l.rd == "WZ " ? "B" : "T"));
  }
  f.Put(f.Of("R_P"), Value(l.r_p));
  f.Put(f.Of("S_Z"), Value(l.s_z));
  f.Put(f.Of("MAG"), Value(l.mag));
  f.Put(f.Of("KTO"), Value(l.kto));
  f.Put(f.Of("ODB"), Value(l.odb));
  const int data = f.Of("DATA");
  const runtime::Date date = f.Date(data);
  // A header dated outside the period would carry its lines out of it (and
  // the next recount would delete them): it takes the line's date.
  if (date.empty() || !InPeriod(r, date)) {
    if (!date.empty()) Report("Sprawdz " + l.rd + l.nrd + " - data naglowka spoza okresu");
    f.Put(data, Value(l.data));
  }
  // The date is read back, so the cached date is the one the header now holds.
  r.doc_date = f.Date(data);
  r.kurs = f.Num(f.Of("KURS"));
  r.header_odbiorca = f.Text(f.Of("ODBIORCA"));
  r.header_tez = f.Num(f.Of("TEZ"));
  r.header_spz = f.Text(spz);
}

// Adds one line to its header's totals. WARTOSC0 always grows by the cost value. NETTO grows by an
// amount that depends on the line: an X line sets NETTO to WARTOSC0 outright, and a retail line
// also resets VAT to 0 each time.
void AddToHeader(Recount& r, const Line& l, const Kind* k, double vat) {
  if (!r.header) return;
  const Fields& f = r.dowod;
  const int wartosc0 = f.Of("WARTOSC0"), netto = f.Of("NETTO"), vat_f = f.Of("VAT"), opa = f.Of("OPA");
  const double cost_value = NEWROUND(l.ilosc * l.cena0, 2);
  f.Put(wartosc0, Value(f.Num(wartosc0) + cost_value));
  f.Put(vat_f, Value(f.Num(vat_f) + vat));
  if (l.s_z == "X") {
    f.Put(netto, Value(f.Num(wartosc0)));
  } else if (l.nb == "B") {
    // For a gross line the net part is its value minus its VAT: 24.60 - 4.60 = 20.00.
    f.Put(netto, Value(f.Num(netto) + l.wartosc - vat));
  } else if (Retail(l.s_z)) {
    f.Put(netto, Value(f.Num(netto) + l.wartosc));
    f.Put(vat_f, Value(0.0));
  } else if (l.nb == "0" || (l.rd == "RT " && k != nullptr && k->s_z == "D")) {
    f.Put(netto, Value(f.Num(netto) + cost_value));
  } else {
    f.Put(netto, Value(f.Num(netto) + l.wartosc));
  }
  // A packaging line (the opa index) exempt from tax on a sale or purchase document is also added
  // to OPA.
  if ((l.s_z == "S" || l.s_z == "Z") && Trim(l.indeks) == Trim(r.sw.opa) && Trim(l.podatek0) == "ZW")
    f.Put(opa, Value(f.Num(opa) + l.wartosc));
}

// Cleans the headers in one pass. It deletes headers with a blank RD, later copies of a kept
// document, and headers whose lines are gone. It rounds VAT and NETTO, and it sets KWOTA for sale
// documents paid by "G".
void HeaderPass(Recount& r) {
  runtime::Table* h = r.dowod.table();
  runtime::Table* d = r.dow.table();
  const Fields& f = r.dowod;
  const int rd = f.Of("RD"), nrd = f.Of("NRD"), mag = f.Of("MAG"), vat = f.Of("VAT"), netto = f.Of("NETTO");
  const int s_z = f.Of("S_Z"), spz = f.Of("SPZ"), kwota = f.Of("KWOTA"), kwota2 = f.Of("KWOTA2");
  (void)d->SetOrder(1);
  (void)h->SetOrder(1);  // duplicates of a document next to each other, first entered first
  // Only a header confirmed by an existing line sets kept_doc, so records with the same key after
  // it are deleted.
  std::string kept_doc;
  for (Status s = h->GoTop(); s.ok() && !h->Eof(); s = h->Skip(1)) {
    const std::string doc = f.Text(rd) + f.Text(nrd);
    if (Blank(f.Text(rd))) {
      (void)h->Delete();
      continue;
    }
    if (doc == kept_doc) {
      (void)h->Delete();
      continue;
    }
    f.Put(vat, Value(NEWROUND(f.Num(vat), 2)));
    f.Put(netto, Value(NEWROUND(f.Num(netto), 2)));
    if (f.Text(s_z) == "S" && f.Text(spz) == "G") {
      double paid = f.Num(netto) + f.Num(vat);
      // KWOTA2 is subtracted only when that field exists and is positive. For example, 100 + 23 -
      // 50 gives 73.
      if (kwota2 >= 0 && f.Num(kwota2) > 0) paid -= f.Num(kwota2);
      f.Put(kwota, Value(NEWROUND(paid, 2)));
    }
    const std::string m = Trim(f.Text(mag));
    // A header with a blank warehouse, or warehouse "0", is kept without checking for its lines.
    if (m.empty() || m == "0") continue;
    if (d->Seek(Value(doc), false).ok() && d->Found()) {
      kept_doc = doc;
    } else {
      (void)h->Delete();
    }
  }
  Commit(h);
}

}  // namespace serwis::maintenance::recount
