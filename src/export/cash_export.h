#pragma once
// The cash-document export: cash-paid sales and purchases and the own cash
// documents of the period as entries of the accounting program's cash book,
// in one of two formats: KASABUF (one line per entry) and KASADOKH (two
// lines per entry). Receipts are summed per day.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace serwis::export_ {

inline constexpr int kCashWorkArea = 66;  // alias ddddd

struct CashMarkers {
  bool uwagikp = false;   // uwagikp.---
  bool kpkw = false;      // kpkw.txt
  bool kp_kw_ksg = false; // KP_KW.KSG
  bool tavio = false;     // TAVIO.TXT
  bool cnag = false;      // CNAG.KSG
  bool kasadokh = false;  // KASADOKH.KSG
  bool zielarska = false; // firm street contains ZIELARSKA
};
CashMarkers CashMarkersNow();

// One KASABUF entry.
struct CashEntry {
  runtime::Date date;
  std::string time;       // "hh:mm:ss"
  int direction = 1;      // 1 receipt, 2 payment
  std::string code;       // contractor code
  std::string doctext;    // kind + number + suffix
  std::string reference;  // outside document number
  std::string name;
  std::string oper;
  double amount = 0;
  std::string tax_number; // written with KP_KW.KSG
};

// KSG_KP_KW: the KASABUF line (with CR LF), or nothing when suppressed.
std::optional<std::string> KasabufLine(const CashEntry& e, const CashMarkers& m, int usun_pl);

// KASADOKH lines of one work record.
struct CashRecord {
  std::string r_p, s_z, rd, nrd, mag, spz, odb, nodb, odbiorca, oper, regon;
  runtime::Date date;
  double kwota = 0, netto = 0, vat = 0;
  unsigned recno = 0;
};
// KP_KW_S_Z: a sale or purchase record; `code` is the unified contractor
// code, `register_name` the typed register name.
std::string KasadokhSaleLines(const CashRecord& r, const std::string& code,
                              const std::string& register_name, const CashMarkers& m,
                              int usun_pl);
// KP_KW_0: an own cash document.
std::string KasadokhOwnLine(const CashRecord& r, const std::string& code,
                            const std::string& register_name, const CashMarkers& m, int usun_pl);

// The document text's parts: letters, number, suffix.
void SplitDocumentText(std::string_view text, std::string* letters, long* number,
                       std::string* suffix);

// DRUK_KSG_KP_KW and KASADOKH_KSG over the document headers (area 6) for
// the period of the job's variables, written to the print output.
void DRUK_KSG_KP_KW();
bool KASADOKH_KSG();

// Step of the register job for kinds "KP"/"KW": file choice, routing and
// writing. `two_args`: the job was started with two arguments.
void RunCashExport(bool two_args);

}  // namespace serwis::export_
