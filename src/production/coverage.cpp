/*
 * Works out how many times a product's requested quantity the current stock of its materials
 * covers, and prints the breakdown. NA_ILE_STARCZY reads the product's norm lines and merges
 * repeated materials by key. It sums each material's stock over all its stock records and sorts
 * the materials so the limiting one comes first. The result is stored in a static Coverage that
 * STARCZY_NA then prints through the viewer.
 */
#include "production/coverage.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/clock.h"
#include "production/production_support.h"
#include "production/production_tables.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/printer.h"
#include "runtime/runtime_error.h"
#include "ui/print/report_output.h"

namespace serwis::production {
namespace {

using maintenance::PadRight;
using runtime::NEWROUND;
using runtime::Str;
using runtime::Value;

// norma is the quantity needed for the requested amount, ilosc is the stock on hand and na_ile is
// ilosc / norma.
struct Material {
  std::string mag, indeks, nazwa, jm;
  double norma = 0, ilosc = 0, na_ile = 0;
};

struct Coverage {
  std::string mag, indeks, nazwa, jm;
  double batch = 0;
  std::vector<Material> materials;  // the limiting material first
};

// Holds the last computed coverage, because STARCZY_NA takes no arguments.
Coverage& Last() {
  static Coverage c;
  return c;
}

}  // namespace

double NA_ILE_STARCZY(const std::string& mag_in, const std::string& indeks_in, double batch) {
  runtime::RoutineFrame frame("NA_ILE_STARCZY");
  if (!ProductionTablesOpen()) return 0;
  AreaKeeper keep({kProductArea, kNormArea, kStockArea});
  ChangeReport report("NA_ILE_STARCZY");
  // Pads to the key widths of warehouse (1) and index (8).
  const std::string mag = PadRight(mag_in, 1), indeks = PadRight(indeks_in, 8);
  (void)TableIn(kProductArea)->SetOrder(1);
  // An unknown product gives 0 and prints nothing.
  if (!SeekIn(kProductArea, mag + indeks)) return 0;
  RecordFields product = FieldsIn(kProductArea), n = FieldsIn(kNormArea), item = FieldsIn(kStockArea);
  const double b = BatchSize(product);
  Coverage c{mag, indeks, product.Text("NAZWA"), product.Text("JM"), batch, {}};
  std::map<std::string, Material> by_key;
  runtime::Table* norms = n.table();
  runtime::Table* stock = item.table();
  (void)norms->SetOrder(1);
  (void)stock->SetOrder(1);
  for ((void)norms->Seek(Value(mag + indeks), true);
       !norms->Eof() && n.Text("MAG") == mag && n.Text("INDEKS") == indeks; (void)norms->Skip(1)) {
    const std::string key = n.Text("MAGS") + n.Text("INDEKSS");
    // The norm position is saved and restored around EnsureStockItem, so the loop continues from
    // this line.
    const uint32_t here = norms->RecNo();
    (void)EnsureStockItem(n.Text("MAGS"), n.Text("INDEKSS"), n.Text("NAZWAS"), n.Text("JMS"), report);
    (void)norms->GoTo(here);
    auto [it, added] = by_key.try_emplace(key);
    Material& m = it->second;
    if (!added) continue;  // a repeated material counts its stock once
    // The needed quantity is scaled to the requested amount and rounded to 3 places: batch 10 with
    // NORMA 2 over a batch size of 5 gives 4.
    m = {n.Text("MAGS"), n.Text("INDEKSS"), n.Text("NAZWAS"), n.Text("JMS"),
         NEWROUND(batch * n.Num("NORMA") / b, 3), 0, 0};
    // Every stock record of the material (several in the lot order).
    for ((void)stock->Seek(Value(key), false); !stock->Eof() && item.Text("MAG") + item.Text("INDEKS") == key;
         (void)stock->Skip(1))
      m.ilosc += std::max(0.0, item.Num("ILOSC"));
  }
  // The map iterates in key order, so the stable sort leaves materials that cover the same number
  // in key order.
  for (auto& [key, m] : by_key) {
    // A material with no positive norm keeps na_ile 0; it sorts first but is left out of the
    // minimum and the printout.
    if (m.norma > 0) m.na_ile = m.ilosc / m.norma;
    c.materials.push_back(m);
  }
  std::stable_sort(c.materials.begin(), c.materials.end(),
                   [](const Material& a, const Material& b) { return a.na_ile < b.na_ile; });
  // The result is the smallest coverage over the materials with positive norms, and 0 when there
  // are none. Stock of 12 against a need of 4 gives 3.
  double batches = 0;
  bool first = true;
  for (const Material& m : c.materials)
    if (m.norma > 0) {
      batches = first ? m.na_ile : std::min(batches, m.na_ile);
      first = false;
    }
  // Stored before the viewer runs, since STARCZY_NA reads only this copy.
  Last() = c;
  (void)ui::VIEW_DRUK("STARCZY_NA", [] { STARCZY_NA(); }, "rob\\wydruk" + Station2() + ".prn");
  return batches;
}

void STARCZY_NA() {
  auto& out = runtime::PrinterChannel::Global();
  const Coverage& c = Last();
  // Six decimal places for the norm in the dimension variant or for that firm, otherwise three.
  const std::string norm_picture = DimensionVariant() || FirmNamed("TAMBIRA") ? "999.999999" : "999999.999";
  out.Line(runtime::Dtoc(runtime::dvar("M_DATA")) + ",  godz." + platform::time_text().substr(0, 5));
  out.Line(std::string("WYR") + char(0xE0) + "B  :    " + c.mag + " " + c.indeks + " " + PadRight(c.nazwa, 30) +
           " " + c.jm + " " + Str(c.batch, 10, 3));
  out.Line("SUROWCE:");
  out.Line("M INDEKS    NAZWA                          JM  NORMA       NA STANIE      NA ILE");
  for (const Material& m : c.materials) {
    if (m.norma <= 0) continue;
    out.Line(m.mag + " " + m.indeks + "  " + PadRight(m.nazwa, 30) + " " + m.jm + " " +
             runtime::Transform(Value(m.norma), norm_picture) + "  " +
             runtime::Transform(Value(m.ilosc), "999999.999") + "  " +
             runtime::Transform(Value(m.na_ile), "999999.999"));
  }
  // Ten blank lines and a form feed end the page.
  for (int i = 0; i < 10; ++i) out.Line("");
  out.Raw("\f");
}

}  // namespace serwis::production
