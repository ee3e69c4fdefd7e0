#include "export/ksg_panwa.h"

#include <algorithm>
#include <array>
#include <optional>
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
#include "runtime/expression.h"
#include "runtime/work_area.h"
#include "opening/catalog_rule.h"
#include "opening/store_area_numbers.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::export_ {
namespace {

using store::kHeadersArea;
using store::kKindsArea;
using store::kLinesArea;
using store::kStockArea;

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
  int data, rd, nrd, r_p, s_z, odb, kto, nb, podatek0, podatek, wartosc, ilosc, cena0, mag, indeks,
      nazwa, dolar_i;
  explicit LineColumns(const runtime::Table* t)
      : data(t->FieldIndex("DATA")),
        rd(t->FieldIndex("RD")),
        nrd(t->FieldIndex("NRD")),
        r_p(t->FieldIndex("R_P")),
        s_z(t->FieldIndex("S_Z")),
        odb(t->FieldIndex("ODB")),
        kto(t->FieldIndex("KTO")),
        nb(t->FieldIndex("NB")),
        podatek0(t->FieldIndex("PODATEK0")),
        podatek(t->FieldIndex("PODATEK")),
        wartosc(t->FieldIndex("WARTOSC")),
        ilosc(t->FieldIndex("ILOSC")),
        cena0(t->FieldIndex("CENA0")),
        mag(t->FieldIndex("MAG")),
        indeks(t->FieldIndex("INDEKS")),
        nazwa(t->FieldIndex("NAZWA")),
        dolar_i(t->FieldIndex("DOLAR_I")) {}
};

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

// The fields of one document line the aggregation reads.
struct LineRow {
  uint32_t recno = 0;
  std::string rd, nrd, nb, podatek0, r_p, s_z, odb, kto, mag, indeks, nazwa;
  runtime::Date data;
  double ilosc = 0, cena0 = 0, wartosc = 0, podatek = 0, dolar_i = 0;
};

// The lines of the walk, kept compactly: the character fields of each line
// side by side in one text, the numbers beside it.
class LineRows {
 public:
  LineRows(const runtime::Table* t, bool with_name) : c_(t), with_name_(with_name) {
    const int fields[] = {c_.rd,  c_.nrd, c_.nb,  c_.podatek0, c_.r_p,  c_.s_z,
                          c_.odb, c_.kto, c_.mag, c_.indeks,   c_.nazwa};
    size_t at = 0;
    for (size_t i = 0; i < kTexts; ++i) {
      int f = fields[i];
      size_t w = f < 0 || (i == kTexts - 1 && !with_name) ? 0 : size_t(t->Field(f).width);
      spans_[i] = {at, w};
      at += w;
    }
    width_ = at;
  }

  void Add(const runtime::Table* t) {
    const int fields[] = {c_.rd,  c_.nrd, c_.nb,  c_.podatek0, c_.r_p,  c_.s_z,
                          c_.odb, c_.kto, c_.mag, c_.indeks,   c_.nazwa};
    for (size_t i = 0; i < kTexts; ++i) {
      if (spans_[i].second == 0) continue;
      std::string_view raw = t->Raw(fields[i]);
      if (raw.size() == spans_[i].second) {
        text_.append(raw);
      } else {
        runtime::Value v = t->Get(fields[i]);
        text_ += PadRight(v.is_char() ? v.str() : std::string(), spans_[i].second);
      }
    }
    Numbers n;
    n.recno = t->RecNo();
    runtime::Value d = c_.data >= 0 ? t->Get(c_.data) : runtime::Value();
    n.data = d.is_date() ? d.date() : runtime::Date{};
    n.ilosc = N(t, c_.ilosc), n.cena0 = N(t, c_.cena0), n.wartosc = N(t, c_.wartosc);
    n.podatek = N(t, c_.podatek), n.dolar_i = N(t, c_.dolar_i);
    numbers_.push_back(n);
  }

  size_t size() const { return numbers_.size(); }

  LineRow Row(size_t i) const {
    LineRow r;
    const char* base = text_.data() + i * width_;
    std::string* texts[] = {&r.rd,  &r.nrd, &r.nb,  &r.podatek0, &r.r_p,  &r.s_z,
                            &r.odb, &r.kto, &r.mag, &r.indeks,   &r.nazwa};
    for (size_t k = 0; k < kTexts; ++k) texts[k]->assign(base + spans_[k].first, spans_[k].second);
    const Numbers& n = numbers_[i];
    r.recno = n.recno, r.data = n.data, r.ilosc = n.ilosc, r.cena0 = n.cena0;
    r.wartosc = n.wartosc, r.podatek = n.podatek, r.dolar_i = n.dolar_i;
    return r;
  }

 private:
  static constexpr size_t kTexts = 11;
  struct Numbers {
    uint32_t recno;
    runtime::Date data;
    double ilosc, cena0, wartosc, podatek, dolar_i;
  };
  LineColumns c_;
  bool with_name_;
  std::array<std::pair<size_t, size_t>, kTexts> spans_{};
  size_t width_ = 0;
  std::string text_;
  std::vector<Numbers> numbers_;
};

// The lines from the current position to the end of file in the current
// order, as positions into `rows`. When the order's key expression is known
// the table is read in record order (with read-ahead) and the lines sorted
// by that key, ties in record order as the index keeps them; otherwise the
// order is walked.
std::vector<uint32_t> LinesFromPosition(runtime::Table* t, LineRows* rows) {
  std::vector<uint32_t> order;
  if (t == nullptr || t->Eof()) return order;
  const int current = t->Order();
  runtime::Expression key;
  const bool sortable = current > 0 &&
                        runtime::Expression::CompileStored(t->OrderKey(current), &key).ok() &&
                        AreaTable(kLinesArea) == t && key.Bind(kLinesArea).ok();
  if (!sortable) {
    for (; !t->Eof(); (void)t->Skip(1)) {
      order.push_back(uint32_t(rows->size()));
      rows->Add(t);
    }
    return order;
  }
  std::string first, k;
  key.EvaluateText(first);
  const size_t key_width = first.size();
  const uint32_t start = t->RecNo();
  std::string keys;  // the keys of the kept lines, each key_width long
  (void)t->SetOrder(0);
  for ((void)t->GoTop(); !t->Eof(); (void)t->Skip(1)) {
    key.EvaluateText(k);
    k.resize(key_width, ' ');
    const int cmp = k.compare(first);
    if (cmp < 0 || (cmp == 0 && t->RecNo() < start)) continue;
    keys += k;
    order.push_back(uint32_t(rows->size()));
    rows->Add(t);
  }
  (void)t->SetOrder(current);
  (void)t->GoTo(start);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return keys.compare(a * key_width, key_width, keys, b * key_width, key_width) < 0;
  });
  return order;
}

struct Filters {
  runtime::Date from, to;
  std::string kind, opa, t_w_o_k, nazwa;
};

bool KeepsKind(const Filters& f, const std::string& rd, const std::string& s_z) {
  if (IsBlank(f.kind)) return true;
  return rd == f.kind || (f.kind == "S  " && s_z == "S") || (f.kind == "Z  " && s_z == "Z");
}

// Opens the totalled work table exclusively in the register work area
// under alias ddd, the caller's area staying selected.
bool OpenTotalled(const std::string& totalled) {
  const int caller = Areas().Current();
  (void)Areas().Select(kRegisterWorkArea);
  const bool opened = store::NET_USE(totalled, "ddd", true, 20);
  (void)Areas().Select(caller);
  return opened;
}

// Shows that a file could not be had; the export then ends without a result.
bool Unavailable(const std::string& file) {
  ui::OKNO_("Plik " + file + " niedostepny");
  return false;
}

// The work records of the month: one per day and document, summing the
// document's lines by rate. The lines are walked from the current position of
// the line table in its current order, as the register is asked for.
class MonthRecords {
 public:
  explicit MonthRecords(RegisterRun* run) : run_(*run) {
    const std::string& hh = run_.settings.hh;
    from_2011_ = hh >= "11";
    gtu_period_ = hh > "20\\08";
    month_ = int(runtime::Val(hh.substr(3, 2)));
    ReadFilters();
    ReadSwitches();
    lines_ = AreaTable(kLinesArea);
    kinds_ = AreaTable(kKindsArea);
    headers_ = AreaTable(kHeadersArea);
    header_jpk_ = HasField(headers_, "JPK_XX");
    header_type_ = HasField(headers_, "TYP_DOK");
  }

  bool from_2011() const { return from_2011_; }
  // Receipts stay apart instead of merging into one record per day.
  bool keep_receipts() const { return keep_receipts_; }

  std::vector<WorkRecord> Collect() {
    if (lines_ == nullptr) return std::move(records_);
    LineRows rows(lines_, !filters_.nazwa.empty());
    for (uint32_t line : LinesFromPosition(lines_, &rows)) {
      LineRow row = rows.Row(line);
      RepairReceiptTax(&row);
      if (Excluded(row)) continue;
      const std::string kind_number = row.rd + row.nrd;
      if (kind_number != previous_) StartDocument(row.rd, kind_number);
      int y = 0, m = 0, d = 0;
      runtime::SplitDate(row.data, &y, &m, &d);
      if (m != month_) continue;
      AddLine(row, RecordFor(row, kind_number));
    }
    return std::move(records_);
  }

 private:
  void ReadFilters() {
    filters_.from = VarDate("M_OD_DNIA"), filters_.to = VarDate("M_DO_DNIA");
    filters_.kind = PadRight(VarText("M_RD", "   "), 3);
    filters_.opa = AllTrim(VarText("M_OPA")), filters_.t_w_o_k = AllTrim(VarText("M_T_W_O_K"));
    filters_.nazwa = AllTrim(VarText("M_NAZWA"));
  }

  // Installation switches: marker files and the firm's name.
  void ReadSwitches() {
    stored_values_ = store::FirmTextHasWord(run_.settings.firm_name, "TORVEX") ||
                     store::FILE_X("RRR.TXT") || store::FILE_X("CONFIGFE.TXT") ||
                     store::FILE_X("WALUTA.PLN") || store::FILE_X("KSG_WAL.TXT");
    no_half_vat_ = store::FILE_X("50_50.---");
    keep_receipts_ = store::FILE_X("KSG_SD1.TXT");
  }

  // A receipt line without a tax rate since 2011 gets its rate from the
  // repair, which writes the line itself: it is positioned on first.
  void RepairReceiptTax(LineRow* row) {
    if (!from_2011_ || row->rd != "RU " || row->nb != "B" || row->podatek0.rfind("NP", 0) == 0)
      return;
    if (lines_->RecNo() != row->recno) (void)lines_->GoTo(row->recno);
    KOR_RU(row->rd + row->nrd);
    row->podatek0 = Text(lines_, "PODATEK0");
    row->podatek = Number(lines_, "PODATEK");
  }

  // The filters of the register's form, then the period and the sale or
  // purchase side.
  bool Excluded(const LineRow& row) {
    const Filters& f = filters_;
    if (!KeepsKind(f, row.rd, row.s_z)) return true;
    if (!f.opa.empty() && row.indeks.rfind(f.opa, 0) == 0) return true;
    if (!f.t_w_o_k.empty()) {
      const Goods& g = goods_.Get(row.mag + row.indeks);
      if (g.found && g.t_w_o_k.rfind(f.t_w_o_k, 0) == 0) return true;
    }
    if (!f.nazwa.empty() && row.nazwa.find(f.nazwa) != std::string::npos) return true;
    return row.data < f.from || row.data > f.to || (row.s_z != "S" && row.s_z != "Z");
  }

  // A new document: its kind (looked up once per kind) and its header.
  void StartDocument(const std::string& rd, const std::string& kind_number) {
    previous_ = kind_number;
    doc_ = LineValueInput{};
    const LineValueInput& kind = Kind(rd);
    doc_.kind_r_p = kind.kind_r_p, doc_.kind_s_z = kind.kind_s_z;
    doc_.kind_opis = kind.kind_opis;
    if (headers_ != nullptr) {
      (void)headers_->Seek(runtime::Value(kind_number), true);
      if (headers_->Found()) run_.header_recno[kind_number] = headers_->RecNo();
      if (!headers_->Eof()) {
        doc_.odbiorca = Text(headers_, "ODBIORCA"), doc_.waluta = Text(headers_, "WALUTA");
        doc_.kurs = Number(headers_, "KURS"), doc_.kurs_1 = Number(headers_, "KURS_1");
      }
    }
    doc_.stored_values = stored_values_, doc_.no_half_vat = no_half_vat_;
    PrepareDocument(doc_);
  }

  const LineValueInput& Kind(const std::string& rd) {
    auto k = kind_cache_.find(rd);
    if (k != kind_cache_.end()) return k->second;
    LineValueInput kind;
    if (kinds_ != nullptr && kinds_->Seek(runtime::Value(rd), true).ok() && kinds_->Found()) {
      kind.kind_r_p = Text(kinds_, "R_P"), kind.kind_s_z = Text(kinds_, "S_Z");
      kind.kind_opis = Text(kinds_, "OPIS");
    }
    return kind_cache_.emplace(rd, kind).first->second;
  }

  // The record of the line's day and document, made when first met.
  WorkRecord& RecordFor(const LineRow& row, const std::string& kind_number) {
    std::string key = runtime::Dtos(row.data);
    key += kind_number;
    size_t at;
    if (key == last_key_) {
      at = last_at_;
    } else if (auto it = by_key_.find(key); it != by_key_.end()) {
      at = it->second;
    } else {
      at = records_.size();
      by_key_.emplace(key, at);
      records_.push_back(NewRecord(row));
    }
    last_key_ = key, last_at_ = at;
    return records_[at];
  }

  WorkRecord NewRecord(const LineRow& row) const {
    WorkRecord r;
    r.data = row.data, r.rd = row.rd, r.nrd = row.nrd, r.r_p = row.r_p, r.s_z = row.s_z;
    r.odb = row.odb, r.kto = row.kto;
    if (header_jpk_) {
      std::string flags = PadRight(Text(headers_, "JPK_XX"), 20);
      for (char& ch : flags) ch = (ch == 'T' || ch == '1') ? '1' : ' ';
      r.jpk_xx = flags;
    } else {
      r.jpk_xx = std::string(20, ' ');
    }
    if (header_type_) r.typ_dok = PadRight(Text(headers_, "TYP_DOK"), 6);
    return r;
  }

  // The line's value and tax into its rate's bucket; on the sale side since
  // the goods-class period also the goods class.
  void AddLine(const LineRow& row, WorkRecord& r) {
    r.wartosc0 += runtime::NEWROUND(row.ilosc * row.cena0, 2);
    doc_.wartosc = row.wartosc, doc_.podatek = row.podatek;
    doc_.ilosc = row.ilosc, doc_.cena0 = row.cena0, doc_.dolar_i = row.dolar_i;
    doc_.podatek0 = row.podatek0;
    export_::AddLine(r, BucketOf(row.podatek0), LineValueOf(doc_), row.s_z == "S", row.nb == "N");
    if (gtu_period_ && row.s_z == "S") {
      const Goods& g = goods_.Get(row.mag + row.indeks);
      if (g.found) MarkGoodsClass(r, g.gr_tow);
    }
  }

  RegisterRun& run_;
  bool from_2011_ = false, gtu_period_ = false;
  int month_ = 0;
  Filters filters_;
  bool stored_values_ = false, no_half_vat_ = false, keep_receipts_ = false;
  runtime::Table* lines_ = nullptr;
  runtime::Table* kinds_ = nullptr;
  runtime::Table* headers_ = nullptr;
  bool header_jpk_ = false, header_type_ = false;

  std::vector<WorkRecord> records_;
  std::unordered_map<std::string, size_t> by_key_;
  GoodsCache goods_;
  std::unordered_map<std::string, LineValueInput> kind_cache_;
  std::string previous_, last_key_;
  size_t last_at_ = 0;
  LineValueInput doc_;  // kind and header part of the current document
};

void MarkMergedReceipts(std::vector<WorkRecord>* records, const RegisterSettings& s) {
  for (WorkRecord& r : *records)
    if (MergesAsReceipt(r.rd, s.j_df)) MarkAsMergedReceipt(r);
}

// Writes the station's work table of the records and the one totalled by
// document, and opens the totalled one; `failed` names the file that could
// not be had.
bool WriteWorkTables(const RegisterSelection& selection, std::string* failed) {
  const std::string work = StationFile("ddd");
  const std::string totalled = StationFile("ddd_t");
  if (!WriteRegisterWorkTable(work, selection.records)) {
    *failed = work;
    return false;
  }
  if (!WriteRegisterWorkTable(totalled, selection.documents) || !OpenTotalled(totalled)) {
    *failed = totalled;
    return false;
  }
  return true;
}

// Prints every record of the totalled work table, then closes it; the
// caller's area stays selected.
void PrintTotalledRegister(RegisterRun& run) {
  const int caller = Areas().Current();
  (void)Areas().Select(kRegisterWorkArea);
  runtime::Table* t = AreaTable(kRegisterWorkArea);
  for ((void)t->GoTop(); !t->Eof(); (void)t->Skip(1)) L0KSG_DRUKUJ(kRegisterWorkArea, "ddd", run);
  Areas().Close(kRegisterWorkArea);
  (void)Areas().Select(caller);
}

}  // namespace

bool RegisterWorkTablesReady(std::string* unavailable) {
  Areas().Close(kRegisterWorkArea);
  for (const char* name : {"ddd", "ddd_t"}) {
    const std::string table = StationFile(name);
    if (!WriteRegisterWorkTable(table, {})) {
      *unavailable = table;
      return false;
    }
  }
  const std::string totalled = StationFile("ddd_t");
  if (!OpenTotalled(totalled)) {
    *unavailable = totalled;
    return false;
  }
  Areas().Close(kRegisterWorkArea);
  return true;
}

void KOR_RU(std::string_view kind_number) {
  runtime::Table* kinds = AreaTable(kKindsArea);
  if (kinds == nullptr) return;
  if (!kinds->Seek(runtime::Value("RU "), false).ok() || !kinds->Found()) return;
  std::string opis = Text(kinds, "OPIS");
  if (opis.find("%RACHUNEK%") == std::string::npos || opis.find("KOMIS") != std::string::npos)
    return;
  runtime::Table* line = AreaTable(kLinesArea);
  if (line != nullptr && !line->Eof()) {
    LockedWrite(line, [&] {
      PutField(line, "PODATEK0", "NP");
      PutField(line, "PODATEK", 0.0);
    });
  }
  runtime::Table* headers = AreaTable(kHeadersArea);
  if (headers != nullptr && headers->Seek(runtime::Value(std::string(kind_number)), false).ok() &&
      headers->Found()) {
    LockedWrite(headers, [&] {
      PutField(headers, "NETTO", Number(headers, "NETTO") + Number(headers, "VAT"));
      PutField(headers, "VAT", 0.0);
    });
  }
}

RegisterSelection SelectRegisterDocuments(RegisterRun& run) {
  RegisterSelection selection;
  MonthRecords month(&run);
  selection.records = month.Collect();
  if (!month.keep_receipts()) MarkMergedReceipts(&selection.records, run.settings);
  selection.documents = TotalByDocument(selection.records);
  for (WorkRecord& r : selection.documents)
    if (IsBlank(r.nrd)) RecomputeMergedDay(r, month.from_2011());
  return selection;
}

bool KSG_PANWA() {
  // Nothing is changed (KOR_RU below) unless the work tables can be had.
  std::string unavailable;
  if (!RegisterWorkTablesReady(&unavailable)) return Unavailable(unavailable);
  RegisterRun run;
  run.settings = RegisterSettingsFromVariables();
  const RegisterSelection selection = SelectRegisterDocuments(run);
  if (!WriteWorkTables(selection, &unavailable)) return Unavailable(unavailable);
  PrintTotalledRegister(run);
  return true;
}

}  // namespace serwis::export_
