// Gathering the values of one register line from the open work areas.
#include "export/contractor_nip.h"
#include "export/export_text.h"
#include "export/register_line.h"
#include "export/table_fields.h"
#include "opening/store_area_numbers.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"
#include "store/net_routines.h"

namespace serwis::export_ {
namespace {

using store::kHeadersArea;
using store::kKindsArea;

// Contractor table area chosen by KTO: "D", "P" and "F" each have their own area, and any other
// value uses area 3.
int ContractorArea(const std::string& kto) {
  if (kto == "D") return 103;
  if (kto == "P") return 104;
  if (kto == "F") return 203;
  return 3;
}

WorkRecord ReadWork(const runtime::Table* t) {
  WorkRecord w;
  w.r_p = Text(t, "R_P"), w.s_z = Text(t, "S_Z"), w.rd = Text(t, "RD"), w.nrd = Text(t, "NRD");
  w.data = DateOf(t, "DATA");
  w.odb = Text(t, "ODB"), w.kto = Text(t, "KTO");
  w.wartosc0 = Number(t, "WARTOSC0"), w.netto = Number(t, "NETTO");
  w.brutto = Number(t, "BRUTTO");
  Buckets& b = w.b;
  b.n22 = Number(t, "N_22"), b.n07 = Number(t, "N_07"), b.n00 = Number(t, "N_00");
  b.nzw = Number(t, "N_ZW"), b.nnp = Number(t, "N_NP"), b.n12 = Number(t, "N_12");
  b.n03 = Number(t, "N_03");
  b.p22 = Number(t, "P_22"), b.p07 = Number(t, "P_07"), b.p12 = Number(t, "P_12");
  b.p03 = Number(t, "P_03");
  w.gtu = Text(t, "GTU");
  w.jpk_xx = OptionalText(t, "JPK_XX");
  w.typ_dok = Text(t, "TYP_DOK");
  return w;
}

}  // namespace

// A null table gives default header data. Otherwise exact is the seek's Found(), and a missed key
// leaves the header at the record where the search stopped.
HeaderData ReadHeader(runtime::Table* t, const std::string& key) {
  if (t == nullptr) return HeaderData{};
  (void)t->Seek(runtime::Value(key), true);
  return HeaderHere(t, t->Found());
}

// Fields are read even at end of file, with at_eof telling the caller. NODB is read only for an
// exact match, so a neighbouring document's name is never used. The table must not be null.
HeaderData HeaderHere(const runtime::Table* t, bool exact) {
  HeaderData h;
  h.exact = exact;
  h.at_eof = t->Eof();
  h.rd = Text(t, "RD"), h.nrd = Text(t, "NRD"), h.s_z = Text(t, "S_Z"), h.odb = Text(t, "ODB");
  h.nodb = h.exact ? Text(t, "NODB") : std::string();
  h.spz = Text(t, "SPZ"), h.odbiorca = Text(t, "ODBIORCA"), h.regon = Text(t, "REGON");
  h.waluta = Text(t, "WALUTA"), h.oper = Text(t, "OPERATOR");
  h.uodb = Text(t, "UODB"), h.kodb = Text(t, "KODB"), h.modb = Text(t, "MODB");
  h.typ_dok = OptionalText(t, "TYP_DOK");
  h.data = DateOf(t, "DATA"), h.data_fa = DateOf(t, "DATA_FA");
  h.tez = Number(t, "TEZ"), h.kurs = Number(t, "KURS");
  h.netto = Number(t, "NETTO"), h.vat = Number(t, "VAT");
  return h;
}

// A null table or a missing kind gives found false and empty texts.
KindData ReadKind(runtime::Table* t, const std::string& rd) {
  KindData k;
  if (t == nullptr) return k;
  (void)t->Seek(runtime::Value(rd), true);
  k.found = t->Found();
  if (!k.found) return k;
  k.opis = Text(t, "OPIS"), k.mag = Text(t, "MAG");
  k.grupa = OptionalText(t, "GRUPA");
  return k;
}

// With no open table, or when the code is not found, found stays false, and KnownContractor then
// treats the contractor as unknown.
ContractorData ReadContractor(const std::string& kto, const std::string& odb) {
  ContractorData c;
  runtime::Table* t = AreaTable(ContractorArea(kto));
  if (t == nullptr) return c;
  (void)t->Seek(runtime::Value(odb), true);
  c.found = t->Found();
  if (!c.found) return c;
  c.odb = Text(t, "ODB"), c.nodb = Text(t, "NODB"), c.nodb1 = Text(t, "NODB1");
  c.uodb = Text(t, "UODB"), c.kodb = Text(t, "KODB"), c.modb = Text(t, "MODB");
  return c;
}

bool L0KSG_DRUKUJ(int area, std::string_view /*alias*/, RegisterRun& run) {
  const runtime::Table* t = AreaTable(area);
  if (t == nullptr || t->Eof()) return false;
  const WorkRecord w = ReadWork(t);
  // Kinds are cached by RD, not-found results included, so each kind is sought once per run.
  auto k = run.kinds.find(w.rd);
  if (k == run.kinds.end()) k = run.kinds.emplace(w.rd, ReadKind(AreaTable(kKindsArea), w.rd)).first;
  const KindData& kind = k->second;
  // Switched-off records return before any header or contractor lookup and do not advance NR_REK.
  if (!RegisterLineWritten(w, kind, run.settings)) return false;
  const std::string key = w.rd + w.nrd;
  runtime::Table* headers = AreaTable(kHeadersArea);
  HeaderData h;
  // The remembered header record is used only if GoTo succeeds and the record still holds the same
  // kind+number; otherwise the header is sought by key.
  auto hint = run.header_recno.find(key);
  if (headers != nullptr && hint != run.header_recno.end() && headers->GoTo(hint->second).ok() &&
      !headers->Eof() && Text(headers, "RD") + Text(headers, "NRD") == key) {
    h = HeaderHere(headers, true);
  } else {
    h = ReadHeader(headers, key);
  }
  const std::string who = w.kto + w.odb;
  auto c = run.contractors.find(who);
  // Contractors are cached by KTO+ODB, so the same code in different contractor tables stays
  // apart.
  if (c == run.contractors.end()) c = run.contractors.emplace(who, ReadContractor(w.kto, w.odb)).first;
  // The running counter only advances under TAVIO.TXT; otherwise the counter field is 0.
  if (run.settings.markers.tavio) ++run.nr_rek;
  RegisterLineInput in;
  in.work = &w, in.header = &h, in.contractor = &c->second, in.kind = &kind;
  in.unified_code = NIP_ODB(h.odb);
  in.counter = run.settings.markers.tavio ? run.nr_rek : 0;
  runtime::PrinterChannel::Global().Raw(BuildRegisterLine(in, run.settings));
  return true;
}

RegisterSettings RegisterSettingsFromVariables() {
  RegisterSettings s;
  s.hh = VarText("HH", s.hh);
  runtime::Table* firm = AreaTable(1);
  // Area 1's NODB and NODB1 are joined and upper-cased for the firm-name tests.
  s.firm_name = runtime::Upper(Text(firm, "NODB") + Text(firm, "NODB1"));
  s.typed_group = VarText("L_GRUPA");
  s.ff_symbo = VarText("FF_SYMBO");
  s.usun_pl = int(runtime::Val(VarText("J_USUN_PL", "0")));
  // Only an exact "T" turns J_KSG_RD on.
  s.ksg_rd = VarText("J_KSG_RD", "T") == "T";
  s.j_df = VarText("J_DF");
  s.j_sd = VarText("J_SD", "SD ");
  s.j_mag_k = VarText("J_MAG_K", "K");
  s.j_mag_u = VarText("J_MAG_U", "U");
  s.od_dnia = VarDate("M_OD_DNIA");
  s.sprze = VarText("M_SPRZE", "T"), s.k_spr = VarText("M_K_SPR", "T");
  s.zakup = VarText("M_ZAKUP", "T"), s.k_zak = VarText("M_K_ZAK", "T");
  s.fiska = VarText("M_FISKA", "T"), s.k_fis = VarText("M_K_FIS", "T");
  s.koszt = VarText("M_KOSZT", "T"), s.k_kos = VarText("M_K_KOS", "T");
  RegisterMarkers& m = s.markers;
  m.tavio = store::FILE_X("TAVIO.TXT");
  m.faktur_off = store::FILE_X("FAKTUR-.KSG");
  m.portel = store::FILE_X("PORTEL.TXT") || store::FILE_X("MIRDAL.TXT");
  m.vat_r_c = store::FILE_X("VAT_R.C");
  m.vat_r_0 = store::FILE_X("VAT_R.0");
  m.vat_r_new = store::FILE_X("VAT_R.NEW");
  m.vat_r_old = store::FILE_X("VAT_R.---");
  m.ksg_wal = store::FILE_X("KSG_WAL.TXT");
  return s;
}

}  // namespace serwis::export_
