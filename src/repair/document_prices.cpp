/*
 * Re-prices documents of given kinds at their items' cost. For every header under a kind prefix,
 * each of its lines is looked up in stock and priced from the item's CENA0, and the header gets
 * the rounded sum of the line values, with VAT set to 0. EachUnderKey does the prefix walk at both
 * levels. Writes happen only where a value differs, so a repeated run changes nothing.
 * MarkKindsNotRepriced tags kinds in the dictionary.
 */
#include "repair/document_prices.h"

#include "repair/stock_key.h"
#include "runtime/conversions.h"

namespace serwis::repair {
namespace {

bool FirstOrderOf(int area) {
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(area);
  // Order 1 is required; the result is false when the table is absent, has no order, or the order
  // cannot be set.
  return t != nullptr && t->OrderCount() >= 1 && t->SetOrder(1).ok();
}

std::string LineName(const Record& line) {
  return "dow " + line.Raw("RD") + line.Raw("NRD") + " poz." + line.Raw("LP");
}

// Prices one line at its item's cost; returns the line's value afterwards.
double PriceLine(SkippedWrites& skipped) {
  const Record line = Record::InArea(kLinesArea);
  if (SeekIn(kStockArea, StockKey(line))) {
    const double cost = Record::InArea(kStockArea).Num("CENA0");
    // For example, a quantity of 3 at a cost of 1.335 gives 4.005, rounded by NEWROUND to 2
    // places.
    const double value = runtime::NEWROUND(line.Num("ILOSC") * cost, 2);
    // The line is written only when one of the three values differs.
    if (line.Num("CENA") != cost || line.Num("CENA0") != cost || line.Num("WARTOSC") != value)
      WriteLocked(kLinesArea, 1, skipped, LineName(line), "CENA,CENA0,WARTOSC", [&](const Record& l) {
        l.Put("CENA0", runtime::Value(cost));
        l.Put("CENA", runtime::Value(cost));
        l.Put("WARTOSC", runtime::Value(runtime::NEWROUND(l.Num("ILOSC") * cost, 2)));
      });
  }
  // The value is read after any write; a line whose item is not in stock keeps its old value and
  // is still counted in the total.
  return Record::InArea(kLinesArea).Num("WARTOSC");
}

}  // namespace

void EachUnderKey(int area, const std::string& prefix, const std::function<void(const Record&)>& visit) {
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(area);
  if (t == nullptr || !SeekIn(area, prefix)) return;
  do {
    visit(Record(t));
    // The walk ends when Skip fails or when KeyContinues finds the next record outside the prefix.
    if (!t->Skip(1).ok()) return;
  } while (KeyContinues(area, prefix));
}

void RepriceAtItemCost(const std::vector<std::string>& kinds, SkippedWrites& skipped) {
  if (!FirstOrderOf(kHeadersArea) || !FirstOrderOf(kLinesArea) || !StockByWarehouseAndIndex()) return;
  for (const std::string& kind : kinds) {
    EachUnderKey(kHeadersArea, kind, [&](const Record& header) {
      double total = 0;
      // The nested walk moves only the lines area, which the outer walk over the headers allows.
      EachUnderKey(kLinesArea, header.Raw("RD") + header.Raw("NRD"), [&](const Record&) {
        total += PriceLine(skipped);
      });
      // The sum of the already-rounded line values is rounded once more, to remove floating-point
      // residue.
      total = runtime::NEWROUND(total, 2);
      WriteLocked(kHeadersArea, 1, skipped, "dowod " + header.Raw("RD") + header.Raw("NRD"),
                  "WARTOSC0,NETTO,VAT", [&](const Record& h) {
                    h.Put("VAT", runtime::Value(0));
                    h.Put("WARTOSC0", runtime::Value(total));
                    h.Put("NETTO", runtime::Value(total));
                  });
    });
  }
}

void MarkKindsNotRepriced(const std::vector<std::string>& kinds, SkippedWrites& skipped) {
  if (!FirstOrderOf(kKindsArea)) return;
  for (const std::string& kind : kinds) {
    if (!SeekIn(kKindsArea, kind)) continue;
    WriteLocked(kKindsArea, 1, skipped, "slow " + kind, "OPIS,UZGODNIC", [](const Record& k) {
      const std::string opis = RightTrim(k.Raw("OPIS"));
      // " DYSK" is added only when absent, right after the trimmed OPIS text.
      if (opis.find(" DYSK") == std::string::npos) k.Put("OPIS", runtime::Value(opis + " DYSK"));
      k.Put("UZGODNIC", runtime::Value("N"));
    });
  }
}

}  // namespace serwis::repair
