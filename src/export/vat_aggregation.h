#pragma once
// Per-document VAT sums: the bucket of a VAT code, the value and VAT of one
// document line in the national currency, adding a line to its document's
// work record, the merge of the day's receipts and the VAT recomputation of
// a merged day.

#include <string>
#include <string_view>
#include <vector>

#include "export/register_line.h"

namespace serwis::export_ {

enum class Bucket { k22, k07, k00, kZW, kNP, k12, k03 };

// By the first two characters of the VAT code: "22"/"23" 22, " 7"/" 8" 07,
// " 0" 00, "ZW", "NP", "12"/" 6" 12, everything else 03.
Bucket BucketOf(std::string_view vat_code);

// What the line-value rules read about the line, its kind and its header.
struct LineValueInput {
  // Line.
  double wartosc = 0, podatek = 0, ilosc = 0, cena0 = 0, dolar_i = 0;
  std::string podatek0 = "23";
  // Kind record.
  std::string kind_r_p, kind_s_z, kind_opis;
  // Header.
  std::string odbiorca, waluta;
  double kurs = 0, kurs_1 = 0;
  // Installation: firm name has TORVEX, or one of RRR.TXT, CONFIGFE.TXT,
  // WALUTA.PLN, KSG_WAL.TXT exists.
  bool stored_values = false;
  bool no_half_vat = false;  // 50_50.---
  // Text tests of the kind and header, made once per document by
  // PrepareDocument (LineValueOf makes them itself otherwise).
  bool prepared = false;
  bool half_text = false;      // " 50/50 " or "50\50" in description or header
  bool internal_text = false;  // "WEWN" or "ODWROTNE" in the description
  bool opis_half = false;      // " 50/50 " in the description
};

// Makes the text tests of a document's kind and header once.
void PrepareDocument(LineValueInput& in);

struct LineValue {
  double value = 0, vat = 0;
};

// WARTOSC_FE and PODATEK_FE together: the first rule that applies.
LineValue LineValueOf(const LineValueInput& in);

// WARTOSC_FE / PODATEK_FE with an amount and a rate: the amount unchanged
// for rate 0, else the product rounded to 6 decimals.
double WARTOSC_FE(double amount, double rate);
double PODATEK_FE(double amount, double rate);

// Adds a line's value and VAT to the record. `sale` and `net_priced` are
// the line's S_Z = "S" and NB = "N". NETTO becomes the sum of the nets.
void AddLine(WorkRecord& r, Bucket bucket, const LineValue& v, bool sale, bool net_priced);

// Marks goods class n (1..13) in the record's GTU flags.
void MarkGoodsClass(WorkRecord& r, int goods_class);

// Receipt kinds merge into one record per day: kind "SD ", empty number,
// empty contractor, type "RO" (when the work table has the type).
bool MergesAsReceipt(std::string_view kind, std::string_view receipt_kinds);
void MarkAsMergedReceipt(WorkRecord& r);

// Totals records with the same date, kind and number, in key order; the
// other fields come from the first record of each group.
std::vector<WorkRecord> TotalByDocument(const std::vector<WorkRecord>& records);

// Recomputes the VAT of a merged day from its gross per taxed bucket
// (23, 8, 6, 5 per cent from 2011, else 22, 7, 12, 3).
void RecomputeMergedDay(WorkRecord& r, bool from_2011);

// The key of the work table's index: DTOS(data)+rd+nrd.
std::string DocumentKey(const WorkRecord& r);

}  // namespace serwis::export_
