/*
 * Maps one register document to one or two JPK rows. RowsOf reads the kind's JPK_N and JPK_V texts
 * through KPosition. It then places the bucket amounts either at its own side's default positions
 * or at the named positions, and collects every position used in Placed; the sides of those
 * positions decide which rows are made. Shared fields are filled once in a base row and copied to
 * each side's row: the source text, the KSeF mark from KsefOf, the contractor, the number and the
 * dates. Each side's row then takes its own amounts, GTU flags, procedure marks and document type.
 * Any problem appended during the call makes it return no rows.
 */
#include "jpk/register_rows.h"

#include <cctype>
#include <set>

#include "export/export_text.h"
#include "platform/codepage.h"
#include "runtime/conversions.h"

namespace serwis::jpk {
namespace {

using export_::AllTrim;
using export_::IsBlank;

bool Flag(const std::string& flags, size_t pos) {
  // Only '1' or 'T' at the position counts; a position past the end of the flags is off.
  return pos < flags.size() && (flags[pos] == '1' || flags[pos] == 'T');
}

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Letters and digits of a stored tax number, upper case.
std::string IdentifierOf(const std::string& regon) {
  std::string id;
  for (char c : regon)
    if (std::isalnum(static_cast<unsigned char>(c))) id += char(std::toupper(static_cast<unsigned char>(c)));
  return id;
}

// A text of the tables (code page 852) as UTF-8, trimmed.
std::string Utf8(const std::string& text) { return platform::cp852_to_utf8(AllTrim(text)); }

// Net and VAT per default position of a side.
struct BucketAmounts {
  // n fields are net and p fields are VAT, all in grosz; n00, nzw and nnp have no VAT bucket, so
  // Vat() sums four fields.
  Grosz n22, n07, n00, nzw, nnp, n12, n03, p22, p07, p12, p03;
  Grosz Net() const { return n22 + n07 + n00 + nzw + nnp + n12 + n03; }
  Grosz Vat() const { return p22 + p07 + p12 + p03; }
};

BucketAmounts InGrosz(const export_::Buckets& b) {
  return {ToGrosz(b.n22), ToGrosz(b.n07), ToGrosz(b.n00), ToGrosz(b.nzw),
          ToGrosz(b.nnp), ToGrosz(b.n12), ToGrosz(b.n03), ToGrosz(b.p22),
          ToGrosz(b.p07), ToGrosz(b.p12), ToGrosz(b.p03)};
}

// The amounts of a document by K_ position; `used` keeps every position
// that was given an amount, zero or not (it decides the rows' sides).
struct Placed {
  std::map<int, Grosz> k;
  std::set<int> used;
  // Amounts for the same position add up, and a zero still marks the position as used.
  void Add(int position, Grosz amount) {
    k[position] += amount;
    used.insert(position);
  }
};

void PlaceDefaults(const BucketAmounts& a, Side side, Placed* p) {
  if (side == Side::kPurchase) {
    // A purchase puts its whole net into 42 and its VAT into 43 even when both are zero, so a
    // purchase with empty buckets still uses both positions.
    p->Add(42, a.Net());
    p->Add(43, a.Vat());
    return;
  }
  auto pair = [&](Grosz net, Grosz vat, int net_pos) {
    // A pair is placed only when net or VAT is nonzero; e.g. n07 100.00 and p07 8.00 give K_17
    // 100.00 and K_18 8.00.
    if (net != 0 || vat != 0) p->Add(net_pos, net), p->Add(net_pos + 1, vat);
  };
  pair(a.n22, a.p22, 19);
  pair(a.n07, a.p07, 17);
  // The n12 and n03 buckets share the 15/16 pair; e.g. 50.00 and 30.00 net give K_15 80.00.
  pair(a.n12 + a.n03, a.p12 + a.p03, 15);
  if (a.n00 != 0) p->Add(13, a.n00);
  if (a.nzw != 0) p->Add(10, a.nzw);
  if (a.nnp != 0) p->Add(11, a.nnp);
}

// The whole document's net and VAT into the positions a kind names; a half
// left blank takes the partner of the other. An amount that has no position
// cannot be reported and is a problem.
void PlaceOverride(const BucketAmounts& a, int net_pos, int vat_pos, const std::string& source,
                   const std::string& fields, Placed* p, std::vector<MappingProblem>* problems) {
  // With only one half named, the other comes from PartnerOf; e.g. JPK_V 20 alone gives net 19. A
  // named position with no partner leaves the other half at 0, which reports a problem when that
  // half has an amount.
  if (net_pos == 0) net_pos = PartnerOf(vat_pos);
  if (vat_pos == 0) vat_pos = PartnerOf(net_pos);
  const Grosz net = a.Net(), vat = a.Vat();
  if (net_pos != 0) p->Add(net_pos, net);
  else if (net != 0)
    problems->push_back({source, "kwota netto " + GroszText(net) + " bez pozycji K_ (" + fields + ")"});
  if (vat_pos != 0) p->Add(vat_pos, vat);
  else if (vat != 0)
    problems->push_back({source, "podatek " + GroszText(vat) + " bez pozycji K_ (" + fields + ")"});
}

std::string DocumentType(const DocumentInput& doc, Side side) {
  // Sale types RO, WEW and FP are kept; any other sale becomes RO for a receipt or merged
  // receipts, and has no type otherwise. Purchase types MK and WEW are kept, and any type
  // beginning with VAT becomes VAT_RR.
  const std::string t = Upper(AllTrim(doc.work.typ_dok));
  if (side == Side::kSale) {
    if (t == "RO" || t == "WEW" || t == "FP") return t;
    return doc.receipt || doc.merged_receipts ? "RO" : "";
  }
  if (t == "MK" || t == "WEW") return t;
  if (t.rfind("VAT", 0) == 0) return "VAT_RR";
  return "";
}

}  // namespace

int KPosition(const std::string& text) {
  std::string t = Upper(AllTrim(text));
  if (t.empty()) return 0;
  // K_ is tested before K so that K_19 loses both characters; K19, K_19 and 19 give the same
  // number.
  if (t.rfind("K_", 0) == 0) t = t.substr(2);
  else if (t.rfind("K", 0) == 0) t = t.substr(1);
  // Allowing at most three digits keeps stoi within range; e.g. 360 is accepted, while 1000
  // returns -1.
  if (t.empty() || t.size() > 3) return -1;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  const int n = std::stoi(t);
  // The accepted positions are 10 to 36, 360, and 40 to 47; e.g. 37 or 48 returns -1.
  if ((n >= 10 && n <= 36) || n == 360 || (n >= 40 && n <= 47)) return n;
  return -1;
}

// Only positions 40 to 47 are purchases; anything else, 0 and -1 included, counts as a sale.
Side SideOf(int position) { return position >= 40 && position <= 47 ? Side::kPurchase : Side::kSale; }

int PartnerOf(int position) {
  // Positions outside these pairs, such as 10 to 14, 21, 22, 33 to 36, 360 and 44 to 47, return 0.
  static const int kPairs[][2] = {{15, 16}, {17, 18}, {19, 20}, {23, 24}, {25, 26},
                                  {27, 28}, {29, 30}, {31, 32}, {40, 41}, {42, 43}};
  for (const auto& p : kPairs) {
    if (p[0] == position) return p[1];
    if (p[1] == position) return p[0];
  }
  return 0;
}

std::vector<std::string> ProcedureMarks(const std::string& flags, Side side) {
  // Sale flags at indexes 0 to 11 map to these elements by index. Index 12 is read for neither
  // side, and a purchase reads only index 14.
  static const char* kSale[12] = {"WSTO_EE", "IED",   "TP",    "TT_WNT", "TT_D",          "MR_T",
                                  "MR_UZ",   "I_42",  "I_63",  "B_SPV",  "B_SPV_DOSTAWA", "B_MPV_PROWIZJA"};
  std::vector<std::string> marks;
  if (side == Side::kSale) {
    for (size_t i = 0; i < 12; ++i)
      if (Flag(flags, i)) marks.push_back(kSale[i]);
  } else if (Flag(flags, 14)) {
    marks.push_back("IMP");
  }
  return marks;
}

bool KsefOf(const DocumentInput& doc, KsefMark* mark, std::string* number) {
  number->clear();
  // A nonblank KSeF number wins over any KSEF_TN letter.
  const std::string ksef = AllTrim(doc.ksef);
  if (!ksef.empty()) {
    *mark = KsefMark::kNumber;
    *number = ksef;
    return true;
  }
  const std::string tn = Upper(AllTrim(doc.ksef_tn));
  if (tn == "O") *mark = KsefMark::kOff;
  else if (tn == "B") *mark = KsefMark::kBfk;
  else if (tn == "D") *mark = KsefMark::kDi;
  else if (!tn.empty()) return false;
  else {
    const std::string type = Upper(AllTrim(doc.work.typ_dok));
    // With a blank letter, merged receipts, a receipt kind, or type RO or WEW get DI; every other
    // document gets BFK.
    const bool internal_or_receipts =
        doc.merged_receipts || doc.receipt || type == "RO" || type == "WEW";
    *mark = internal_or_receipts ? KsefMark::kDi : KsefMark::kBfk;
  }
  return true;
}

std::vector<JpkRow> RowsOf(const DocumentInput& doc, std::vector<MappingProblem>* problems) {
  const export_::WorkRecord& w = doc.work;
  // Merged receipts are named by their date and other documents by trimmed kind and number; this
  // text heads every problem of the document and becomes each row's source.
  const std::string source = doc.merged_receipts
                                 ? "paragony " + runtime::Dtoc(w.data)
                                 : AllTrim(w.rd) + " " + AllTrim(w.nrd);
  const Side own_side = w.s_z == "Z" ? Side::kPurchase : Side::kSale;
  const size_t problems_before = problems->size();

  // Amounts by K_ position.
  const BucketAmounts amounts = InGrosz(w.b);
  const int n1 = KPosition(doc.jpk_n), v1 = KPosition(doc.jpk_v);
  const int n2 = KPosition(doc.jpk_n2), v2 = KPosition(doc.jpk_v2);
  const struct {
    const char* field;
    const std::string& text;
    int position;
  } named[] = {{"JPK_N", doc.jpk_n, n1}, {"JPK_V", doc.jpk_v, v1},
               {"JPK_N2", doc.jpk_n2, n2}, {"JPK_V2", doc.jpk_v2, v2}};
  // All four fields are checked before returning, so one call reports every bad field of the kind,
  // each under the kind rather than the document.
  for (const auto& n : named)
    if (n.position < 0)
      problems->push_back({"rodzaj " + AllTrim(w.rd),
                           std::string(n.field) + " \"" + AllTrim(n.text) + "\" nie jest pozycja K_"});
  // Placement runs only when every named text is a position or blank.
  if (problems->size() != problems_before) return {};
  Placed placed;
  // The first pair replaces the default placement. The second pair adds the whole net and VAT
  // again at its own positions, so both pairs carry the full amounts.
  if (n1 != 0 || v1 != 0) PlaceOverride(amounts, n1, v1, source, "JPK_N/JPK_V", &placed, problems);
  else PlaceDefaults(amounts, own_side, &placed);
  if (n2 != 0 || v2 != 0) PlaceOverride(amounts, n2, v2, source, "JPK_N2/JPK_V2", &placed, problems);

  // What both sides' rows share.
  JpkRow base;
  base.source = source;
  KsefMark mark;
  std::string ksef_number;
  if (!KsefOf(doc, &mark, &ksef_number))
    problems->push_back({source, "KSEF_TN \"" + AllTrim(doc.ksef_tn) + "\" nie oznacza OFF, BFK ani DI"});
  base.ksef = mark, base.ksef_number = ksef_number;
  if (doc.merged_receipts) {
    base.tax_number = "BRAK";
    base.name = "BRAK";
  } else {
    std::string id = IdentifierOf(doc.regon);
    std::string country = Upper(AllTrim(doc.nip_kraj));
    // A number beginning with two letters carries its country; e.g. DE123456789 gives country DE
    // and number 123456789, unless NIP_KRAJ already names a country, which then stays.
    if (id.size() >= 2 && std::isalpha(static_cast<unsigned char>(id[0])) &&
        std::isalpha(static_cast<unsigned char>(id[1]))) {
      if (country.empty()) country = id.substr(0, 2);
      id = id.substr(2);
    }
    // PL, or an empty number, writes no country element.
    if (country == "PL" || id.empty()) country.clear();
    base.country = country;
    base.tax_number = id.empty() ? "BRAK" : id;
    base.name = Utf8(doc.name);
    if (base.name.empty()) base.name = "BRAK";
  }
  // A purchase with a nonblank ODBIORCA uses its first 30 characters as the document number
  // instead of the document's own number.
  if (own_side == Side::kPurchase && !IsBlank(doc.odbiorca)) {
    base.number = Utf8(doc.odbiorca.substr(0, 30));
  } else {
    base.number = Utf8(doc.number);
  }
  if (base.number.empty()) problems->push_back({source, "brak numeru dowodu"});
  base.date = w.data;
  // A purchase with an invoice date reports that date, and the register date becomes the receipt
  // date only when it differs.
  if (own_side == Side::kPurchase && !doc.data_fa.empty()) {
    base.date = doc.data_fa;
    if (!(doc.data_fa == w.data)) base.second_date = w.data;
  }
  // A bad KSeF letter or a missing number stops the document here, before any row is made.
  if (problems->size() != problems_before) return {};

  std::set<Side> sides;
  // Sides come from the positions used, not from nonzero amounts, so a position placed with zero
  // still yields a row of its side. With nothing placed, the document's own side gets one row.
  for (int p : placed.used) sides.insert(SideOf(p));
  if (sides.empty()) sides.insert(own_side);
  std::vector<JpkRow> rows;
  for (Side side : {Side::kSale, Side::kPurchase}) {
    if (!sides.count(side)) continue;
    JpkRow row = base;
    row.side = side;
    for (const auto& [position, amount] : placed.k)
      if (SideOf(position) == side && amount != 0) row.k[position] = amount;
    if (side == Side::kSale)
      for (size_t i = 0; i < 13; ++i) row.gtu[i] = Flag(w.gtu, i);
    row.marks = ProcedureMarks(w.jpk_xx.value_or(""), side);
    row.document_type = DocumentType(doc, side);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace serwis::jpk
