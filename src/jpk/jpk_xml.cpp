/*
 * Turns register rows, a file header and a declaration into the JPK_V7M text through a small
 * Writer that appends indented lines and counts them. WriteJpkXml writes the header, taxpayer and
 * declaration parts, then every sale row, the sale control, every purchase row and the purchase
 * control, in that order. While writing, it records in XmlDocument::parts the line where each part
 * or row starts, so PartAt can map a line number, such as one from a schema error, back to its
 * document. ControlsOf and KSums reduce the rows to control counts and per-position sums. Free
 * texts go through XmlText before they are written.
 */
#include "jpk/jpk_xml.h"

#include <algorithm>
#include <ctime>

#include "runtime/conversions.h"

namespace serwis::jpk {
namespace {

// The K_ positions of each side in the schema's order; a pair is written
// whole when either half has an amount.
struct KSlot {
  // The slot tables list positions in the order the schema expects, so WriteAmounts writes
  // elements in table order and never in the order of the row's map.
  int first, second;  // second = 0: a single position
};
// A paired slot such as {15, 16} writes both K_15 and K_16 when either is present, the missing
// half as a zero amount; position 360 is written as K_360.
constexpr KSlot kSaleSlots[] = {{10, 0},  {11, 0},  {12, 0},  {13, 0},  {14, 0},  {15, 16},
                                {17, 18}, {19, 20}, {21, 0},  {22, 0},  {23, 24}, {25, 26},
                                {27, 28}, {29, 30}, {31, 32}, {33, 0},  {34, 0},  {35, 0},
                                {36, 0},  {360, 0}};
constexpr KSlot kPurchaseSlots[] = {{40, 41}, {42, 43}, {44, 0}, {45, 0}, {46, 0}, {47, 0}};

// Formats a date as year, month and day joined by dashes, with month and day through STR2, the
// form the schema's date elements take.
std::string Iso(runtime::Date d) {
  int y = 0, m = 0, day = 0;
  runtime::SplitDate(d, &y, &m, &day);
  return std::to_string(y) + "-" + runtime::STR2(m) + "-" + runtime::STR2(day);
}

// Writer keeps one output string and the number of the line being written. Each method ends its
// element with a newline and bumps line_, so line() read before an Open is the line where that
// element begins.
class Writer {
 public:
  void Open(int indent, std::string_view tag, std::string_view attributes = "") {
    Begin(indent);
    out_ += '<';
    out_ += tag;
    // The comma operator appends the blank and the attributes only when attributes are given.
    if (!attributes.empty()) out_ += ' ', out_ += attributes;
    out_ += ">\n";
    ++line_;
  }
  void Close(int indent, std::string_view tag) {
    Begin(indent);
    out_ += "</";
    out_ += tag;
    out_ += ">\n";
    ++line_;
  }
  // An element with text that is already escaped (numbers, codes).
  void Raw(int indent, std::string_view tag, std::string_view value, std::string_view attributes = "") {
    Begin(indent);
    out_ += '<';
    out_ += tag;
    if (!attributes.empty()) out_ += ' ', out_ += attributes;
    out_ += '>';
    out_ += value;
    out_ += "</";
    out_ += tag;
    out_ += ">\n";
    ++line_;
  }
  // Text escapes first; Raw must only get values that cannot contain markup characters.
  void Text(int indent, std::string_view tag, std::string_view utf8) { Raw(indent, tag, XmlText(utf8)); }
  void Line(std::string_view text) {
    out_ += text;
    out_ += '\n';
    ++line_;
  }
  int line() const { return line_; }
  std::string& out() { return out_; }

 private:
  void Begin(int indent) { out_.append(size_t(indent) * 2, ' '); }
  std::string out_;
  int line_ = 1;  // the line being written
};

void WriteAmounts(Writer& w, const JpkRow& row, const KSlot* slots, size_t count) {
  // Position 0 marks a single slot, so has(0) is false and a single slot depends on its first
  // position only.
  auto has = [&](int p) { return p != 0 && row.k.count(p) != 0; };
  auto amount = [&](int p) {
    auto it = row.k.find(p);
    return GroszText(it == row.k.end() ? 0 : it->second);
  };
  for (size_t i = 0; i < count; ++i) {
    const KSlot& s = slots[i];
    // A slot with neither half present writes nothing, so a row without amounts has no K_ elements
    // at all.
    if (!has(s.first) && !has(s.second)) continue;
    w.Raw(3, "K_" + std::to_string(s.first), amount(s.first));
    if (s.second != 0) w.Raw(3, "K_" + std::to_string(s.second), amount(s.second));
  }
}

// The row's mark picks one element: the escaped KSeF number, or OFF, BFK or DI with the value 1.
void WriteKsef(Writer& w, const JpkRow& row) {
  switch (row.ksef) {
    case KsefMark::kNumber: w.Text(3, "NrKSeF", row.ksef_number); break;
    case KsefMark::kOff: w.Raw(3, "OFF", "1"); break;
    case KsefMark::kBfk: w.Raw(3, "BFK", "1"); break;
    case KsefMark::kDi: w.Raw(3, "DI", "1"); break;
  }
}

void WriteParty(Writer& w, const JpkRow& row, const char* number_tag, const char* name_tag) {
  // The country element is written only for a nonempty country, which RowsOf clears for PL or when
  // there is no number.
  if (!row.country.empty()) w.Text(3, "KodKrajuNadaniaTIN", row.country);
  w.Text(3, number_tag, row.tax_number);
  w.Text(3, name_tag, row.name);
}

// lp is the running number among sale rows only, starting at 1 and passed in by WriteJpkXml.
void WriteSale(Writer& w, const JpkRow& row, size_t lp) {
  w.Open(2, "SprzedazWiersz");
  w.Raw(3, "LpSprzedazy", std::to_string(lp));
  WriteParty(w, row, "NrKontrahenta", "NazwaKontrahenta");
  w.Text(3, "DowodSprzedazy", row.number);
  w.Raw(3, "DataWystawienia", Iso(row.date));
  WriteKsef(w, row);
  if (!row.document_type.empty()) w.Raw(3, "TypDokumentu", row.document_type);
  // GTU flags 0 to 12 become GTU_01 to GTU_13: index 8 gives GTU_09 and index 9 gives GTU_10.
  for (size_t i = 0; i < 13; ++i)
    if (row.gtu[i]) w.Raw(3, std::string(i < 9 ? "GTU_0" : "GTU_") + std::to_string(i + 1), "1");
  // Marks are element names, written with the value 1 in the order ProcedureMarks gave them.
  for (const std::string& mark : row.marks) w.Raw(3, mark, "1");
  WriteAmounts(w, row, kSaleSlots, std::size(kSaleSlots));
  w.Close(2, "SprzedazWiersz");
}

void WritePurchase(Writer& w, const JpkRow& row, size_t lp) {
  w.Open(2, "ZakupWiersz");
  w.Raw(3, "LpZakupu", std::to_string(lp));
  WriteParty(w, row, "NrDostawcy", "NazwaDostawcy");
  w.Text(3, "DowodZakupu", row.number);
  w.Raw(3, "DataZakupu", Iso(row.date));
  // DataWplywu appears only when RowsOf set a second date, that is, when the purchase's invoice
  // date differs from the register date.
  if (!row.second_date.empty()) w.Raw(3, "DataWplywu", Iso(row.second_date));
  WriteKsef(w, row);
  if (!row.document_type.empty()) w.Raw(3, "DokumentZakupu", row.document_type);
  for (const std::string& mark : row.marks) w.Raw(3, mark, "1");
  WriteAmounts(w, row, kPurchaseSlots, std::size(kPurchaseSlots));
  w.Close(2, "ZakupWiersz");
}

// Absent positions add nothing, so a row without amounts sums to 0.
Grosz Sum(const JpkRow& row, std::initializer_list<int> positions) {
  Grosz s = 0;
  for (int p : positions) {
    auto it = row.k.find(p);
    if (it != row.k.end()) s += it->second;
  }
  return s;
}

}  // namespace

std::string XmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Bytes below 0x20, tab and newline included, become a blank. Bytes of 0x80 and above pass
      // unchanged, so multi-byte UTF-8 survives.
      default: out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return out;
}

std::string UtcTimestamp(const platform::DateTime& local) {
  std::tm t{};
  t.tm_year = local.year - 1900, t.tm_mon = local.month - 1, t.tm_mday = local.day;
  t.tm_hour = local.hour, t.tm_min = local.minute, t.tm_sec = local.second;
  // tm_isdst -1 lets mktime decide whether summer time applied at that local moment; e.g. 14:30
  // local on a machine at UTC+2 gives 12:30Z.
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  std::tm u{};
  gmtime_r(&when, &u);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &u);
  return text;
}

Controls ControlsOf(const std::vector<JpkRow>& rows) {
  Controls c;
  for (const JpkRow& r : rows) {
    if (r.side == Side::kSale) {
      ++c.sale_rows;
      // Tax due adds positions 16 to 32 of even number plus 33 and 34, then subtracts 35, 36 and
      // 360; e.g. K_20 100.00 and K_36 30.00 give 70.00.
      c.tax_due += Sum(r, {16, 18, 20, 24, 26, 28, 30, 32, 33, 34}) - Sum(r, {35, 36, 360});
    } else {
      ++c.purchase_rows;
      // Input tax adds 41, 43 and 44 to 47; positions 40 and 42 are not counted.
      c.input_tax += Sum(r, {41, 43, 44, 45, 46, 47});
    }
  }
  return c;
}

std::map<int, Grosz> KSums(const std::vector<JpkRow>& rows) {
  std::map<int, Grosz> sums;
  for (const JpkRow& r : rows)
    for (const auto& [position, amount] : r.k) sums[position] += amount;
  return sums;
}

std::string XmlDocument::PartAt(int line) const {
  auto it = std::upper_bound(parts.begin(), parts.end(), line,
                             [](int l, const std::pair<int, std::string>& p) { return l < p.first; });
  return it == parts.begin() ? std::string() : std::prev(it)->second;
}

XmlDocument WriteJpkXml(const FileHeader& h, const std::vector<JpkRow>& rows,
                        const Declaration& declaration) {
  XmlDocument doc;
  Writer w;
  // The reserve is only an estimate per row; the string grows past it when needed.
  w.out().reserve(1024 + rows.size() * 900);
  w.Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.Open(0, "JPK", std::string("xmlns=\"") + kJpkNamespace + "\"");
  w.Open(1, "Naglowek");
  w.Raw(2, "KodFormularza", "JPK_VAT", "kodSystemowy=\"JPK_V7M (3)\" wersjaSchemy=\"1-0E\"");
  w.Raw(2, "WariantFormularza", "3");
  w.Raw(2, "DataWytworzeniaJPK", UtcTimestamp(h.created));
  w.Raw(2, "NazwaSystemu", "serwis");
  w.Raw(2, "CelZlozenia", std::to_string(h.purpose), "poz=\"P_7\"");
  w.Text(2, "KodUrzedu", h.office);
  w.Raw(2, "Rok", std::to_string(h.year));
  w.Raw(2, "Miesiac", std::to_string(h.month));
  w.Close(1, "Naglowek");

  // Each part's line is taken before its Open call, so it is the line of the opening tag.
  doc.parts.emplace_back(w.line(), "Podmiot1");
  w.Open(1, "Podmiot1", "rola=\"Podatnik\"");
  w.Open(2, "OsobaNiefizyczna");
  w.Text(3, "NIP", h.nip);
  w.Text(3, "PelnaNazwa", h.full_name);
  w.Text(3, "Email", h.email);
  w.Close(2, "OsobaNiefizyczna");
  w.Close(1, "Podmiot1");

  doc.parts.emplace_back(w.line(), "Deklaracja");
  w.Open(1, "Deklaracja");
  w.Open(2, "Naglowek");
  w.Raw(3, "KodFormularzaDekl", "VAT-7",
        "kodSystemowy=\"VAT-7 (23)\" kodPodatku=\"VAT\" rodzajZobowiazania=\"Z\" wersjaSchemy=\"1-0E\"");
  w.Raw(3, "WariantFormularzaDekl", "23");
  w.Close(2, "Naglowek");
  w.Open(2, "PozycjeSzczegolowe");
  // The declaration's positions are written in the order of declaration.written, each value
  // through to_string.
  for (const auto& [name, value] : declaration.written) w.Raw(3, name, std::to_string(value));
  w.Close(2, "PozycjeSzczegolowe");
  w.Raw(2, "Pouczenia", "1");
  w.Close(1, "Deklaracja");

  w.Open(1, "Ewidencja");
  size_t lp = 0;
  for (const JpkRow& r : rows) {
    if (r.side != Side::kSale) continue;
    doc.parts.emplace_back(w.line(), r.source);
    WriteSale(w, r, ++lp);
  }
  // Controls are counted from all rows at once, then written after the sale rows and after the
  // purchase rows.
  const Controls c = ControlsOf(rows);
  doc.parts.emplace_back(w.line(), "SprzedazCtrl");
  w.Open(2, "SprzedazCtrl");
  w.Raw(3, "LiczbaWierszySprzedazy", std::to_string(c.sale_rows));
  w.Raw(3, "PodatekNalezny", GroszText(c.tax_due));
  w.Close(2, "SprzedazCtrl");
  // Purchase rows are numbered from 1, separately from sales.
  lp = 0;
  for (const JpkRow& r : rows) {
    if (r.side != Side::kPurchase) continue;
    doc.parts.emplace_back(w.line(), r.source);
    WritePurchase(w, r, ++lp);
  }
  doc.parts.emplace_back(w.line(), "ZakupCtrl");
  w.Open(2, "ZakupCtrl");
  w.Raw(3, "LiczbaWierszyZakupow", std::to_string(c.purchase_rows));
  w.Raw(3, "PodatekNaliczony", GroszText(c.input_tax));
  w.Close(2, "ZakupCtrl");
  w.Close(1, "Ewidencja");
  w.Close(0, "JPK");
  doc.text = std::move(w.out());
  return doc;
}

}  // namespace serwis::jpk
