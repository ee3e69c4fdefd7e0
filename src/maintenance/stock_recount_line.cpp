// The main pass of the recount (step 5): the lines read once in the chosen
// order, each checked, costed, totalled into its header and moved into its
// item; and the line steps that come before the costing (5a-5l).
#include <cmath>

#include "maintenance/record_fields.h"
#include "maintenance/stock_recount.h"
#include "maintenance/stock_recount_internal.h"
#include "runtime/conversions.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"

namespace serwis::maintenance::recount {

using runtime::NEWROUND;
using runtime::Status;
using runtime::Value;

namespace {

constexpr double kDictionaryLockWait = 10;

bool Blank(const std::string& text) { return Trim(text).empty(); }

// The key of the current line in the order read ("" in record order).
std::string OrderKey(runtime::Table* dow, int order) {
  if (order == 0) return {};
  std::string key;
  if (auto* t = dynamic_cast<store::DbfTable*>(dow); t == nullptr || !t->KeyOf(order, &key).ok()) return {};
  return key;
}

void ProcessLine(Recount& r);

}  // namespace

bool InPass(const Recount& r, const std::string& rd) {
  if (!r.with_arguments || r.kinds.empty()) return true;
  bool named = rd.rfind(r.kinds, 0) == 0;
  if (!r.second) named = named || Contains(r.kinds, "," + Trim(rd) + ",");
  return r.exclude ? !named : named;
}

const Kind* LookUpKind(Recount& r, const std::string& rd) {
  auto it = r.kinds_cache.find(rd);
  if (it != r.kinds_cache.end()) return it->second.found ? &it->second : nullptr;
  Kind& k = r.kinds_cache[rd];
  runtime::Table* slow = r.slow.table();
  if (slow == nullptr || !slow->Seek(Value(rd), false).ok() || !slow->Found()) return nullptr;
  const Fields& s = r.slow;
  k.found = true;
  k.recno = slow->RecNo();
  k.rd = rd;
  k.r_p = s.Text(s.Of("R_P")), k.s_z = s.Text(s.Of("S_Z")), k.nb = s.Text(s.Of("NB"));
  k.cuv = s.Text(s.Of("CUV")), k.opis = s.Text(s.Of("OPIS"));
  const int uzgodnic = s.Of("UZGODNIC");
  k.never = uzgodnic >= 0 && s.Text(uzgodnic) == "N";
  // Production issues and margin invoices are never re-priced; the flag is
  // written into the dictionary for the other programs too.
  const bool never_kind = (rd == "RT " && k.s_z == "D" && !r.sw.rtp_w) || Contains(k.opis, "FAKTURA VAT MARZA");
  if (never_kind && uzgodnic >= 0 && !k.never) {
    (void)runtime::WorkAreas::Global().Select(kKindsArea);
    if (store::REC_LOCK(kDictionaryLockWait)) {
      s.Put(uzgodnic, Value("N"));
      store::UNLOCK();
      k.never = true;
    }
  }
  return &k;
}

bool Repriceable(const Recount& r, const Kind* k) {
  if (k == nullptr) return true;
  if (k->never) return false;
  return r.sw.all_repriceable || !(Contains(k->opis, "DYSK") || Contains(k->opis, "DISK"));
}

void Normalise(Recount&, Line& l, const Kind* k) {
  if (l.r_p == "S") l.r_p = "R";
  const std::string two = l.rd.substr(0, 2);
  if (two == "SD" || two == "SL") {
    if (Blank(l.s_z)) l.s_z = "S";
    if (Blank(l.r_p)) l.r_p = "R";
  }
  if (l.s_z == "S" && l.nb != "N" && l.nb != "B") {
    if (two == "SD") l.nb = "B";
    else l.nb = k != nullptr && k->nb == "B" ? "B" : "N";
  }
}

bool Valid(const Recount& r, const Line& l) {
  if (Blank(l.mag) || Trim(l.mag) == "0") return false;
  if (l.kto != "O" && l.kto != "D" && l.kto != "P" && l.kto != "F") return false;
  if (l.r_p != "R" && l.r_p != "P" && l.r_p != "M" && l.r_p != "K") return false;
  int y = 0, m = 0, d = 0;
  if (!runtime::SplitDate(l.data, &y, &m, &d) || y == 0 || m == 0 || d == 0) return false;
  return y == r.year && m == r.month;
}

bool FindItem(Recount& r, const Line& l) {
  runtime::Table* as = r.as.table();
  const std::string key = PadRight(l.mag, size_t(as->Field(r.ii.mag).width)) +
                          PadRight(l.indeks, size_t(as->Field(r.ii.indeks).width));
  (void)runtime::WorkAreas::Global().Select(kStockArea);
  bool sought = SKOK(key);
  if (!sought) {
    const std::string where = runtime::Str(l.recno, 6) + " " + l.mag + " " + l.indeks;
    Progress(where + "        PROBLEM");
    for (int i = 0; i < 3; ++i) store::RetryWait(0.5);
    sought = SKOK(key);
    if (!sought) {
      Report(where + "        PROBLEM !!!");
      store::RetryWait(1);
      ++r.skipped;
      return false;
    }
  }
  if (as->Found()) return true;
  // A missing item is made from the line.
  if (!as->AppendBlank().ok()) {
    Report("Nie dopisano kartoteki " + l.mag + l.indeks + " - pozycja " + std::to_string(l.recno) + " pominieta");
    ++r.skipped;
    return false;
  }
  const Fields& a = r.as;
  a.Put(r.ii.mag, Value(l.mag));
  a.Put(r.ii.indeks, Value(l.indeks));
  a.Put(r.ii.nazwa, Value(l.nazwa));
  a.Put(r.ii.jm, Value(l.jm));
  a.Put(r.ii.cena0, Value(l.cena0));
  a.Put(r.ii.podatek0, Value(l.podatek0));
  a.Put(r.ii.sur, Value(l.indeks));
  Commit(as);
  return true;
}

void EarlyCosts(Recount& r, Line& l, Item& it, const Kind* k, bool repriceable) {
  const Switches& sw = r.sw;
  // a. Zero-cost warehouses.
  if (ZeroCostWarehouse(r, l.mag)) l.cena0 = it.cena0 = 0;
  // c. An issue starts from the item's cost.
  if (repriceable && !sw.odch && (l.r_p == "R" || l.s_z == "S")) l.cena0 = it.cena0;
  TraceStep(r, "5c", l, it);
  // e. Opening and balance lines.
  const bool bo = l.rd == "BO ", zb = l.rd == "ZB ";
  if ((bo || zb) && r.ii.cena_zb >= 0 && !sw.odch) {
    if (zb && sw.record_order) l.ilosc = it.ilosc;
    if (sw.luxa && k != nullptr && k->nb == "0") l.cena0 = it.cena0;
    auto balance_priced = [&](double price) {
      l.cena0 = l.cena = price;
      l.podatek0 = it.podatek0;
      l.wartosc = NEWROUND(l.ilosc * l.cena, 2);
    };
    if (r.kinds == ",BO,ZB,") {
      if (bo) {
        it.cena_zb = it.cena0 = l.cena;
        l.cena0 = l.cena;
      } else {
        if (it.cena_zb <= 0) it.cena_zb = it.cena0;
        balance_priced(it.cena0);
      }
    } else if (!sw.cena_zb_off) {
      if (zb && sw.kor_zb) {
        if (it.cena_zb <= 0) it.cena_zb = l.cena0;
        l.cena = l.cena0;
      } else {
        if (zb && it.cena_zb <= 0 && it.ilosc != 0) it.cena_zb = it.cena0;
        if (bo && it.cena_zb <= 0) it.cena_zb = it.cena0 = l.cena;
        if (zb || (bo && it.cena_zb > 0)) balance_priced(it.cena_zb);
      }
    }
    TraceStep(r, "5e", l, it);
  }
  // f. A negative "SO " line without a cost.
  if (l.rd == "SO " && l.ilosc < 0 && l.cena0 == 0) {
    if (it.cena0 == 0) it.cena0 = it.cena_pz;
    l.cena0 = l.cena = it.cena0;
    l.wartosc = NEWROUND(l.ilosc * l.cena, 2);
  }
  // g. Zero stock meets the last purchase price.
  if (it.ilosc == 0 && it.cena0 == 0 && it.cena_pz > 0 && !sw.helvan) it.cena0 = it.cena_pz;
  if (l.r_p == "R" && it.ilosc == 0 && it.cena_pz > 0 && it.cena0 != it.cena_pz) {
    it.cena0 = it.cena_pz;
    if (l.s_z != "X") l.cena0 = it.cena_pz;
  } else if (repriceable && ((l.rp_sz() == "PD" && l.ilosc < 0) || (l.rp_sz() == "MD" && l.ilosc > 0)) &&
             it.ilosc != 0) {
    l.cena0 = l.cena = it.cena0;
  }
  TraceStep(r, "5g", l, it);
  // h. Sales and their corrections at the item's cost.
  if ((l.rp_sz() == "RS" || l.rp_sz() == "KS") && repriceable && it.cena0 > 0) l.cena0 = it.cena0;
  // i. Codes and the plain receipts and internal issues.
  if (l.podatek0 == "0 ") l.podatek0 = " 0";
  if (l.rp_sz() == "PZ") l.cena0 = l.cena;
  if (l.rp_sz() == "RD" && l.rd == "PR-") {
    l.cena = l.cena0;
    l.wartosc = NEWROUND(l.ilosc * l.cena, 2);
  }
  TraceStep(r, "5i", l, it);
}

void MainPass(Recount& r) {
  Progress("Uzgadniam stany magazynowe");
  runtime::Table* dow = r.dow.table();
  (void)dow->SetOrder(r.order);
  Status s = dow->GoTop();
  while (s.ok() && !dow->Eof()) {
    const std::string before = OrderKey(dow, r.order);
    const std::uint32_t recno = dow->RecNo();
    if (r.moved_ahead.count(recno) == 0) ProcessLine(r);
    if (r.order != 0) {
      // A line whose key changed is not followed to its new place: the
      // pass goes on from where it was.
      const std::string after = OrderKey(dow, r.order);
      if (after != before) {
        if (after > before) r.moved_ahead.insert(recno);
        s = dow->Seek(Value(before), true);
        if (s.ok() && !dow->Eof() && dow->RecNo() == recno) s = dow->Skip(1);
        continue;
      }
    }
    s = dow->Skip(1);
  }
  Commit(dow);
}

namespace {

void ProcessLine(Recount& r) {
  Line l = LoadLine(r);
  const Line read = l;
  // b. The kind (KOREKTA_AS2 looks it up after the filter).
  const Kind* k = r.second ? nullptr : LookUpKind(r, l.rd);
  // d. The pass's kinds; a line of another kind is left as it is.
  if (!InPass(r, l.rd)) return;
  if (r.second) k = LookUpKind(r, l.rd);
  const bool repriceable = Repriceable(r, k);
  // j. Normalised, then checked; a bad line goes.
  Normalise(r, l, k);
  if (!Valid(r, l)) {
    (void)r.dow.table()->Delete();
    return;
  }
  // k. A new document: its header.
  if (l.rd + l.nrd != r.doc) StartDocument(r, l);
  if (r.header && !r.doc_date.empty()) l.data = r.doc_date;
  // l. The item.
  if (!FindItem(r, l)) {
    StoreLine(r, l, read);
    return;
  }
  Item it = LoadItem(r);
  const Item item_read = it;
  EarlyCosts(r, l, it, k, repriceable);
  ReceiptAndIssueCosts(r, l, it, k, repriceable);
  const double vat = LineVat(r, l, it, k, repriceable);
  AddToHeader(r, l, k, vat);
  MoveStock(r, l, it, k);
  StoreItem(r, it, item_read);
  TrackLine(r, l);
  if (l.r_p == "M") MoveIntoTarget(r, l, it, k);
  StoreLine(r, l, read);
}

}  // namespace

}  // namespace serwis::maintenance::recount
