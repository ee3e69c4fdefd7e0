// The settlement's three reports, printed from the period work files.
#include <map>
#include <vector>

#include "production/production_support.h"
#include "production/settlement.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"
#include "runtime/variables.h"

namespace serwis::production {
namespace {

using maintenance::PadRight;
using maintenance::Trim;
using runtime::Str;
using runtime::Value;

runtime::PrinterChannel& Out() { return runtime::PrinterChannel::Global(); }

std::string Range() {
  return runtime::Dtoc(runtime::dvar("M_RT_OD")) + " - " + runtime::Dtoc(runtime::dvar("M_RT_DO"));
}

// After the printer sequences come NODB, MODB and UODB of the firm record on one line, and NODB1
// on a second line only when it is not blank.
void Heading() {
  Out().Raw("\x1b" "3\x1e");
  Out().Raw("\x1b!\x05");
  RecordFields firm = FieldsIn(kFirmArea);
  Out().Line(Trim(firm.Text("NODB")) + "   " + Trim(firm.Text("MODB")) + ",  " + Trim(firm.Text("UODB")));
  if (!Trim(firm.Text("NODB1")).empty()) Out().Line(Trim(firm.Text("NODB1")));
}

// Ten blank lines end each report.
void Ending() {
  for (int i = 0; i < 10; ++i) Out().Line("");
}

// A quantity with no decimals when whole, else three.
std::string Quantity(double q, int width) {
  // Example: 1500 prints as 1500 and 2.5 as 2.500, since the int64 cast drops the fraction and the
  // two differ only when there is one.
  return Str(q, width, q == double(int64_t(q)) ? 0 : 3);
}

// One row of the sheet: a product's index and quantity, with consumption summed per material key
// (MAGS+INDEKSS) over its norm lines.
struct Row {
  std::string indeks;
  double ilosc;
  std::map<std::string, double> cells;  // material key -> consumption
};

}  // namespace

void ARKUSZ() {
  runtime::Table* products = TableIn(kPeriodProductArea);
  runtime::Table* norms = TableIn(kPeriodNormArea);
  runtime::Table* sur = TableIn(kMaterialArea);
  if (products == nullptr || norms == nullptr || sur == nullptr) return;
  RecordFields p(products), n(norms), m(sur);
  // Columns follow the material table's index order and hold only materials with some consumption.
  std::vector<std::string> columns;  // materials with consumption, in key order
  for (runtime::Status s = sur->GoTop(); s.ok() && !sur->Eof(); s = sur->Skip(1))
    if (m.Num("ZUZYCIE") != 0) columns.push_back(m.Text("MAGS") + m.Text("INDEKSS"));
  std::vector<Row> rows;
  for (runtime::Status s = products->GoTop(); s.ok() && !products->Eof(); s = products->Skip(1)) {
    // Products with a zero quantity get no row.
    if (p.Num("ILOSC") == 0) continue;
    Row row{p.Text("INDEKS"), p.Num("ILOSC"), {}};
    const std::string key = p.Text("MAG") + p.Text("INDEKS");
    // A product's norm lines are found by seeking its mag+indeks and reading while MAG+INDEKS
    // still match, so the period norm index must begin with that key.
    for ((void)norms->Seek(Value(key), true); !norms->Eof() && n.Text("MAG") + n.Text("INDEKS") == key;
         (void)norms->Skip(1))
      row.cells[n.Text("MAGS") + n.Text("INDEKSS")] += n.Num("ZUZYCIE");
    rows.push_back(std::move(row));
  }
  Heading();
  Out().Line("ARKUSZ ROZLICZENIA TECHNOLOGICZNEGO      ZA OKRES " + Range());
  // Materials go ten columns per block, and each block repeats every product row; 23 materials
  // give blocks of 10, 10 and 3. The first == 0 test prints one block with no material columns
  // when there are none, and the break below ends it there.
  for (size_t first = 0; first < columns.size() || first == 0; first += 10) {
    const size_t last = std::min(columns.size(), first + 10);
    std::string rule = "---|--------|----------", head = " Lp|INDEKS  |  ILOSC   ";
    for (size_t c = first; c < last; ++c) {
      rule += "|----------";
      // The column header is the material key without its first character, the warehouse, padded
      // to 10.
      head += "|" + PadRight(columns[c].substr(1), 10);
    }
    Out().Line("");
    Out().Line(rule);
    Out().Line(head);
    Out().Line(rule);
    // Totals start again in each block, and the quantity is summed again too, so every block's
    // RAZEM line shows the same quantity.
    std::vector<double> totals(last - first, 0);
    double quantity = 0;
    int lp = 0;
    for (const Row& row : rows) {
      std::string line = Str(++lp, 3) + "|" + PadRight(row.indeks, 8) + "|" + Quantity(row.ilosc, 10);
      quantity += row.ilosc;
      for (size_t c = first; c < last; ++c) {
        auto it = row.cells.find(columns[c]);
        const double v = it == row.cells.end() ? 0 : it->second;
        totals[c - first] += v;
        // A material a product does not use prints as blanks, not as 0.
        line += "|" + (v == 0 ? std::string(10, ' ') : Quantity(v, 10));
      }
      Out().Line(line);
    }
    Out().Line(rule);
    std::string total = "   |RAZEM   |" + Quantity(quantity, 10);
    for (double t : totals) total += "|" + Quantity(t, 10);
    Out().Line(total);
    if (columns.empty()) break;
  }
  Ending();
}

void SUROWCE() {
  runtime::Table* sur = TableIn(kMaterialArea);
  if (sur == nullptr) return;
  RecordFields m(sur);
  // A first pass sums the rounded costs of all materials so that each line's percentage is taken
  // of the whole; lines with zero consumption add nothing.
  double total = 0;
  for (runtime::Status s = sur->GoTop(); s.ok() && !sur->Eof(); s = sur->Skip(1))
    total += runtime::RoundHalfAway(m.Num("ZUZYCIE") * m.Num("CENA0"), 2);
  const std::string rule(117, '=');
  Heading();
  Out().Line("Zbiorcze zuzycie surowcow do produkcji w okresie " + Range());
  Out().Line(rule);
  Out().Line("Lp.| MAG | INDEKS   | NAZWA SUROWCA                  | JM  |    ZUZYCIE |   %   |       CENA |"
             "          KOSZT |   %  ");
  Out().Line(rule);
  int lp = 0;
  double sum = 0;
  for (runtime::Status s = sur->GoTop(); s.ok() && !sur->Eof(); s = sur->Skip(1)) {
    if (m.Num("ZUZYCIE") == 0) continue;
    const double cost = m.Num("ZUZYCIE") * m.Num("CENA0");
    // The line cost is not rounded, while the total sums rounded costs. The percentage is of that
    // total, rounded to 2 places, and 0 when the total is not positive.
    const double pp = total > 0 ? runtime::RoundHalfAway(cost * 100 / total, 2) : 0;
    sum += cost;
    Out().Line(Str(++lp, 3) + "|  " + m.Text("MAGS") + "  | " + PadRight(m.Text("INDEKSS"), 8) + " | " +
               PadRight(m.Text("NAZWAS"), 30) + " | " + PadRight(m.Text("JMS"), 3) + " | " +
               Quantity(m.Num("ZUZYCIE"), 10) + " | " + runtime::Transform(Value(m.Num("PPI")), "@Z 999.99") +
               "| " + Str(m.Num("CENA0"), 10, 4) + " | " + Str(cost, 14, 2) + " |" + Str(pp, 6, 2));
  }
  Out().Line(rule);
  // The RAZEM line prints 100 % as fixed text, not as a sum of the line percentages.
  Out().Line("   |     |          | RAZEM" + std::string(26, ' ') + "|     |            |       |            | " +
             Str(sum, 14, 2) + " | 100 %");
  Ending();
}

void ZYSK() {
  runtime::Table* products = TableIn(kPeriodProductArea);
  if (products == nullptr) return;
  RecordFields p(products);
  double margin_total = 0;
  for (runtime::Status s = products->GoTop(); s.ok() && !products->Eof(); s = products->Skip(1))
    if (p.Num("ILOSC") != 0) margin_total += p.Num("WARTOSC") - p.Num("WARTOSC0");
  Heading();
  Out().Line("MARZA W OKRESIE " + Range());
  const std::string head =
      "Lp.| NAZWA WYROBOW                  | JM  |  ILOSC   | CenaK   | CenaN |     KOSZT    |    MARZA    |  %1  "
      "  |  %2    |      NETTO    |    VAT    |     BRUTTO   ";
  const std::string rule(head.size(), '-');
  Out().Line(rule);
  Out().Line(head);
  Out().Line(rule);
  int lp = 0;
  double cost = 0, margin = 0, net = 0, tax = 0;
  for (runtime::Status s = products->GoTop(); s.ok() && !products->Eof(); s = products->Skip(1)) {
    if (p.Num("ILOSC") == 0) continue;
    const double k = p.Num("WARTOSC0"), w = p.Num("WARTOSC"), v = p.Num("PODATEK"), m = w - k;
    // %1 is the margin over cost and %2 the share of the total margin. Cost 200 and value 250 give
    // a margin of 50 and %1 of 25.00; with a total margin of 400, %2 is 12.50. Each is 0 when its
    // divisor is 0.
    const double p1 = k != 0 ? m * 100 / k : 0;
    const double p2 = margin_total != 0 ? 100 * m / margin_total : 0;
    // Gross, per line and in total, is net plus the tax from PODATEK.
    cost += k, margin += m, net += w, tax += v;
    Out().Line(Str(++lp, 3) + "| " + PadRight(p.Text("NAZWA"), 30) + " | " + PadRight(p.Text("JM"), 3) + " |" +
               Str(p.Num("ILOSC"), 9, 3) + " | " + runtime::Transform(Value(p.Num("CENA0")), "999.9999") + "|" +
               runtime::Transform(Value(p.Num("CENA")), "999.99") + " |" + Str(k, 13, 2) + " |" + Str(m, 12, 2) +
               " |" + Str(p1, 7, 2) + " |" + Str(p2, 7, 2) + " |" + Str(w, 14, 2) + " |" + Str(v, 10, 2) + " |" +
               Str(w + v, 13, 2) + " ");
  }
  Out().Line(rule);
  Out().Line("   | RAZEM" + std::string(26, ' ') + "|     |          |         |       |" + Str(cost, 13, 2) + " |" +
             Str(margin, 12, 2) + " |            100 %   |" + Str(net, 14, 2) + " |" + Str(tax, 10, 2) + " |" +
             Str(net + tax, 13, 2) + " ");
  Out().Line("");
  Out().Line(std::string("kolumna KOSZT moze byc obarczona ma") + char(0x88) + "ym b" + char(0x88) + char(0xA9) +
             "dem wynikaj" + char(0xA5) + "cym z zaokr" + char(0xA5) + "gle" + char(0xE4));
  Out().Line("%1 - marza w procentach");
  Out().Line("%2 - udzial marzy danego wyrobu w ogolnej marzy");
  Ending();
}

}  // namespace serwis::production
