// The settlement's computation: the period copies of WYR and NOR, the
// quantities gathered from the documents month by month (each month read
// once), the consumption through the norms, the material prices and the
// products' costs.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "opening/catalog_context.h"
#include "opening/catalog_layout.h"
#include "opening/table_steps.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "production/production_support.h"
#include "production/production_tables.h"
#include "production/settlement.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "store/net_routines.h"
#include "store/table_utilities.h"
#include "ui/message_window.h"

namespace serwis::production {
namespace {

using maintenance::Trim;
using runtime::NEWROUND;
using runtime::Value;
namespace sd = store::init_dbf;

// Work files sit in the rtp folder with the station code from Station2 appended, so each station
// keeps its own copies.
std::string WorkFile(const std::string& stem) { return "rtp\\" + stem + Station2(); }

// A period copy of a production table: every record, the period fields
// cleared, opened alone with its index.
bool PeriodCopy(int source, int area, const std::string& stem, const std::string& alias, const std::string& key,
                std::initializer_list<const char*> cleared) {
  const std::string file = WorkFile(stem);
  // The target area is closed first, so the former copy is not open while it is overwritten.
  runtime::WorkAreas::Global().Close(area);
  store::DbfTable* from = sd::TableIn(source);
  const int order = from->Order();
  (void)from->SetOrder(0);
  runtime::Status s = store::CopyTo(*from, sd::TablePath(file));
  (void)from->SetOrder(order);
  if (s.ok()) s = sd::OpenInArea(area, file, alias, true, 1);
  // A failure to copy or to open shows the file name and returns false.
  if (!s.ok()) {
    ui::OKNO_(file, 3.0);
    return false;
  }
  store::DbfTable* t = sd::TableIn(area);
  RecordFields r(t);
  // The copy carries the source's values, so the listed period fields are zeroed in every record.
  for (s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1))
    for (const char* f : cleared) r.Put(f, Value(0));
  (void)platform::delete_file(file + ".ntx");
  return t->CreateIndex(sd::IndexPath(file), key).ok();
}

bool MaterialTable() {
  const std::string file = WorkFile("sur");
  runtime::WorkAreas::Global().Close(kMaterialArea);
  // The sur00 layout is resolved for the open month HH, and an empty table is created on every
  // run.
  const store::StoreLayoutContext ctx(TextVar("HH"));
  runtime::Status s = sd::CreateTable(file, store::ResolveFields(*store::FindWorkTable("sur00"), ctx));
  if (s.ok()) s = sd::OpenInArea(kMaterialArea, file, "sur00", true, 1);
  if (s.ok()) (void)platform::delete_file(file + ".ntx");
  if (s.ok()) s = sd::TableIn(kMaterialArea)->CreateIndex(sd::IndexPath(file), "mags+indekss");
  if (!s.ok()) ui::OKNO_(file, 3.0);
  return s.ok();
}

// What the documents of the period give one product.
struct Gathered {
  // Sums from the period's document lines for one product: quantity, value and tax.
  double ilosc = 0, wartosc = 0, podatek = 0;
};

// The options are held by reference and must outlive the Work. Products holds only WYR keys, so
// lines of other items are ignored. Excluded is searched with find for a line's or header's MAG.
struct Work {
  const SettlementOptions& o;
  std::unordered_map<std::string, Gathered> products;  // mag+indeks of products of WYR
  std::string excluded;                                // warehouses J_MAG_K + J_MAG_U
};

// A header counts when DATA lies in the range, ends included. Basis 1 takes any RD starting with
// PW. Basis 2 takes only S_Z "S" headers whose RD has no '-' as its third character (so "FV-" is
// refused) and whose MAG is blank or not excluded.
bool HeaderTaken(const Work& w, const RecordFields& h) {
  const runtime::Date d = h.Date("DATA");
  if (d < w.o.from || d > w.o.to) return false;
  const std::string rd = h.Text("RD");
  if (w.o.basis == "1") return rd.starts_with("PW");
  if (h.Text("S_Z") != "S" || (rd.size() >= 3 && rd[2] == '-')) return false;
  const std::string mag = h.Text("MAG");
  return mag.empty() || w.excluded.find(mag) == std::string::npos;
}

// One month's headers and lines, each read once from the top.
void GatherMonth(Work& w, runtime::Table* headers, runtime::Table* lines) {
  RecordFields h(headers), l(lines);
  // Taken holds RD+NRD of the chosen headers, and lines are matched on the same concatenation.
  std::set<std::string> taken;
  (void)headers->SetOrder(0);
  for (runtime::Status s = headers->GoTop(); s.ok() && !headers->Eof(); s = headers->Skip(1))
    if (HeaderTaken(w, h)) taken.insert(h.Text("RD") + h.Text("NRD"));
  // When no header is taken, the lines file is not read at all.
  if (taken.empty()) return;
  const std::string chosen = w.o.mag + w.o.indeks;
  const int order = lines->Order();
  (void)lines->SetOrder(0);
  // Field positions are resolved once, before the loop reads the lines by index.
  const int rd = lines->FieldIndex("RD"), nrd = lines->FieldIndex("NRD"), mag = lines->FieldIndex("MAG"),
            indeks = lines->FieldIndex("INDEKS");
  std::string key, item;
  for (runtime::Status s = lines->GoTop(); s.ok() && !lines->Eof(); s = lines->Skip(1)) {
    key.assign(lines->Get(rd).str()).append(lines->Get(nrd).str());
    if (!taken.contains(key)) continue;
    const std::string m = lines->Get(mag).str();
    // A line in an excluded warehouse is skipped even when its header was taken.
    if (!m.empty() && w.excluded.find(m) != std::string::npos) continue;
    item.assign(m).append(lines->Get(indeks).str());
    if (w.o.OneProduct() && item != chosen) continue;
    auto it = w.products.find(item);
    if (it == w.products.end()) continue;
    const double wartosc = l.Num("WARTOSC"), podatek = l.Num("PODATEK");
    it->second.ilosc += l.Num("ILOSC");
    // Value adds WARTOSC as it stands when NB is "N", otherwise WARTOSC minus PODATEK. WARTOSC 123
    // with PODATEK 23 adds 123 for N and 100 for any other flag.
    it->second.wartosc += l.Text("NB") == "N" ? wartosc : wartosc - podatek;
    it->second.podatek += podatek;
  }
  (void)lines->SetOrder(order);
}

// A closed month's tables, opened shared for reading; the month adds
// nothing when one is missing or cannot be opened.
void GatherClosedMonth(Work& w, const std::string& month) {
  auto& areas = runtime::WorkAreas::Global();
  const std::string lines = month + "\\dow", headers = month + "\\dowod";
  // Both files must exist; a missing one is shown for 2 seconds and the month adds nothing.
  for (const std::string& file : {headers, lines})
    if (!store::FILE_X(file + ".dbf")) {
      ui::OKNO_("Brak pliku " + file, 2.0);
      return;
    }
  bool opened = true;
  for (auto [area, file] : {std::pair{kMonthHeadersArea, headers}, std::pair{kMonthLinesArea, lines}}) {
    // Opening stops at a bad status or a TableOpenError. Both month areas are closed afterwards in
    // every case.
    try {
      opened = opened && sd::OpenInArea(area, file, area == kMonthLinesArea ? "dow_m" : "dowod_m", false, 3).ok();
    } catch (const store::TableOpenError&) {
      opened = false;
    }
    if (!opened) {
      ui::OKNO_("Problem z otwarciem " + file, 2.0);
      break;
    }
  }
  if (opened) GatherMonth(w, areas.TableAt(kMonthHeadersArea), areas.TableAt(kMonthLinesArea));
  areas.Close(kMonthLinesArea);
  areas.Close(kMonthHeadersArea);
}

// Gives the month code in the same form as HH, which is also the folder of a closed month.
std::string MonthCode(runtime::Date d) {
  int y = 0, m = 0, day = 0;
  runtime::SplitDate(d, &y, &m, &day);
  return runtime::STR2(y % 100) + "\\" + runtime::STR2(m);
}

void Gather(Work& w) {
  const std::string open_month = TextVar("HH");
  std::string previous;
  // Days are walked one by one, and a month is read only when its code changes, so each month in
  // the range is read once. The open month is read from the current header and line areas, and
  // other months from their folder.
  for (runtime::Date d = w.o.from; d <= w.o.to; d.day += 1) {
    const std::string month = MonthCode(d);
    if (month == previous) continue;
    previous = month;
    // The month being read is shown on row 24 as progress.
    platform::screen().put(24, 0, month, platform::screen().colour().standard);
    if (month == open_month)
      GatherMonth(w, TableIn(kHeadersArea), TableIn(kLinesArea));
    else
      GatherClosedMonth(w, month);
  }
}

struct Material {
  std::string nazwa, jm;
  double zuzycie = 0, cena0 = 0;
};

// The price is the stock's CENA0, but CENA_PZ when CENA0 is zero or, for the firm named ZEV,
// whenever CENA_PZ is non-zero; a material not in stock costs 0. For example, CENA0 0 and CENA_PZ
// 4.5 give 4.5; CENA0 5 and CENA_PZ 4.5 give 5, or 4.5 for ZEV.
double MaterialPrice(const std::string& key, bool zev) {
  runtime::Table* stock = TableIn(kStockArea);
  (void)stock->SetOrder(1);
  if (!SeekIn(kStockArea, key)) return 0;
  RecordFields item(stock);
  const double cena0 = item.Num("CENA0"), cena_pz = item.Num("CENA_PZ");
  if (cena0 == 0 || (zev && cena_pz != 0)) return cena_pz;
  return cena0;
}

}  // namespace

// Only a non-blank indeks limits the settlement to one product; mag alone does not.
bool SettlementOptions::OneProduct() const { return !Trim(indeks).empty(); }

void CloseSettlement() {
  auto& areas = runtime::WorkAreas::Global();
  for (int area : {kPeriodProductArea, kPeriodNormArea, kMaterialArea}) areas.Close(area);
}

bool SettlePeriod(const SettlementOptions& o) {
  runtime::RoutineFrame frame("ROZLICZ");
  if (!ProductionTablesOpen()) return false;
  AreaKeeper keep({kStockArea, kLinesArea, kHeadersArea});
  (void)platform::make_folder("rtp");
  // The range is published in M_RT_OD and M_RT_DO for the reports and the documents.
  SetVar("M_RT_OD", Value(o.from));
  SetVar("M_RT_DO", Value(o.to));
  // 3. The work files.
  if (!PeriodCopy(kProductArea, kPeriodProductArea, "wyr", "wyr00", "mag+indeks",
                  {"ILOSC", "WARTOSC0", "WARTOSC", "PODATEK"}) ||
      !PeriodCopy(kNormArea, kPeriodNormArea, "nor", "nor00", NormKey(), {"ZUZYCIE"}) || !MaterialTable())
    return false;
  runtime::Table* products = TableIn(kPeriodProductArea);
  runtime::Table* norms = TableIn(kPeriodNormArea);
  RecordFields p(products), n(norms);

  // 4. Quantities.
  Work w{o, {}, TextVar("J_MAG_K") + TextVar("J_MAG_U")};
  // Spaces are taken out of the warehouse list, so a warehouse value of a single space never
  // matches.
  w.excluded.erase(std::remove(w.excluded.begin(), w.excluded.end(), ' '), w.excluded.end());
  for (runtime::Status s = products->GoTop(); s.ok() && !products->Eof(); s = products->Skip(1))
    w.products.emplace(p.Text("MAG") + p.Text("INDEKS"), Gathered{});
  Gather(w);

  // 5-6. Consumption per norm line, totals per material.
  std::unordered_map<std::string, double> batch;
  for (runtime::Status s = products->GoTop(); s.ok() && !products->Eof(); s = products->Skip(1))
    batch[p.Text("MAG") + p.Text("INDEKS")] = BatchSize(p);
  std::map<std::string, Material> materials;
  const std::string chosen = o.mag + o.indeks;
  for (runtime::Status s = norms->GoTop(); s.ok() && !norms->Eof(); s = norms->Skip(1)) {
    const std::string product = n.Text("MAG") + n.Text("INDEKS");
    const std::string material = n.Text("MAGS") + n.Text("INDEKSS");
    // Every material named in the norms gets an entry, even one of products not settled, so it is
    // listed with zero consumption. Its name and unit come from the first norm line naming it.
    Material& m = materials[material];
    if (m.nazwa.empty()) m = {n.Text("NAZWAS"), n.Text("JMS"), 0, 0};
    if (o.OneProduct() && product != chosen) continue;
    auto it = w.products.find(product);
    if (it == w.products.end()) continue;
    // Consumption is the quantity times NORMA over the batch size, rounded to 3 places, then
    // raised by UPUST0 percent and by the loss percent. Quantity 200, NORMA 5 and batch 100 give
    // 10.000; UPUST0 2 makes it 10.2, and loss 5 makes it 10.71.
    double zuzycie = NEWROUND(it->second.ilosc * n.Num("NORMA") / batch[product], 3);
    if (n.Num("UPUST0") != 0) zuzycie *= 1 + n.Num("UPUST0") / 100;
    if (o.loss > 0) zuzycie *= 1 + o.loss / 100;
    n.Put("ZUZYCIE", Value(zuzycie));
    // The material total adds the value read back from the field, so it equals what the norm lines
    // store.
    m.zuzycie += n.Num("ZUZYCIE");
  }

  // 7. Prices, written with the materials; the norm lines take them.
  const bool zev = FirmNamed("ZEV");
  RecordFields sur = FieldsIn(kMaterialArea);
  // Materials is an ordered map, so the table is appended in key order; the key's first character
  // is the warehouse and the rest the index.
  for (auto& [key, m] : materials) {
    m.cena0 = MaterialPrice(key, zev);
    (void)TableIn(kMaterialArea)->AppendBlank();
    sur.Put("MAGS", Value(key.substr(0, 1)));
    sur.Put("INDEKSS", Value(key.substr(1)));
    sur.Put("NAZWAS", Value(m.nazwa));
    sur.Put("JMS", Value(m.jm));
    sur.Put("ZUZYCIE", Value(m.zuzycie));
    sur.Put("CENA0", Value(m.cena0));
    // WARTOSC0 is taken from the stored fields and rounded to 2 places.
    sur.Put("WARTOSC0", Value(NEWROUND(sur.Num("ZUZYCIE") * sur.Num("CENA0"), 2)));
  }
  (void)TableIn(kMaterialArea)->GoTop();

  // 8. Product cost.
  std::unordered_map<std::string, double> cost;
  // Each norm line takes its material's price, and a product's cost is the unrounded sum of
  // consumption times price; lines of products not settled keep consumption 0 and add nothing.
  for (runtime::Status s = norms->GoTop(); s.ok() && !norms->Eof(); s = norms->Skip(1)) {
    const Material& m = materials[n.Text("MAGS") + n.Text("INDEKSS")];
    n.Put("CENA0", Value(m.cena0));
    cost[n.Text("MAG") + n.Text("INDEKS")] += n.Num("ZUZYCIE") * n.Num("CENA0");
  }
  for (runtime::Status s = products->GoTop(); s.ok() && !products->Eof(); s = products->Skip(1)) {
    const std::string key = p.Text("MAG") + p.Text("INDEKS");
    // Every product key was entered earlier, so the lookup finds its gathered sums.
    const Gathered& g = w.products[key];
    const double ilosc = g.ilosc;
    p.Put("ILOSC", Value(ilosc));
    p.Put("WARTOSC0", Value(cost[key]));
    p.Put("WARTOSC", Value(g.wartosc));
    p.Put("PODATEK", Value(g.podatek));
    // Unit cost and unit price divide by the quantity and are 0 when nothing was gathered; a cost
    // of 500 over 200 units gives 2.5.
    p.Put("CENA0", Value(ilosc != 0 ? cost[key] / ilosc : 0));
    p.Put("CENA", Value(ilosc != 0 ? g.wartosc / ilosc : 0));
  }
  (void)products->GoTop();
  (void)norms->GoTop();
  return true;
}

}  // namespace serwis::production
