// The lines of the two cash file formats.
#include "export/cash_export.h"

#include "export/export_text.h"
#include "store/net_routines.h"

namespace serwis::export_ {

// Each flag records whether its marker file exists according to store::FILE_X, and the flags are
// read again on every export.
CashMarkers CashMarkersNow() {
  CashMarkers m;
  m.uwagikp = store::FILE_X("uwagikp.---");
  m.kpkw = store::FILE_X("kpkw.txt");
  m.kp_kw_ksg = store::FILE_X("KP_KW.KSG");
  m.tavio = store::FILE_X("TAVIO.TXT");
  m.cnag = store::FILE_X("CNAG.KSG");
  m.kasadokh = store::FILE_X("KASADOKH.KSG");
  return m;
}

// Letters are the first run of up to six characters from the upper-case alphabet or '-', or "FV"
// if there are none. The number is the first run of up to eight digits, or 0. The suffix runs from
// the first '/' to the end, or is "/VAT" without one. "KP 123/K" gives "KP", 123, "/K", and
// "12/AB" gives "AB", 12, "/AB", because the letters may come after the slash.
void SplitDocumentText(std::string_view text, std::string* letters, long* number,
                       std::string* suffix) {
  static const std::string_view kLetters = "QWERTYUIOPASDFGHJKLZXCVBNM-";
  letters->clear();
  size_t i = 0;
  while (i < text.size() && kLetters.find(text[i]) == std::string_view::npos) ++i;
  while (i < text.size() && kLetters.find(text[i]) != std::string_view::npos &&
         letters->size() < 6)
    letters->push_back(text[i++]);
  if (letters->empty()) *letters = "FV";
  std::string digits;
  size_t j = 0;
  while (j < text.size() && !(text[j] >= '0' && text[j] <= '9')) ++j;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9' && digits.size() < 8)
    digits.push_back(text[j++]);
  *number = digits.empty() ? 0 : std::stol(digits);
  size_t slash = text.find('/');
  *suffix = slash == std::string_view::npos ? "/VAT" : std::string(text.substr(slash));
}

// With kpkw.txt, returns nothing unless the letters start with KP or KW. With uwagikp.---, the
// reference is dropped for letters starting with F. Reference and name are cut to 40 characters.
std::optional<std::string> KasabufLine(const CashEntry& e, const CashMarkers& m, int usun_pl) {
  std::string letters, suffix;
  long number = 0;
  SplitDocumentText(e.doctext, &letters, &number, &suffix);
  std::string reference = e.reference;
  if (m.uwagikp && letters[0] == 'F') reference.clear();
  if (m.kpkw && letters.rfind("KP", 0) != 0 && letters.rfind("KW", 0) != 0) return std::nullopt;
  reference = AllTrim(reference).substr(0, 40);
  std::string name = RTrim(USUN_ZN(e.name, "\"").substr(0, 40));
  std::string line = "1," + Quoted(YyMmDd(e.date)) + "," + Quoted(e.time) + "," +
                     std::to_string(e.direction) + "," + Quoted(USUN_ZN(e.code, "\"")) + "," +
                     Quoted(letters) + "," + std::to_string(number) + "," + Quoted(suffix) + "," +
                     Quoted(reference) + "," + Quoted(name) + "," + Quoted(e.oper) + "," +
                     Amount(e.amount) + ",0,0,0";
  // USUN_PL_CCC runs on the whole line before the tax number is added, so the REGON field is not
  // converted.
  line = USUN_PL_CCC(line, usun_pl);
  if (m.kp_kw_ksg) line += "," + Quoted(AllTrim(USUN_ZN(e.tax_number, "-")));
  return ExportLine(line);
}

namespace {

std::string NameText(const std::string& nodb) {
  if (IsBlank(nodb)) return "DETAL";
  return ZMIEN_ZN(USUN_ZN(nodb, "\""), ',', ';');
}

std::string Register(const std::string& typed) {
  return IsBlank(typed) ? std::string("KASA") : AllTrim(typed);
}

// Records without ODB get "DETAL"; otherwise the unified code is used with its quotes removed.
std::string Code(const CashRecord& r, const std::string& code) {
  return IsBlank(r.odb) ? std::string("DETAL") : RTrim(USUN_ZN(code, "\""));
}

}  // namespace

std::string KasadokhSaleLines(const CashRecord& r, const std::string& code,
                              const std::string& register_name, const CashMarkers& m,
                              int usun_pl) {
  // PLN is used with TAVIO.TXT, and ZL otherwise.
  const std::string currency = m.tavio ? "PLN" : "ZL";
  const bool card = r.spz == "C" && r.s_z == "S" && m.cnag && !m.tavio;
  // A card sale with CNAG.KSG and no TAVIO.TXT uses NETTO+VAT instead of KWOTA. The written amount
  // is always positive, and the sign only chooses the type.
  const double signed_value = card ? r.netto + r.vat : r.kwota;
  const std::string amount = Amount(signed_value < 0 ? -signed_value : signed_value);
  // RD and NRD are trimmed and joined, so "FV " and "  123" give "FV-123".
  const std::string ref = RTrim(r.rd) + "-" + AllTrim(r.nrd);
  const std::string day = std::to_string(DayNumber(r.date));
  const std::string recno = std::to_string(r.recno);
  const bool sale = r.s_z == "S";
  // A positive sale or a non-positive purchase is a receipt (type 3 "KP"), and the rest are
  // payments (4 "KW"). For example, a purchase of -50 is written as 50 under KP.
  const bool receipt = (sale && signed_value > 0) || (!sale && signed_value <= 0);
  std::string first = "1," + day + "," + amount + ",0.00," + Quoted(currency) + "," + Quoted(ref) +
                      "," + Quoted(r.oper) + ",0," + recno + ",0," +
                      (receipt ? "3,\"KP\"," : "4,\"KW\",");
  std::string rest = AllTrim(r.nrd) + ",\"\"," + Quoted(Register(register_name)) + "," +
                     Quoted(Code(r, code)) + "," + Quoted(RTrim(NameText(r.nodb))) + "," +
                     Quoted(ref);
  // Only the tail holding the names goes through USUN_PL_CCC.
  const std::string entry = first + USUN_PL_CCC(rest, usun_pl);
  // The second line is a fixed counter entry with the same day, amount, reference and record
  // number.
  std::string second = "0," + day + "," + amount + ",0.00," + Quoted(currency) + "," +
                       Quoted(ref) + "," + Quoted(r.oper) + ",0," + recno +
                       ",-101,7,\"\",0,\"\",\"\",\"\",\"\",\"\"";
  if (!m.kp_kw_ksg) return ExportLine(entry) + ExportLine(second);
  // With the tax number both entries stand on one line.
  return ExportLine(entry + "," + second + "," + Quoted(AllTrim(USUN_ZN(r.regon, "-"))));
}

std::string KasadokhOwnLine(const CashRecord& r, const std::string& code,
                            const std::string& register_name, const CashMarkers& m, int usun_pl) {
  const std::string currency = m.tavio ? "PLN" : "ZL";
  // RD starting with KP gives type 3, KW gives 4, and any other kind gives 6. Unlike the sale
  // lines, the amount keeps KWOTA's sign and NRD is only left-trimmed.
  const char* type = r.rd.rfind("KP", 0) == 0 ? "3" : r.rd.rfind("KW", 0) == 0 ? "4" : "6";
  std::string first = "1," + std::to_string(DayNumber(r.date)) + "," + Amount(r.kwota) +
                      ",0.00," + Quoted(currency) + ",\"\"," + Quoted(r.oper) + ",0,0,0,";
  std::string rest = std::string(type) + "," + Quoted(RTrim(r.rd)) + "," + LTrim(r.nrd) +
                     ",\"\"," + Quoted(Register(register_name)) + "," +
                     Quoted(RTrim(USUN_ZN(code, "\""))) + "," + Quoted(RTrim(NameText(r.nodb))) +
                     "," + Quoted(AllTrim(USUN_ZN(r.odbiorca, "\"")));
  std::string out = first + USUN_PL_CCC(rest, usun_pl);
  if (m.kp_kw_ksg) out += "," + Quoted(AllTrim(USUN_ZN(r.regon, "-")));
  return ExportLine(out);
}

}  // namespace serwis::export_
