/*
 * Tests the VAT bucketing behind the register export. BucketOf maps a rate code to a bucket, and
 * AddLine adds a line's value and VAT to a WorkRecord's buckets and totals. LineValueOf derives a
 * line's value and VAT from kind, header and currency data. The receipt path runs end to end:
 * MergesAsReceipt picks records, MarkAsMergedReceipt blanks their number and customer and sets
 * type RO, TotalByDocument sums per date and document key in key order, and RecomputeMergedDay
 * splits a day's gross again by rate. MarkGoodsClass fills the thirteen-place gtu text.
 */
#include "export/vat_aggregation.h"

#include <gtest/gtest.h>

#include "runtime/conversions.h"

namespace serwis::export_ {
namespace {

using runtime::MakeDate;

TEST(VatBuckets, CodesToBuckets) {
  struct Case {
    const char* code;
    Bucket bucket;
  };
  // Each bucket covers an old and a new rate (22/23, 7/8, 6/12, 3/5), "23.5" joins k22, and
  // anything unrecognised, "XX" and blanks included, lands in k03.
  const Case cases[] = {{"23", Bucket::k22}, {"22", Bucket::k22}, {"23.5", Bucket::k22},
                        {" 8", Bucket::k07}, {" 7", Bucket::k07}, {" 0", Bucket::k00},
                        {"ZW", Bucket::kZW}, {"NP", Bucket::kNP}, {"12", Bucket::k12},
                        {" 6", Bucket::k12}, {" 5", Bucket::k03}, {" 3", Bucket::k03},
                        {"XX", Bucket::k03}, {"  ", Bucket::k03}};
  for (const Case& c : cases) EXPECT_EQ(BucketOf(c.code), c.bucket) << "'" << c.code << "'";
}

TEST(VatBuckets, NetAndGrossPricedLines) {
  WorkRecord r;
  // The third argument marks a sale and the fourth a net-priced line; only a sale with the fourth
  // false treats the amount as gross, so 123.00 with 23.00 VAT adds 100.00 net.
  AddLine(r, Bucket::k22, {123.00, 23.00}, true, false);  // gross-priced retail line
  EXPECT_DOUBLE_EQ(r.b.n22, 100.00);
  EXPECT_DOUBLE_EQ(r.b.p22, 23.00);
  EXPECT_DOUBLE_EQ(r.brutto, 123.00);
  AddLine(r, Bucket::k07, {50.00, 4.00}, true, true);  // net-priced line at 8 per cent
  EXPECT_DOUBLE_EQ(r.b.n07, 50.00);
  EXPECT_DOUBLE_EQ(r.b.p07, 4.00);
  EXPECT_DOUBLE_EQ(r.brutto, 177.00);
  EXPECT_DOUBLE_EQ(r.netto, 150.00);
  // Exempt and not-subject buckets take no VAT; a purchase counts as net-priced.
  WorkRecord p;
  // Exempt takes 80.00 as net while its 1.00 still reaches the gross, giving brutto 101.00 against
  // netto 100.00.
  AddLine(p, Bucket::kZW, {80.00, 1.00}, false, false);
  AddLine(p, Bucket::kNP, {20.00, 0.00}, false, false);
  EXPECT_DOUBLE_EQ(p.b.nzw, 80.00);
  EXPECT_DOUBLE_EQ(p.b.nnp, 20.00);
  EXPECT_DOUBLE_EQ(p.brutto, 101.00);
  EXPECT_DOUBLE_EQ(p.netto, 100.00);
}

TEST(VatBuckets, LineValueRules) {
  struct Case {
    const char* what;
    LineValueInput in;
    double value, vat;
  };
  auto base = [] {
    LineValueInput in;
    // Base case: a purchase kind with cost price 10.555 for 2 pieces, so an internal kind at cost
    // gives 21.11 with no VAT. Each case changes one thing.
    in.wartosc = 100, in.podatek = 23, in.ilosc = 2, in.cena0 = 10.555, in.podatek0 = "23";
    in.kind_r_p = "P", in.kind_s_z = "Z", in.kind_opis = "Przyjecie";
    return in;
  };
  std::vector<Case> cases;
  {
    auto in = base();
    in.kind_s_z = "D";
    cases.push_back({"internal kind at cost", in, 21.11, 0});
  }
  {
    auto in = base();
    in.kind_s_z = "D", in.kind_opis = "Zuzycie 50/50 ", in.kind_r_p = "R", in.stored_values = true;
    cases.push_back({"internal 50/50 with stored values", in, 100, 23});
  }
  {
    auto in = base();
    in.kind_opis = "Paliwo 50/50 auto";
    // Half-deductible: the VAT of 23 is halved to 11.5, and that half is added to the value, 100 +
    // 11.5 = 111.5; a header text containing 50\\50 does the same.
    cases.push_back({"half-deductible VAT", in, 111.5, 11.5});
  }
  {
    auto in = base();
    in.odbiorca = "FV 12 50\\50";
    cases.push_back({"half-deductible by header text", in, 111.5, 11.5});
  }
  {
    auto in = base();
    in.kind_opis = "Paliwo 50/50 auto", in.no_half_vat = true;
    cases.push_back({"half switched off", in, 100, 23});
  }
  {
    auto in = base();
    in.kind_opis = "IMPORT ODWROTNE", in.dolar_i = 10, in.waluta = "EUR", in.kurs_1 = 3,
    in.kurs = 4.5;
    // The value is dolar_i times quantity times the rate: 10 × 2 × 4.5 = 90, with 23 per cent VAT
    // of 20.7. The internal case uses kurs_1, giving 10 × 2 × 3 = 60 and 13.8. Without a currency
    // code the value stays 100.
    cases.push_back({"reverse charge in currency", in, 90, 20.7});
  }
  {
    auto in = base();
    in.kind_opis = "WEWN", in.dolar_i = 10, in.waluta = "EUR", in.kurs_1 = 3;
    cases.push_back({"internal purchase at the second rate", in, 60, 13.8});
  }
  {
    auto in = base();
    in.kind_opis = "WEWN", in.dolar_i = 10, in.kurs = 4;
    cases.push_back({"reverse charge without currency code", in, 100, 23});
  }
  {
    // In zloty with podatek 0, the VAT is recomputed at podatek0's 23 per cent of 100. With
    // podatek0 NP there is none.
    auto in = base();
    in.kind_opis = "ODWROTNE", in.podatek = 0;
    cases.push_back({"reverse charge in zloty", in, 100, 23});
  }
  {
    auto in = base();
    in.kind_opis = "ODWROTNE", in.podatek0 = "NP";
    cases.push_back({"reverse charge not subject", in, 100, 0});
  }
  {
    auto in = base();
    in.kind_r_p = "R", in.kind_s_z = "S", in.kurs = 4, in.waluta = "EUR";
    in.wartosc = 10, in.podatek = 2.3;
    // A sale in currency multiplies both amounts by kurs 4 (10 becomes 40 and 2.3 becomes 9.2); a
    // blank currency code leaves them unchanged.
    cases.push_back({"sale in currency", in, 40, 9.2});
  }
  {
    auto in = base();
    in.kind_r_p = "R", in.kind_s_z = "S", in.kurs = 4, in.waluta = "   ";
    cases.push_back({"sale with a rate but no currency", in, 100, 23});
  }
  for (const Case& c : cases) {
    LineValue v = LineValueOf(c.in);
    EXPECT_NEAR(v.value, c.value, 1e-9) << c.what;
    EXPECT_NEAR(v.vat, c.vat, 1e-9) << c.what;
  }
  // With 0, WARTOSC_FE returns 12.5 unchanged. PODATEK_FE times 2 gives 2.4691356, rounded to six
  // places as 2.469136.
  EXPECT_DOUBLE_EQ(WARTOSC_FE(12.5, 0), 12.5);
  EXPECT_DOUBLE_EQ(PODATEK_FE(1.2345678, 2), 2.469136);
}

WorkRecord Receipt(int day, const char* nrd, double gross, const char* odb) {
  WorkRecord r;
  r.r_p = "R", r.s_z = "S", r.rd = "SD ", r.nrd = nrd, r.odb = odb;
  r.data = MakeDate(2024, 11, day);
  // VAT is taken out of the gross at 23/123 and rounded, so 100.01 gives 18.70, 145.99 gives 27.30
  // and 50 gives 9.35.
  AddLine(r, Bucket::k22, {gross, runtime::NEWROUND(gross * 23 / 123, 2)}, true, false);
  return r;
}

TEST(VatBuckets, MergedDayOfReceipts) {
  std::vector<WorkRecord> records = {Receipt(5, "00000002", 100.01, "K1      "),
                                     Receipt(4, "00000009", 50, "        "),
                                     Receipt(5, "00000001", 145.99, "K2      ")};
  WorkRecord invoice;
  invoice.r_p = "R", invoice.s_z = "S", invoice.rd = "FV ", invoice.nrd = "00000001";
  invoice.data = MakeDate(2024, 11, 5);
  records.push_back(invoice);
  // Merging runs before totalling so that the receipts of one day share a key.
  for (WorkRecord& r : records)
    if (MergesAsReceipt(r.rd, "")) MarkAsMergedReceipt(r);
  // Keys order by date, then kind and number. The two 5 November receipts collapse into one total
  // with a blank number, while the invoice keeps its own key.
  std::vector<WorkRecord> totals = TotalByDocument(records);
  ASSERT_EQ(totals.size(), 3u);
  EXPECT_EQ(DocumentKey(totals[0]), "20241104SD         ");
  EXPECT_EQ(DocumentKey(totals[1]), "20241105FV 00000001");
  EXPECT_EQ(DocumentKey(totals[2]), "20241105SD         ");
  WorkRecord day = totals[2];
  EXPECT_EQ(day.typ_dok, "RO    ");
  EXPECT_EQ(day.odb, "        ");
  EXPECT_NEAR(day.b.n22 + day.b.p22, 246.00, 1e-9);
  // The day's 246.00 gross is split again: 246 × 23/123 = 46.00 VAT and 200.00 net.
  RecomputeMergedDay(day, true);
  EXPECT_NEAR(day.b.p22, 46.00, 1e-9);
  EXPECT_NEAR(day.b.n22, 200.00, 1e-9);
  EXPECT_NEAR(day.netto, 200.00, 1e-9);
  // Before 2011 the same bucket is taken at 22 per cent.
  WorkRecord old;
  old.b.n22 = 100, old.b.p22 = 22, old.b.n07 = 100, old.b.p07 = 7.5, old.b.n03 = 10,
  old.b.p03 = 0.3;
  // With false, the k22 bucket is taken at 22 per cent and k07 at 7. A gross of 107.50 gives VAT
  // 107.5 × 7/107 = 7.03 and net 100.47, 122 gives 22.00, and k03's 0.30 is kept.
  RecomputeMergedDay(old, false);
  EXPECT_NEAR(old.b.p22, 22.00, 1e-9);
  EXPECT_NEAR(old.b.p07, 7.03, 1e-9);
  EXPECT_NEAR(old.b.n07, 100.47, 1e-9);
  EXPECT_NEAR(old.b.p03, 0.30, 1e-9);
}

TEST(VatBuckets, ReceiptKindsAndGoodsClasses) {
  EXPECT_TRUE(MergesAsReceipt("SD ", ""));
  EXPECT_TRUE(MergesAsReceipt("SF ", "FD,SF"));
  EXPECT_FALSE(MergesAsReceipt("FD ", "FD,SF"));
  EXPECT_FALSE(MergesAsReceipt("SD-", ""));
  WorkRecord r;
  MarkGoodsClass(r, 1);
  MarkGoodsClass(r, 13);
  MarkGoodsClass(r, 0);
  MarkGoodsClass(r, 14);
  // Classes 1 and 13 set positions 1 and 13; 0 and 14 lie outside the thirteen places and change
  // nothing.
  EXPECT_EQ(r.gtu, "1           1");
}

}  // namespace
}  // namespace serwis::export_
