// Posting step 9f: the stock of a line. Issues take the quantity out of the
// item, transfers also put it into the target warehouse's item (averaging
// the cost by absolute quantities), receipts put it in and track the last
// purchase. Each item write is recorded in the posting's journal before and
// after it, so a posting finished after a stop moves the stock once.
#include <cmath>
#include <functional>
#include <vector>

#include "maintenance/own_firm.h"
#include "maintenance/posting_internal.h"
#include "maintenance/stock_tracking.h"
#include "platform/test_stop.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "store/dbf_table.h"

namespace serwis::maintenance::posting {
namespace {

using runtime::NEWROUND;
using runtime::Value;

bool Near(double a, double b) { return std::fabs(a - b) < 0.0005; }

// Writes the item current in the stock area once: under its lock, unless
// the journal shows the write was made before a stop. A write begun but not
// confirmed is judged by the item's quantity (before or after the move).
bool WriteItemOnce(Posting& p, const std::string& key, double quantity_change, const std::function<void()>& change,
                   const std::string& what, const std::string& lp) {
  if (!LockIn(kStockArea, kWriteWait)) {
    p.report.Skipped("stan " + what, lp);
    return false;
  }
  const double now = p.stock.Num("ILOSC");
  double before = 0, after = 0;
  switch (p.journal->StateOf(key, &before, &after)) {
    case MoveState::kDone:
      ReleaseIn(kStockArea);
      return true;
    case MoveState::kUnsure:
      if (Near(now, after) || Near(before, after)) {
        p.journal->MoveDone(key);
        ReleaseIn(kStockArea);
        return true;
      }
      if (!Near(now, before)) {
        p.report.Problem("stan " + what + " zmieniony po przerwaniu - ruch uznany za wykonany", lp);
        p.journal->MoveDone(key);
        ReleaseIn(kStockArea);
        return true;
      }
      break;
    case MoveState::kNotStarted:
      break;
  }
  p.journal->MoveIntended(key, now, now + quantity_change);
  platform::stop_point("REP_DOW_WITH_D:stock-intended");
  change();
  ReleaseIn(kStockArea);
  platform::stop_point("REP_DOW_WITH_D:stock-written");
  p.journal->MoveDone(key);
  return true;
}

// The supplier of the item follows the line: its DOST when given, else the
// party; a code beginning "#" only when the item has none.
void FollowSupplier(const RecordFields& it, const LineMove& m) {
  const std::string supplier = Trim(m.dost).empty() ? m.odb : m.dost;
  if (Trim(supplier).empty()) return;
  if (supplier[0] == '#' && !Trim(it.Text("ODB")).empty()) return;
  it.Put("ODB", Value(supplier));
}

void Issue(Posting& p, const LineMove& m, double sign, const std::string& key) {
  const Kind& kind = p.doc.kind;
  const RecordFields& it = p.stock;
  const double q = sign * m.ilosc;
  WriteItemOnce(p, key, -q, [&] {
    it.Put("ILOSC", Value(it.Num("ILOSC") - q));
    it.Put("B_R_I", Value(it.Num("B_R_I") + q));
    if (kind.Sale()) it.Put("B_R_I_SD", Value(it.Num("B_R_I_SD") + q));
    if (sign < 0) return;
    if ((kind.r_p == "R" || kind.r_p == "M") && kind.rd != "ZAM" && m.ilosc > 0)
      it.Put("REZERWA0", Value(it.Num("REZERWA0") - q));
    const bool tracked_kind = kind.rd != "BO " && kind.rd != "ZB " && !FirmHasWord("ZOZORO");
    if (p.doc.new_document && Var("M_ODBIORCA").rfind("SD", 0) != 0 && (kind.StockSale() || tracked_kind) &&
        OnOrAfterPurchase(it, m.data))
      TrackSale(it, m.data, m.ilosc);
  }, m.mag + m.indeks, m.lp);
}

void Receipt(Posting& p, const LineMove& m, double sign, const std::string& key) {
  const Kind& kind = p.doc.kind;
  const RecordFields& it = p.stock;
  const double q = sign * m.ilosc;
  WriteItemOnce(p, key, q, [&] {
    it.Put("ILOSC", Value(it.Num("ILOSC") + q));
    it.Put("B_P_I", Value(it.Num("B_P_I") + q));
    if (sign < 0) return;
    FollowSupplier(it, m);
    if (m.ilosc > 0 && (kind.Purchase() || it.Num("CENA_PZ") == 0)) it.Put("CENA_PZ", Value(m.cena));
    if (m.ilosc > 0 && kind.r_p == "P" && kind.rd != "BO " && OnOrAfterPurchase(it, m.data)) {
      const bool own_term = kind.Purchase() || Var("M_SPZ") == "T";
      TrackReceipt(it, {kind.Purchase(), m.data, kind.rd, m.nrd, own_term ? NumVar("M_TEZ") : 14.0, q});
    }
  }, m.mag + m.indeks, m.lp);
}

// The fields of the current item, to copy it.
std::vector<Value> ItemValues(const RecordFields& it) {
  std::vector<Value> values;
  runtime::Table* t = it.table();
  for (int i = 0; i < t->FieldCount(); ++i) values.push_back(t->Get(i));
  return values;
}

Value SourceValue(const RecordFields& it, const std::vector<Value>& source, const char* name) {
  const int i = it.table()->FieldIndex(name);
  return i < 0 ? Value() : source[size_t(i)];
}

// A missing target item: appended as a copy of the source with no balances.
bool CreateTarget(Posting& p, const std::string& target, const std::vector<Value>& source, const LineMove& m) {
  if (!AppendIn(kStockArea, kWriteWait)) {
    p.report.Skipped("kartoteka " + target + m.indeks, m.lp);
    return false;
  }
  runtime::Table* t = p.stock.table();
  for (int i = 0; i < t->FieldCount(); ++i) {
    const runtime::FieldInfo& f = t->Field(i);
    const bool balance = f.type == 'N' && (f.name == "ILOSC" || f.name.rfind("B_", 0) == 0 ||
                                           f.name.rfind("N_", 0) == 0 || f.name.rfind("REZERWA", 0) == 0 ||
                                           f.name == "ILOSC_SD" || f.name == "ILOSC_PZ");
    if (!balance) p.stock.Put(f.name, source[size_t(i)]);
  }
  p.stock.Put("MAG", Value(target));
  ReleaseIn(kStockArea);
  return true;
}

void Transfer(Posting& p, const LineMove& m, double sign, const std::string& key,
              const std::vector<Value>& source) {
  const Kind& kind = p.doc.kind;
  const RecordFields& it = p.stock;
  const std::string target = m.odb.empty() ? std::string(" ") : m.odb.substr(0, 1);
  const double q = sign * m.ilosc;
  if (!SeekIn(kStockArea, target + m.indeks)) {
    if (sign < 0 || !CreateTarget(p, target, source, m) || !SeekIn(kStockArea, target + m.indeks)) {
      if (sign < 0) p.report.Problem("brak kartoteki " + target + m.indeks, m.lp);
      return;
    }
  }
  // Only a real move into the target averages and copies; a negative
  // transfer (goods going back) and a take-back change the quantity only.
  const bool into_target = sign > 0 && m.ilosc > 0;
  WriteItemOnce(p, key, q, [&] {
    if (into_target) {
      const double stock = std::fabs(it.Num("ILOSC"));
      const double cost = it.Num("CENA0");
      const double moved = std::fabs(q);
      it.Put("CENA0", Value(stock + moved == 0 ? (cost + m.cena0) / 2
                                               : (stock * cost + moved * m.cena0) / (stock + moved)));
      for (const char* field : {"CENA_PZ", "NAZWA", "JM", "SWW", "PODATEK0", "OP", "PKWIU", "T_W_O_K", "WAGA",
                                "PRODUCENT", "KOD13DISP", "SUR", "DATA"})
        it.Put(field, SourceValue(it, source, field));
      if (Var("J_ATEST") == "T") it.Put("ATEST", SourceValue(it, source, "ATEST"));
      const bool main_priced = target == Var("J_MAG_GLOW") && it.Num("CENA") != 0;
      if (!main_priced && !kind.Has("MM-")) {
        it.Put("CENA", SourceValue(it, source, "CENA"));
        it.Put("CENA2", SourceValue(it, source, "CENA2"));
      }
      const double rate = runtime::Val(it.Text("PODATEK0"));
      if (kind.Retail() && rate >= 1 && rate <= 23) {
        it.Put("CENA2", Value(NEWROUND(m.cena, 2)));
        it.Put("CENA", Value(NEWROUND(m.cena / (1 + rate / 100), 2)));
      }
      FollowSupplier(it, m);
    }
    it.Put("ILOSC", Value(it.Num("ILOSC") + q));
    it.Put("B_P_I", Value(it.Num("B_P_I") + q));
  }, target + m.indeks, m.lp);
}

}  // namespace

bool StockMoves(const Kind& kind) {
  return !(kind.StockSale() && (OwnFirmMode() || Var("J_FVZMIENI") == "N"));
}

void ApplyMove(Posting& p, const LineMove& m, double sign, const std::string& key_prefix) {
  const Kind& kind = p.doc.kind;
  if (!kind.Issue() && !kind.Receipt()) return;
  if (!SeekIn(kStockArea, m.mag + m.indeks)) {
    p.report.Problem("brak kartoteki " + m.mag + m.indeks + " - stan nie zmieniony", m.lp);
    return;
  }
  if (kind.Receipt()) {
    Receipt(p, m, sign, key_prefix + "S");
    return;
  }
  Issue(p, m, sign, key_prefix + "S");
  if (!kind.Transfer()) return;
  const std::vector<Value> source = ItemValues(p.stock);
  Transfer(p, m, sign, key_prefix + "T", source);
}

}  // namespace serwis::maintenance::posting
