// The document text: escaping, control sums to the grosz, and the schema's
// verdict on documents the writer makes.
#include <gtest/gtest.h>

#include "jpk/jpk_schema.h"
#include "jpk/jpk_xml.h"
#include "runtime/conversions.h"

namespace serwis::jpk {
namespace {

// A header that passes the schema; created is a local time, which the writer converts to UTC.
FileHeader Header() {
  FileHeader h;
  h.year = 2026, h.month = 3, h.office = "1471";
  h.created = {2026, 4, 2, 10, 0, 0};
  h.nip = "1112223344", h.full_name = "HURTOWNIA", h.email = "biuro@example.pl";
  return h;
}

// Only the side and the K_ amounts vary; the contractor and document fields are fixed values that
// pass the schema.
JpkRow Row(Side side, std::map<int, Grosz> k) {
  JpkRow r;
  r.side = side, r.source = "FV 1", r.tax_number = "1234567890", r.name = "ALFA";
  r.number = "FV 1", r.date = runtime::MakeDate(2026, 3, 4), r.k = std::move(k);
  return r;
}

// Computes the declaration from the rows' K_ sums with default choices, writes the document and
// validates it. Each schema error becomes a non-fatal failure naming its line, and the text is
// returned for further checks.
std::string Valid(const std::vector<JpkRow>& rows, const FileHeader& h = Header()) {
  Declaration d;
  std::string problem;
  EXPECT_TRUE(ComputeDeclaration(KSums(rows), {}, &d, &problem)) << problem;
  XmlDocument doc = WriteJpkXml(h, rows, d);
  std::vector<SchemaError> errors = ValidateJpk(doc.text);
  for (const SchemaError& e : errors) ADD_FAILURE() << e.line << ": " << e.message;
  return doc.text;
}

TEST(JpkXml, EscapesNamesAndKeepsPolishLetters) {
  EXPECT_EQ(XmlText("Kowalski & Syn <Hurt> \"Zbyt\" 'A'"),
            "Kowalski &amp; Syn &lt;Hurt&gt; &quot;Zbyt&quot; &apos;A&apos;");
  // A tab and a control byte each become a space, while the UTF-8 Polish letters pass through
  // unchanged.
  EXPECT_EQ(XmlText("Żółw\tŁódź\x01"), "Żółw Łódź ");
  JpkRow r = Row(Side::kSale, {{19, 10000}, {20, 2300}});
  r.name = "Kowalski & Syn <Hurt> \"Zbyt\" Żółw";
  const std::string text = Valid({r});
  EXPECT_NE(text.find("<NazwaKontrahenta>Kowalski &amp; Syn &lt;Hurt&gt; &quot;Zbyt&quot; Żółw"
                      "</NazwaKontrahenta>"),
            std::string::npos);
}

TEST(JpkXml, ControlSumsAreExactToTheGrosz) {
  // A thousand rows of 0.10 and 0.01 tax: sums a float would drift on.
  std::vector<JpkRow> rows;
  for (int i = 0; i < 1000; ++i) {
    // Only K_20 and K_18 count toward tax due on a sale row (10 + 1 grosz), and only K_43 toward
    // input tax on a purchase row (1 grosz); the net amounts in K_19, K_17 and K_42 do not count.
    rows.push_back(Row(Side::kSale, {{19, 43}, {20, 10}, {17, 12}, {18, 1}}));
    rows.push_back(Row(Side::kPurchase, {{42, 5}, {43, 1}}));
  }
  rows.push_back(Row(Side::kSale, {{33, 7}, {35, 3}}));
  const Controls c = ControlsOf(rows);
  EXPECT_EQ(c.sale_rows, 1001u);
  EXPECT_EQ(c.purchase_rows, 1000u);
  EXPECT_EQ(c.tax_due, 11004);  // 1000 x (0.10 + 0.01) + 0.07 - 0.03
  EXPECT_EQ(c.input_tax, 1000);
  const std::string text = Valid(rows);
  EXPECT_NE(text.find("<PodatekNalezny>110.04</PodatekNalezny>"), std::string::npos);
  EXPECT_NE(text.find("<PodatekNaliczony>10.00</PodatekNaliczony>"), std::string::npos);
}

TEST(JpkXml, PairsAreWrittenWholeAndMarksInOrder) {
  // K_19 without its partner K_20 must still produce K_20 as 0.00; gtu is zero-based, so indexes 5
  // and 11 write GTU_06 and GTU_12. The marks keep the order they were given in.
  JpkRow r = Row(Side::kSale, {{19, 10000}, {10, 500}});  // VAT of the pair is 0
  r.gtu[5] = r.gtu[11] = true;
  r.marks = {"WSTO_EE", "TP"};
  r.ksef = KsefMark::kOff, r.document_type = "FP";
  JpkRow p = Row(Side::kPurchase, {{41, 100}});
  p.marks = {"IMP"};
  const std::string text = Valid({r, p});
  EXPECT_NE(text.find("<OFF>1</OFF>\n      <TypDokumentu>FP</TypDokumentu>\n      <GTU_06>1</GTU_06>\n"
                      "      <GTU_12>1</GTU_12>\n      <WSTO_EE>1</WSTO_EE>\n      <TP>1</TP>\n"
                      "      <K_10>5.00</K_10>\n      <K_19>100.00</K_19>\n      <K_20>0.00</K_20>"),
            std::string::npos);
  // K_41 alone brings its pair partner K_40 as 0.00, written after the IMP mark.
  EXPECT_NE(text.find("<IMP>1</IMP>\n      <K_40>0.00</K_40>\n      <K_41>1.00</K_41>"),
            std::string::npos);
}

// Each case spoils one field. PartAt maps the first error's line to the part it falls in: Podmiot1
// for the firm's tax number, the row's source "FV 1" for row fields, and an empty name for header
// fields outside both.
TEST(JpkXml, TheSchemaRejectsWhatTheTaxOfficeWould) {
  struct Case {
    const char* what;
    void (*spoil)(FileHeader&, JpkRow&);
    const char* part;  // where the error is reported
  } cases[] = {
      {"tax number", [](FileHeader& h, JpkRow&) { h.nip = "0123456789"; }, "Podmiot1"},
      {"office", [](FileHeader& h, JpkRow&) { h.office = "9999"; }, ""},
      {"KSeF number", [](FileHeader&, JpkRow& r) { r.ksef = KsefMark::kNumber, r.ksef_number = "123"; },
       "FV 1"},
      {"country", [](FileHeader&, JpkRow& r) { r.country = "XX"; }, "FV 1"},
      {"period", [](FileHeader& h, JpkRow&) { h.year = 2025; }, ""},
  };
  for (const Case& c : cases) {
    FileHeader h = Header();
    JpkRow r = Row(Side::kSale, {{19, 100}, {20, 23}});
    c.spoil(h, r);
    Declaration d;
    std::string problem;
    // The declaration is unaffected by the spoiled fields, so its computation must still succeed.
    ASSERT_TRUE(ComputeDeclaration(KSums({r}), {}, &d, &problem));
    XmlDocument doc = WriteJpkXml(h, {r}, d);
    std::vector<SchemaError> errors = ValidateJpk(doc.text);
    ASSERT_FALSE(errors.empty()) << c.what;
    EXPECT_EQ(doc.PartAt(errors[0].line), c.part) << c.what << ": " << errors[0].message;
  }
  // Text that is not even well-formed must still yield at least one error, not an empty list.
  EXPECT_FALSE(ValidateJpk("<JPK").empty());  // not even well-formed
}

TEST(JpkXml, TaxOfficeList) {
  EXPECT_TRUE(IsTaxOfficeCode("1471"));
  EXPECT_TRUE(IsTaxOfficeCode("0202"));
  EXPECT_FALSE(IsTaxOfficeCode("9999"));
  EXPECT_FALSE(IsTaxOfficeCode(""));
  EXPECT_GT(TaxOfficeCodes().size(), 300u);
}

// TZ is set so the conversion is fixed. On 2 April, Warsaw is two hours ahead of UTC; on 1
// February it is one hour ahead, so 00:30 local falls on the previous day. TZ is unset afterwards
// so later tests see the default zone.
TEST(JpkXml, CreationTimeIsWrittenInUtc) {
  setenv("TZ", "Europe/Warsaw", 1);
  tzset();
  EXPECT_EQ(UtcTimestamp({2026, 4, 2, 10, 0, 0}), "2026-04-02T08:00:00Z");
  EXPECT_EQ(UtcTimestamp({2026, 2, 1, 0, 30, 0}), "2026-01-31T23:30:00Z");
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace serwis::jpk
