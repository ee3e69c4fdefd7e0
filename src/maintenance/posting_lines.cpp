// Posting step 9 a-e: each buffer line's cost, line number, line record,
// list price and the header totals; the stock (9f) is posting_stock.cpp.
// Re-posts also take back the old lines' stock and drop the lines the
// buffer no longer has.
#include <cstdlib>
#include <string>
#include <vector>

#include "maintenance/posting_internal.h"
#include "platform/test_stop.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"

namespace serwis::maintenance::posting {
namespace {

using runtime::NEWROUND;
using runtime::Value;

// Whether a stop point may be wanted at all (a real run never asks), so the
// line loop builds no names for nothing.
bool StopsWanted() {
  // The environment is read once, on the first call, and the static keeps that answer for the rest
  // of the run, so setting the variable later changes nothing.
  static const bool wanted = std::getenv("SERWIS_TEST_STOP_AT") != nullptr;
  return wanted;
}

// The line's own cost stays (no item cost) for these.
bool KeepsLineCost(const Kind& kind, const std::string& nb, const RecordFields& item) {
  // True for an internal kind with CENA_PZ, for r_p "K", or for a gross ("B") line on a VAT margin
  // invoice whose item has CENA3; PostLine then keeps the buffer's CENA0 instead of taking the
  // item's cost.
  return (kind.Internal() && kind.Has("CENA_PZ")) || kind.r_p == "K" ||
         (kind.Has("FAKTURA VAT MARZA") && nb == "B" && item.Has("CENA3"));
}

// The price of the kind's level between a list price and its level price.
double LevelPrice(const Kind& kind, double price, double level_price) {
  const double levels = NumVar("J_POZIOM");
  // Levels are spread evenly between the two prices: with J_POZIOM 3, price 100 and level_price
  // 80, level 2 gets 100 - 1*20/2 = 90 and level 3 gets 80. With one level, level 1 or no level
  // price, the list price stands.
  if (levels > 1 && kind.poziom > 1 && level_price > 0)
    return NEWROUND(price - (kind.poziom - 1) * (price - level_price) / (levels - 1), 2);
  return price;
}

// 9d: the list price CENA_N.
double ListPrice(const Posting& p, const std::string& nb, double price, bool item_found) {
  const Kind& kind = p.doc.kind;
  const RecordFields& b = p.copy;
  const RecordFields& it = p.stock;
  const double given = b.Num("CENA_N");
  // With M_SRAB set, the buffer's CENA_N is kept as written, even zero. A nonzero given price is
  // also kept when either discount marker file exists.
  const bool discount =
      NumVar("M_SRAB") != 0 || (given != 0 && (Marker("HLP\\RABAT.DBF") || Marker("CENNIK.TXT")));
  if (discount) return given;
  // WZ kinds and runs with J_RABAT_AS "N" keep a nonzero given price; otherwise they take the
  // item's net level price, or the line price when the item is missing.
  if (kind.rd.rfind("WZ", 0) == 0 || Var("J_RABAT_AS") == "N") {
    if (given != 0) return given;
    return item_found ? LevelPrice(kind, it.Num("CENA"), it.Num("CENAM")) : price;
  }
  const bool gross = nb == "B";
  // Here the buffer's CENA_N is ignored. Gross lines use the item's CENA2/CENA2M pair and others
  // use CENA/CENAM; a missing item or a zero list price falls back to the line's own price.
  const double list = item_found ? it.Num(gross ? "CENA2" : "CENA") : 0;
  if (list == 0) return price;
  return LevelPrice(kind, list, it.Num(gross ? "CENA2M" : "CENAM"));
}

// Per-line values that PostLine builds and WriteLine stores; mag and indeks are padded to 1 and 8
// characters so that joined they form the stock key.
struct LineValues {
  std::string mag, indeks, nb, vat_rate;
  double qty = 0, price = 0, cost = 0, value = 0, vat = 0, list_price = 0;
  // Set only when the lines table has CENA_N and the kind is a sale or an internal kind with cuv
  // "U".
  bool list_price_written = false;
  bool item_found = false;
};

// 9c: the line record (new document: appended; re-post and recovery: the
// line of that number, recalled when deleted, else appended).
bool WriteLine(Posting& p, const LineValues& v) {
  Document& doc = p.doc;
  const Kind& kind = doc.kind;
  const RecordFields& b = p.copy;
  const RecordFields& it = p.stock;
  RecordFields& ln = p.lines;
  bool found = false;
  if (!doc.new_document || doc.recovering) {
    // The seek includes deleted records, so a line deleted in an earlier run is reused under its
    // number instead of being appended twice.
    found = SeekIn(kLinesArea, kind.rd + doc.number + doc.lp, true);
    if (found) {
      // A lock not had skips this line whole: PostLine returns early, so it adds no totals and
      // moves no stock.
      if (!LockIn(kLinesArea, kWriteWait)) {
        p.report.Skipped("pozycja " + v.mag + v.indeks, doc.lp);
        return false;
      }
      if (ln.table()->Deleted()) (void)ln.table()->Recall();
    }
  }
  if (!found && !AppendIn(kLinesArea, kWriteWait)) {
    p.report.Skipped("pozycja " + v.mag + v.indeks, doc.lp);
    return false;
  }
  ln.Put("R_P", Value(kind.r_p));
  ln.Put("S_Z", Value(kind.s_z));
  ln.Put("KTO", Value(kind.kto));
  ln.Put("RD", Value(kind.rd));
  ln.Put("NRD", Value(doc.number));
  ln.Put("DATA", Value(DateVar("M_DATA")));
  ln.Put("LP", Value(doc.lp));
  ln.Put("ODB", Value(Var("M_ODB")));
  ln.Put("MAG", Value(v.mag));
  ln.Put("INDEKS", Value(v.indeks));
  ln.Put("NAZWA", b.Get("NAZWA"));
  ln.Put("JM", b.Get("JM"));
  ln.Put("CENA0", Value(v.cost));
  ln.Put("CENA", Value(v.price));
  ln.Put("NB", Value(v.nb));
  ln.Put("ILOSC", Value(v.qty));
  ln.Put("WARTOSC", Value(v.value));
  ln.Put("PODATEK0", Value(v.vat_rate));
  ln.Put("PODATEK", Value(v.vat));
  // Each of these is copied only when the buffer copy has it; Put itself ignores any the lines
  // table lacks.
  for (const char* field : {"NAZWA_EX", "PKWIU", "DOLAR_I", "NRPARTII", "UWAGI", "NR", "WYDANO", "WAGOWY", "W5_DATA",
                            "W5_CZAS", "KOMU"})
    if (b.Has(field)) ln.Put(field, b.Get(field));
  const std::string serial = b.Text("NR_SERII");
  // A blank serial on the buffer line takes the item's serial.
  ln.Put("NR_SERII", Value(Trim(serial).empty() ? it.Text("NR_SERII") : serial));
  if (v.item_found) {
    ln.Put("KOD13", Value(it.Text("KOD13")));
    ln.Put("DATA_PRZY", Value(it.Date("DATA")));
  }
  if (Var("JEST_SWW") == "T") ln.Put("SWW", b.Get("SWW"));
  if (v.list_price_written) ln.Put("CENA_N", Value(v.list_price));
  ReleaseIn(kLinesArea);
  // DropSurplusOldLines deletes every old line whose padded number is not in this set.
  doc.written_lps.insert(doc.lp);
  return true;
}

// 9a-9f for the buffer line k.
void PostLine(Posting& p, int k) {
  Document& doc = p.doc;
  const Kind& kind = doc.kind;
  RecordFields& b = p.copy;
  const RecordFields& it = p.stock;
  LineValues v;
  v.mag = PadRight(b.Text("MAG"), 1);
  v.indeks = PadRight(b.Text("INDEKS"), 8);
  v.qty = b.Num("ILOSC");
  v.price = b.Num("CENA");
  v.cost = b.Num("CENA0");
  v.nb = b.Text("NB");
  // a. The item, the cost, the value.
  v.item_found = SeekIn(kStockArea, v.mag + v.indeks);
  // Only a new document takes the item's current cost, and only when the item is found with
  // positive stock and KeepsLineCost is false.
  if (doc.new_document && v.item_found && it.Num("ILOSC") > 0 && !KeepsLineCost(kind, v.nb, it))
    v.cost = it.Num("CENA0");
  // A negative quantity on an SD kind ("SD " or J_SD) marks the document as holding a return.
  if (v.qty < 0 && (kind.rd == "SD " || kind.rd == Var("J_SD"))) doc.has_return = true;
  if (!doc.new_document && kind.Internal() && kind.cuv == "C") v.cost = v.price;
  if (kind.Sale() && Trim(v.nb).empty()) {
    // A sale line without NB gets "B" on SD kinds, else "N". The choice is also written into the
    // buffer copy, so later reads of NB see it.
    v.nb = kind.rd.rfind("SD", 0) == 0 ? "B" : "N";
    b.Put("NB", Value(v.nb));
  }
  v.value = NEWROUND(v.qty * v.price, 2);
  v.vat = b.Num("PODATEK");
  v.vat_rate = b.Text("PODATEK0");
  // BO kinds and items rated "NP" take the item's rate over the buffer's.
  if (v.item_found && (kind.rd == "BO " || Trim(it.Text("PODATEK0")) == "NP")) v.vat_rate = it.Text("PODATEK0");
  // b. The line number.
  doc.lp = NextLp(k, doc.lp);
  // d. The list price.
  v.list_price_written = p.lines.Has("CENA_N") && (kind.Sale() || (kind.Internal() && kind.cuv == "U"));
  if (v.list_price_written) v.list_price = ListPrice(p, v.nb, v.price, v.item_found);
  const double item_weight = v.item_found ? it.Num("WAGA") : 0;
  // c. The line.
  if (!WriteLine(p, v)) return;
  // The stop-point name is built only when a stop may be wanted.
  if (StopsWanted()) platform::stop_point("REP_DOW_WITH_D:line" + std::to_string(k));
  // e. Header totals.
  const double at_cost = NEWROUND(v.qty * v.cost, 2);
  doc.wartosc0 += at_cost;
  // PX kinds with "(SD)" add no VAT to the header.
  if (!(kind.rd == "PX " && kind.Has("(SD)"))) doc.vat += v.vat;
  if (v.nb == "B")
    doc.netto += v.value - v.vat;
  else if (v.nb == "0")
    doc.netto += at_cost;
  else
    doc.netto += v.value;
  // Only ZW-rated lines of the J_OPA index on sales or purchases add to opa.
  if ((kind.Sale() || kind.Purchase()) && Trim(v.indeks) == Trim(Var("J_OPA")) && Trim(v.vat_rate) == "ZW")
    doc.opa += v.value;
  // Weight is the buffer's WAGA when nonzero, else the item's weight times the quantity, which is
  // 0 when the item was not found.
  doc.waga += b.Num("WAGA") != 0 ? b.Num("WAGA") : item_weight * v.qty;
  // f. Stock.
  if (!StockMoves(kind)) return;
  LineMove m;
  m.mag = v.mag;
  m.indeks = v.indeks;
  m.lp = doc.lp;
  m.odb = Var("M_ODB");
  m.dost = b.Text("DOST");
  m.rd = kind.rd;
  m.nrd = doc.number;
  m.nb = v.nb;
  m.data = DateVar("M_DATA");
  m.ilosc = v.qty;
  m.cena = v.price;
  m.cena0 = v.cost;
  // The key "L" plus k, with ApplyMove's suffix, names this move in the journal. A finishing run
  // that posts the same copy in the same order reaches the same keys, so WriteItemOnce does not
  // repeat moves already done.
  ApplyMove(p, m, +1, "L" + std::to_string(k));
}

// The live lines of the document, in line-number order.
std::vector<std::uint32_t> DocumentLines(const Posting& p) {
  // Record numbers are collected first so the callers' GoTo, writes and deletes cannot disturb the
  // walk. The walk goes forward from the seek while RD plus NRD padded to 8 still equals the key;
  // if no line is found the result is empty.
  std::vector<std::uint32_t> recnos;
  const std::string key = p.doc.kind.rd + p.doc.number;
  runtime::Table* t = p.lines.table();
  if (!SeekIn(kLinesArea, key)) return recnos;
  for (; !t->Eof() && p.lines.Text("RD") + PadRight(p.lines.Text("NRD"), 8) == key; (void)t->Skip(1))
    recnos.push_back(t->RecNo());
  return recnos;
}

}  // namespace

std::string NextLp(int k, const std::string& previous) {
  // Below 1000 the number is k formatted to width 3. After that, the previous number is padded to
  // 3 and counted up byte by byte from the right. For example, "999" becomes "99:". A byte at 255
  // becomes '0' and carries left.
  if (k < 1000) return runtime::Str(k, 3);
  std::string lp = PadRight(previous, 3);
  for (int i = 2; i >= 0; --i) {
    const unsigned char c = static_cast<unsigned char>(lp[size_t(i)]);
    if (c < 255) {
      lp[size_t(i)] = char(c + 1);
      return lp;
    }
    lp[size_t(i)] = '0';
  }
  return lp;
}

void PostLines(Posting& p) {
  runtime::Table* copy = p.copy.table();
  int k = 0;
  // Lines are numbered from 1 in the copy's record order, and each one is posted even when an
  // earlier one was skipped; a failed GoTop or Skip ends the loop.
  for (Status s = copy->GoTop(); s.ok() && !copy->Eof(); s = copy->Skip(1)) PostLine(p, ++k);
}

void ReturnOldLines(Posting& p) {
  const Kind& kind = p.doc.kind;
  // Only re-posts take back old stock, and only until the RETURNED phase is journaled. After that,
  // a finishing run skips the take-back.
  if (p.doc.new_document || p.journal->Reached("RETURNED")) return;
  if (StockMoves(kind)) {
    runtime::Table* t = p.lines.table();
    for (std::uint32_t recno : DocumentLines(p)) {
      if (!t->GoTo(recno).ok()) continue;
      const RecordFields& ln = p.lines;
      LineMove m;
      m.mag = PadRight(ln.Text("MAG"), 1);
      m.indeks = PadRight(ln.Text("INDEKS"), 8);
      m.lp = ln.Text("LP");
      m.odb = ln.Text("ODB");
      m.rd = kind.rd;
      m.nrd = p.doc.number;
      m.nb = ln.Text("NB");
      m.data = ln.Date("DATA");
      m.ilosc = ln.Num("ILOSC");
      m.cena = ln.Num("CENA");
      m.cena0 = ln.Num("CENA0");
      // Sign -1 reverses the old line's move. The key uses "B" plus the record number, so it
      // cannot collide with the new lines' "L" keys.
      ApplyMove(p, m, -1, "B" + std::to_string(recno));
    }
  }
  // The phase is recorded even for kinds that move no stock, so a later run does not walk these
  // lines again.
  p.journal->Phase("RETURNED");
  (void)p.journal->Sync();
}

void DropSurplusOldLines(Posting& p) {
  if (p.doc.new_document) return;
  runtime::Table* t = p.lines.table();
  for (std::uint32_t recno : DocumentLines(p)) {
    // Old lines whose number this run wrote stay. An old line whose lock is not had stays in place
    // and is reported as skipped.
    if (!t->GoTo(recno).ok() || p.doc.written_lps.count(PadRight(p.lines.Text("LP"), 3))) continue;
    if (!LockIn(kLinesArea, kWriteWait)) {
      p.report.Skipped("usuniecie starej pozycji", p.lines.Text("LP"));
      continue;
    }
    (void)t->Delete();
    ReleaseIn(kLinesArea);
  }
}

}  // namespace serwis::maintenance::posting
