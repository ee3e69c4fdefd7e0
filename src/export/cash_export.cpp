/*
 * Writes the period's cash-paid sales, purchases and own cash documents to the cash-book export
 * file, in the KASABUF or KASADOKH layout. ScanHeaders walks the headers in area 6 in date order.
 * It applies the marker-file filters, deletes repeated rows and hands each remaining header to a
 * callback. DRUK_KSG_KP_KW turns each header straight into a KASABUF line and folds receipts into
 * one entry per day. KASADOKH_KSG first collects headers into the ddddd work table in area 66,
 * folding receipts into day rows per payment form, then writes each row as KASADOKH lines;
 * RunCashExport picks the file and the format and routes the print output to it.
 */
#include "export/cash_export.h"

#include <functional>

#include "export/contractor_nip.h"
#include "export/export_text.h"
#include "export/rej_fvksg.h"
#include "export/table_fields.h"
#include "export/work_table.h"
#include "opening/store_area_numbers.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"
#include "runtime/work_area.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/message_window.h"
#include "ui/print/report_output.h"

namespace serwis::export_ {
namespace {

using store::kHeadersArea;

runtime::WorkAreas& Areas() { return runtime::WorkAreas::Global(); }

// Appended to every document text: a blank J_FV_SYMBO gives "/VAT", and a value of " K " gives
// "/K".
std::string Suffix() {
  const std::string sym = VarText("J_FV_SYMBO");
  // Trimmed on both sides: a leading blank would stand in every number.
  return IsBlank(sym) ? std::string("/VAT") : "/" + AllTrim(sym);
}

// J_USUN_PL read as a number, 0 when unset; it is passed to USUN_PL_CCC for each line.
int ConversionMode() { return int(runtime::Val(VarText("J_USUN_PL", "0"))); }

bool Begins(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

// A receipt sale by class and kind.
bool ReceiptDocument(runtime::Table* h) {
  // Only class "RS" counts (R_P "R", S_Z "S"). RD must then begin with "SD", or with the first two
  // characters of J_SD (default "SD "), or be a kind listed in J_DF.
  const std::string cls = Text(h, "R_P") + Text(h, "S_Z");
  const std::string rd = Text(h, "RD");
  const std::string j_sd = VarText("J_SD", "SD ");
  if (cls != "RS") return false;
  return Begins(rd, "SD") || Begins(rd, j_sd.substr(0, 2)) ||
         IsListedReceiptKind(rd, VarText("J_DF"));
}

// A sale whose kind is "SD" or a listed receipt kind (the KASADOKH test).
bool ReceiptSale(runtime::Table* h) {
  const std::string rd = Text(h, "RD");
  return Text(h, "S_Z") == "S" &&
         (RTrim(rd) == "SD" || IsListedReceiptKind(rd, VarText("J_DF")));
}

// Walks the headers of the period in date order with the common selection
// rules; `visit` gets each selected header (current in area 6).
void ScanHeaders(bool kasadokh, const CashMarkers& m, const std::function<void()>& visit) {
  // Without a headers table nothing is visited.
  runtime::Table* h = AreaTable(kHeadersArea);
  if (h == nullptr) return;
  const runtime::Date from = VarDate("M_OD_DNIA"), to = VarDate("M_DO_DNIA");
  const std::string kind = PadRight(VarText("M_RD", "   "), 3);
  const bool cash_kind = Begins(kind, "KP") || Begins(kind, "KW");
  const bool kpkw = store::FILE_X("KPKW.TXT");
  const bool zielarska = runtime::Upper(Text(AreaTable(1), "UODB")).find("ZIELARSKA") !=
                         std::string::npos;
  (void)h->SetOrder(2);
  (void)h->Seek(runtime::Value(runtime::Dtos(from)), true);
  // Holds RD+NRD of the last header seen, whether filtered or not, so the duplicate test compares
  // neighbours in date order. Order 2 is left active, and callers restore order 1.
  std::string previous;
  for (; !h->Eof(); (void)h->Skip(1)) {
    const std::string rd = Text(h, "RD"), key = rd + Text(h, "NRD");
    const std::string mag = Text(h, "MAG"), spz = Text(h, "SPZ"), s_z = Text(h, "S_Z");
    // With the kpkw.txt marker and an M_RD of KP or KW, only KP/KW headers whose third character
    // matches M_RD pass. For example, M_RD "KP2" keeps "KP2" and "KW2" but not "KP ".
    if (kpkw && cash_kind) {
      if (!(Begins(rd, "KP") || Begins(rd, "KW")) || rd.substr(2, 1) != kind.substr(2, 1)) {
        previous = key;
        continue;
      }
    }
    // When the firm's street in area 1 contains ZIELARSKA, M_RD "KP " also keeps sales paid by
    // form G, and by C in the KASADOKH pass with CNAG.KSG. "KW " also keeps purchases paid by G,
    // and any other kind keeps only its own headers.
    if (zielarska) {
      bool keep;
      if (kind == "KP ")
        keep = rd == "KP " || (s_z == "S" && (spz == "G" || (kasadokh && m.cnag && spz == "C")));
      else if (kind == "KW ")
        keep = rd == "KW " || (s_z == "Z" && spz == "G");
      else
        keep = rd == kind;
      if (!keep) {
        previous = key;
        continue;
      }
    }
    // A header whose RD+NRD repeats the previous one, with MAG neither blank nor "0", is deleted
    // (under a record lock for DBF tables) and not visited. previous stays the same, so a third
    // copy is deleted as well.
    if (key == previous && !IsBlank(mag) && mag != "0") {
      if (auto* dbf = dynamic_cast<store::DbfTable*>(h)) {
        if (dbf->LockRecord().ok()) {
          (void)dbf->Delete();
          (void)dbf->Unlock();
        }
      } else {
        (void)h->Delete();
      }
      continue;
    }
    previous = key;
    // The end date is tested only after the filters, so filtered headers past M_DO_DNIA are
    // skipped rather than ending the walk.
    if (DateOf(h, "DATA") > to) break;
    visit();
  }
}

// Headers without R_CZAS take the current clock time.
std::string TimeOr(const std::string& r_czas) {
  return IsBlank(r_czas) ? platform::time_text() : r_czas;
}

void Emit(const std::string& text) { runtime::PrinterChannel::Global().Raw(text); }

}  // namespace

// Emits KASABUF lines for headers paid by form G dated from M_OD_DNIA. With J_SD_RAZEM "T" (the
// default), receipts are not written one by one but summed into one entry per day.
void DRUK_KSG_KP_KW() {
  const CashMarkers m = CashMarkersNow();
  const int mode = ConversionMode();
  const std::string suffix = Suffix();
  const runtime::Date from = VarDate("M_OD_DNIA");
  const bool sum_receipts = VarText("J_SD_RAZEM", "T") == "T";
  runtime::Table* h = AreaTable(kHeadersArea);
  // The receipt sum being built for one day; pending marks that at least one receipt has been
  // added.
  struct Sum {
    bool pending = false;
    runtime::Date date;
    std::string time, oper;
    double amount = 0;
  } sum;
  // Writes the day sum as one entry with direction 1 for a positive total and 2 otherwise, and the
  // absolute total as the amount. For example, receipts of 120 and -20 on the 7th give direction
  // 1, amount 100 and text "SD" + STR2(7) + suffix. REGON comes from whichever header is current
  // at the call, and the sum is then reset.
  auto write_sum = [&](const std::string& time) {
    CashEntry e;
    e.date = sum.date, e.time = time, e.direction = sum.amount > 0 ? 1 : 2;
    e.code = "DETAL   ";
    int y = 0, mo = 0, d = 0;
    runtime::SplitDate(sum.date, &y, &mo, &d);
    e.doctext = "SD" + runtime::STR2(d) + suffix;
    e.reference = "SD - sprzedaz detaliczna (paragony)";
    e.name = "DETAL", e.oper = sum.oper, e.amount = sum.amount < 0 ? -sum.amount : sum.amount;
    e.tax_number = Text(h, "REGON");
    if (auto line = KasabufLine(e, m, mode)) Emit(*line);
    sum = Sum{};
  };
  ScanHeaders(false, m, [&] {
    const std::string mag = Text(h, "MAG"), spz = Text(h, "SPZ");
    if (spz != "G") return;
    (void)mag;
    const runtime::Date date = DateOf(h, "DATA");
    if (date < from) return;
    // Any header on a new date closes the previous day's sum, which is stamped with the current
    // time.
    if (sum.pending && date != sum.date) write_sum(platform::time_text());
    const double kwota = Number(h, "KWOTA");
    if (ReceiptDocument(h) && sum_receipts) {
      sum.pending = true;
      sum.date = date, sum.time = TimeOr(Text(h, "R_CZAS")), sum.oper = Text(h, "OPERATOR");
      sum.amount += kwota;
      return;
    }
    const std::string r_p = Text(h, "R_P"), cls = r_p + Text(h, "S_Z");
    // Sales are R_P "R" or class "KS", and purchases are R_P "P" or class "KZ"; anything else is
    // skipped. Direction is 1 for a positive sale or a negative purchase, and 2 otherwise.
    const bool sale = r_p == "R" || cls == "KS";
    const bool purchase = r_p == "P" || cls == "KZ";
    if (!sale && !purchase) return;
    CashEntry e;
    e.date = date, e.time = TimeOr(Text(h, "R_CZAS"));
    e.direction = sale ? (kwota > 0 ? 1 : 2) : (kwota > 0 ? 2 : 1);
    const std::string odb = Text(h, "ODB");
    e.code = IsBlank(odb) ? std::string("DETAL   ") : NIP_ODB(odb);
    e.doctext = Text(h, "RD") + Text(h, "NRD") + suffix;
    e.reference = AllTrim(Text(h, "ODBIORCA"));
    const std::string nodb = Text(h, "NODB");
    // Quotes are dropped and commas become semicolons, because the line is comma separated with
    // quoted fields.
    e.name = IsBlank(nodb) ? std::string("DETAL") : ZMIEN_ZN(USUN_ZN(nodb, "\""), ',', ';');
    e.oper = Text(h, "OPERATOR");
    e.amount = kwota < 0 ? -kwota : kwota;
    e.tax_number = Text(h, "REGON");
    if (auto line = KasabufLine(e, m, mode)) Emit(*line);
  });
  // The last day's sum keeps the time of its last receipt.
  if (sum.pending) write_sum(sum.time);
  // Restores order 1 after ScanHeaders switched to order 2.
  if (h != nullptr) (void)h->SetOrder(1);
}

namespace {

// DODAJ_SD: adds the current header to the day sum of receipts paid by form.
bool DODAJ_SD(runtime::Table* h, const std::string& form) {
  runtime::Table* w = AreaTable(kCashWorkArea);
  if (w == nullptr) return false;
  // The key matches the work index DTOS(data)+rd+spz, giving one SD row per day and form. The
  // first receipt creates the row by copying same-named header fields, then sets RD, NRD, SPZ and
  // a zero KWOTA.
  const std::string key = runtime::Dtos(DateOf(h, "DATA")) + "SD " + form;
  if (!w->Seek(runtime::Value(key), false).ok() || !w->Found()) {
    if (!w->AppendBlank().ok()) return false;
    for (int i = 0; i < w->FieldCount(); ++i) {
      int j = h->FieldIndex(w->Field(i).name);
      if (j >= 0) (void)w->Put(i, h->Get(j));
    }
    PutField(w, "RD", "SD ");
    PutField(w, "NRD", "       0");
    PutField(w, "SPZ", form);
    PutField(w, "KWOTA", 0.0);
  }
  const double kwota = Number(h, "KWOTA");
  // Form C, or a zero KWOTA, adds NETTO+VAT instead of KWOTA; for example, NETTO 100 and VAT 23
  // add 123.
  const double add = (form == "C" || kwota == 0) ? Number(h, "NETTO") + Number(h, "VAT") : kwota;
  PutField(w, "KWOTA", Number(w, "KWOTA") + add);
  return true;
}

// Fields the header lacks stay blank, and a failed append skips the record.
void CopyHeader(runtime::Table* h, runtime::Table* w) {
  if (!w->AppendBlank().ok()) return;
  for (int i = 0; i < w->FieldCount(); ++i) {
    int j = h->FieldIndex(w->Field(i).name);
    if (j >= 0) (void)w->Put(i, h->Get(j));
  }
}

}  // namespace

// Fills the ddddd work table from the headers, then writes each row in index order as KASADOKH
// lines. Returns false, with the caller's area selected again, when the table or its index cannot
// be created.
bool KASADOKH_KSG() {
  const CashMarkers m = CashMarkersNow();
  const int mode = ConversionMode();
  const std::string file = StationFile("ddddd");
  auto fields = Fields({"R_P,C,1", "S_Z,C,1", "RD,C,3", "NRD,C,8", "DATA,D,8", "MAG,C,1",
                        "KTO,C,1", "ODB,C,8", "NIP_KRAJ,C,2", "REGON,C,13", "NODB,C,50",
                        "NODB1,C,50", "UODB,C,25", "KODB,C,6", "MODB,C,20", "ODBIORCA,C,50",
                        "ODBIORC1,C,50", "WARTOSC0,N,16,2", "NETTO,N,16,6", "VAT,N,16,6",
                        "RESZTA,N,16,6", "RESZTA0,C,2", "RESZTA_P,N,16,6", "SPZ,C,1",
                        "TEZ,N,4,0", "KWOTA,N,16,6", "OPERATOR,C,1", "KIER,C,3", "KOMU,C,8",
                        "AUTO,C,8", "OPA,N,14,2", "WALUTA_X,C,1", "WALUTA,C,3", "KURS,N,12,6",
                        "DOLAR,N,14,2", "KURS_1,N,12,6", "DATA_FA,D,8", "X_X,C,1"});
  // The area selected on entry, restored on both exits.
  const int caller = Areas().Current();
  if (!CreateWorkTable(kCashWorkArea, file, "ddddd", fields, 20) ||
      !store::IndexOn("DTOS(data)+rd+spz", file).ok()) {
    (void)Areas().Select(caller);
    ui::OKNO_("Plik " + file + " niedostepny");
    return false;
  }
  runtime::Table* w = AreaTable(kCashWorkArea);
  runtime::Table* h = AreaTable(kHeadersArea);
  const runtime::Date from = VarDate("M_OD_DNIA");
  ScanHeaders(true, m, [&] {
    const std::string mag = Text(h, "MAG"), spz = Text(h, "SPZ"), s_z = Text(h, "S_Z");
    const bool card_sale = spz == "C" && s_z == "S";
    // With CNAG.KSG, card sales (SPZ C, S_Z S) pass at once. Otherwise a header needs form G or
    // must be a card receipt sale, and own documents (MAG "0") need form G.
    if (!(card_sale && m.cnag)) {
      if (mag == "0" && spz != "G") return;
      if (!(spz == "G" || (card_sale && ReceiptSale(h)))) return;
      if (!(mag == "0" || s_z == "S" || s_z == "Z")) return;
    }
    if (DateOf(h, "DATA") < from) return;
    // Own documents and sales that are not receipts are copied row by row. Receipt sales fold into
    // the day row of form C for card sales without CNAG.KSG, and of form G otherwise.
    if (mag == "0") CopyHeader(h, w);
    else if (ReceiptSale(h)) DODAJ_SD(h, card_sale && !m.cnag ? "C" : "G");
    else CopyHeader(h, w);
  });
  (void)h->SetOrder(1);
  if (platform::file_exists("vat_ksg\\vat_ksg.dbf")) USTAL_ODB_PO_NIPIE();

  const std::string kind = PadRight(VarText("M_RD", "   "), 3);
  const std::string typed = VarText("M_GRUPA");
  // A blank third character in M_RD ("KP ") lets only "KP " and "KW " own documents through the
  // marker filter below; "KP2" lets only "KP2" and "KW2" through.
  const bool two_char = IsBlank(kind.substr(2, 1));
  for ((void)w->GoTop(); !w->Eof(); (void)w->Skip(1)) {
    CashRecord r;
    r.r_p = Text(w, "R_P"), r.s_z = Text(w, "S_Z"), r.rd = Text(w, "RD"), r.nrd = Text(w, "NRD");
    r.mag = Text(w, "MAG"), r.spz = Text(w, "SPZ"), r.odb = Text(w, "ODB");
    r.nodb = Text(w, "NODB"), r.odbiorca = Text(w, "ODBIORCA"), r.oper = Text(w, "OPERATOR");
    r.regon = Text(w, "REGON"), r.date = DateOf(w, "DATA");
    r.kwota = Number(w, "KWOTA"), r.netto = Number(w, "NETTO"), r.vat = Number(w, "VAT");
    r.recno = w->RecNo();
    const std::string code = NIP_ODB(r.odb);
    if (r.mag == "0") {
      if (m.kp_kw_ksg || m.kpkw) {
        bool keep = two_char ? (r.rd == "KP " || r.rd == "KW ")
                             : (r.rd == "KP" + kind.substr(2, 1) || r.rd == "KW" + kind.substr(2, 1));
        if (!keep) continue;
      }
      Emit(KasadokhOwnLine(r, code, typed, m, mode));
    } else {
      // With kpkw.txt, sale and purchase rows are written only when RD is "KP " or "KW ", so the
      // SD day rows are dropped.
      if (m.kpkw && r.rd != "KP " && r.rd != "KW ") continue;
      Emit(KasadokhSaleLines(r, code, typed, m, mode));
    }
  }
  Areas().Close(kCashWorkArea);
  (void)Areas().Select(caller);
  return true;
}

// KASADOKH.KSG or TAVIO.TXT names the file KASADOKH.TXT, and otherwise it is KASABUF.TXT. The
// KASADOKH layout is used only when the job was not started with two arguments, so with two
// arguments KASABUF lines go into KASADOKH.TXT.
void RunCashExport(bool two_args) {
  const CashMarkers m = CashMarkersNow();
  const bool dokh_file = m.kasadokh || m.tavio;
  const std::string file =
      RegisterFileName(VarText("J_KSG"), dokh_file ? "KASADOKH.TXT" : "KASABUF.TXT");
  const std::string upper = runtime::Upper(file);
  size_t slash = upper.rfind('\\');
  // Creates the folder part before the last backslash when the name has one.
  if (slash != std::string::npos) ui::FUN_FOLDER(file.substr(0, slash));
  const bool dokh_format = dokh_file && !two_args;
  // With TAVIO.TXT the lines go first to rob\kasa_.txt. They are then copied unchanged when
  // ZOREN.--- exists, and passed through ULECZ_ZOREN otherwise.
  if (m.tavio && dokh_format) {
    ui::OKNO_("Czekac. Tworze " + file, "...");
    const std::string work = "rob\\kasa_.txt";
    ui::INITDRUK(work);
    KASADOKH_KSG();
    ui::CLOSEDRUK();
    if (store::FILE_X("ZOREN.---")) (void)platform::copy_file(work, file);
    else ULECZ_ZOREN(work, file);
  } else if (dokh_format) {
    ui::VIEW_DRUK("KASADOKH_KSG", [] { KASADOKH_KSG(); }, file);
  } else {
    ui::VIEW_DRUK("DRUK_KSG_KP_KW", [] { DRUK_KSG_KP_KW(); }, file);
  }
}

}  // namespace serwis::export_
