// Recount steps 5s-5t, 7 and 8: the stock a line moves (with the transfer
// into the target warehouse and the tracking of purchases and sales), the
// value-based cost after the pass, the rebuild to an opening balance of one
// installation, and the end.
#include <cmath>
#include <vector>

#include "maintenance/record_fields.h"
#include "maintenance/stock_recount_internal.h"
#include "maintenance/stock_tracking.h"
#include "runtime/conversions.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::maintenance::recount {

using runtime::NEWROUND;
using runtime::Status;
using runtime::Value;

namespace {

bool Blank(const std::string& text) { return Trim(text).empty(); }

// In a target that already exists, a positive transfer overwrites these fields with the source's
// values.
const char* const kTargetAttributes[] = {"NAZWA", "JM", "SWW", "ODB", "OP", "PKWIU", "T_W_O_K", "PODGRUPA",
                                         "GR_TOW", "CENA_UZ", "NAZWA1"};

// Lines that take goods out: R and M kinds, plus sales corrections (KS).
bool Issue(const Line& l) { return l.r_p == "R" || l.r_p == "M" || l.rp_sz() == "KS"; }

bool SaleKeptStill(const Recount& r, const Line& l, const Item& it) {
  const bool sale = l.rp_sz() == "RS" || l.rp_sz() == "KS";
  // Sales when sales_move is off, and any line on an item of subgroup W or U, leave the stock as
  // it is.
  return (sale && !r.sw.sales_move) || Trim(it.podgrupa) == "W" || Trim(it.podgrupa) == "U";
}

}  // namespace

// The quantity is signed. An issue of 3 at a cost of 2.50 lowers ILOSC by 3, raises B_R_I by 3 and
// adds 7.50 to B_R_W.
void MoveStock(Recount& r, Line& l, Item& it, const Kind*) {
  const double q = l.ilosc;
  if (Issue(l)) {
    if (!SaleKeptStill(r, l, it)) {
      it.ilosc -= q;
      it.b_r_i += q;
      if (l.s_z == "S") it.b_r_i_sd += q;
      it.b_r_w += NEWROUND(q * l.cena0, 2);
    }
  } else if (l.Receipt()) {
    it.ilosc += q;
    it.b_p_i += q;
    const bool foreign_pz = ForeignPurchase(r, l) && l.rd.rfind("PZ", 0) == 0;
    // A foreign PZ is valued at its price times r.kurs rounded to 4 places, not at cena0.
    it.b_p_w += NEWROUND(q * (foreign_pz ? NEWROUND(l.cena * r.kurs, 4) : l.cena0), 2);
    // The recipient comes from a Z line, or from any line when the item has none yet.
    if (!Blank(l.odb) && (l.s_z == "Z" || Blank(it.odb))) it.odb = l.odb;
    if (l.rp_sz() == "PZ" || l.rp_sz() == "KZ")
      it.cena_pz = ForeignPurchase(r, l) ? NEWROUND(l.cena * r.kurs, 4) : l.cena;
  }
  // t. A sales correction that brings the stock back to where it was.
  if (l.rp_sz() == "KS" && NEWROUND(it.ilosc + q, 3) == 0 && l.cena0 > 0 && it.cena0 == 0) {
    it.cena0 = l.cena0;
    if (it.cena_pz == 0) it.cena_pz = l.cena0;
  }
  // Zero-cost warehouses are zeroed again after the move, whatever cost the steps before set.
  if (ZeroCostWarehouse(r, l.mag)) l.cena0 = it.cena0 = 0;
  TraceStep(r, "5s", l, it);
}

// The target warehouse is the first character of ODB, or a space when ODB is empty. The source
// record is copied before Seek moves the table away from it.
void MoveIntoTarget(Recount& r, Line& l, const Item& source, const Kind* k) {
  if (SaleKeptStill(r, l, source)) return;
  runtime::Table* as = r.as.table();
  const Fields& a = r.as;
  const std::vector<Value> copy = [&] {
    std::vector<Value> v;
    for (int i = 0; i < as->FieldCount(); ++i) v.push_back(as->Get(i));
    return v;
  }();
  const std::string target = l.odb.empty() ? std::string(" ") : l.odb.substr(0, 1);
  const std::string key = target + PadRight(l.indeks, size_t(as->Field(r.ii.indeks).width));
  const double q = l.ilosc;
  if (!(as->Seek(Value(key), false).ok() && as->Found())) {
    // A missing target is a copy of the source without its balances.
    if (!as->AppendBlank().ok()) {
      Report("Nie dopisano kartoteki " + target + l.indeks + " (przesuniecie " + l.rd + l.nrd + ")");
      ++r.skipped;
      return;
    }
    for (int i = 0; i < as->FieldCount(); ++i) {
      const runtime::FieldInfo& f = as->Field(i);
      // A new target takes every field except the numeric balances, which start empty.
      const bool balance = f.type == 'N' && (f.name == "ILOSC" || f.name.rfind("B_", 0) == 0 ||
                                             f.name.rfind("N_", 0) == 0 || f.name.rfind("REZERWA", 0) == 0 ||
                                             f.name == "ILOSC_SD" || f.name == "ILOSC_PZ");
      if (!balance) a.Put(i, copy[size_t(i)]);
    }
    a.Put(r.ii.mag, Value(target));
  } else {
    const double stock = a.Num(r.ii.ilosc), cost = a.Num(r.ii.cena0);
    double average = cost;
    // Weighted average: 10 in stock at 2.00 plus 5 moved in at 3.20 gives (20 + 16) / 15 = 2.40.
    if (q > 0 && stock >= 0) average = (stock * cost + q * l.cena0) / (stock + q);
    else if (NEWROUND(stock + q, 3) == 0 && !r.sw.helvan) average = l.cena0;
    // The mark makes a line that is met again skip the averaging. It is cleared on the first pass
    // by ChooseLineOrder and on the last pass by End.
    if (!l.averaged()) {
      a.Put(r.ii.cena0, Value(average));
      l.upust0 = kAveraged;
    }
    // Goods moved in take the source's description; goods going back (a
    // negative transfer) leave the target as it is.
    if (q > 0) {
      for (const char* name : kTargetAttributes) {
        const int f = a.Of(name);
        if (f >= 0) a.Put(f, copy[size_t(f)]);
      }
      for (const char* name : {"PODATEK0", "SUR"}) {
        const int f = a.Of(name);
        if (f >= 0 && Blank(a.Text(f))) a.Put(f, copy[size_t(f)]);
      }
      const int cena = a.Of("CENA"), cena2 = a.Of("CENA2");
      if (cena >= 0 && a.Num(cena) == 0 && k != nullptr && Contains(k->opis, "CENA")) {
        a.Put(cena, copy[size_t(cena)]);
        if (cena2 >= 0) a.Put(cena2, copy[size_t(cena2)]);
      }
    }
  }
  // Balances are added on both branches, so a new target ends with only this line's quantity and
  // value.
  a.Put(r.ii.ilosc, Value(a.Num(r.ii.ilosc) + q));
  a.Put(r.ii.b_p_i, Value(a.Num(r.ii.b_p_i) + q));
  a.Put(r.ii.b_p_w, Value(a.Num(r.ii.b_p_w) + NEWROUND(q * l.cena0, 2)));
  Commit(as);
}

void TrackLine(Recount& r, const Line& l) {
  if (!r.sw.tracking) return;
  const RecordFields item(r.as.table());
  const std::string rs = l.rp_sz();
  // Sales are tracked only on or after the purchase date, and not when the header recipient starts
  // with "SD".
  if ((rs == "RS" || rs == "KS") && OnOrAfterPurchase(item, l.data) && r.header_odbiorca.rfind("SD", 0) != 0) {
    TrackSale(item, l.data, l.ilosc);
  } else if (l.r_p == "P" && l.ilosc > 0 && l.rd != "BO " && OnOrAfterPurchase(item, l.data)) {
    const bool own_term = l.s_z == "Z" || Trim(r.header_spz) == "T";
    // The term is the header's TEZ for Z lines or when SPZ is "T", and 14 otherwise.
    TrackReceipt(item, {l.s_z == "Z", l.data, l.rd, l.nrd, own_term ? r.header_tez : 14.0, l.ilosc});
  }
  const std::string two = l.rd.substr(0, 2);
  if (r.sw.packaging && (two == "WO" || two == "BO") && l.ilosc > 0) {
    const runtime::Date last = item.Date("DATA_WO");
    // Packaging moves are tracked only forward in date from DATA_WO.
    if (last.empty() || l.data >= last) {
      const Fields& h = r.dowod;
      TrackPackaging(item, l.data, l.rd, l.nrd, l.ilosc, r.header ? h.Text(h.Of("KOMU_WO")) : std::string());
    }
  }
  Commit(r.as.table());
}

void ValueBasedCost(Recount& r) {
  const Switches& sw = r.sw;
  // UZGODNIJ.TXT overrides only this first group; the checks after it can still skip the step.
  bool skip = r.mode == "R" || sw.odch || sw.drosel || sw.werant;
  if (Marker("UZGODNIJ.TXT")) skip = false;
  if (r.ii.b_p_w < 0 || r.ii.b_r_w < 0 || r.ii.oferta < 0) skip = true;
  if (sw.helvan && !sw.helvan000) skip = true;
  for (const char* m : {"KELNER.TXT", "UZGODNIJ.---", "POPRAW.ZB", "JAJA.TXT"})
    if (Marker(m)) skip = true;
  if (skip) return;
  runtime::Table* as = r.as.table();
  const Fields& a = r.as;
  (void)as->SetOrder(0);
  for (Status s = as->GoTop(); s.ok() && !as->Eof(); s = as->Skip(1)) {
    a.Put(r.ii.oferta, Value(" "));
    const double quantity = a.Num(r.ii.ilosc);
    if (quantity > 0) {
      // Cost is the sum of the opening, receipt and issue values divided by the stock, rounded to
      // 4 places: 100 + 50 − 30 over 40 gives 3.0000. No stock, or a negative result, keeps the
      // old cost, and oferta is then left " ".
      const double cost =
          NEWROUND((a.Num(r.ii.b_bo_w) + a.Num(r.ii.b_p_w) - a.Num(r.ii.b_r_w)) / quantity, 4);
      if (cost >= 0) {
        a.Put(r.ii.cena0, Value(cost));
        a.Put(r.ii.oferta, Value("."));
      }
    }
    // Zero-cost warehouses end at 0 even when a cost was computed.
    if (ZeroCostWarehouse(r, a.Text(r.ii.mag))) a.Put(r.ii.cena0, Value(0.0));
  }
  Commit(as);
  (void)as->SetOrder(1);
}

void RebuildToOpeningBalance(Recount& r) {
  if (!r.sw.gordan) return;
  if (!ui::OKNO("Uzgodnic magazyn do BO ?", "N")) return;
  runtime::Table* dow = r.dow.table();
  runtime::Table* as = r.as.table();
  // The date of the last "BO " line is offered.
  runtime::Date last;
  (void)dow->SetOrder(0);
  for (Status s = dow->GoTop(); s.ok() && !dow->Eof(); s = dow->Skip(1))
    if (r.dow.Text(r.li.rd) == "BO ") last = std::max(last, r.dow.Date(r.li.data));
  Progress("Data dowodu BO: " + runtime::Dtoc(last));
  const runtime::Date date = last;
  (void)as->SetOrder(0);
  // All stock is zeroed first, so that after the rebuild the items hold only the chosen date's BO
  // lines.
  for (Status s = as->GoTop(); s.ok() && !as->Eof(); s = as->Skip(1)) r.as.Put(r.ii.ilosc, Value(0.0));
  (void)as->SetOrder(1);
  for (Status s = dow->GoTop(); s.ok() && !dow->Eof(); s = dow->Skip(1)) {
    if (r.dow.Text(r.li.rd) != "BO " || r.dow.Date(r.li.data) != date) continue;
    const Line l = LoadLine(r);
    if (!FindItem(r, l)) continue;
    const double stock = r.as.Num(r.ii.ilosc), cost = r.as.Num(r.ii.cena0);
    // The cost is averaged as in MoveIntoTarget, but only when both quantities are non-negative
    // and their sum is not zero.
    if (stock >= 0 && l.ilosc >= 0 && stock + l.ilosc != 0)
      r.as.Put(r.ii.cena0, Value((stock * cost + l.ilosc * l.cena0) / (stock + l.ilosc)));
    r.as.Put(r.ii.ilosc, Value(stock + l.ilosc));
  }
  Commit(as);
}

void End(Recount& r) {
  runtime::Table* as = r.as.table();
  // With KELNER0 the cost from the last purchase overrides what the pass set.
  if (r.sw.kelner0) {
    (void)as->SetOrder(0);
    for (Status s = as->GoTop(); s.ok() && !as->Eof(); s = as->Skip(1))
      r.as.Put(r.ii.cena0, Value(r.as.Num(r.ii.cena_pz)));
    (void)as->SetOrder(1);
  }
  // The averaged-line marks are cleared once the sequence's last pass is done.
  if (r.last_pass) {
    runtime::Table* dow = r.dow.table();
    (void)dow->SetOrder(0);
    for (Status s = dow->GoTop(); s.ok() && !dow->Eof(); s = dow->Skip(1))
      if (r.dow.Num(r.li.upust0) != 0) r.dow.Put(r.li.upust0, Value(0.0));
    Commit(dow);
  }
  SetVar("KOREKTA__AS", Value(false));
  // Restores the J_ZLE_UZGO value saved by ChooseLineOrder before it was changed.
  SetVar("J_ZLE_UZGO", Value(r.saved_zle_uzgo));
}

}  // namespace serwis::maintenance::recount
