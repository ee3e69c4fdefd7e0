#pragma once
// The rows of the JPK_V7M register made from the register export's
// documents: which K_ positions a document's VAT buckets go to (by default,
// or as its kind names them), its procedure marks, KSeF mark, document type
// and contractor. Plain values in and out, so that every rule can be checked
// without tables.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "export/register_line.h"
#include "jpk/amounts.h"
#include "runtime/value.h"

namespace serwis::jpk {

enum class Side { kSale, kPurchase };

// How the row says where the document stands in the e-invoice system.
enum class KsefMark { kNumber, kOff, kBfk, kDi };

// What the mapping reads about one document besides its register record.
struct DocumentInput {
  export_::WorkRecord work;   // buckets, GTU, procedure flags, type
  bool merged_receipts = false;  // a day of receipts merged into one record
  bool receipt = false;          // a receipt kind (merged or kept apart)
  std::string number;            // the document's own number for DowodSprzedazy
  // Header fields (code page 852 as stored).
  std::string name, regon, nip_kraj, odbiorca, ksef, ksef_tn;
  runtime::Date data_fa;
  // The kind's K_ positions ("" = none): net and VAT, and a second pair.
  std::string jpk_n, jpk_v, jpk_n2, jpk_v2;
};

// One row of the register.
struct JpkRow {
  Side side = Side::kSale;
  std::string source;        // kind + number, for messages
  std::string country;       // KodKrajuNadaniaTIN ("" = none)
  std::string tax_number;    // NrKontrahenta / NrDostawcy, "BRAK" when none
  std::string name;          // UTF-8
  std::string number;        // DowodSprzedazy / DowodZakupu
  runtime::Date date;        // DataWystawienia / DataZakupu
  runtime::Date second_date; // DataWplywu of a purchase (empty = none)
  KsefMark ksef = KsefMark::kBfk;
  std::string ksef_number;   // with KsefMark::kNumber
  std::string document_type; // TypDokumentu / DokumentZakupu ("" = none)
  std::array<bool, 13> gtu{};
  std::vector<std::string> marks;  // procedure elements in the schema's order
  std::map<int, Grosz> k;          // K_ position (360 for K_360) -> amount
};

// A problem that keeps the file from being written.
struct MappingProblem {
  std::string source;  // the document, or the kind
  std::string text;
};

// The K_ position a kind's JPK_N/JPK_V text names ("19", "K19", "K_19"):
// 0 for a blank text, -1 for a text that names no position of the register.
int KPosition(const std::string& text);
// The side of the register a K_ position belongs to.
Side SideOf(int position);
// The other half of a net/VAT pair (19 -> 20, 20 -> 19), 0 when unpaired.
int PartnerOf(int position);

// The procedure marks of the register flags (JPK_XX, "1" per position):
// sales positions 1-12 as WSTO_EE, IED, TP, ..., B_MPV_PROWIZJA; purchases
// position 15 as IMP; position 13 (MPP) has no element.
std::vector<std::string> ProcedureMarks(const std::string& flags, Side side);

// The KSeF choice: a KSeF number; else KSEF_TN "O" OFF, "B" BFK, "D" DI;
// blank: DI for receipt summaries and internal documents, BFK otherwise.
// False for a KSEF_TN letter with no meaning.
bool KsefOf(const DocumentInput& doc, KsefMark* mark, std::string* number);

// The rows of one document (one per side its amounts reach; a document with
// no amounts gives a row on its own side). Problems are appended when a
// field the schema requires cannot be given.
std::vector<JpkRow> RowsOf(const DocumentInput& doc, std::vector<MappingProblem>* problems);

}  // namespace serwis::jpk
