/*
 * Rolls up product costs from their norm lines and stock prices, and adds products and norms from
 * stock records. RollUp does the work for the product under the cursor of the product area. It
 * walks that product's norm lines, copies each material's prices into the line, then writes the
 * per-unit cost and price to the product and to the product's own stock record. WriteChanges
 * writes these and locks a record only when a value really differs. Every routine collects lock
 * failures in a ChangeReport, whose completeness becomes the result.
 */
#include "production/costing.h"

#include <cmath>

#include "platform/screen.h"
#include "production/production_support.h"
#include "production/production_tables.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"
#include "runtime/runtime_error.h"
#include "store/net_routines.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"
#include "ui/print/report_output.h"

namespace serwis::production {
namespace {

using maintenance::Trim;
using runtime::NEWROUND;
using runtime::Value;

// One norm line's share of a batch: cost rounded to 4 places and value to
// 2, each raised by the line's surcharge when the table has one.
BatchCost LineCost(const RecordFields& line) {
  // An absent UPUST0 gives a factor of 1; UPUST0 = 5 gives 1.05, so NORMA 2 at CENA0 3.5 costs 2 *
  // 3.5 * 1.05 = 7.35.
  const double surcharge = line.Has("UPUST0") ? 1 + line.Num("UPUST0") / 100 : 1;
  return {NEWROUND(line.Num("NORMA") * line.Num("CENA0") * surcharge, 4),
          NEWROUND(line.Num("NORMA") * line.Num("CENA") * surcharge, 2)};
}

// Writes a number when it differs from the stored one; the lock is taken
// only for a real change.
struct Change {
  const char* field;
  Value value;
};

// Returns true when nothing differs or every change was written, and false only when the record
// lock could not be taken; that failure is recorded in the report under `what`.
bool WriteChanges(int area, const std::vector<Change>& changes, const std::string& what, ChangeReport& report) {
  RecordFields r = FieldsIn(area);
  bool needed = false;
  for (const Change& c : changes) {
    // Fields the record does not have are left out of the comparison.
    if (!r.Has(c.field)) continue;
    const Value old = r.Get(c.field);
    // A value counts as unchanged only when old and new are both numbers with the same value or
    // both text with the same string, so a type mismatch always counts as a change.
    if (!(old.is_num() && c.value.is_num() && old.num() == c.value.num()) &&
        !(old.is_char() && c.value.is_char() && old.str() == c.value.str()))
      needed = true;
  }
  // Nothing differs, so no lock is taken at all.
  if (!needed) return true;
  if (!LockIn(area, kRecordWait)) {
    report.Skipped(what);
    return false;
  }
  for (const Change& c : changes) r.Put(c.field, c.value);
  ReleaseIn(area);
  return true;
}

// The product comes from the current record of the product area. The result is the report's
// completeness, so when the report is shared across products it reflects every product handled so
// far.
bool RollUp(ChangeReport& report) {
  runtime::Table* products = TableIn(kProductArea);
  runtime::Table* norms = TableIn(kNormArea);
  runtime::Table* stock = TableIn(kStockArea);
  RecordFields product(products), line(norms), item(stock);
  const std::string mag = product.Text("MAG"), indeks = product.Text("INDEKS");
  const double b = BatchSize(product);
  // The norm table's having UPUST0 decides whether the product cost comes from the surcharged
  // value or the plain cost.
  const bool surcharge = line.Has("UPUST0");
  (void)stock->SetOrder(1);
  (void)norms->SetOrder(1);
  BatchCost sum;
  (void)norms->Seek(Value(mag + indeks), true);
  // The loop stops at the first line with a different MAG+INDEKS, so it relies on order 1 keeping
  // a product's lines together after the seek.
  for (; !norms->Eof() && line.Text("MAG") + line.Text("INDEKS") == mag + indeks; (void)norms->Skip(1)) {
    const std::string material = line.Text("MAGS") + " " + line.Text("INDEKSS");
    // The copied prices are read from whichever stock record is current after EnsureStockItem
    // succeeds.
    if (EnsureStockItem(line.Text("MAGS"), line.Text("INDEKSS"), line.Text("NAZWAS"), line.Text("JMS"), report)) {
      std::vector<Change> copy = {{"CENA0", Value(item.Num("CENA0"))}, {"CENA", Value(item.Num("CENA"))}};
      if (surcharge && item.Has("UPUST0")) copy.push_back({"UPUST0", Value(item.Num("UPUST0"))});
      (void)WriteChanges(kNormArea, copy, "norma " + mag + " " + indeks + " surowiec " + material, report);
    }
    // The line is costed after the copy, so it uses the fresh prices when the write went through
    // and the old ones when the lock failed.
    const BatchCost c = LineCost(line);
    sum.cost += c.cost;
    sum.value += c.value;
  }
  // Unrounded per-unit figure: sum.cost 7.35 over a batch of 2 gives 3.675.
  const double cena0 = (surcharge ? sum.value : sum.cost) / b;
  double cena = product.Num("CENA");
  // The price is only ever raised, never lowered: a CENA of 4.00 against a cost of 4.127 becomes
  // 4.13.
  if (cena < cena0) cena = NEWROUND(cena0, 2);
  (void)WriteChanges(kProductArea, {{"CENA0", Value(cena0)}, {"CENA", Value(cena)}},
                     "wyrob " + mag + " " + indeks, report);

  // When the product's own stock record cannot be ensured, the stock is left untouched and the
  // roll-up reports failure.
  if (!EnsureStockItem(mag, indeks, product.Text("NAZWA"), product.Text("JM"), report)) return false;
  std::vector<Change> own;
  // With the RTP_W.TXT marker present and a PODGRUPA field in the stock table, the product's stock
  // cost is forced to zero.
  if (Marker("RTP_W.TXT") && item.Has("PODGRUPA"))
    own.push_back({"CENA0", Value(0)});
  else
    own.push_back({"CENA0", Value(sum.cost / b > 0 ? sum.cost / b : sum.value / b)});
  // Price fields are filled only for a stock record with no price yet. A blank VAT rate is taken
  // from J_VAT and written back. CENA2 is the gross price: price 10 at rate 23 gives 12.30.
  if (item.Num("CENA") == 0) {
    std::string rate = item.Text("PODATEK0");
    if (Trim(rate).empty()) {
      rate = TextVar("J_VAT");
      own.push_back({"PODATEK0", Value(rate)});
    }
    const double price = product.Num("CENA");
    own.push_back({"CENA", Value(price)});
    own.push_back({"CENA2", Value(runtime::RoundHalfAway(price * (1 + runtime::Val(rate) / 100), 2))});
  }
  (void)WriteChanges(kStockArea, own, "kartoteka wyrobu " + mag + " " + indeks + " w as", report);
  return report.complete();
}

}  // namespace

bool AKT_WYR() {
  runtime::RoutineFrame frame("AKT_WYR");
  // Tables are opened only when the product area holds none.
  if (TableIn(kProductArea) == nullptr && !ProductionTablesOpen()) return false;
  AreaKeeper keep({kProductArea, kNormArea, kStockArea});
  ChangeReport report("AKT_WYR");
  // With the product area at its end there is nothing under the cursor, which counts as success.
  if (TableIn(kProductArea)->Eof()) return true;
  return RollUp(report);
}

bool AKT_WYR_TOTAL() {
  runtime::RoutineFrame frame("AKT_WYR_TOTAL");
  if (!ProductionTablesOpen()) return false;
  AreaKeeper keep({kProductArea, kNormArea, kStockArea});
  ui::OKNO_PROGRESS("Aktualizacja cen w as");
  ChangeReport report("AKT_WYR_TOTAL");
  runtime::Table* products = TableIn(kProductArea);
  (void)products->SetOrder(0);
  const uint32_t total = products->RecCount();
  int shown = -1;
  for (runtime::Status s = products->GoTop(); s.ok() && !products->Eof(); s = products->Skip(1)) {
    // An empty table shows 100; record 50 of 200 shows 25.
    const int percent = total == 0 ? 100 : int(100.0 * products->RecNo() / total);
    // The indicator at row 23 is redrawn only when the whole percentage changes.
    if (percent != shown) {
      shown = percent;
      platform::screen().put(23, 30, runtime::Str(percent, 3) + " %", platform::screen().colour().standard);
    }
    (void)RollUp(report);
  }
  return report.complete();
}

// Sums every record of the current table from the top, not only one product's lines, and returns
// the cost.
double NOR_WAR0() {
  runtime::Table* t = runtime::WorkAreas::Global().CurrentTable();
  if (t == nullptr) return 0;
  RecordFields line(t);
  const uint32_t recno = t->RecNo();
  BatchCost sum;
  for (runtime::Status s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1)) {
    const BatchCost c = LineCost(line);
    sum.cost += c.cost;
    sum.value += c.value;
  }
  // The saved position is restored only when it is a real record, so a position past the last
  // record is not restored.
  if (recno <= t->RecCount()) (void)t->GoTo(recno);
  auto& scr = platform::screen();
  // The value at column 71 appears only for tables with UPUST0; the cost always goes to column 57.
  if (line.Has("UPUST0")) scr.put(14, 71, runtime::Transform(Value(sum.value), "999999.99"), scr.colour().standard);
  scr.put(14, 57, runtime::Transform(Value(sum.cost), "9999.9999"), scr.colour().standard);
  return sum.cost;
}

bool AKT_WYR_AS(const std::string& warehouse) {
  runtime::RoutineFrame frame("AKT_WYR_AS");
  if (!ProductionTablesOpen()) return false;
  AreaKeeper keep({kProductArea, kStockArea});
  std::string mag = warehouse;
  // An empty argument asks for the warehouse, and leaving the prompt ends the routine with
  // success.
  if (Trim(mag).empty()) {
    Value answer(" ");
    if (!ui::Prompt(22, 10, "Dodanie do wyrobow kartotek z mag:", &answer, "!")) return true;
    mag = answer.str();
  }
  mag = (mag + " ").substr(0, 1);
  if (mag == " ") return true;
  ChangeReport report("AKT_WYR_AS");
  runtime::Table* stock = TableIn(kStockArea);
  RecordFields item(stock), product = FieldsIn(kProductArea);
  (void)stock->SetOrder(1);
  (void)TableIn(kProductArea)->SetOrder(1);
  for ((void)stock->Seek(Value(mag), true); !stock->Eof() && item.Text("MAG") == mag; (void)stock->Skip(1)) {
    // Stock items that already have a product are skipped.
    if (SeekIn(kProductArea, mag + item.Text("INDEKS"))) continue;
    if (!AppendIn(kProductArea, kRecordWait)) {
      report.Skipped("nowy wyrob " + mag + " " + item.Text("INDEKS"));
      continue;
    }
    // Only the listed fields that the stock table has are copied. The new product gets a unit
    // ratio and quantity of 1.
    for (const char* f : {"MAG", "INDEKS", "NAZWA", "JM", "CENA0", "CENA", "UPUST0"})
      if (item.Has(f)) product.Put(f, item.Get(f));
    product.Put("IL_JM", Value(1));
    product.Put("ILOSC", Value(1));
    ReleaseIn(kProductArea);
  }
  return report.complete();
}

bool AKT_WYR_23456789() {
  runtime::RoutineFrame frame("AKT_WYR_23456789");
  if (!ProductionTablesOpen()) return false;
  AreaKeeper keep({kProductArea, kNormArea, kStockArea});
  ui::OKNO_PROGRESS("Aktualizacja as, wyr, nor...");
  ChangeReport report("AKT_WYR_23456789");
  // PLIK names the file that the viewer's report goes to.
  const std::string file = TextVar("PLIK");
  // The body runs inside VIEW_DRUK and writes its report lines to the global printer channel.
  auto body = [&report] {
    auto& out = runtime::PrinterChannel::Global();
    out.Line(std::string("Aktualizacja magazynu 1 na podstawie innych magazyn") + char(0xA2) + "w");
    runtime::Table* stock = TableIn(kStockArea);
    runtime::Table* products = TableIn(kProductArea);
    runtime::Table* norms = TableIn(kNormArea);
    RecordFields item(stock), product(products), line(norms);
    (void)stock->SetOrder(1);
    (void)products->SetOrder(1);
    (void)norms->SetOrder(1);
    int count = 0;
    for (runtime::Status s = stock->GoTop(); s.ok() && !stock->Eof(); s = stock->Skip(1)) {
      const std::string mag = item.Text("MAG"), indeks = item.Text("INDEKS");
      // Warehouse-1 records are the target and are not processed as sources.
      if (mag == "1") continue;
      const uint32_t here = stock->RecNo();
      // Stock records with a blank warehouse are deleted, and the lock wait is only 1.
      if (mag == " ") {
        if (LockIn(kStockArea, 1)) {
          (void)stock->Delete();
          ReleaseIn(kStockArea);
        } else {
          report.Skipped("usuniecie kartoteki bez magazynu " + indeks);
        }
        continue;
      }
      // A missing product is created from the stock record by copying every field whose name and
      // type match in both tables. Its quantity is 0, unlike the 1 used by AKT_WYR_AS.
      if (!SeekIn(kProductArea, mag + indeks)) {
        if (!AppendIn(kProductArea, kRecordWait)) {
          report.Skipped("nowy wyrob " + mag + " " + indeks);
          continue;
        }
        for (int i = 0; i < products->FieldCount(); ++i) {
          const int from = stock->FieldIndex(products->Field(i).name);
          if (from >= 0 && stock->Field(from).type == products->Field(i).type) (void)products->Put(i, stock->Get(from));
        }
        product.Put("IL_JM", Value(1));
        product.Put("ILOSC", Value(0));
        ReleaseIn(kProductArea);
      }
      // A missing warehouse-1 record is built from the current product record the same way, and
      // each one added is numbered in the report.
      if (!SeekIn(kStockArea, "1" + indeks)) {
        if (AppendIn(kStockArea, kRecordWait)) {
          for (int i = 0; i < stock->FieldCount(); ++i) {
            const int from = products->FieldIndex(stock->Field(i).name);
            if (from >= 0 && products->Field(from).type == stock->Field(i).type) (void)stock->Put(i, products->Get(from));
          }
          item.Put("MAG", Value("1"));
          item.Put("ILOSC", Value(0));
          ReleaseIn(kStockArea);
          out.Line(runtime::Str(++count, 5) + " dodaje w as 1 " + indeks + " bo " + mag + " " + indeks);
        } else {
          report.Skipped("nowa kartoteka 1 " + indeks + " w as");
        }
      }
      // A product without norms gets a single line using its warehouse-1 stock item at norm 1.
      if (!SeekIn(kNormArea, mag + indeks)) {
        if (AppendIn(kNormArea, kRecordWait)) {
          line.Put("MAG", Value(mag));
          line.Put("INDEKS", Value(indeks));
          line.Put("MAGS", Value("1"));
          line.Put("INDEKSS", Value(indeks));
          line.Put("NAZWAS", Value(product.Text("NAZWA")));
          line.Put("JMS", Value(product.Text("JM")));
          line.Put("NORMA", Value(1));
          ReleaseIn(kNormArea);
        } else {
          report.Skipped("norma " + mag + " " + indeks);
        }
      }
      (void)stock->GoTo(here);
    }
  };
  ui::VIEW_DRUK("AKT_WYR_23456789", body, file);
  return report.complete();
}

}  // namespace serwis::production
