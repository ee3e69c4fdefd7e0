// The stock recount's shared state and its steps, one file per group of
// steps; stock_recount.cpp strings them together in the order of the
// algorithm.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "opening/store_area_numbers.h"
#include "runtime/value.h"
#include "runtime/work_area.h"

namespace serwis::maintenance::recount {

// The store's work areas the recount uses, and one of its own.
using store::kCustomerArea;
using store::kFirmArea;
using store::kHeadersArea;
using store::kKindsArea;
using store::kLinesArea;
using store::kStockArea;
inline constexpr int kCopyArea = 22;  // the kept item copy as_

// The averaged-line mark in a line's UPUST0.
inline constexpr double kAveraged = 0.1;

// Field access by resolved index on one table; a missing field (-1) reads
// blank and ignores writes.
class Fields {
 public:
  Fields() = default;
  explicit Fields(runtime::Table* table) : t_(table) {}
  runtime::Table* table() const { return t_; }
  int Of(std::string_view name) const { return t_ != nullptr ? t_->FieldIndex(name) : -1; }
  std::string Text(int f) const;  // as stored (blank-padded)
  double Num(int f) const;
  runtime::Date Date(int f) const;
  // Writes only when the value changes (numbers at the field's decimals).
  void Put(int f, const runtime::Value& value) const;

 private:
  runtime::Table* t_ = nullptr;
};

// The switches of one pass: markers, firm-name variants and settings.
struct Switches {
  bool trace = false;            // AAA_KOR.TXT
  bool all_repriceable = false;  // UZGODNIJ.TAK (dictionary flags cleared)
  bool helvan = false, helvan000 = false;
  bool record_order = false;     // KELNER.TXT / POPRAW.ZB
  bool kelner0 = false;          // KELNER0.TXT
  bool cena_zb_off = false, kor_zb = false;
  bool luxa = false, tenwal = false, dusko = false, werant = false, faryna_hurt = false;
  bool tracking = false, drosel = false, mirtal = false, pudiko = false, gordan = false;
  bool korekta_kor = false, uzgodnij_minus = false, rtp_w = false, zewir = false;
  bool value_cost_off = false;   // the markers that switch step 7 off
  bool own_firm = false;
  bool sales_move = true;        // J_FVZMIENI not "N" and not own-firm mode
  bool odch = false;             // J_ODCH "T"
  std::string mag_u, mag_k, opa;
  bool packaging = false;        // the stock has KOMU_WO
};

// A document kind of the dictionary.
struct Kind {
  bool found = false;
  std::uint32_t recno = 0;
  std::string rd, r_p, s_z, nb, cuv, opis;
  bool never = false;  // UZGODNIC "N"
  std::string rp_sz() const { return r_p + s_z; }
};

// Field numbers of the tables.
struct LineIdx {
  int rd, nrd, lp, mag, indeks, nazwa, jm, ilosc, cena, cena0, wartosc, podatek, podatek0, nb, r_p, s_z, kto,
      odb, data, upust0;
  void Resolve(const Fields& f);
};
struct ItemIdx {
  int mag, indeks, nazwa, jm, ilosc, cena0, cena_01, cena_pz, cena_zb, b_bo_i, b_bo_w, b_p_i, b_p_w, b_r_i, b_r_w,
      b_r_i_sd, oferta, odb, podatek0, sur, podgrupa;
  void Resolve(const Fields& f);
};

// A document line as read, worked on, and written back where it changed.
struct Line {
  std::uint32_t recno = 0;
  std::string rd, nrd, lp, mag, indeks, nazwa, jm, nb, r_p, s_z, kto, odb, podatek0;
  double ilosc = 0, cena = 0, cena0 = 0, wartosc = 0, podatek = 0, upust0 = 0;
  runtime::Date data;
  std::string rp_sz() const { return r_p + s_z; }
  bool averaged() const { return upust0 > kAveraged - 0.005 && upust0 < kAveraged + 0.005; }
  bool Receipt() const { return r_p == "P" || rp_sz() == "KZ"; }
};

// An item as read, worked on, and written back where it changed.
struct Item {
  std::uint32_t recno = 0;
  std::string mag, indeks, oferta, odb, podatek0, podgrupa;
  double ilosc = 0, cena0 = 0, cena_01 = 0, cena_pz = 0, cena_zb = 0, b_bo_i = 0, b_bo_w = 0, b_p_i = 0,
         b_p_w = 0, b_r_i = 0, b_r_w = 0, b_r_i_sd = 0;
};

struct Recount {
  bool second = false;  // KOREKTA_AS2
  std::string kinds;
  bool with_arguments = false, exclude = false;
  bool first_pass = true, last_pass = true;
  Switches sw;
  std::string mode;  // line order mode: "T", "K", "R", other
  int order = 0;     // the order the main pass reads in (0 = record order)
  std::string hh;
  int year = 0, month = 0;
  std::string saved_zle_uzgo;
  Fields firm, as, dow, dowod, slow;
  LineIdx li{};
  ItemIdx ii{};
  std::map<std::string, Kind> kinds_cache;
  // The document being totalled.
  std::string doc;  // RD+NRD of the previous line
  bool header = false;
  runtime::Date doc_date;
  double kurs = 0;  // the header's currency rate
  std::string header_odbiorca;
  double header_tez = 0;
  std::string header_spz;
  // Lines whose key moved ahead in the order read (not met again).
  std::set<std::uint32_t> moved_ahead;
  int skipped = 0;  // lines left out after "PROBLEM !!!"
  int kept = 0;     // headers re-created
};

// --- Run state --------------------------------------------------------------
std::string Var(const char* name);
double NumVar(const char* name);
void SetVar(const char* name, runtime::Value value);
bool Marker(const std::string& file);
bool FirmWord(const Recount& r, const std::string& word);
void Progress(const std::string& text);
void Notice(const std::string& text, double seconds = 1);
void Report(const std::string& text);  // screen and error.log
// Writes the current record's changes of a store table.
void Commit(runtime::Table* table);

// --- Steps ------------------------------------------------------------------
void DecideSwitches(Recount& r);                 // variant table
void Start(Recount& r);                          // 1
void CleanItems(Recount& r);                     // 2
void MergeKeptCopy(Recount& r);                  // 3
void LinkDeliveryNotes(Recount& r);              // PUDIKO, before the main pass
bool ChooseLineOrder(Recount& r);                // 4
void MainPass(Recount& r);                       // 5
void HeaderPass(Recount& r);                     // 6
void ValueBasedCost(Recount& r);                 // 7
void RebuildToOpeningBalance(Recount& r);        // GORDAN, after the passes
void End(Recount& r);                            // 8

// Line steps of the main pass (5a-5t), in stock_recount_line/cost/totals/stock.
bool InPass(const Recount& r, const std::string& rd);       // 5d
const Kind* LookUpKind(Recount& r, const std::string& rd);  // 5b
bool Repriceable(const Recount& r, const Kind* kind);
void Normalise(Recount& r, Line& l, const Kind* kind);      // 5j
bool Valid(const Recount& r, const Line& l);                // 5j
bool FindItem(Recount& r, const Line& l);                   // 5l
Item LoadItem(const Recount& r);
void StoreItem(const Recount& r, const Item& now, const Item& before);
Line LoadLine(const Recount& r);
void StoreLine(const Recount& r, const Line& now, const Line& before);
void StartDocument(Recount& r, Line& l);                    // 5k, 5r (first line)
void EarlyCosts(Recount& r, Line& l, Item& it, const Kind* k, bool repriceable);     // 5a, 5c, 5e-5i
void ReceiptAndIssueCosts(Recount& r, Line& l, Item& it, const Kind* k, bool repriceable);  // 5m-5p
double LineVat(Recount& r, Line& l, Item& it, const Kind* k, bool repriceable);     // 5q
void AddToHeader(Recount& r, const Line& l, const Kind* k, double vat);             // 5r
void MoveStock(Recount& r, Line& l, Item& it, const Kind* k);                       // 5s, 5t (source)
void MoveIntoTarget(Recount& r, Line& l, const Item& source, const Kind* k);        // 5s (transfer target)
void TrackLine(Recount& r, const Line& l);                                          // DROSEL_SD

// Trace of a pricing step (RD_CENA0 / IS_VIEW) when "AAA_KOR.TXT" exists.
void TraceStep(const Recount& r, const char* where, const Line& l, const Item& it);
bool ZeroCostWarehouse(const Recount& r, const std::string& mag);
bool ForeignPurchase(const Recount& r, const Line& l);

}  // namespace serwis::maintenance::recount
