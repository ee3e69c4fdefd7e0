/*
 * Computes the net and VAT amounts of register lines and adds them into per-document records.
 * LineValueOf values a line using flags that PrepareDocument derives from the kind's description
 * and the recipient. AddLine puts the amounts into the bucket BucketOf picks from the rate code.
 * TotalByDocument merges records that share a DocumentKey; receipts marked by MarkAsMergedReceipt
 * share one key per day. RecomputeMergedDay then re-splits each rated bucket's VAT from its gross.
 */
#include "export/vat_aggregation.h"

#include <algorithm>
#include <numeric>

#include "export/export_text.h"
#include "runtime/conversions.h"

namespace serwis::export_ {

using runtime::NEWROUND;

// Only the first two characters count: "22" and "23" share a bucket, as do " 7" and " 8", and "12"
// and " 6". Any other code, " 5" for one, falls into k03.
Bucket BucketOf(std::string_view code) {
  std::string_view c = code.substr(0, std::min<size_t>(2, code.size()));
  if (c == "22" || c == "23") return Bucket::k22;
  if (c == " 7" || c == " 8") return Bucket::k07;
  if (c == " 0") return Bucket::k00;
  if (c == "ZW") return Bucket::kZW;
  if (c == "NP") return Bucket::kNP;
  if (c == "12" || c == " 6") return Bucket::k12;
  return Bucket::k03;
}

namespace {
bool Has(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}
}  // namespace

void PrepareDocument(LineValueInput& in) {
  // Only the kinds the rules ask about are searched.
  const bool purchase = in.kind_s_z == "Z";
  // opis_half is the only flag for D kinds; half_text covers purchases and RD kinds and also
  // searches the recipient.
  in.opis_half = in.kind_s_z == "D" && Has(in.kind_opis, " 50/50 ");
  in.half_text = (purchase || in.kind_r_p + in.kind_s_z == "RD") &&
                 (Has(in.kind_opis, " 50/50 ") || Has(in.kind_opis, "50\\50") ||
                  Has(in.odbiorca, " 50/50 ") || Has(in.odbiorca, "50\\50"));
  in.internal_text = purchase && (Has(in.kind_opis, "WEWN") || Has(in.kind_opis, "ODWROTNE"));
  in.prepared = true;
}

LineValue LineValueOf(const LineValueInput& given) {
  LineValueInput prepared_copy;
  const LineValueInput* p = &given;
  // An unprepared input is copied and prepared here, so the caller's input stays unchanged.
  if (!given.prepared) {
    prepared_copy = given;
    PrepareDocument(prepared_copy);
    p = &prepared_copy;
  }
  const LineValueInput& in = *p;
  const bool purchase = in.kind_s_z == "Z";
  // The cases are tried in order and the first match wins. A D kind without the 50/50 description
  // is valued as quantity times cena0, rounded to 2 places, with no VAT.
  if (in.kind_s_z == "D" && !in.opis_half) return {NEWROUND(in.ilosc * in.cena0, 2), 0};
  if (in.stored_values) return {in.wartosc, in.podatek};
  const bool half = in.half_text;
  // Half deduction: wartosc 100 and podatek 20 give VAT 10 and a value of 110, the other half
  // going into the value.
  if ((purchase || in.kind_r_p + in.kind_s_z == "RD") && half && !in.no_half_vat) {
    double vat = NEWROUND(in.podatek / 2, 2);
    return {in.wartosc + in.podatek - vat, vat};
  }
  const double rate_pct = runtime::Val(in.podatek0);  // "ZW", "NP" read as 0
  // VAT is recomputed from the rate text. For a foreign amount, kurs wins over kurs_1, and without
  // both a currency and a positive rate the stored amounts are kept. For example, ilosc 2, dolar_i
  // 10, kurs 4.5 and podatek0 "23" give a value of 90 and VAT of 20.7.
  if (purchase && in.internal_text) {
    if (in.dolar_i != 0) {
      const bool currency = !IsBlank(in.waluta);
      double rate = 0;
      if (in.kurs_1 > 0 && currency) rate = in.kurs_1;
      if (in.kurs > 0 && currency) rate = in.kurs;
      if (rate == 0) return {in.wartosc, in.podatek};
      double value = NEWROUND(in.ilosc * in.dolar_i * rate, 6);
      return {value, NEWROUND(value * rate_pct / 100, 6)};
    }
    return {in.wartosc, NEWROUND(in.wartosc * rate_pct / 100, 6)};
  }
  if (in.kind_s_z == "S" && in.kurs > 0 && !IsBlank(in.waluta))
    return {NEWROUND(in.wartosc * in.kurs, 6), NEWROUND(in.podatek * in.kurs, 6)};
  return {in.wartosc, in.podatek};
}

// A zero rate returns the amount untouched; otherwise amount times rate is rounded half away from
// zero to 6 places.
double WARTOSC_FE(double amount, double rate) {
  return rate == 0 ? amount : runtime::RoundHalfAway(amount * rate, 6);
}
double PODATEK_FE(double amount, double rate) { return WARTOSC_FE(amount, rate); }

// For sales not priced net, the value is gross: value 123 with VAT 23 adds 123 to brutto and 100
// to the net bucket. Otherwise the value is net and brutto grows by value plus VAT.
void AddLine(WorkRecord& r, Bucket bucket, const LineValue& v, bool sale, bool net_priced) {
  Buckets& b = r.b;
  double net = v.value, vat = v.vat;
  if (sale && !net_priced) {
    r.brutto += v.value;
    net = v.value - v.vat;
  } else {
    r.brutto += v.value + v.vat;
  }
  switch (bucket) {
    case Bucket::k22: b.n22 += net, b.p22 += vat; break;
    case Bucket::k07: b.n07 += net, b.p07 += vat; break;
    case Bucket::k12: b.n12 += net, b.p12 += vat; break;
    case Bucket::k03: b.n03 += net, b.p03 += vat; break;
    // The 0, ZW and NP buckets hold net only. Any VAT given for them counts in brutto but in no
    // VAT bucket.
    case Bucket::k00: b.n00 += net; break;
    case Bucket::kZW: b.nzw += net; break;
    case Bucket::kNP: b.nnp += net; break;
  }
  // netto is recomputed from the seven net buckets rather than added to.
  r.netto = b.n22 + b.n07 + b.n00 + b.nzw + b.nnp + b.n12 + b.n03;
}

void MarkGoodsClass(WorkRecord& r, int n) {
  // Any n outside 1..13 is ignored. The flag string is resized to 13 with blanks, and n 5 sets its
  // fifth character to '1'.
  if (n < 1 || n > 13) return;
  r.gtu.resize(13, ' ');
  r.gtu[size_t(n - 1)] = '1';
}

bool MergesAsReceipt(std::string_view kind, std::string_view receipt_kinds) {
  // The trimmed kind, framed in commas, is searched for inside ",SD,", so only SD itself matches
  // there; any other kind must be listed in `receipt_kinds`.
  std::string framed = "," + AllTrim(kind) + ",";
  return Has(",SD,", framed) || IsListedReceiptKind(kind, receipt_kinds);
}

// Blank number and recipient, plus kind SD, give every receipt of one date the same DocumentKey,
// so TotalByDocument merges them.
void MarkAsMergedReceipt(WorkRecord& r) {
  r.rd = "SD ";
  r.nrd = std::string(8, ' ');
  r.odb = std::string(8, ' ');
  r.typ_dok = "RO    ";
}

// Date, then kind padded to 3, then number padded to 8, so sorting on the key orders records by
// date first.
std::string DocumentKey(const WorkRecord& r) {
  return runtime::Dtos(r.data) + PadRight(r.rd, 3) + PadRight(r.nrd, 8);
}

std::vector<WorkRecord> TotalByDocument(const std::vector<WorkRecord>& records) {
  std::vector<size_t> order(records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::vector<std::string> keys;
  keys.reserve(records.size());
  for (const WorkRecord& r : records) keys.push_back(DocumentKey(r));
  // The stable sort keeps input order within a key, so the first record of each key supplies every
  // field that is not summed.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<WorkRecord> out;
  for (size_t k = 0; k < order.size(); ++k) {
    const WorkRecord& r = records[order[k]];
    if (k > 0 && keys[order[k]] == keys[order[k - 1]]) {
      WorkRecord& t = out.back();
      t.wartosc0 += r.wartosc0, t.netto += r.netto, t.brutto += r.brutto;
      Buckets& a = t.b;
      const Buckets& b = r.b;
      a.n22 += b.n22, a.n07 += b.n07, a.n00 += b.n00, a.nzw += b.nzw, a.nnp += b.nnp;
      a.n12 += b.n12, a.n03 += b.n03;
      a.p22 += b.p22, a.p07 += b.p07, a.p12 += b.p12, a.p03 += b.p03;
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// Each rated bucket is re-split from its gross: net 100 with VAT 22.99 at 23 gives gross 122.99,
// VAT NEWROUND(122.99*23/123, 2) = 23.00 and net 99.99. from_2011 picks 23, 8, 6 and 5 instead of
// 22, 7, 12 and 3. The 0, ZW and NP buckets are left as they are.
void RecomputeMergedDay(WorkRecord& r, bool from_2011) {
  Buckets& b = r.b;
  auto redo = [](double& net, double& vat, double rate) {
    double gross = net + vat;
    vat = NEWROUND(gross * rate / (100 + rate), 2);
    net = gross - vat;
  };
  redo(b.n22, b.p22, from_2011 ? 23 : 22);
  redo(b.n07, b.p07, from_2011 ? 8 : 7);
  redo(b.n12, b.p12, from_2011 ? 6 : 12);
  redo(b.n03, b.p03, from_2011 ? 5 : 3);
  r.netto = b.n22 + b.n07 + b.n00 + b.nzw + b.nnp + b.n12 + b.n03;
}

}  // namespace serwis::export_
