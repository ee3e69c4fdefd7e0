// The mapping of the register's documents to JPK_V7M rows: buckets to K_
// positions, the kind's overrides, procedure marks, KSeF marks, contractors.
#include <gtest/gtest.h>

#include "jpk/register_rows.h"
#include "runtime/conversions.h"

namespace serwis::jpk {
namespace {

using K = std::map<int, Grosz>;

DocumentInput Sale() {
  DocumentInput d;
  // nrd is right-aligned in eight characters, while number holds the document's number in the form
  // expected in the rows.
  d.work.r_p = "R", d.work.s_z = "S", d.work.rd = "FV ", d.work.nrd = "       7";
  d.work.data = runtime::MakeDate(2026, 3, 10);
  d.number = "FV 7";
  d.name = "ALFA", d.regon = "123-456-78-90";
  return d;
}

DocumentInput Purchase() {
  DocumentInput d = Sale();
  d.work.r_p = "P", d.work.s_z = "Z", d.work.rd = "PZ ";
  // For a purchase, odbiorca holds the supplier's document number, which becomes the row's number.
  d.odbiorca = "FV 12/2026";
  return d;
}

std::vector<JpkRow> Rows(const DocumentInput& d) {
  std::vector<MappingProblem> problems;
  std::vector<JpkRow> rows = RowsOf(d, &problems);
  // The message is built only when the check fails, so front() is read only when problems is not
  // empty.
  EXPECT_TRUE(problems.empty()) << problems.front().source << ": " << problems.front().text;
  return rows;
}

// Bucket amounts are złoty doubles that come out as grosz. The 5% and 6% buckets share K_15 and
// K_16 (100 + 50 net gives 15000, 5 + 3 VAT gives 800), and 20.005 becomes 2001, so the half grosz
// rounds up.
TEST(JpkRows, EachSaleBucketGoesToItsPosition) {
  struct Case {
    const char* bucket;
    void (*fill)(export_::Buckets&);
    K expected;
  } cases[] = {
      {"23%", [](export_::Buckets& b) { b.n22 = 100, b.p22 = 23; }, {{19, 10000}, {20, 2300}}},
      {"8%", [](export_::Buckets& b) { b.n07 = 100, b.p07 = 8; }, {{17, 10000}, {18, 800}}},
      {"5%", [](export_::Buckets& b) { b.n03 = 100, b.p03 = 5; }, {{15, 10000}, {16, 500}}},
      {"6%", [](export_::Buckets& b) { b.n12 = 100, b.p12 = 6; }, {{15, 10000}, {16, 600}}},
      {"5% and 6% add up", [](export_::Buckets& b) { b.n03 = 100, b.p03 = 5, b.n12 = 50, b.p12 = 3; },
       {{15, 15000}, {16, 800}}},
      {"0%", [](export_::Buckets& b) { b.n00 = 40; }, {{13, 4000}}},
      {"exempt", [](export_::Buckets& b) { b.nzw = 80; }, {{10, 8000}}},
      {"not subject", [](export_::Buckets& b) { b.nnp = 20.005; }, {{11, 2001}}},
  };
  for (const Case& c : cases) {
    DocumentInput d = Sale();
    c.fill(d.work.b);
    std::vector<JpkRow> rows = Rows(d);
    ASSERT_EQ(rows.size(), 1u) << c.bucket;
    EXPECT_EQ(rows[0].side, Side::kSale) << c.bucket;
    EXPECT_EQ(rows[0].k, c.expected) << c.bucket;
  }
}

TEST(JpkRows, PurchasesGoToOtherPurchasesWhateverTheRate) {
  DocumentInput d = Purchase();
  // Every net goes to K_42 (200 + 10 + 5 = 215.00) and every VAT to K_43 (46 + 0.80 = 46.80),
  // whatever the rate.
  d.work.b.n22 = 200, d.work.b.p22 = 46, d.work.b.n07 = 10, d.work.b.p07 = 0.8, d.work.b.nzw = 5;
  std::vector<JpkRow> rows = Rows(d);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].side, Side::kPurchase);
  EXPECT_EQ(rows[0].k, (K{{42, 21500}, {43, 4680}}));
  EXPECT_EQ(rows[0].number, "FV 12/2026");  // the supplier's number
}

// The overrides name the K_ positions for the net and the VAT, either bare or with a K or K_
// prefix; a missing half is taken from the pair partner (K40 gives 41, K_28 gives 27). The second
// pair adds a row on the other side. All cases share a net of 60 + 40 = 100 and a VAT of 13.8 +
// 9.2 = 23, and each non-empty side makes one row.
TEST(JpkRows, KindOverridesNameThePositions) {
  struct Case {
    const char* what;
    bool purchase;
    const char *n, *v, *n2, *v2;
    K sale, bought;
  } cases[] = {
      {"fixed asset", true, "40", "41", "", "", {}, {{40, 10000}, {41, 2300}}},
      {"K prefix and partner of the net", true, "K40", "", "", "", {}, {{40, 10000}, {41, 2300}}},
      {"partner of the VAT", false, "", "K_28", "", "", {{27, 10000}, {28, 2300}}, {}},
      {"acquisition on both sides", true, "K23", "K24", "42", "43", {{23, 10000}, {24, 2300}},
       {{42, 10000}, {43, 2300}}},
      {"export of goods", false, "22", "", "", "", {{22, 10000}}, {}},
  };
  for (const Case& c : cases) {
    DocumentInput d = c.purchase ? Purchase() : Sale();
    d.work.b.n22 = 60, d.work.b.p22 = 13.8, d.work.b.n07 = 40, d.work.b.p07 = 9.2;
    d.jpk_n = c.n, d.jpk_v = c.v, d.jpk_n2 = c.n2, d.jpk_v2 = c.v2;
    // For export, the VAT is zeroed so that a net-only position can take the whole amount.
    if (std::string(c.what) == "export of goods") d.work.b.p22 = d.work.b.p07 = 0;
    std::vector<JpkRow> rows = Rows(d);
    K sale, bought;
    for (const JpkRow& r : rows) (r.side == Side::kSale ? sale : bought) = r.k;
    EXPECT_EQ(sale, c.sale) << c.what;
    EXPECT_EQ(bought, c.bought) << c.what;
    EXPECT_EQ(rows.size(), size_t(!c.sale.empty()) + size_t(!c.bought.empty())) << c.what;
  }
}

// Each bad override yields no rows and exactly one problem, whose text names the override or the
// amount left without a position.
TEST(JpkRows, AnOverrideThatCannotCarryTheAmountsIsAProblem) {
  struct Case {
    const char *n, *v, *expected;
  } cases[] = {
      {"K_2", "", "JPK_N \"K_2\" nie jest pozycja K_"},  // a 3-character field cut short
      {"99", "", "JPK_N \"99\" nie jest pozycja K_"},
      {"", "45", "kwota netto 100.00 bez pozycji K_"},  // VAT-only position, net left over
      {"21", "", "podatek 23.00 bez pozycji K_"},        // net-only position, VAT left over
  };
  for (const Case& c : cases) {
    DocumentInput d = Sale();
    d.work.b.n22 = 100, d.work.b.p22 = 23;
    d.jpk_n = c.n, d.jpk_v = c.v;
    std::vector<MappingProblem> problems;
    EXPECT_TRUE(RowsOf(d, &problems).empty()) << c.n << c.v;
    ASSERT_EQ(problems.size(), 1u) << c.n << c.v;
    EXPECT_NE(problems[0].text.find(c.expected), std::string::npos) << problems[0].text;
  }
}

TEST(JpkRows, ProcedureMarksByFlagPosition) {
  const char* sale[] = {"WSTO_EE", "IED",  "TP",    "TT_WNT", "TT_D",          "MR_T",
                        "MR_UZ",   "I_42", "I_63",  "B_SPV",  "B_SPV_DOSTAWA", "B_MPV_PROWIZJA"};
  // Sets one flag position at a time across all 20 positions. Positions 1 to 12 give the sale
  // marks in table order, and position 15 gives IMP only on the purchase side. Every other
  // position gives nothing on either side; failures report the 1-based position.
  for (size_t i = 0; i < 20; ++i) {
    std::string flags(20, ' ');
    flags[i] = '1';
    std::vector<std::string> s = ProcedureMarks(flags, Side::kSale);
    std::vector<std::string> p = ProcedureMarks(flags, Side::kPurchase);
    if (i < 12) EXPECT_EQ(s, std::vector<std::string>{sale[i]}) << i + 1;
    else EXPECT_TRUE(s.empty()) << i + 1;  // 13 (MPP) has no element
    if (i == 14) EXPECT_EQ(p, std::vector<std::string>{"IMP"});
    else EXPECT_TRUE(p.empty()) << i + 1;
  }
  // Several marks keep the schema's order; "T" counts like "1".
  EXPECT_EQ(ProcedureMarks("T 1        1", Side::kSale),
            (std::vector<std::string>{"WSTO_EE", "TP", "B_MPV_PROWIZJA"}));
}

TEST(JpkRows, KsefMarks) {
  struct Case {
    const char *ksef, *tn, *type;
    bool merged, receipt;
    KsefMark expected;
  } cases[] = {
      {"1112223344-20260304-0A1B2C-3D4E5F-A1", "O", "", false, false, KsefMark::kNumber},
      {"", "O", "", false, false, KsefMark::kOff},
      {"", "b", "", false, false, KsefMark::kBfk},
      {"", "D", "", false, false, KsefMark::kDi},
      {"", " ", "", false, false, KsefMark::kBfk},   // an invoice outside KSeF
      {"", "", "", true, true, KsefMark::kDi},       // a day of receipts
      {"", "", "", false, true, KsefMark::kDi},      // a receipt kept apart
      {"", "", "WEW", false, false, KsefMark::kDi},  // an internal document
  };
  for (const Case& c : cases) {
    DocumentInput d = Sale();
    d.ksef = c.ksef, d.ksef_tn = c.tn, d.work.typ_dok = c.type;
    d.merged_receipts = c.merged, d.receipt = c.receipt;
    KsefMark mark;
    std::string number;
    ASSERT_TRUE(KsefOf(d, &mark, &number)) << c.ksef << c.tn;
    EXPECT_EQ(mark, c.expected) << c.ksef << "/" << c.tn << "/" << c.type;
    EXPECT_EQ(number, c.expected == KsefMark::kNumber ? c.ksef : "");
  }
  DocumentInput d = Sale();
  // An unknown letter makes the document give no rows and one problem, which names the document by
  // its number.
  d.ksef_tn = "X";
  std::vector<MappingProblem> problems;
  EXPECT_TRUE(RowsOf(d, &problems).empty());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].source, "FV 7");
}

TEST(JpkRows, ContractorNumberCountryAndName) {
  struct Case {
    const char *regon, *nip_kraj, *country, *number;
  } cases[] = {
      {"123-456-78-90", "", "", "1234567890"},
      {"PL 987-654-32-10", "", "", "9876543210"},
      {"DE123456789", "", "DE", "123456789"},
      {"123456789", "FR", "FR", "123456789"},
      {"", "", "", "BRAK"},
  };
  for (const Case& c : cases) {
    DocumentInput d = Sale();
    d.regon = c.regon, d.nip_kraj = c.nip_kraj;
    JpkRow r = Rows(d).at(0);
    EXPECT_EQ(r.country, c.country) << c.regon;
    EXPECT_EQ(r.tax_number, c.number) << c.regon;
  }
  DocumentInput d = Sale();
  d.name = "\x9D\xA2" "d\xAB & <Syn>";  // Lodz in code page 852
  // The name is converted to UTF-8 but not escaped; escaping is left to the XML text.
  EXPECT_EQ(Rows(d).at(0).name, "Łódź & <Syn>");
  // Merged receipts replace the contractor's number and name with BRAK and set the document type
  // to RO.
  d.merged_receipts = true;
  JpkRow r = Rows(d).at(0);
  EXPECT_EQ(r.tax_number, "BRAK");
  EXPECT_EQ(r.name, "BRAK");
  EXPECT_EQ(r.document_type, "RO");
}

TEST(JpkRows, DocumentTypesAndPurchaseDates) {
  struct Case {
    bool purchase;
    const char *type, *expected;
  } cases[] = {{false, "FP", "FP"},  {false, "WEW", "WEW"}, {false, "MK", ""},
               {true, "MK", "MK"},   {true, "VAT RR", "VAT_RR"}, {true, "RO", ""}};
  for (const Case& c : cases) {
    DocumentInput d = c.purchase ? Purchase() : Sale();
    d.work.typ_dok = c.type;
    EXPECT_EQ(Rows(d).at(0).document_type, c.expected) << c.type;
  }
  DocumentInput d = Purchase();
  // For a purchase, data_fa becomes the row's date and the document's own date becomes
  // second_date.
  d.data_fa = runtime::MakeDate(2026, 3, 6);
  JpkRow r = Rows(d).at(0);
  EXPECT_EQ(r.date, runtime::MakeDate(2026, 3, 6));        // the supplier's date
  EXPECT_EQ(r.second_date, runtime::MakeDate(2026, 3, 10)); // received
}

}  // namespace
}  // namespace serwis::jpk
