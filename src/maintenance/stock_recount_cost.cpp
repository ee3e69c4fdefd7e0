// Recount steps 5m-5p: the costs of receipts (the moving average) and of
// issues.
#include <cmath>

#include "maintenance/record_fields.h"
#include "maintenance/stock_recount_internal.h"
#include "runtime/conversions.h"

namespace serwis::maintenance::recount {

using runtime::NEWROUND;

namespace {

bool IsBoOrWz(const std::string& rd) { return rd == "BO " || rd == "WZ "; }
bool Retail(const std::string& s_z) { return s_z == "X" || s_z == "Y"; }

double Average(double stock, double cost, double quantity, double price) {
  return (stock * cost + quantity * price) / (stock + quantity);
}

// The price a receipt enters the average with: in złoty for a purchase in
// a foreign currency.
double EntryPrice(const Recount& r, const Line& l) {
  if (ForeignPurchase(r, l)) return NEWROUND(l.cena * r.kurs, 4);
  return Retail(l.s_z) ? l.cena0 : l.cena;
}

bool FromAugust2012(const Recount& r) { return r.year > 2012 || (r.year == 2012 && r.month >= 8); }

// n. Sales and corrections. True when a purchase correction keeps its cost
// and bypasses the receipt rules.
bool SalesAndCorrections(Recount& r, Line& l, Item& it, bool repriceable) {
  const Switches& sw = r.sw;
  const std::string rs = l.rp_sz();
  if (!sw.odch && (!r.second || it.ilosc >= 0)) {
    if (l.s_z == "S" && l.r_p != "K") l.cena0 = it.cena0;
    if (rs == "KS" && sw.uzgodnij_minus && (it.ilosc != 0 || it.b_p_i != 0 || it.b_r_i != 0)) l.cena0 = it.cena0;
  }
  if (rs == "KS" && repriceable && (l.cena0 == 0 || sw.helvan || sw.korekta_kor || sw.faryna_hurt))
    l.cena0 = it.cena0;
  if (rs == "KZ" && sw.tenwal && ((l.ilosc < 0 && it.ilosc != 0) || (l.ilosc > 0 && it.ilosc < 0)))
    l.cena0 = it.cena0;
  if (rs != "KZ" || !(r.mode == "R" || (l.ilosc < 0 && !sw.odch))) return false;
  if (sw.dusko && FromAugust2012(r)) l.cena0 = l.cena;
  if (r.mode == "R" && l.ilosc > 0 && it.ilosc >= 0 && !l.averaged()) {
    const double entry = Retail(l.s_z) ? l.cena0 : l.cena;
    it.cena0 = sw.tenwal ? l.cena : Average(it.ilosc, it.cena0, l.ilosc, entry);
    l.upust0 = kAveraged;
  }
  return true;
}

// o. The moving average of a receipt.
void ReceiptCost(Recount& r, Line& l, Item& it, const Kind* k, bool repriceable) {
  const Switches& sw = r.sw;
  const std::string kind_rs = k != nullptr ? k->rp_sz() : l.rp_sz();
  // 1.
  if ((kind_rs == "PZ" || (k != nullptr && k->cuv == "C") || l.rp_sz() == "KZ") && repriceable) l.cena0 = l.cena;
  // 2-3.
  const double entry = EntryPrice(r, l);
  const double stock = it.ilosc, q = l.ilosc;
  double average;
  if (q > 0 && stock >= 0) average = Average(stock, it.cena0, q, entry);
  else if (q > 0) average = entry;
  else average = NEWROUND(stock + q, 2) == 0 ? entry : it.cena0;
  if (sw.helvan) average = it.cena0;
  if (sw.luxa && (kind_rs == "PZ" || kind_rs == "PD") && q > 0 && stock <= q) average = l.cena;
  // 4.
  if (repriceable && kind_rs == "PD" && stock != 0) {
    l.cena0 = it.cena0;
    l.upust0 = kAveraged;
  }
  const bool foreign = ForeignPurchase(r, l);
  const double foreign_cost = NEWROUND(l.cena * r.kurs, 4);
  if (r.mode == "K") {
    // 8. Mode "K": purchases set the cost outright.
    if (l.rp_sz() == "KZ") it.oferta = "K";
    if (l.s_z == "Z" && q > 0) {
      if (!l.averaged()) it.cena0 = foreign ? foreign_cost : (Trim(it.oferta) == "K" ? l.cena : average);
      l.upust0 = kAveraged;
    } else if (!l.averaged()) {
      it.cena0 = average;
      l.upust0 = kAveraged;
    }
  } else {
    // 5.
    if (!l.averaged()) {
      it.cena0 = average;
      l.upust0 = kAveraged;
    }
    // 6.
    if (!sw.odch && !IsBoOrWz(l.rd)) {
      if ((stock != 0 && average <= 0 && it.cena0 <= 0) || stock == 0) it.cena0 = foreign ? foreign_cost : l.cena0;
    }
  }
  TraceStep(r, "5o", l, it);
  // 7.
  if (l.s_z == "Z") it.cena_pz = foreign && l.rd.rfind("PZ", 0) == 0 ? foreign_cost : l.cena;
}

// p. The cost of an issue.
void IssueCost(Recount& r, Line& l, Item& it, bool repriceable) {
  const Switches& sw = r.sw;
  if (repriceable && l.r_p != "K" && l.rd != "BO ") {
    l.cena0 = it.cena0;
    if (it.cena_pz > 0 && !sw.odch) l.cena0 = it.cena0 > 0 ? it.cena0 : it.cena_pz;
  }
  if (it.cena_pz == 0 && it.ilosc == 0 && !IsBoOrWz(l.rd)) {
    it.cena0 = l.cena0;
    it.cena_pz = l.cena0;
  }
  if (l.rp_sz() == "RD" && l.rd == "PR-") l.cena = l.cena0;
  // A retail return on a stock that stays positive enters the average.
  if (l.r_p == "R" && l.s_z == "X" && l.ilosc < 0 && it.ilosc - l.ilosc > 0 && !l.averaged()) {
    it.cena0 = Average(it.ilosc, it.cena0, -l.ilosc, l.cena0);
    l.upust0 = kAveraged;
  }
  TraceStep(r, "5p", l, it);
}

}  // namespace

void ReceiptAndIssueCosts(Recount& r, Line& l, Item& it, const Kind* k, bool repriceable) {
  // m. Items without an opening balance.
  if (it.b_bo_i == 0 && !r.sw.odch && it.cena_01 != 0 && it.ilosc == 0 && !IsBoOrWz(l.rd)) it.cena0 = it.cena_01;
  const bool kept_cost = SalesAndCorrections(r, l, it, repriceable);
  TraceStep(r, "5n", l, it);
  if (l.Receipt()) {
    if (!kept_cost) ReceiptCost(r, l, it, k, repriceable);
  } else {
    IssueCost(r, l, it, repriceable);
  }
  // A re-priceable line of a receipt kind that is itself neither a
  // purchase, a receipt nor a correction is valued at its price.
  if (repriceable && k != nullptr && k->r_p == "P" && l.s_z != "Z" && l.r_p != "P" && l.r_p != "K" && l.cena0 == 0)
    l.cena0 = l.cena;
  if (l.rd != "SD " && !(l.rd == "RT " && l.s_z == "D") && !ForeignPurchase(r, l))
    l.wartosc = NEWROUND(l.ilosc * l.cena, 2);
}

}  // namespace serwis::maintenance::recount
