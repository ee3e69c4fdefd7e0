#include "export/ksg_panwa.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "export/export_text.h"
#include "export/register_line.h"
#include "export/table_fields.h"
#include "export/vat_aggregation.h"
#include "export/work_table.h"
#include "export/work_table_file.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::export_ {
namespace {

constexpr int kStockArea = 2, kLineArea = 5, kHeaderArea = 6, kKindArea = 9;

runtime::WorkAreas& Areas() { return runtime::WorkAreas::Global(); }

// Writes fields of the current record of a store table under its record
// lock; a lock that fails leaves the record as it is.
template <typename F>
void LockedWrite(runtime::Table* t, F&& write) {
  if (auto* dbf = dynamic_cast<store::DbfTable*>(t)) {
    if (!dbf->LockRecord().ok()) return;
    write();
    (void)dbf->Unlock();
  } else {
    write();
  }
}

// Field indexes of the document lines, resolved once.
struct LineColumns {
  int data, rd, nrd, r_p, s_z, odb, kto, nb, podatek0, podatek, wartosc, ilosc, cena0, mag,
      indeks, nazwa, dolar_i;
  explicit LineColumns(const runtime::Table* t)
      : data(t->FieldIndex("DATA")), rd(t->FieldIndex("RD")), nrd(t->FieldIndex("NRD")),
        r_p(t->FieldIndex("R_P")), s_z(t->FieldIndex("S_Z")), odb(t->FieldIndex("ODB")),
        kto(t->FieldIndex("KTO")), nb(t->FieldIndex("NB")), podatek0(t->FieldIndex("PODATEK0")),
        podatek(t->FieldIndex("PODATEK")), wartosc(t->FieldIndex("WARTOSC")),
        ilosc(t->FieldIndex("ILOSC")), cena0(t->FieldIndex("CENA0")), mag(t->FieldIndex("MAG")),
        indeks(t->FieldIndex("INDEKS")), nazwa(t->FieldIndex("NAZWA")),
        dolar_i(t->FieldIndex("DOLAR_I")) {}
};

std::string S(const runtime::Table* t, int i) {
  if (i < 0) return {};
  std::string_view raw = t->Raw(i);
  if (!raw.empty() && t->Field(i).type == 'C') return std::string(raw);
  runtime::Value v = t->Get(i);
  return v.is_char() ? v.str() : std::string();
}
double N(const runtime::Table* t, int i) {
  if (i < 0) return 0;
  runtime::Value v = t->Get(i);
  return v.is_num() ? v.num() : 0;
}

struct Goods {
  bool found = false;
  std::string t_w_o_k;
  int gr_tow = 0;
};

// Goods records by warehouse + index, looked up once each.
class GoodsCache {
 public:
  const Goods& Get(const std::string& key) {
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    Goods g;
    runtime::Table* t = AreaTable(kStockArea);
    if (t != nullptr && t->Seek(runtime::Value(key), false).ok() && t->Found()) {
      g.found = true;
      g.t_w_o_k = Text(t, "T_W_O_K");
      g.gr_tow = HasField(t, "GR_TOW") ? int(runtime::Val(Text(t, "GR_TOW"))) : 0;
    }
    return cache_.emplace(key, g).first->second;
  }

 private:
  std::unordered_map<std::string, Goods> cache_;
};

struct Filters {
  runtime::Date from, to;
  std::string kind, opa, t_w_o_k, nazwa;
};

bool KeepsKind(const Filters& f, const std::string& rd, const std::string& s_z) {
  if (IsBlank(f.kind)) return true;
  return rd == f.kind || (f.kind == "S  " && s_z == "S") || (f.kind == "Z  " && s_z == "Z");
}

}  // namespace

void KOR_RU(std::string_view kind_number) {
  runtime::Table* kinds = AreaTable(kKindArea);
  if (kinds == nullptr) return;
  if (!kinds->Seek(runtime::Value("RU "), false).ok() || !kinds->Found()) return;
  std::string opis = Text(kinds, "OPIS");
  if (opis.find("%RACHUNEK%") == std::string::npos || opis.find("KOMIS") != std::string::npos)
    return;
  runtime::Table* line = AreaTable(kLineArea);
  if (line != nullptr && !line->Eof()) {
    LockedWrite(line, [&] {
      PutField(line, "PODATEK0", "NP");
      PutField(line, "PODATEK", 0.0);
    });
  }
  runtime::Table* headers = AreaTable(kHeaderArea);
  if (headers != nullptr && headers->Seek(runtime::Value(std::string(kind_number)), false).ok() &&
      headers->Found()) {
    LockedWrite(headers, [&] {
      PutField(headers, "NETTO", Number(headers, "NETTO") + Number(headers, "VAT"));
      PutField(headers, "VAT", 0.0);
    });
  }
}

bool KSG_PANWA() {
  Areas().Close(kRegisterWorkArea);
  RegisterRun run;
  run.settings = RegisterSettingsFromVariables();
  const RegisterSettings& s = run.settings;
  const std::string hh = s.hh;
  const bool from_2011 = hh >= "11";
  const bool gtu_period = hh > "20\\08";
  const int month = int(runtime::Val(hh.substr(3, 2)));
  Filters f;
  f.from = VarDate("M_OD_DNIA"), f.to = VarDate("M_DO_DNIA");
  f.kind = PadRight(VarText("M_RD", "   "), 3);
  f.opa = AllTrim(VarText("M_OPA")), f.t_w_o_k = AllTrim(VarText("M_T_W_O_K"));
  f.nazwa = AllTrim(VarText("M_NAZWA"));

  const bool stored_values = s.firm_name.find("TORVEX") != std::string::npos ||
                             store::FILE_X("RRR.TXT") || store::FILE_X("CONFIGFE.TXT") ||
                             store::FILE_X("WALUTA.PLN") || store::FILE_X("KSG_WAL.TXT");
  const bool no_half_vat = store::FILE_X("50_50.---");
  const bool keep_receipts = store::FILE_X("KSG_SD1.TXT");

  runtime::Table* lines = AreaTable(kLineArea);
  runtime::Table* kinds = AreaTable(kKindArea);
  runtime::Table* headers = AreaTable(kHeaderArea);
  const bool header_jpk = HasField(headers, "JPK_XX");
  const bool header_type = HasField(headers, "TYP_DOK");

  std::vector<WorkRecord> records;
  std::unordered_map<std::string, size_t> by_key;
  GoodsCache goods;
  std::unordered_map<std::string, LineValueInput> kind_cache;  // kinds by code
  std::string previous, last_key;
  size_t last_at = 0;
  LineValueInput doc;  // kind and header part of the current document
  if (lines != nullptr) {
    const LineColumns c(lines);
    for (; !lines->Eof(); lines->Skip(1)) {
      std::string rd = S(lines, c.rd), nrd = S(lines, c.nrd), nb = S(lines, c.nb);
      std::string podatek0 = S(lines, c.podatek0);
      if (from_2011 && rd == "RU " && nb == "B" && podatek0.rfind("NP", 0) != 0) {
        KOR_RU(rd + nrd);
        podatek0 = S(lines, c.podatek0);
      }
      const std::string s_z = S(lines, c.s_z);
      if (!KeepsKind(f, rd, s_z)) continue;
      const std::string mag = S(lines, c.mag), indeks = S(lines, c.indeks);
      if (!f.opa.empty() && indeks.rfind(f.opa, 0) == 0) continue;
      if (!f.t_w_o_k.empty()) {
        const Goods& g = goods.Get(mag + indeks);
        if (g.found && g.t_w_o_k.rfind(f.t_w_o_k, 0) == 0) continue;
      }
      if (!f.nazwa.empty() && S(lines, c.nazwa).find(f.nazwa) != std::string::npos) continue;
      const runtime::Date data = lines->Get(c.data).date();
      if (data < f.from || data > f.to || (s_z != "S" && s_z != "Z")) continue;
      const std::string kind_number = rd + nrd;
      if (kind_number != previous) {
        previous = kind_number;
        doc = LineValueInput{};
        auto k = kind_cache.find(rd);
        if (k == kind_cache.end()) {
          LineValueInput kind;
          if (kinds != nullptr && kinds->Seek(runtime::Value(rd), true).ok() && kinds->Found()) {
            kind.kind_r_p = Text(kinds, "R_P"), kind.kind_s_z = Text(kinds, "S_Z");
            kind.kind_opis = Text(kinds, "OPIS");
          }
          k = kind_cache.emplace(rd, kind).first;
        }
        doc.kind_r_p = k->second.kind_r_p, doc.kind_s_z = k->second.kind_s_z;
        doc.kind_opis = k->second.kind_opis;
        if (headers != nullptr) {
          (void)headers->Seek(runtime::Value(kind_number), true);
          if (headers->Found()) run.header_recno[kind_number] = headers->RecNo();
          if (!headers->Eof()) {
            doc.odbiorca = Text(headers, "ODBIORCA"), doc.waluta = Text(headers, "WALUTA");
            doc.kurs = Number(headers, "KURS"), doc.kurs_1 = Number(headers, "KURS_1");
          }
        }
        doc.stored_values = stored_values, doc.no_half_vat = no_half_vat;
        PrepareDocument(doc);
      }
      int y = 0, m = 0, d = 0;
      runtime::SplitDate(data, &y, &m, &d);
      if (m != month) continue;
      std::string key = runtime::Dtos(data);
      key += kind_number;
      size_t at;
      if (key == last_key) {
        at = last_at;
      } else if (auto it = by_key.find(key); it != by_key.end()) {
        at = it->second;
      } else {
        WorkRecord r;
        r.data = data, r.rd = rd, r.nrd = nrd, r.r_p = S(lines, c.r_p), r.s_z = s_z;
        r.odb = S(lines, c.odb), r.kto = S(lines, c.kto);
        if (header_jpk) {
          std::string flags = PadRight(Text(headers, "JPK_XX"), 20);
          for (char& ch : flags) ch = (ch == 'T' || ch == '1') ? '1' : ' ';
          r.jpk_xx = flags;
        } else {
          r.jpk_xx = std::string(20, ' ');
        }
        if (header_type) r.typ_dok = PadRight(Text(headers, "TYP_DOK"), 6);
        at = records.size();
        by_key.emplace(key, at);
        records.push_back(std::move(r));
      }
      last_key = key, last_at = at;
      WorkRecord& r = records[at];
      const double ilosc = N(lines, c.ilosc), cena0 = N(lines, c.cena0);
      r.wartosc0 += runtime::NEWROUND(ilosc * cena0, 2);
      doc.wartosc = N(lines, c.wartosc), doc.podatek = N(lines, c.podatek);
      doc.ilosc = ilosc, doc.cena0 = cena0, doc.dolar_i = N(lines, c.dolar_i);
      doc.podatek0 = podatek0;
      AddLine(r, BucketOf(podatek0), LineValueOf(doc), s_z == "S", nb == "N");
      if (gtu_period && s_z == "S") {
        const Goods& g = goods.Get(mag + indeks);
        if (g.found) MarkGoodsClass(r, g.gr_tow);
      }
    }
  }

  if (!keep_receipts)
    for (WorkRecord& r : records)
      if (MergesAsReceipt(r.rd, s.j_df)) MarkAsMergedReceipt(r);

  const std::string work = StationFile("ddd");
  const std::string totalled = StationFile("ddd_t");
  if (!WriteRegisterWorkTable(work, records)) {
    ui::OKNO_("Plik " + work + " niedostepny");
    return false;
  }
  std::vector<WorkRecord> totals = TotalByDocument(records);
  for (WorkRecord& r : totals)
    if (IsBlank(r.nrd)) RecomputeMergedDay(r, from_2011);
  if (!WriteRegisterWorkTable(totalled, totals)) {
    ui::OKNO_("Plik " + totalled + " niedostepny");
    return false;
  }
  const int caller = Areas().Current();
  (void)Areas().Select(kRegisterWorkArea);
  bool opened = false;
  try {
    opened = store::NET_USE(totalled, "ddd", true, 20);
  } catch (const std::exception&) {
    opened = false;
  }
  if (!opened) {
    (void)Areas().Select(caller);
    ui::OKNO_("Plik " + totalled + " niedostepny");
    return false;
  }
  runtime::Table* t = AreaTable(kRegisterWorkArea);
  for (t->GoTop(); !t->Eof(); t->Skip(1)) L0KSG_DRUKUJ(kRegisterWorkArea, "ddd", run);
  Areas().Close(kRegisterWorkArea);
  (void)Areas().Select(caller);
  return true;
}

}  // namespace serwis::export_
