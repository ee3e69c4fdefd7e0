// The norm card of the product being edited, the products that use a raw
// material, and the key help of the production screens.
#include "production/norm_printouts.h"

#include "production/printout_frame.h"
#include "production/production_support.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"

namespace serwis::production {
namespace {

using maintenance::PadRight;
using runtime::Str;
using runtime::Value;

runtime::PrinterChannel& Out() { return runtime::PrinterChannel::Global(); }

// A whole number without decimals, another with the decimals it is kept with.
std::string Amount(double v, int width, int decimals) {
  // A whole value such as 12.0 is printed with 0 decimals; 1.25 with 3 decimals is printed as
  // 1.250.
  return Str(v, width, v == double(int64_t(v)) ? 0 : decimals);
}

std::string CardRow(const std::string& label, const std::string& mag, const std::string& indeks,
                    const std::string& name, const std::string& unit, const std::string& amount) {
  // The widths 14, 1, 8, 30 and 3 line up with the separators of the header row.
  return PadRight(label, 14) + "| " + PadRight(mag, 1) + " " + PadRight(indeks, 8) + " | " + PadRight(name, 30) +
         " | " + PadRight(unit, 3) + " | " + amount + " |";
}

}  // namespace

void DRUK1_NORM() {
  runtime::Table* products = TableIn(kProductArea);
  if (products == nullptr) return;
  // The lines being edited are in the station copy while the norm browse
  // is open; otherwise the product's lines of the norm table.
  const bool copy = TableIn(kStationNormArea) != nullptr;
  const int area = copy ? kStationNormArea : kNormArea;
  if (TableIn(area) == nullptr) return;
  AreaKeeper keep({area});
  RecordFields product(products), line = FieldsIn(area);
  runtime::Table* lines = TableIn(area);
  const std::string key = product.Text("MAG") + product.Text("INDEKS");
  // The amounts use the decimals the NORMA field is stored with, or 3 when the table has no NORMA.
  const int decimals = line.Has("NORMA") ? lines->Field(lines->FieldIndex("NORMA")).decimals : 3;
  const std::string header =
      "              | M-INDEKS   | NAZWA" + std::string(25, ' ') + " | JM  |       ILOSC       |";
  const std::string rule(header.size(), '-');
  PrintoutHeading("NORMY ZUZYCIA SUROWCOW DO PRODUKCJI");
  Out().Line("");
  Out().Line(rule);
  Out().Line(header);
  Out().Line(rule);
  Out().Line(CardRow("WYROB", product.Text("MAG"), product.Text("INDEKS"), product.Text("NAZWA"), product.Text("JM"),
                     Amount(BatchSize(product), 17, 0)));
  Out().Line(rule);
  std::string label = "NORMY ZUZYCIA";
  // The copy is read from the top and lines of other products are skipped; the norm table is read
  // from the product's key and stops at the first line of another product.
  if (copy) (void)lines->GoTop();
  else (void)SeekIn(area, key);
  for (; !lines->Eof(); (void)lines->Skip(1)) {
    if (line.Text("MAG") + line.Text("INDEKS") != key) {
      if (copy) continue;
      break;
    }
    Out().Line(CardRow(label, line.Text("MAGS"), line.Text("INDEKSS"), line.Text("NAZWAS"), line.Text("JMS"),
                       Amount(line.Num("NORMA"), 17, decimals)));
    // Only the first norm row carries the label.
    label.clear();
  }
  Out().Line(rule);
  PrintoutFooter();
}

void F7_WYROBY(const std::string& mag, const std::string& indeks) {
  runtime::Table* norms = TableIn(kNormArea);
  if (norms == nullptr || TableIn(kProductArea) == nullptr) return;
  AreaKeeper keep({kNormArea, kProductArea});
  RecordFields line(norms), product = FieldsIn(kProductArea);
  (void)norms->SetOrder(1);
  (void)TableIn(kProductArea)->SetOrder(1);
  // The padding to 1+8 characters matches the stored MAGS and INDEKSS widths, so a short code
  // still matches.
  const std::string material = PadRight(mag, 1) + PadRight(indeks, 8);
  PrintoutHeading("ZESTAWIENIE WYROBOW Z SUROWCEM mag=" + mag + ", indeks=" + indeks);
  Out().Line("");
  Out().Line("  Lp Mag Indeks   Nazwa wyrobu                   JMS    NORMA    ");
  int lp = 0;
  // The norm table is keyed by product, not by material, so every line is scanned.
  for (runtime::Status s = norms->GoTop(); s.ok() && !norms->Eof(); s = norms->Skip(1)) {
    if (line.Text("MAGS") + line.Text("INDEKSS") != material) continue;
    const std::string name =
        SeekIn(kProductArea, line.Text("MAG") + line.Text("INDEKS")) ? product.Text("NAZWA") : std::string(30, '-');
    Out().Line(Str(++lp, 4) + " " + PadRight(line.Text("MAG"), 3) + " " + PadRight(line.Text("INDEKS"), 8) + " " +
               PadRight(name, 30) + " " + PadRight(line.Text("JMS"), 3) + " " +
               runtime::Transform(Value(line.Num("NORMA")), "99999.999999"));
  }
  PrintoutFooter();
}

void F1_RTP() {
  PrintoutHeading("ROZLICZENIE TECHNOLOGICZNE");
  Out().Line(std::string(80, '-'));
  for (const char* text : {"Tab      - przelacznik okna", "CTRL_F1  - pomoc", "F4       - edycja",
                           "F5       - dopisywanie", "F8       - kasowanie", "F9       - druk", "F10      - druk",
                           "F11      - druk", "F12      - PW", "CTRL_F12 - ?", "ALT_F4   - Aktualizacja"})
    Out().Line(text);
  // The SH_F12 key is listed only in the dimension variant.
  if (DimensionVariant()) Out().Line("SH_F12   - RTP ");
  Out().Line("Esc      - Wyjscie");
  PrintoutFooter();
}

}  // namespace serwis::production
