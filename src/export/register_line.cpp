/*
 * Turns one per-document work record, with its header, contractor and kind already read, into one
 * comma-separated register line. CategoryOf picks the register name, marks cost records and
 * applies the category switches. BuildRegisterLine calls it again, then lays out the number,
 * contractor, addresses, legacy VAT fields, payment and, for sale and purchase headers, the rate
 * groups and codes. The tail's layout depends on the month code s.hh and the marker files in
 * s.markers. Bucket amounts are rounded once, in RoundBuckets, so the bucket fields, the rate
 * groups and the gross total use the same values.
 */
#include "export/register_line.h"

#include <vector>

#include "export/export_text.h"
#include "runtime/conversions.h"
#include "opening/catalog_rule.h"

namespace serwis::export_ {
namespace {

using runtime::NEWROUND;

// An empty word is never found, unlike std::string_view::find, which finds it at position 0.
bool Has(std::string_view text, std::string_view word) {
  return !word.empty() && text.find(word) != std::string_view::npos;
}

// An empty prefix always matches, so an empty J_SD lets every sale header's ODBIORCA pass the FP
// test in DocumentType.
bool Begins(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Firm-name variants count also when written with spaced letters.
bool FirmHas(const RegisterSettings& s, std::string_view word) {
  return store::FirmTextHasWord(s.firm_name, word);
}

// Any non-blank switch not starting with 'N' counts as on, so "T", "Y" or "1" all export the
// category.
bool Switched(const std::string& sw) { return !IsBlank(sw) && sw[0] != 'N'; }

// An unknown kind is never a cost kind; a blank warehouse code never matches J_MAG_K or J_MAG_U,
// even when those settings are blank too.
bool CostKind(const KindData& kind, const RegisterSettings& s) {
  if (!kind.found) return false;
  if (Has(kind.opis, "KOSZT")) return true;
  std::string mag = AllTrim(kind.mag);
  if (mag.empty()) return false;
  return mag == AllTrim(s.j_mag_k) || mag == AllTrim(s.j_mag_u);
}

bool ReceiptKind(const WorkRecord& w, const RegisterSettings& s) {
  return IsListedReceiptKind(w.rd, s.j_df);
}

// A receipt record by its kind: "SD " or a listed receipt kind.
bool ReceiptRecord(const WorkRecord& w, const RegisterSettings& s) {
  return w.rd == "SD " || ReceiptKind(w, s);
}

// Name texts: 40 characters, quotes as "*", commas as ";", right-trimmed.
std::string NameText(std::string_view name) {
  std::string t(name.substr(0, std::min<size_t>(40, name.size())));
  t = ZMIEN_ZN(ZMIEN_ZN(t, '"', '*'), ',', ';');
  return RTrim(t);
}

std::string Plain(std::string_view text) { return RTrim(USUN_ZN(text, "\"")); }

std::string First30Trimmed(std::string_view text) {
  return AllTrim(text.substr(0, std::min<size_t>(30, text.size())));
}

// Blank codes, codes starting with one of these catch-all prefixes and codes with "-FIZ" as
// characters three to six count as unknown, so they get no second name line and no contractor
// address.
bool KnownContractor(const ContractorData& c) {
  if (!c.found || IsBlank(c.odb)) return false;
  for (const char* p : {"ROZNI", "NIEZNAN", "RATY", "DETAL", "POLKARD", "POLCARD"})
    if (Begins(c.odb, p)) return false;
  if (c.odb.size() >= 6 && c.odb.compare(2, 4, "-FIZ") == 0) return false;
  return true;
}

// Rounded copy of Buckets; gross is the sum of the eleven rounded amounts.
struct Rounded {
  double n22, n07, n00, nzw, nnp, n12, n03, p22, p07, p12, p03, gross;
};

Rounded RoundBuckets(const Buckets& b) {
  Rounded r{NEWROUND(b.n22, 2), NEWROUND(b.n07, 2), NEWROUND(b.n00, 2), NEWROUND(b.nzw, 2),
            NEWROUND(b.nnp, 2), NEWROUND(b.n12, 2), NEWROUND(b.n03, 2), NEWROUND(b.p22, 2),
            NEWROUND(b.p07, 2), NEWROUND(b.p12, 2), NEWROUND(b.p03, 2), 0};
  r.gross = r.n22 + r.n07 + r.n00 + r.nzw + r.nnp + r.n12 + r.n03 + r.p22 + r.p07 + r.p12 + r.p03;
  return r;
}

// VAT of a bucket equals the old rate's VAT of its net within a grosz.
bool AtOldRate(double net, double vat, double rate) {
  // Example: net 100.00 with VAT 7.00 is at the old 7 per cent rate; VAT 8.00 is not, so that
  // bucket is reported as an 8 per cent group instead.
  return PLUSMINUS(vat, runtime::RoundHalfAway(net * rate, 2), 0.01);
}

// An amount counts as zero when Amount formats it as "0.00".
bool NonZero(double x) { return Amount(x) != "0.00"; }

std::string Group(int cls, double rate, double net, double vat) {
  return "," + std::to_string(cls) + "," + Amount(rate) + "," + Amount(net) + "," + Amount(vat);
}

// Groups come in a fixed order: exempt, not subject, zero (only with VAT_R.0), then 5, 8, 6 and 23
// per cent, each only when non-zero, so at most seven. Buckets whose VAT is still at the old 7 or
// 22 per cent rate are left to the legacy fields.
std::vector<std::string> RateGroups(const Rounded& r, const RegisterSettings& s) {
  std::vector<std::string> g;
  if (NonZero(r.nzw)) g.push_back(Group(1, 0, r.nzw, 0));
  if (NonZero(r.nnp)) g.push_back(Group(4, 0, r.nnp, 0));
  if (s.markers.vat_r_0 && NonZero(r.n00)) g.push_back(Group(2, 0, r.n00, 0));
  if (NonZero(r.n03) || NonZero(r.p03)) g.push_back(Group(2, 5, r.n03, r.p03));
  if ((NonZero(r.n07) || NonZero(r.p07)) && !AtOldRate(r.n07, r.p07, 0.07))
    g.push_back(Group(2, 8, r.n07, r.p07));
  if (NonZero(r.n12) || NonZero(r.p12)) g.push_back(Group(2, 6, r.n12, r.p12));
  if ((NonZero(r.n22) || NonZero(r.p22)) && !AtOldRate(r.n22, r.p22, 0.22))
    g.push_back(Group(0, 23, r.n22, r.p22));
  return g;
}

std::string Groups(const Rounded& r, const RegisterSettings& s, size_t count) {
  std::vector<std::string> g = RateGroups(r, s);
  std::string out;
  // Missing groups are padded with empty groups up to count; with count 7 nothing is cut, since
  // RateGroups yields at most seven.
  for (size_t i = 0; i < count; ++i) out += i < g.size() ? g[i] : ",0,0.00,0.00,0.00";
  return out;
}

// The header's TYP_DOK wins when it is one of the listed types ("VAT RR" becomes "VAT_RR").
// Otherwise a fiscal number gives "RO", a sale to the J_SD customer on an F kind gives "FP", and a
// purchase of a kind described ROLNIK gives "VAT_RR". A header without the field gives no type.
std::string DocumentType(const WorkRecord& w, const HeaderData& h, const KindData& kind,
                         const RegisterSettings& s, bool fiscal_number) {
  if (!h.typ_dok) return {};
  std::string t = AllTrim(*h.typ_dok);
  if (!t.empty() && Has(",RO,WEW,FP,VAT_RR,MK,VAT RR,", "," + t + ","))
    return Begins(t, "VAT") ? "VAT_RR" : t;
  if (fiscal_number) return "RO";
  if (h.s_z == "S" && Begins(h.odbiorca, s.j_sd) && Begins(h.rd, "F")) return "FP";
  if (h.s_z == "Z" && Has(kind.opis, "ROLNIK")) return "VAT_RR";
  (void)w;
  return {};
}

// Sales get GTU_n for each of the 13 GTU positions holding 'T' or '1', then the flags of JPK_XX
// positions 0 to 12; purchases get MPP and IMP from JPK_XX positions 12 and 14; the type comes
// last. Example: a sale with 'T' at GTU position 2 and type "RO" gives "GTU_3;RO".
std::string CodeList(const WorkRecord& w, const HeaderData& h, const std::string& type) {
  static const char* kSaleFlags[13] = {"SW",    "EE",    "TP",    "TT_WNT", "TT_D",
                                       "MR_T",  "MR_UZ", "I_42",  "I_63",   "B_SPV",
                                       "B_SPV_DOSTAWA", "B_MPV_PROWIZJA", "MPP"};
  std::vector<std::string> codes;
  auto flag = [](const std::string& text, size_t pos) {
    return pos < text.size() && (text[pos] == 'T' || text[pos] == '1');
  };
  if (h.s_z == "S")
    for (size_t i = 0; i < 13; ++i)
      if (flag(w.gtu, i)) codes.push_back("GTU_" + std::to_string(i + 1));
  if (w.jpk_xx) {
    if (h.s_z == "Z") {
      if (flag(*w.jpk_xx, 12)) codes.push_back("MPP");
      if (flag(*w.jpk_xx, 14)) codes.push_back("IMP");
    } else if (h.s_z == "S") {
      for (size_t i = 0; i < 13; ++i)
        if (flag(*w.jpk_xx, i)) codes.push_back(kSaleFlags[i]);
    }
  }
  if (!type.empty()) codes.push_back(type);
  std::string out;
  for (size_t i = 0; i < codes.size(); ++i) out += (i ? ";" : "") + codes[i];
  return out;
}

}  // namespace

RegisterCategory CategoryOf(const WorkRecord& w, const KindData& kind, const RegisterSettings& s) {
  RegisterCategory cat;
  const std::string typed = RTrim(s.typed_group);
  // R_P followed by S_Z, e.g. "P" + "Z" = "PZ"; the cost rules apply only to PZ and KZ, with kind
  // PK or PK- or any cost kind.
  const std::string cls = w.r_p + w.s_z;
  const bool cost = CostKind(kind, s);
  const bool rule2 = cls == "PZ" && (w.rd == "PK " || cost);
  const bool rule3 = cls == "KZ" && (w.rd == "PK-" || cost);
  cat.cost = rule2 || rule3;
  // With J_KSG_RD the name is the typed group or the trimmed kind, and written stays true, so the
  // category switches are ignored.
  if (s.ksg_rd) {
    cat.name = typed.empty() ? AllTrim(w.rd) : typed;
  } else {
    auto pick = [&](const char* d, const std::string& sw, bool faktur_rule) {
      std::string r;
      // Name order: the kind's GRUPA, then the raw kind under TAVIO, then the kind for sales whose
      // description has FAKTUR (unless FAKTUR-.KSG), then the typed group or the category default;
      // a non-empty typed group replaces any of these.
      if (kind.grupa && !IsBlank(*kind.grupa)) r = AllTrim(*kind.grupa);
      else if (s.markers.tavio) r = RTrim(w.rd);
      else if (faktur_rule && Has(kind.opis, "FAKTUR") && !s.markers.faktur_off) r = RTrim(w.rd);
      else r = typed.empty() ? std::string(d) : typed;
      if (!typed.empty()) r = typed;
      cat.name = r;
      cat.written = Switched(sw);
    };
    // Branch order matters: cost rules come before plain PZ and KZ, receipts before other sales. A
    // class matching no branch takes the typed group and stays written.
    const bool receipt = ReceiptRecord(w, s);
    if (rule2) pick("KOSZT", s.koszt, false);
    else if (rule3) pick("K_KOS", s.k_kos, false);
    else if (cls == "PZ") pick("ZAKUP", s.zakup, false);
    else if (cls == "KZ") pick("K_ZAK", s.k_zak, false);
    else if (cls == "RS" && receipt) pick("FISKA", s.fiska, true);
    else if (cls == "KS" && w.rd == "SD-") pick("K_FIS", s.k_fis, true);
    else if (cls == "RS") pick("SPRZE", s.sprze, true);
    else if (cls == "KS") pick("K_SPR", s.k_spr, true);
    else cat.name = typed;
  }
  // Names starting KOSZT or K_KOS, typed or taken from GRUPA, also mark the record as a cost, even
  // when no cost rule matched.
  if (Begins(cat.name, "KOSZT") || Begins(cat.name, "K_KOS")) cat.cost = true;
  return cat;
}

bool RegisterLineWritten(const WorkRecord& w, const KindData& kind, const RegisterSettings& s) {
  return CategoryOf(w, kind, s).written;
}

// All four pointers in `in` must be set; none is checked.
std::string BuildRegisterLine(const RegisterLineInput& in, const RegisterSettings& s) {
  const WorkRecord& w = *in.work;
  const HeaderData& h = *in.header;
  const ContractorData& c = *in.contractor;
  const KindData& kind = *in.kind;
  const RegisterCategory cat = CategoryOf(w, kind, s);
  const std::string cls = w.r_p + w.s_z;
  const bool receipt = ReceiptRecord(w, s);
  const bool fiscal = Begins(cat.name, "FISKA") || Begins(cat.name, "K_FIS") ||
                      (cls == "RS" && receipt) || (cls == "KS" && w.rd == "SD-");
  const bool kelsan = FirmHas(s, "KELSAN");
  const Rounded r = RoundBuckets(w.b);
  const std::string counter = std::to_string(in.counter);

  // Document number.
  std::string number;
  bool fiscal_number = false;
  // Purchases take the supplier's number from the first 30 characters of ODBIORCA, except on RR
  // headers. Receipts get a fiscal number unless the PORTEL/MIRDAL marker is set. TAMBIRA from
  // 2021 puts a dash between kind and number.
  if (w.s_z == "Z" && !Begins(h.rd, "RR")) {
    number = First30Trimmed(h.odbiorca);
  } else if (receipt && !s.markers.portel) {
    fiscal_number = true;
    std::string date = YyMmDd(w.data);
    // With a suffix beginning "/", only the two characters at offset 6 of the date text are kept
    // before it.
    number = "FIS " + (Begins(s.ff_symbo, "/") ? date.substr(6, 2) : date) + s.ff_symbo;
  } else if (FirmHas(s, "TAMBIRA") && s.od_dnia >= runtime::MakeDate(2021, 1, 1)) {
    number = AllTrim(w.rd) + "-" + AllTrim(w.nrd) + s.ff_symbo;
  } else {
    number = w.rd + AllTrim(w.nrd) + s.ff_symbo;
  }

  // Contractor.
  const bool known = KnownContractor(c);
  // The header's own name is used only when the header was found exactly, because HeaderHere
  // leaves it empty otherwise; a nameless document becomes "DETAL".
  std::string name = !IsBlank(h.nodb) ? h.nodb : (c.found ? c.nodb : std::string());
  name = NameText(name);
  if (name.empty()) name = "DETAL";
  std::string second;
  // A second name line is written only for a known contractor on a record with KTO "O".
  if (c.found && !IsBlank(w.odb) && w.kto == "O" && known) second = NameText(c.nodb1);
  std::string street, post, town;
  if (known) {
    street = Plain(c.uodb), post = Plain(c.kodb), town = Plain(c.modb);
  } else if (Begins(h.odb, "POL")) {
    street = Plain(h.uodb), post = Plain(h.kodb), town = Plain(h.modb);
  }

  std::string head;
  head.reserve(256);
  head += counter + "," + Quoted(cat.name) + "," + Quoted(YyMmDd(w.data)) + ",";
  // Purchase headers with a supplier invoice date use it as the second date; all other records
  // repeat the record date.
  const bool supplier_date = h.s_z == "Z" && !h.data_fa.empty();
  head += Quoted(YyMmDd(supplier_date ? h.data_fa : w.data)) + ",\"1\",";
  head += Quoted(number) + ",";
  head += Quoted(w.r_p == "K" ? First30Trimmed(h.odbiorca) : std::string()) + ",";
  head += std::string(w.s_z == "S" ? "2" : "1") + "," + (w.r_p == "K" ? "1" : "0") + ",";
  head += std::string(cat.cost ? "2" : "1") + ",1,0,";
  head += Quoted(Plain(in.unified_code)) + "," + Quoted(name) + "," + Quoted(second) + ",";
  head += Quoted(street) + "," + Quoted(post) + "," + Quoted(town) + ",";

  // Only this first part, up to the town, goes through USUN_PL_CCC with the conversion mode; the
  // fields after it are appended unconverted.
  std::string line = USUN_PL_CCC(head, s.usun_pl);
  line.reserve(line.size() + 512);
  line += Quoted(fiscal ? std::string() : CYFRY(h.regon)) + ",\"\",";
  line += std::string(fiscal ? "1" : "0") + ",0,0,\"\",";
  // With no positive rate, or with KSG_WAL.TXT, purchases carry the header kind and number here
  // and sales an empty text. With a rate, the field holds the header gross, the currency and the
  // rate.
  if (h.kurs <= 0 || s.markers.ksg_wal) {
    line += Quoted(h.s_z == "Z" ? h.rd + LTrim(h.nrd) : std::string());
  } else {
    line += Quoted(runtime::Str(h.netto + h.vat, 12, 2) + h.waluta + runtime::Str(h.kurs, 12, 6));
  }
  // hh is compared as text, so "11\01" and later pass and "10\12" does not. From then on the 7 and
  // 22 per cent legacy fields keep a bucket only while its VAT is still at the old rate.
  const bool after_2011 = s.hh >= "11";
  double f28 = r.n07, f31 = r.p07, f29 = r.n22, f32 = r.p22;
  if (after_2011) {
    if (!AtOldRate(r.n07, r.p07, 0.07)) f28 = f31 = 0;
    if (!AtOldRate(r.n22, r.p22, 0.22)) f29 = f32 = 0;
  }
  line += "," + Amount(r.nzw + r.nnp) + "," + Amount(r.n00) + "," + Amount(f28) + "," +
          Amount(f29) + ",0.00," + Amount(f31) + "," + Amount(f32) + ",0.00,\"\",0.00,0.00,";

  // Payment pair.
  std::string pair;
  if (fiscal) {
    // Fiscal and G documents get "0,1", or "0,4" for KELSAN; C documents with VAT_R.C get "0,6";
    // all others get "1,3".
    pair = kelsan ? "0,4" : (h.spz == "C" && s.markers.vat_r_c) ? "0,6" : "0,1";
  } else if (h.spz == "G") {
    pair = kelsan ? "0,4" : "0,1";
  } else if (h.spz == "C" && s.markers.vat_r_c) {
    pair = "0,6";
  } else {
    pair = "1,3";
  }
  line += pair + ",";
  // Receipts fall due on the record date. Other documents fall due on the header date's day value
  // plus TEZ truncated to an int; an empty header date stays empty.
  runtime::Date due = fiscal ? w.data
                             : (h.data.empty() ? h.data
                                               : runtime::Date{h.data.day + int(h.tez)});
  line += Quoted(YyMmDd(due)) + "," + Amount(r.gross) + ",";
  // The paid amount equals the gross for fiscal and G documents and is 0.00 otherwise.
  line += (fiscal || h.spz == "G" ? Amount(r.gross) : std::string("0.00")) + ",";
  line += counter + ",0,0.00,0.00,0.00,0.00," + Quoted(fiscal ? std::string("1") : h.oper) +
          ",0.00";

  // Only sale and purchase headers get the eleven zero fields and the VAT tail; other headers end
  // at the operator field.
  if (h.s_z == "S" || h.s_z == "Z") {
    for (int i = 0; i < 11; ++i) line += ",0.00";
    const std::string type = DocumentType(w, h, kind, s, fiscal_number);
    // Another text comparison: "20\09" and later choose the newer layouts, while "20\08" itself
    // does not.
    const bool after_aug_2020 = s.hh > "20\\08";
    if (after_aug_2020 && s.markers.vat_r_new) {
      line += Groups(r, s, 7) + "," + Quoted(CodeList(w, h, type));
    } else if (after_aug_2020 && !s.markers.vat_r_old) {
      line += Groups(r, s, 7);
      line += "," + Quoted(h.s_z == "Z" ? std::string(13, ' ') : PadRight(w.gtu, 13));
      line += "," + Quoted(w.jpk_xx ? PadRight(*w.jpk_xx, 20) : std::string(20, ' '));
      line += "," + Quoted(type.empty() ? std::string("   ") : type);
    } else {
      // The oldest layout: eighteen groups, the entries beyond RateGroups' ones padded empty.
      line += Groups(r, s, 18);
    }
  }
  return ExportLine(line);
}

}  // namespace serwis::export_
