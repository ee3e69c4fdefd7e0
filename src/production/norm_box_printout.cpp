// DRUK_NORM: each product's norms in a box of line characters, with the
// price columns of the mode, its totals under the box and, for more than one
// product, the grand totals under a double line.
#include <functional>
#include <vector>

#include "production/norm_printouts.h"
#include "production/printout_frame.h"
#include "production/production_support.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"

namespace serwis::production {
namespace {

using maintenance::PadRight;
using maintenance::Trim;
using runtime::NEWROUND;
using runtime::RoundHalfAway;
using runtime::Transform;
using runtime::Value;

runtime::PrinterChannel& Out() { return runtime::PrinterChannel::Global(); }
std::string Num(double v, const char* picture) { return Transform(Value(v), picture); }

// What one norm line (or a total) shows in the price columns.
struct Prices {
  double cost = 0;   // stock CENA0 (a total: the batch cost)
  double price = 0;  // the line's CENA, else the stock CENA (a total: the value)
  double gross = 0;  // NORMA x stock CENA2
};

std::string Margin(double cost, double price) {
  return cost > 0 ? Num(RoundHalfAway((price - cost) / cost * 100, 1), "999.9") : std::string(5, ' ');
}

// A price column: its heading and what a norm line shows in it; a total
// line fills the columns its kind names.
struct Column {
  std::string heading;
  std::function<std::string(const Prices&)> cell;
};

enum class TotalKind { kCostValueMargin, kCost, kValue };

struct Layout {
  std::vector<Column> columns;
  TotalKind totals;
  bool gross_value = false;  // the value total sums the gross prices
};

Layout LayoutFor(int mode) {
  auto price = [](const Prices& p) { return Num(p.price, "9999999.99"); };
  if (mode == 2 || mode == 3)
    return {{{" Cena 0    ", [](const Prices& p) { return " " + Num(p.cost, "99999.9999"); }},
             {" Cena netto ", [](const Prices& p) { return " " + Num(p.price, "9999999.99") + " "; }},
             {"  %", [](const Prices& p) { return " " + Margin(p.cost, p.price); }}},
            TotalKind::kCostValueMargin};
  // Mode 11 shows the price beside the cost; its column is headed as the
  // price column of the other modes.
  if (mode == 11)
    return {{{"Cena sr(0)", [](const Prices& p) { return Num(p.cost, "99999.9999"); }}, {"Cena netto", price}},
            TotalKind::kCost};
  if (FirmNamed("TORVEX"))
    return {{{" BRUTTO   ", [](const Prices& p) { return Num(p.gross, "9999999.99"); }}}, TotalKind::kValue, true};
  if (mode == 10) return {{{"Cena netto", price}}, TotalKind::kValue};
  return {{{"Cena netto", [](const Prices&) { return std::string(); }}}, TotalKind::kValue};
}

// The rows of one box share the widths of the head row's cells.
class NormBox {
 public:
  explicit NormBox(int mode) : layout_(LayoutFor(mode)) {
    wide_norm_ = DimensionVariant() || FirmNamed("TAMBIRA");
    norm_width_ = wide_norm_ ? 10 : 7;
    for (const Column& c : layout_.columns) widths_.push_back(c.heading.size());
  }

  const Layout& layout() const { return layout_; }

  std::string Head(const RecordFields& product) const {
    std::string row = Left("WYROB", product.Text("MAG"), product.Text("INDEKS"), product.Text("NAZWA"),
                           product.Text("JM"), Num(BatchSize(product), "99999"));
    for (size_t i = 0; i < layout_.columns.size(); ++i)
      row += Bar(i) + PadRight(layout_.columns[i].heading, Width(i));
    return row;
  }

  std::string Line(const std::string& label, const RecordFields& line, const Prices& p) const {
    std::string row = Left(label, line.Text("MAGS"), line.Text("INDEKSS"), line.Text("NAZWAS"), line.Text("JMS"),
                           Num(line.Num("NORMA"), wide_norm_ ? "999.999999" : "999.999"));
    for (size_t i = 0; i < layout_.columns.size(); ++i) row += Bar(i) + PadLeft(layout_.columns[i].cell(p), Width(i));
    return row;
  }

  // The totals of a box (or the grand totals) under its columns.
  std::vector<std::string> Totals(const Prices& sum) const {
    const size_t left = Left("", "", "", "", "", "").size();
    auto under = [&](const std::string& label, const std::vector<std::string>& cells) {
      std::string row = PadRight(label, left);
      for (size_t i = 0; i < layout_.columns.size(); ++i)
        row += std::string(Bar(i).size(), ' ') + PadLeft(i < cells.size() ? cells[i] : "", Width(i));
      return TrimRight(row);
    };
    const std::string value = Num(sum.price, "9999999.99");
    switch (layout_.totals) {
      case TotalKind::kCostValueMargin:
        return {under("", {" " + Num(sum.cost, "99999.9999"), " " + value + " ", " " + Margin(sum.cost, sum.price)})};
      case TotalKind::kCost:
        return {under("NETTO sr", {Num(sum.cost, "99999.9999")})};
      case TotalKind::kValue: {
        // The value sits in the last (only) column.
        std::vector<std::string> netto(layout_.columns.size()), brutto(layout_.columns.size());
        netto.back() = value;
        brutto.back() = Num(NEWROUND(sum.price * 1.23, 2), "9999999.99");
        return {under("NETTO   ", netto), under("BRUTTO  ", brutto)};
      }
    }
    return {};
  }

  // A border made from a row: the vertical lines become `joint`.
  static std::string Border(const std::string& row, char joint, char line = box::kHorizontal) {
    std::string b(row.size(), line);
    for (size_t i = 0; i < row.size(); ++i)
      if (row[i] == box::kVertical) b[i] = joint;
    return b;
  }

 private:
  std::string Left(const std::string& label, const std::string& mag, const std::string& indeks,
                   const std::string& name, const std::string& unit, const std::string& number) const {
    const std::string bar(1, box::kVertical);
    return PadRight(label, 14) + bar + " " + PadRight(mag, 1) + " " + PadRight(indeks, 8) + " " + bar + " " +
           PadRight(name, 30) + " " + bar + " " + PadRight(unit, 3) + " " + bar + " " +
           PadLeft(number, size_t(norm_width_));
  }
  // The first price column follows the number after a blank; the others
  // follow the column before directly.
  static std::string Bar(size_t i) { return i == 0 ? std::string(" ") + box::kVertical : std::string(1, box::kVertical); }
  size_t Width(size_t i) const {
    size_t w = widths_[i];
    Prices zero;
    return std::max(w, layout_.columns[i].cell(zero).size());
  }
  static std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  Layout layout_;
  bool wide_norm_ = false;
  int norm_width_ = 7;
  std::vector<size_t> widths_;
};

// The label of the first norm row: the firm's own installation names them
// sub-assemblies.
std::string FirstLabel() {
  return Marker("NIP_NASZ.TXT") ? std::string("PODZESPO") + char(0x9C) + "Y" : "NORMY ZUZYCIA";
}

// Prints one product's box; false (nothing printed) when it has no norms.
bool PrintProduct(const NormBox& box, Prices* grand) {
  RecordFields product = FieldsIn(kProductArea), line = FieldsIn(kNormArea), item = FieldsIn(kStockArea);
  runtime::Table* norms = TableIn(kNormArea);
  const std::string key = product.Text("MAG") + product.Text("INDEKS");
  if (!SeekIn(kNormArea, key)) return false;
  const std::string head = box.Head(product);
  Out().Line("");
  Out().Line(NormBox::Border(head, box::kDown));
  Out().Line(head);
  Out().Line(NormBox::Border(head, box::kCross));
  Prices sum;
  std::string label = FirstLabel();
  for (; !norms->Eof() && line.Text("MAG") + line.Text("INDEKS") == key; (void)norms->Skip(1)) {
    const bool known = SeekIn(kStockArea, line.Text("MAGS") + line.Text("INDEKSS"));
    const double norma = line.Num("NORMA");
    Prices p;
    p.cost = known ? item.Num("CENA0") : 0;
    p.price = line.Num("CENA") > 0 ? line.Num("CENA") : known ? item.Num("CENA") : 0;
    p.gross = norma * (known ? item.Num("CENA2") : 0);
    Out().Line(box.Line(label, line, p));
    label.clear();
    sum.cost += NEWROUND(norma * p.cost, 4);
    sum.price += box.layout().gross_value ? p.gross : norma * p.price;
  }
  Out().Line(NormBox::Border(head, box::kUp));
  for (const std::string& t : box.Totals(sum)) Out().Line(t);
  grand->cost += sum.cost;
  grand->price += sum.price;
  return true;
}

bool Chosen(const RecordFields& product, bool marked_only, const std::string& part) {
  if (marked_only && Trim(product.Text("ZNAK")).empty()) return false;
  return part.empty() || product.Text("NAZWA").find(part) != std::string::npos;
}

}  // namespace

void DRUK_NORM(const Value& argument) {
  if (TableIn(kProductArea) == nullptr || TableIn(kNormArea) == nullptr || TableIn(kStockArea) == nullptr) return;
  AreaKeeper keep({kProductArea, kNormArea, kStockArea});
  const int mode = argument.is_num() ? int(argument.num()) : 0;
  const std::string part = argument.is_char() ? Trim(argument.str()) : "";
  runtime::Table* products = TableIn(kProductArea);
  (void)TableIn(kNormArea)->SetOrder(1);
  (void)TableIn(kStockArea)->SetOrder(1);
  const NormBox box(mode);
  PrintoutHeading("NORMY ZUZYCIA SUROWCOW DO PRODUKCJI");
  Prices grand;
  int printed = 0;
  if (mode == 0 || mode == 2) {
    RecordFields product(products);
    (void)products->SetOrder(1);
    bool marked_only = false;
    for (runtime::Status s = products->GoTop(); s.ok() && !products->Eof() && !marked_only; s = products->Skip(1))
      marked_only = !Trim(product.Text("ZNAK")).empty();
    for (runtime::Status s = products->GoTop(); s.ok() && !products->Eof(); s = products->Skip(1))
      if (Chosen(product, marked_only, part) && PrintProduct(box, &grand)) ++printed;
  } else if (!products->Eof()) {
    if (PrintProduct(box, &grand)) ++printed;
  }
  if (printed > 1) {
    RecordFields product(products);
    Out().Line("");
    Out().Line(std::string(box.Head(product).size(), box::kDouble));
    for (const std::string& t : box.Totals(grand)) Out().Line(t);
  }
  PrintoutFooter();
}

}  // namespace serwis::production
