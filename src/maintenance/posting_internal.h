// The posting's shared state and its steps, one file per group of steps;
// rep_dow_with_d.cpp strings them together in the order of the algorithm.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "maintenance/posting_journal.h"
#include "maintenance/posting_report.h"
#include "maintenance/record_fields.h"
#include "opening/store_area_numbers.h"
#include "runtime/value.h"
#include "store/net_routines.h"

namespace serwis::maintenance::posting {

// The store's work areas the posting uses, and two of its own.
using store::kBufferArea;
using store::kCustomerArea;
using store::kFirmArea;
using store::kHeadersArea;
using store::kKindsArea;
using store::kLinesArea;
using store::kStockArea;
inline constexpr int kCopyArea = 45;         // the buffer copy being posted
inline constexpr int kOtherBufferArea = 46;  // another station's buffer, to clear it

// Waits (seconds) for the locks of a posting.
inline constexpr double kKindLockWait = 30;
inline constexpr double kWriteWait = 15;

// The document kind's dictionary record.
struct Kind {
  std::string rd, opis, r_p, s_z, cuv, kto, mag;
  double poziom = 0;

  bool Sale() const { return s_z == "S"; }
  bool Purchase() const { return s_z == "Z"; }
  bool Internal() const { return s_z == "D"; }
  bool Retail() const { return s_z == "X" || s_z == "Y"; }
  bool Transfer() const { return r_p == "M"; }
  // Issues: "R" (and its old spelling "S"), transfers, sales corrections.
  bool Issue() const { return r_p == "R" || r_p == "S" || r_p == "M" || (r_p == "K" && s_z == "S"); }
  // Receipts: "P" and purchase corrections.
  bool Receipt() const { return r_p == "P" || (r_p == "K" && s_z == "Z"); }
  bool SalesCorrection() const { return r_p == "K" && s_z == "S"; }
  // A sale for the stock switches: "RS" or "KS".
  bool StockSale() const { return (r_p == "R" || r_p == "S" || r_p == "K") && s_z == "S"; }
  bool Has(const std::string& word) const { return Contains(opis, word); }
};

// The document being posted.
struct Document {
  Kind kind;
  bool new_document = true;  // KLUCZ is not 2
  bool recovering = false;   // finishing a posting a stop cut short
  std::string number;
  std::uint32_t header = 0;  // the header's record, 0 when none was written
  std::string first_r_p, first_s_z;
  double wartosc0 = 0, netto = 0, vat = 0, opa = 0, waga = 0;
  bool has_return = false;
  std::string lp;                     // the previous line number
  std::set<std::string> written_lps;  // line numbers this posting wrote
};

struct Posting {
  Document doc;
  PostingJournal* journal = nullptr;
  PostingReport report;
  RecordFields copy, stock, lines, headers, kinds, customers;
};

// --- Run variables ----------------------------------------------------------
std::string Var(const char* name);  // text of a run variable, "" when missing or not text
double NumVar(const char* name);
bool LogicalVar(const char* name);
runtime::Date DateVar(const char* name);
void SetVar(const char* name, runtime::Value value);
bool Marker(const std::string& file);  // FILE_X
// A word in the firm's name lines (plain or letter-spaced).
bool FirmHasWord(const std::string& word);

// --- Locks and moves in work areas ----------------------------------------
using store::AppendIn;
using store::LockIn;
using store::ReleaseIn;
// Seeks `key` in the area's current order; with `deleted_too` deleted
// records are found as well.
bool SeekIn(int area, const std::string& key, bool deleted_too = false);

// --- Steps (posting order) --------------------------------------------------
bool ReadKind(Posting& p);                 // the kind's dictionary record
void ResolveCurrency();                    // 1
void ApplyCardParty(Posting& p);           // 2
std::string SdTextRule(const std::string& text, const std::string& basis);  // 3
bool InIndexOrder(const Kind& kind, runtime::Table& buffer);                // 4
bool TakeNumber(Posting& p);               // 5
void PurchaseText(Posting& p);             // 6
void ForceReturnWarehouse(Posting& p);     // 7
void WriteHeader(Posting& p);              // 8
void ReturnOldLines(Posting& p);           // re-post: the old lines' stock back
void PostLines(Posting& p);                // 9
void DropSurplusOldLines(Posting& p);      // re-post: old lines not rewritten
void FinishHeader(Posting& p);             // 10

// Line number k (1-based) after the previous one: "  1".."999", then an
// odometer over the character codes.
std::string NextLp(int k, const std::string& previous);

// Stock of one line (9f); `line_key` names it in the journal.
void MoveStock(Posting& p, const std::string& line_key, const std::string& lp);
// Whether the posting moves stock for this kind at all.
bool StockMoves(const Kind& kind);
// Applies (sign +1) or takes back (sign -1) the stock effect of a document
// line on the item positioned in the stock area.
struct LineMove {
  std::string mag, indeks, lp, odb, dost, rd, nrd, nb;
  runtime::Date data;
  double ilosc = 0, cena = 0, cena0 = 0;
};
void ApplyMove(Posting& p, const LineMove& line, double sign, const std::string& key_prefix);

}  // namespace serwis::maintenance::posting
