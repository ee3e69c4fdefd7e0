// The norm-line form. The raw material is a stock item: a short warehouse
// and code open the picker, and the norm's validation takes the item's
// cost. In the dimension variant a norm left 0 is computed from the
// dimensions asked on row 15. A line is stored in the station copy only
// when it is complete; outside the dimension variant a material already in
// the product is refused ("masz juz"). A line edited to another material
// re-keys its line in the norm table at once, so that the write-back of
// the copy finds it.
#include "production/norm_line_form.h"

#include "production/norm_tools.h"
#include "production/picker_call.h"
#include "production/product_codes.h"
#include "production/production_support.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"

namespace serwis::production {
namespace {

using maintenance::PadRight;
using maintenance::Trim;
using runtime::Value;
using ui::Verdict;

// Columns of the fields: those of the norm browse's columns, so that a
// line edited on its browse row is edited in place.
struct Columns {
  static constexpr int kMags = 0, kIndekss = 2, kNazwas = 11, kJms = 42, kNorma = 46, kCost = 57;
};

struct LineEntry {
  Value mags, indekss, nazwas, jms, norma, cost;
  Value x{0.0}, y{0.0}, z{0.0}, count{0.0};
  std::string Material() const { return PadRight(mags.str(), 1) + PadRight(indekss.str(), 8); }
};

runtime::Table* Copy() { return TableIn(kStationNormArea); }

void Back(uint32_t recno) {
  runtime::Table* t = Copy();
  if (recno >= 1 && recno <= t->RecCount()) (void)t->GoTo(recno);
  else (void)t->GoBottom(), (void)t->Skip(1);
}

std::string NormPicture() { return DimensionVariant() ? "999.999999" : "999999.999"; }

// The warehouse a new line starts with.
std::string DefaultWarehouse() {
  if (FirmNamed("TAMBIRA")) return "S";
  RecordFields copy(Copy());
  if (!Copy()->Eof() && !Trim(copy.Text("MAGS")).empty()) return copy.Text("MAGS");
  return PadRight(FieldsIn(kNormArea).Text("MAGS"), 1);
}

// The stock cost of the material, 0 when the item is missing.
double StockCost(const std::string& material) {
  return SeekIn(kStockArea, material) ? FieldsIn(kStockArea).Num("CENA0") : 0;
}

// The dimension line: x, y, z and the count give the norm, which can then
// be corrected. False on Esc.
bool AskDimensions(LineEntry& e, int row) {
  ui::Form dims;
  dims.Say(15, 9, "x:");
  dims.Get(15, 12, &e.x, "999.999");
  dims.Say(15, 20, "y:");
  dims.Get(15, 23, &e.y, "999.999");
  dims.Say(15, 31, "z:");
  dims.Get(15, 34, &e.z, "999.999");
  dims.Say(15, 45, "ilosc:");
  dims.Get(15, 52, &e.count, "9999");
  if (!dims.Read()) return false;
  e.norma = Value(FunNorma(e.x.num(), e.y.num(), e.z.num(), e.count.num(), 0));
  ui::Form correct;
  correct.Get(row, Columns::kNorma, &e.norma, NormPicture());
  return correct.Read();
}

// Another line of the product in the copy with the material.
bool MaterialPresent(const std::string& product, const std::string& material, uint32_t edited) {
  runtime::Table* copy = Copy();
  RecordFields line(copy);
  for (runtime::Status s = copy->GoTop(); s.ok() && !copy->Eof(); s = copy->Skip(1))
    if (copy->RecNo() != edited && line.Text("MAG") + line.Text("INDEKS") == product &&
        line.Text("MAGS") + line.Text("INDEKSS") == material)
      return true;
  return false;
}

// The line number of a line without one (dimension variant).
std::string LineNumber(const std::string& product, const std::string& material, bool new_line) {
  runtime::Table* copy = Copy();
  int lines = 0;
  for (runtime::Status s = copy->GoTop(); s.ok() && !copy->Eof(); s = copy->Skip(1)) ++lines;
  return NormLineNumber(lines, new_line,
                        [&](const std::string& lp) { return SeekIn(kStationNormArea, product + material + lp); });
}

// The norm table's line of the edited material takes the new one. False
// (reported) when its lock was not had: the copy must then keep the old
// material too, or the write-back would add the new one beside the old.
bool Rekey(const std::string& product, const std::string& old_material, const std::string& lp,
           const LineEntry& e, ChangeReport& report) {
  bool rekeyed = true;
  runtime::Table* norms = TableIn(kNormArea);
  const uint32_t here = norms->RecNo();
  (void)norms->SetOrder(1);
  const std::string key = product + old_material + (DimensionVariant() ? lp : "");
  if (SeekIn(kNormArea, key)) {
    if (LockIn(kNormArea, kRecordWait)) {
      RecordFields line(norms);
      line.Put("MAGS", e.mags);
      line.Put("INDEKSS", e.indekss);
      ReleaseIn(kNormArea);
    } else {
      report.Skipped("norma " + product + " surowiec " + old_material + " (zmiana na " + e.Material() + ")");
      rekeyed = false;
    }
  }
  if (here >= 1 && here <= norms->RecCount()) (void)norms->GoTo(here);
  return rekeyed;
}

bool NormForm(bool adding, int row) {
  runtime::RoutineFrame frame(adding ? "DOD_NOR" : "ED_NOR");
  runtime::Table* copy = Copy();
  if (copy == nullptr || TableIn(kProductArea) == nullptr || TableIn(kStockArea) == nullptr) return false;
  const int current = runtime::WorkAreas::Global().Current();
  (void)TableIn(kStockArea)->SetOrder(1);
  (void)copy->SetOrder(1);
  RecordFields product = FieldsIn(kProductArea), line(copy);
  const std::string key = PadRight(product.Text("MAG"), 1) + PadRight(product.Text("INDEKS"), 8);
  const uint32_t here = copy->RecNo();
  const bool dimension = DimensionVariant();
  const bool has_cost = line.Has("CENA0");
  ChangeReport report(adding ? "DOD_NOR" : "ED_NOR");
  LineEntry e;
  if (adding) {
    e = {Value(DefaultWarehouse()), Value(std::string(8, ' ')), Value(std::string(30, ' ')), Value("   "),
         Value(0.0), Value(0.0)};
  } else {
    e = {Value(PadRight(line.Text("MAGS"), 1)), Value(line.Text("INDEKSS")), Value(line.Text("NAZWAS")),
         Value(line.Text("JMS")), Value(line.Num("NORMA")), Value(line.Num("CENA0")),
         Value(line.Num("X")), Value(line.Num("Y")), Value(line.Num("Z")), Value(line.Num("ILOSC_XYZ"))};
  }
  const std::string old_material = e.Material();
  const std::string lp = line.Text("LP");
  ui::Form form;
  form.Get(row, Columns::kMags, &e.mags, "!").Valid([](Value& v) {
    return Trim(v.str()).empty() ? Verdict::kRefuse : Verdict::kAccept;
  });
  form.Get(row, Columns::kIndekss, &e.indekss, "!!!!!!!!").Valid([&](Value& v) {
    e.indekss = v;
    PickedItem item;
    const PickedItem typed{PadRight(e.mags.str(), 1), PadRight(v.str(), 8), e.nazwas.str(), e.jms.str(),
                           e.cost.num(), e.cost.num(), e.norma.num()};
    if (NonBlank(e.mags.str() + v.str()) < 5 && PickStockItem(PickerCaller::kNormLineForm, typed, &item)) {
      e.mags = Value(PadRight(item.mag, 1));
      e.indekss = Value(item.indeks);
      e.nazwas = Value(item.nazwa);
      e.jms = Value(item.jm);
      e.cost = Value(item.cena0);
      // A chosen item makes a norm of 0 one unit.
      e.norma = Value(item.norma != 0 ? item.norma : 1.0);
      form.Refresh();
    }
    v = e.indekss;
    return Verdict::kAccept;
  });
  form.Get(row, Columns::kNazwas, &e.nazwas);
  form.Get(row, Columns::kJms, &e.jms);
  form.Get(row, Columns::kNorma, &e.norma, NormPicture()).Valid([&](Value&) {
    e.cost = Value(StockCost(e.Material()));
    form.Refresh();
    return Verdict::kAccept;
  });
  if (has_cost) form.Get(row, Columns::kCost, &e.cost, "9999.9999");
  bool stored = form.Read();
  if (stored && dimension && e.norma.num() == 0) stored = AskDimensions(e, row);
  stored = stored && !Trim(e.mags.str()).empty() && !Trim(e.indekss.str()).empty() &&
           !Trim(e.nazwas.str()).empty() && !Trim(e.jms.str()).empty() && e.norma.num() != 0;
  const std::string material = e.Material();
  if (stored && !dimension && MaterialPresent(key, material, adding ? 0 : here)) {
    ui::OKNO_(product.Text("MAG") + " " + product.Text("INDEKS") + ", " + e.mags.str() + " " + e.indekss.str() +
              " - masz juz");
    stored = false;
  }
  std::string number = lp;
  if (stored && dimension && Trim(lp).empty()) number = LineNumber(key, material, adding);
  Back(here);
  if (stored) {
    // The copy's line is had first and the norm table re-keyed under it, so
    // the two change together or not at all.
    if (adding ? !AppendIn(kStationNormArea, kRecordWait) : !LockIn(kStationNormArea, kRecordWait)) {
      report.Skipped("norma " + key + " surowiec " + material);
      stored = false;
    } else if (!adding && material != old_material && !Rekey(key, old_material, lp, e, report)) {
      ReleaseIn(kStationNormArea);
      stored = false;
    } else {
      line.Put("MAG", Value(key.substr(0, 1)));
      line.Put("INDEKS", Value(key.substr(1)));
      line.Put("MAGS", e.mags);
      line.Put("INDEKSS", e.indekss);
      line.Put("LP", Value(number));
      line.Put("NAZWAS", e.nazwas);
      line.Put("JMS", e.jms);
      line.Put("NORMA", e.norma);
      if (dimension) {
        line.Put("X", e.x);
        line.Put("Y", e.y);
        line.Put("Z", e.z);
        line.Put("ILOSC_XYZ", e.count);
      }
      if (has_cost) {
        line.Put("CENA0", e.cost);
        line.Put("CENA", e.cost);
      }
      ReleaseIn(kStationNormArea);
    }
  }
  (void)runtime::WorkAreas::Global().Select(current);
  return stored;
}

}  // namespace

bool DOD_NOR() { return NormForm(true, 14); }
// At the end of the copy there is nothing to edit: a line is added.
bool ED_NOR(int row) {
  runtime::Table* copy = TableIn(kStationNormArea);
  return copy != nullptr && copy->Eof() ? DOD_NOR() : NormForm(false, row);
}

}  // namespace serwis::production
