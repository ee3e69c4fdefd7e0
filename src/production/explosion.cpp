/*
 * Turns the working document's products into raw-material lines and checks whether the stock
 * covers them. ROZLICZ_RTP copies the product lines first. Unless it runs in place, it then takes
 * a new "RT " number and empties the document. Explosion then adds each product's materials,
 * scaled by quantity over batch size. SA_BRAKI_RTP sums the same needs per material into the
 * static shortage list. BRAKI_RTP prints that list, so it shows whatever the last check left. All
 * routines share the table areas and the runtime variables.
 */
#include "production/explosion.h"

#include <map>
#include <vector>

#include "production/production_support.h"
#include "production/production_tables.h"
#include "production/working_document.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/printer.h"
#include "runtime/runtime_error.h"
#include "store/net_routines.h"
#include "ui/message_window.h"
#include "ui/print/report_output.h"

namespace serwis::production {
namespace {

using maintenance::Contains;
using maintenance::PadRight;
using maintenance::Trim;
using runtime::NEWROUND;
using runtime::Value;

// A copy of one document line, so the products survive the clearing of the working document.
struct ProductLine {
  std::string mag, indeks, s_z;
  double ilosc;
};

// The working document's non-deleted lines (the products to be made).
std::vector<ProductLine> DocumentProducts() {
  std::vector<ProductLine> lines;
  runtime::Table* doc = TableIn(kBufferArea);
  (void)doc->SetOrder(0);
  RecordFields l(doc);
  // The loop also stops when GoTop or Skip reports a failed status.
  for (runtime::Status s = doc->GoTop(); s.ok() && !doc->Eof(); s = doc->Skip(1))
    if (!doc->Deleted()) lines.push_back({l.Text("MAG"), l.Text("INDEKS"), l.Text("S_Z"), l.Num("ILOSC")});
  return lines;
}

// The norm lines of a product, read before anything is added.
struct NormLine {
  std::string mags, indekss, nazwas, jms;
  double norma;
};

// Soft-seeks the key in order 1 and collects lines while MAG+INDEKS still equal it; the result is
// empty when no norm matches.
std::vector<NormLine> NormsOf(const std::string& key) {
  std::vector<NormLine> out;
  runtime::Table* norms = TableIn(kNormArea);
  RecordFields n(norms);
  (void)norms->SetOrder(1);
  for ((void)norms->Seek(Value(key), true); !norms->Eof() && n.Text("MAG") + n.Text("INDEKS") == key;
       (void)norms->Skip(1))
    out.push_back({n.Text("MAGS"), n.Text("INDEKSS"), n.Text("NAZWAS"), n.Text("JMS"), n.Num("NORMA")});
  return out;
}

// The product's batch size, or 0 when it is not a product.
double ProductBatch(const std::string& key) {
  (void)TableIn(kProductArea)->SetOrder(1);
  return SeekIn(kProductArea, key) ? BatchSize(FieldsIn(kProductArea)) : 0;
}

class Explosion {
 public:
  Explosion(std::string r_p, ChangeReport& report) : r_p_(std::move(r_p)), report_(report) {}

  // ROZLICZ_OB: the materials of `quantity` of the product; the value of
  // the materials added outside restaurant sets.
  double Explode(const std::string& key, double quantity) {
    // b is never 0 here, because ROZLICZ_RTP skips products whose batch is 0. For example,
    // quantity 10 with norma 2.5 and batch 4 gives 6.25, rounded to 3 places.
    const double b = ProductBatch(key);
    const bool set = RestaurantSet(key);
    double v = 0;
    for (const NormLine& n : NormsOf(key)) {
      const std::string component = n.mags + n.indekss;
      // A set explodes one level further: a component that is itself a product with norms is
      // replaced by its own norms, scaled by its batch cb. Values added this way stay out of v, so
      // a set's product line is not priced.
      if (set) {
        const double cb = ProductBatch(component);
        const std::vector<NormLine> inner = cb > 0 ? NormsOf(component) : std::vector<NormLine>{};
        if (!inner.empty()) {
          for (const NormLine& m : inner) (void)Add(m, NEWROUND(quantity * m.norma / cb, 3));  // ROZLICZ_1
        } else {
          (void)Add(n, NEWROUND(quantity * n.norma / b, 3));  // ROZLICZ_0
        }
        continue;
      }
      v += Add(n, NEWROUND(quantity * n.norma / b, 3));
    }
    return v;
  }

 private:
  // Both marker files being absent rules sets out. The key's characters 1–2 are the first two of
  // indeks, since mag is one character.
  bool RestaurantSet(const std::string& key) {
    if (!Marker("KUCHNIA.TXT") && !Marker("KELNER.TXT")) return false;
    (void)SeekIn(kProductArea, key);
    return FieldsIn(kProductArea).Text("NAZWA").rfind("ZESTAW", 0) == 0 || key.substr(1, 2) == "ZZ";
  }
  double Add(const NormLine& n, double q) {
    // A material whose stock item cannot be ensured adds nothing and contributes 0 to the value.
    if (!EnsureStockItem(n.mags, n.indekss, n.nazwas, n.jms, report_)) return 0;
    return AddMaterial(q, r_p_, report_);
  }

  std::string r_p_;
  ChangeReport& report_;
};

// The product's own line in the working document carries the materials'
// value with the opposite sign.
void PriceProductLine(const ProductLine& p, double v, ChangeReport& report) {
  runtime::Table* doc = TableIn(kBufferArea);
  (void)doc->SetOrder(0);
  RecordFields l(doc);
  for (runtime::Status s = doc->GoTop(); s.ok() && !doc->Eof(); s = doc->Skip(1)) {
    if (doc->Deleted() || l.Text("MAG") != p.mag || l.Text("INDEKS") != p.indeks || l.Num("ILOSC") == 0) continue;
    if (!LockIn(kBufferArea, kRecordWait)) {
      report.Skipped("wartosc wyrobu " + p.mag + " " + p.indeks + " w dokumencie roboczym");
      return;
    }
    l.Put("BRUTTO", Value(-v));
    l.Put("WARTOSC", Value(-v));
    // For example, v 120 on ILOSC 8 gives CENA0 −15.
    l.Put("CENA0", Value(NEWROUND(-v / l.Num("ILOSC"), 4)));
    l.Put("CENA", l.Get("CENA0"));
    ReleaseIn(kBufferArea);
    return;
  }
}

// An empty document gives its number back when nobody took the next one.
void ReturnNumber(const std::string& rd, double number, ChangeReport& report) {
  (void)TableIn(kKindsArea)->SetOrder(1);
  // The number is returned only while the kind's NRD still equals it, that is, while no later
  // number was taken.
  if (!SeekIn(kKindsArea, rd) || FieldsIn(kKindsArea).Num("NRD") != number) return;
  if (!LockIn(kKindsArea, kKindWait)) {
    report.Skipped("zwrot numeru " + rd + " w slowniku");
    return;
  }
  FieldsIn(kKindsArea).Put("NRD", Value(number - 1));
  ReleaseIn(kKindsArea);
}

// The shortage list of the last check.
struct Shortage {
  std::string mag, indeks, nazwa;
  double needed = 0, available = 0;
};
// A function-local static that keeps the last check's list between SA_BRAKI_RTP and BRAKI_RTP
// calls.
std::vector<Shortage>& LastShortages() {
  static std::vector<Shortage> list;
  return list;
}

}  // namespace

bool ROZLICZ_RTP() {
  runtime::RoutineFrame frame("ROZLICZ_RTP");
  if (!Marker("HURT_RTP.TXT") || !Marker("NOR.DBF") || !Marker("NOR.NTX")) return false;
  if (!ProductionTablesOpen() || TableIn(kBufferArea) == nullptr) return false;
  AreaKeeper keep({kProductArea, kNormArea, kStockArea, kKindsArea, kBufferArea});
  ChangeReport report("ROZLICZ_RTP");
  const std::string doc_rd = PadRight(TextVar("M_RD"), 3);
  // In place means the marker is present and the current kind is a receipt ("P"). Then no number
  // is taken and the document is not cleared.
  const bool in_place = Marker("HURT_RTP.---") && ReadKind(doc_rd).r_p == "P";
  double number = 0;
  if (!in_place) {
    if (!PrepareKind("RT ", "POBRANIE SUROWCOW DO PRODUKCJI", "R", "1", true, false, report, &number)) return false;
    SetVar("M_RD", Value("RT "));
    SetVar("M_NRD", Value(runtime::Str(number, 8)));
    SetVar("M_SPZ", Value("B"));
  }
  const KindFields kind = ReadKind(PadRight(TextVar("M_RD"), 3));
  // Read before ClearWorkingDocument, which would otherwise erase them.
  const std::vector<ProductLine> products = DocumentProducts();
  if (!in_place && !ClearWorkingDocument(report)) return false;
  (void)TableIn(kStockArea)->SetOrder(1);
  Explosion explosion(kind.r_p, report);
  for (const ProductLine& p : products) {
    const std::string key = p.mag + p.indeks;
    // Lines flagged "S" whose stock item is in subgroup "P" are not exploded.
    if (p.s_z == "S" && SeekIn(kStockArea, key) && FieldsIn(kStockArea).Text("PODGRUPA") == "P") continue;
    // Skipping products without a batch or norms keeps the division in Explode defined.
    if (ProductBatch(key) == 0 || NormsOf(key).empty()) continue;
    const double v = explosion.Explode(key, p.ilosc);
    if (v != 0) PriceProductLine(p, v, report);
  }
  const std::string j_i3 = TextVar("J_I3");
  FinishLines({kind, PadRight(TextVar("M_NRD"), 8), runtime::dvar("M_DATA"), j_i3 == "3" ? 3 : 2, !in_place},
              report);
  const double total = DocumentTotal();
  SetVar("M_WARTOSC", Value(total));
  SetVar("M_WPLATA", Value(0));
  SetVar("M_NB", Value(kind.nb));
  SetVar("M_KTO", Value(kind.kto));
  SetVar("M_NODB", Value(kind.opis));
  // An empty result gives back only a number this run took.
  if (DocumentLineCount() == 0) {
    if (!in_place) ReturnNumber("RT ", number, report);
  } else if (!Marker("KELNER.TXT") && !Contains(kind.opis, "-DRUK") && runtime::HasRoutine("DOWOD_MM")) {
    (void)runtime::CallByName("DOWOD_MM", {});
  }
  SetVar("DRUK_F", Value(true));
  // False when any change was skipped along the way.
  return report.complete();
}

bool SA_BRAKI_RTP() {
  runtime::RoutineFrame frame("SA_BRAKI_RTP");
  // Reset first, so an early return leaves SA_BRAKI false.
  SetVar("SA_BRAKI", Value(false));
  if (!ProductionTablesOpen() || TableIn(kBufferArea) == nullptr) return false;
  AreaKeeper keep({kProductArea, kNormArea, kStockArea});
  // One entry per material. A material needed by several products appears once, and the list comes
  // out in key order.
  std::map<std::string, Shortage> need;  // by mag+indeks, the file's index order
  RecordFields item = FieldsIn(kStockArea);
  (void)TableIn(kStockArea)->SetOrder(1);
  for (const ProductLine& p : DocumentProducts()) {
    const std::string key = p.mag + p.indeks;
    const double b = ProductBatch(key);
    if (b == 0) continue;
    for (const NormLine& n : NormsOf(key)) {
      // The stock is read only when a material is first seen. For example, two products needing
      // 1.5 each of it give needed 3.0.
      auto [it, added] = need.try_emplace(n.mags + n.indekss);
      Shortage& s = it->second;
      if (added) {
        s.mag = n.mags;
        s.indeks = n.indekss;
        s.nazwa = n.nazwas;
        if (SeekIn(kStockArea, n.mags + n.indekss)) {
          s.nazwa = item.Text("NAZWA");
          // Free stock is the quantity less the reservation. A material missing from stock keeps
          // available 0, so any need for it counts as a shortage.
          s.available = item.Num("ILOSC") - item.Num("REZERWA0");
        }
      }
      s.needed += NEWROUND(p.ilosc * n.norma / b, 3);
    }
  }
  std::vector<Shortage>& list = LastShortages();
  list.clear();
  for (const auto& [key, s] : need)
    if (s.available < s.needed) list.push_back(s);
  // With no shortage nothing is shown and SA_BRAKI stays false.
  if (list.empty()) return false;
  SetVar("SA_BRAKI", Value(true));
  (void)ui::VIEW_DRUK("BRAKI_RTP", [] { BRAKI_RTP(); }, "Braki_RTP");
  return true;
}

void BRAKI_RTP() {
  auto& out = runtime::PrinterChannel::Global();
  // Six decimals in these variants, three otherwise.
  const int decimals = DimensionVariant() || FirmNamed("TAMBIRA") ? 6 : 3;
  out.Line("DATA: " + runtime::Dtoc(runtime::dvar("M_DATA")));
  out.Line("ZESTAWIENIE ZBIORCZE BRAKUJACYCH SUROWCOW");
  out.Line("  Lp M INDEKS   NAZWA" + std::string(25, ' ') + "      ILOSC_rtp" + "   ILOSC mag");
  int lp = 0;
  for (const Shortage& s : LastShortages())
    out.Line(runtime::Str(++lp, 4) + " " + s.mag + " " + s.indeks + " " + PadRight(s.nazwa, 30) + " " +
             runtime::Str(s.needed, 15, decimals) + " " + runtime::Str(s.available, 15, decimals));
  // A form feed ends the page.
  out.Raw("\f");
}

}  // namespace serwis::production
