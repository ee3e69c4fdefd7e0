/*
 * Tests BuildRegisterLine, which turns one work record, its document header, contractor, kind and
 * settings into a comma-separated register line ending in CR LF. It also tests CategoryOf and
 * RegisterLineWritten, which choose the register name and whether a line is written at all. A
 * Fixture holds the five inputs, and Line wires their addresses into a RegisterLineInput. Split
 * cuts the result back into fields, which tests read either by 1-based field number through Join
 * or by 0-based index, so f[13] is field 14. Sale builds a baseline net invoice that each test
 * alters. The whole-line tests pin the exact layout, including the trailing rate groups, whose
 * count depends on the period and the marker settings.
 */
#include "export/register_line.h"

#include <gtest/gtest.h>

#include "runtime/conversions.h"

namespace serwis::export_ {
namespace {

using runtime::MakeDate;

// Splits a register line (without CR LF) into its fields; commas inside
// quotes belong to the field.
std::vector<std::string> Split(std::string line) {
  // Only a trailing CR LF is removed, so the last field compares without it; a line without one is
  // left whole.
  if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") line.resize(line.size() - 2);
  // Starting with one empty field means each unquoted comma opens the next field and an empty line
  // gives one empty field.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : line) {
    // Quote characters stay in the field and only toggle the state, so a comma between a field's
    // quotes never splits it.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}

std::string Join(const std::vector<std::string>& f, size_t from, size_t to) {
  std::string s;
  // from and to are 1-based and both included: Join(f, 3, 6) rejoins f[2] to f[5] with commas,
  // matching the field numbers in the test comments.
  for (size_t i = from; i <= to; ++i) s += (i > from ? "," : "") + f[i - 1];
  return s;
}

struct Fixture {
  WorkRecord w;
  HeaderData h;
  ContractorData c;
  KindData k;
  RegisterSettings s;
  // When unified is empty the header's odb is passed as the contractor code; a non-empty value
  // overrides it (see the "A000" case).
  std::string unified;
  // The counter appears in fields 1 and 42, as CurrencyAndCounters shows with 7.
  int counter = 0;

  std::string Line() const {
    RegisterLineInput in;
    // Only pointers are stored, and Line builds the input afresh on each call, so fixture changes
    // made between calls are seen.
    in.work = &w, in.header = &h, in.contractor = &c, in.kind = &k;
    in.unified_code = unified.empty() ? h.odb : unified;
    in.counter = counter;
    return BuildRegisterLine(in, s);
  }
  std::vector<std::string> F() const { return Split(Line()); }
};

// A net-priced invoice of 100.00 at 23 per cent to a known customer.
Fixture Sale() {
  Fixture x;
  x.w.r_p = "R", x.w.s_z = "S", x.w.rd = "FV ", x.w.nrd = "     123";
  x.w.data = MakeDate(2024, 11, 5), x.w.odb = "A001    ", x.w.kto = "O";
  // 100.00 net and 23.00 VAT in the 22 bucket; for a period after 2011 this shows up in the first
  // group as rate 23.00.
  x.w.b.n22 = 100, x.w.b.p22 = 23;
  x.w.gtu = "     1       ";
  x.w.jpk_xx = std::string(20, ' ');
  x.h.exact = true, x.h.at_eof = false;
  x.h.rd = "FV ", x.h.nrd = "     123", x.h.s_z = "S", x.h.odb = "A001    ";
  x.h.nodb = "Firma \"Alfa\", sp. z o.o.";
  // tez is added to the date as days: 5 November plus 14 gives the due date 24/11/19 in field 39.
  x.h.spz = "P", x.h.tez = 14, x.h.data = MakeDate(2024, 11, 5);
  // Field 19 drops the dashes of regon, giving "1234567890"; the purchase test shows a "PL "
  // prefix removed as well.
  x.h.regon = "123-456-78-90", x.h.oper = "A", x.h.typ_dok = "      ";
  x.c.found = true, x.c.odb = "A001    ", x.c.nodb = "ALFA", x.c.nodb1 = "Oddzial Krakow";
  x.c.uodb = "ul. Prosta 1", x.c.kodb = "00-001", x.c.modb = "Warszawa";
  x.k.found = true, x.k.opis = "Faktura VAT", x.k.mag = " ", x.k.grupa = "        ";
  x.s.hh = "24\\11";
  return x;
}

TEST(RegisterLine, NetInvoiceAt23PerCentWholeLine) {
  // Field 6 holds the kind and the number without its leading blanks, and field 14 holds the
  // header name with quotes turned to * and commas to ;. Field 40 is the gross 123.00. The line
  // ends with seven four-field groups, the first carrying rate 23.00, followed by the gtu, jpk_xx
  // and document-type texts.
  const std::string expected =
      "0,\"FV\",\"24/11/05\",\"24/11/05\",\"1\",\"FV 123\",\"\",2,0,1,1,0,\"A001\","
      "\"Firma *Alfa*; sp. z o.o.\",\"Oddzial Krakow\",\"ul. Prosta 1\",\"00-001\",\"Warszawa\","
      "\"1234567890\",\"\",0,0,0,\"\",\"\",0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,\"\",0.00,0.00,"
      "1,3,\"24/11/19\",123.00,0.00,0,0,0.00,0.00,0.00,0.00,\"A\",0.00,"
      "0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,"
      "0,23.00,100.00,23.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,"
      "0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,"
      "\"     1       \",\"                    \",\"   \"\r\n";
  EXPECT_EQ(Sale().Line(), expected);
}

TEST(RegisterLine, MergedDayOfReceiptsBeforeSeptember2020) {
  Fixture x = Sale();
  // A receipt kind dated before September 2020 is named FISKA. Its number is "FIS " plus the day
  // and the ff_symbo suffix, so 5 August with "/08" gives "FIS 05/08".
  x.w.rd = "SD ", x.w.nrd = "        ", x.w.odb = "        ";
  x.w.data = MakeDate(2020, 8, 5);
  x.w.b = Buckets{};
  x.w.b.n22 = 200, x.w.b.p22 = 46;
  x.h.exact = false, x.h.nodb = "", x.h.rd = "SD ", x.h.nrd = "00000001", x.h.odb = "        ";
  x.h.spz = "G", x.h.oper = "B", x.h.regon = "", x.h.data = MakeDate(2020, 8, 5);
  x.c = ContractorData{};
  x.k.opis = "Sprzedaz detaliczna";
  x.s.hh = "20\\08", x.s.ksg_rd = false, x.s.ff_symbo = "/08";
  // In this period all eighteen groups are written whatever the markers are: the 23.00 group holds
  // the day's 200.00 net and 46.00 VAT, and the other seventeen are empty.
  std::string groups = ",0,23.00,200.00,46.00";
  for (int i = 0; i < 17; ++i) groups += ",0,0.00,0.00,0.00";
  const std::string expected =
      "0,\"FISKA\",\"20/08/05\",\"20/08/05\",\"1\",\"FIS 05/08\",\"\",2,0,1,1,0,\"\",\"DETAL\","
      "\"\",\"\",\"\",\"\",\"\",\"\",1,0,0,\"\",\"\",0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,\"\","
      "0.00,0.00,0,1,\"20/08/05\",246.00,246.00,0,0,0.00,0.00,0.00,0.00,\"1\",0.00,"
      "0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00" + groups + "\r\n";
  EXPECT_EQ(x.Line(), expected);
  x.s.ff_symbo = "";
  EXPECT_EQ(x.F()[5], "\"FIS 20/08/05\"");
  x.s.markers.portel = true;  // receipts keep their kind and number
  EXPECT_EQ(x.F()[5], "\"SD \"");
}

TEST(RegisterLine, PurchaseWithSupplierNumberAndDate) {
  Fixture x = Sale();
  x.w.r_p = "P", x.w.s_z = "Z", x.w.rd = "PZ ", x.w.nrd = "      12", x.w.kto = "D";
  x.w.odb = "D017    ", x.w.data = MakeDate(2024, 11, 4);
  x.w.b = Buckets{};
  x.w.b.n07 = 50, x.w.b.p07 = 4;
  x.w.jpk_xx = std::string(12, ' ') + "1" + std::string(7, ' ');
  x.h.rd = "PZ ", x.h.nrd = "      12", x.h.s_z = "Z", x.h.odb = "D017    ";
  // In a purchase, the supplier's number from odbiorca goes to field 6 and data_fa to field 4,
  // while the own kind and number "PZ 12" move to field 25.
  x.h.odbiorca = "FV 123/2020", x.h.data_fa = MakeDate(2024, 11, 2);
  x.h.data = MakeDate(2024, 11, 4), x.h.tez = 30, x.h.spz = "T";
  x.h.regon = "PL 123-456-78-90", x.h.nodb = "Dostawca";
  x.c.odb = "D017    ", x.c.nodb1 = "druga linia";
  x.k.opis = "Przyjecie zewnetrzne", x.k.mag = "1";
  x.s.ksg_rd = false;
  const auto f = x.F();
  EXPECT_EQ(f[1], "\"ZAKUP\"");
  EXPECT_EQ(Join(f, 3, 6), "\"24/11/04\",\"24/11/02\",\"1\",\"FV 123/2020\"");
  // Field 8 is 1 here, against 2 for the sale.
  EXPECT_EQ(Join(f, 8, 12), "1,0,1,1,0");
  EXPECT_EQ(f[14], "\"\"");  // no second name line outside the customers
  EXPECT_EQ(f[18], "\"1234567890\"");
  EXPECT_EQ(f[24], "\"PZ 12\"");
  EXPECT_EQ(Join(f, 26, 33), "0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00");
  // 30 days from 4 November gives 24/12/04. The gross is 50 + 4 = 54.00, and with spz "T" nothing
  // is paid.
  EXPECT_EQ(Join(f, 37, 41), "1,3,\"24/12/04\",54.00,0.00");
  // The 8 per cent bucket is written as group code 2 with rate 8.00.
  EXPECT_EQ(Join(f, 61, 64), "2,8.00,50.00,4.00");
  EXPECT_EQ(f[88], "\"             \"");  // purchase: no goods classes
  EXPECT_EQ(f[89], "\"            1       \"");
  // With VAT_R.NEW the tail is a single quoted code list, giving 89 fields. Position 13 of jpk_xx
  // set to 1 yields "MPP".
  x.s.markers.vat_r_new = true;
  const auto g = x.F();
  ASSERT_EQ(g.size(), 89u);
  EXPECT_EQ(g[88], "\"MPP\"");
}

TEST(RegisterLine, RatesBeforeAndAfter2011) {
  Fixture x = Sale();
  x.w.b = Buckets{};
  x.w.b.n22 = 100, x.w.b.p22 = 22, x.w.b.n07 = 100, x.w.b.p07 = 7;
  x.w.b.n03 = 100, x.w.b.p03 = 3, x.w.b.nzw = 10, x.w.b.nnp = 5, x.w.b.n00 = 20;
  x.s.hh = "10\\12";
  auto f = x.F();
  ASSERT_EQ(f.size(), 60u + 72u);
  // For December 2010, field 26 sums exempt and not-subject (10 + 5), and field 27 holds the 0 per
  // cent net. Fields 28 and 29 hold the 7 and 22 per cent nets, and 31 and 32 their VAT. The 3 per
  // cent bucket appears only among the groups. Field 40 adds all eleven buckets:
  // 10+5+20+100+7+100+22+100+3 = 367.
  EXPECT_EQ(Join(f, 26, 33), "15.00,20.00,100.00,100.00,0.00,7.00,22.00,0.00");
  EXPECT_EQ(f[39], "367.00");  // gross of the eleven rounded buckets
  // Exempt, not subject and 5 per cent; 0 per cent needs its marker file.
  EXPECT_EQ(Join(f, 61, 72), "1,0.00,10.00,0.00,4,0.00,5.00,0.00,2,5.00,100.00,3.00");
  EXPECT_EQ(Join(f, 73, 76), "0,0.00,0.00,0.00");
  x.s.markers.vat_r_0 = true;
  // With the marker, the 0 per cent net of 20.00 appears in fields 69-72 as code 2 with rate 0.00.
  EXPECT_EQ(Join(x.F(), 69, 72), "2,0.00,20.00,0.00");

  // From 2011 the 8 and 23 per cent buckets leave fields 28-32 for the groups.
  x = Sale();
  x.w.b = Buckets{};
  x.w.b.n22 = 100, x.w.b.p22 = 23, x.w.b.n07 = 100, x.w.b.p07 = 8, x.w.b.n12 = 10,
  x.w.b.p12 = 0.6;
  x.s.hh = "11\\01";
  f = x.F();
  ASSERT_EQ(f.size(), 60u + 72u);
  EXPECT_EQ(Join(f, 28, 32), "0.00,0.00,0.00,0.00,0.00");
  // From 2011, 8 per cent is written as code 2 with rate 8.00, the 12 bucket with 0.60 VAT on
  // 10.00 as code 2 with rate 6.00, and 23 per cent as code 0; fields 28-32 stay zero.
  EXPECT_EQ(Join(f, 61, 72), "2,8.00,100.00,8.00,2,6.00,10.00,0.60,0,23.00,100.00,23.00");
  // A 23 per cent bucket whose VAT is within a grosz of 22 per cent stays in 29/32.
  x.w.b = Buckets{};
  x.w.b.n22 = 1, x.w.b.p22 = 0.23;
  f = x.F();
  EXPECT_EQ(Join(f, 29, 32), "1.00,0.00,0.00,0.23");
  EXPECT_EQ(Join(f, 61, 64), "0,0.00,0.00,0.00");
}

TEST(RegisterLine, AllBucketsZeroGiveSevenUnusedGroups) {
  Fixture x = Sale();
  x.w.b = Buckets{};
  auto f = x.F();
  ASSERT_EQ(f.size(), 60u + 28u + 3u);
  // Fields 61 to 88, taken in steps of four, are the seven groups, each with code 0 and zero
  // amounts.
  for (size_t i = 61; i <= 88; i += 4) EXPECT_EQ(Join(f, i, i + 3), "0,0.00,0.00,0.00");
  EXPECT_EQ(f[39], "0.00");
}

TEST(RegisterLine, TailVariants) {
  Fixture x = Sale();
  // Positions 1, 3 and 13 of jpk_xx and positions 1, 3 and 12 of gtu are set. The gtu "T" counts
  // as set, which is what yields GTU_1;GTU_3;GTU_12;SW;TP;MPP below.
  x.w.jpk_xx = "1 1" + std::string(9, ' ') + "1       ";
  x.w.gtu = "1 T        1 ";
  // Default from September 2020: seven groups and three quoted texts.
  EXPECT_EQ(x.F().size(), 60u + 28u + 3u);
  // VAT_R.NEW: one quoted list of codes.
  x.s.markers.vat_r_new = true;
  auto f = x.F();
  ASSERT_EQ(f.size(), 89u);
  EXPECT_EQ(f[88], "\"GTU_1;GTU_3;GTU_12;SW;TP;MPP\"");
  // VAT_R.---: eighteen groups.
  x.s.markers.vat_r_new = false;
  x.s.markers.vat_r_old = true;
  EXPECT_EQ(x.F().size(), 60u + 72u);
  // Before September 2020 the markers do not matter.
  x.s.markers.vat_r_old = false;
  x.s.markers.vat_r_new = true;
  x.s.hh = "20\\08";
  EXPECT_EQ(x.F().size(), 60u + 72u);
  // A header that is neither sale nor purchase ends after field 49.
  x.h.s_z = "D";
  f = x.F();
  ASSERT_EQ(f.size(), 49u);
  EXPECT_EQ(f[47], "\"A\"");
}

TEST(RegisterLine, DocumentType) {
  struct Case {
    std::optional<std::string> typ;
    const char* rd;
    const char* odbiorca;
    const char* s_z;
    const char* opis;
    const char* expected;
  };
  // Header types VAT RR, MK and WEW are written trimmed, VAT RR with an underscore. "XX" with a
  // header odbiorca starting "SD" gives FP. A purchase kind described "Skup ROLNIK" gives VAT_RR.
  // A missing typ_dok, or a blank one in the other cases, gives three blanks.
  const Case cases[] = {
      {"VAT RR", "FV ", "", "S", "", "\"VAT_RR\""},
      {"MK    ", "FV ", "", "S", "", "\"MK\""},
      {"WEW   ", "FV ", "", "S", "", "\"WEW\""},
      {"XX    ", "FV ", "SD 12", "S", "", "\"FP\""},
      {"      ", "WZ ", "SD 12", "S", "", "\"   \""},
      {"      ", "PZ ", "", "Z", "Skup ROLNIK", "\"VAT_RR\""},
      {std::nullopt, "FV ", "SD 12", "S", "", "\"   \""},
  };
  for (const Case& c : cases) {
    Fixture x = Sale();
    x.h.typ_dok = c.typ;
    x.h.rd = c.rd, x.h.odbiorca = c.odbiorca, x.h.s_z = c.s_z, x.k.opis = c.opis;
    auto f = x.F();
    EXPECT_EQ(f.back(), c.expected) << c.rd << " " << c.odbiorca;
  }
  // A fiscal receipt number gives RO.
  Fixture x = Sale();
  x.w.rd = "SD ", x.h.typ_dok = "      ";
  // RO comes from the work record's kind "SD " even though the header kind stays "FV ".
  EXPECT_EQ(x.F().back(), "\"RO\"");
}

TEST(RegisterLine, PaymentPairs) {
  struct Case {
    bool fiscal;
    const char* spz;
    bool kelsan, vat_r_c;
    const char* pair;
    const char* paid;
  };
  // Receipts paid P or G give 0,1. C with VAT_R.C gives 0,6, unless the firm name is the spaced
  // one in these cases, which gives 0,4, as G with that name does. The other invoices give 1,3.
  // Field 41 is the 123.00 gross for receipts and G, and zero otherwise. Field 39 is the document
  // date for receipts and the date plus tez for the rest.
  const Case cases[] = {
      {true, "P", false, false, "0,1", "123.00"}, {true, "C", false, true, "0,6", "123.00"},
      {true, "C", true, true, "0,4", "123.00"},   {false, "G", false, false, "0,1", "123.00"},
      {false, "G", true, false, "0,4", "123.00"}, {false, "C", false, true, "0,6", "0.00"},
      {false, "C", false, false, "1,3", "0.00"},  {false, "T", true, true, "1,3", "0.00"},
  };
  for (const Case& c : cases) {
    Fixture x = Sale();
    if (c.fiscal) x.w.rd = "SD ";
    x.h.spz = c.spz;
    x.s.firm_name = c.kelsan ? "P.H. K E L S A N" : "FIRMA";
    x.s.markers.vat_r_c = c.vat_r_c;
    auto f = x.F();
    EXPECT_EQ(Join(f, 37, 38), c.pair) << c.fiscal << c.spz << c.kelsan << c.vat_r_c;
    EXPECT_EQ(f[40], c.paid);
    EXPECT_EQ(f[38], c.fiscal ? "\"24/11/05\"" : "\"24/11/19\"");
  }
}

TEST(RegisterLine, RegisterNamesAndSwitches) {
  struct Case {
    const char* r_p;
    const char* s_z;
    const char* rd;
    const char* opis;
    const char* mag;
    const char* expected;
    bool cost;
  };
  // With ksg_rd off, the name follows the category. Corrections (r_p "K") get a K_ prefix. The
  // cost cases give KOSZT and set cost, other purchases ZAKUP, receipt kinds FISKA, and other
  // sales SPRZE. A kind described FAKTURA VAT is named by its trimmed kind.
  const Case cases[] = {
      {"P", "Z", "PK ", "Koszty", " ", "KOSZT", true},
      {"P", "Z", "FK ", "Faktura", "K", "KOSZT", true},
      {"K", "Z", "PK-", "", " ", "K_KOS", true},
      {"P", "Z", "PZ ", "Przyjecie", "1", "ZAKUP", false},
      {"K", "Z", "PZK", "", "1", "K_ZAK", false},
      {"R", "S", "SD ", "", " ", "FISKA", false},
      {"K", "S", "SD-", "", " ", "K_FIS", false},
      {"R", "S", "WZ ", "Wydanie", " ", "SPRZE", false},
      {"R", "S", "FV ", "FAKTURA VAT", " ", "FV", false},  // the kind of a FAKTUR kind
      {"K", "S", "FK ", "Korekta", " ", "K_SPR", false},
  };
  for (const Case& c : cases) {
    Fixture x = Sale();
    x.w.r_p = c.r_p, x.w.s_z = c.s_z, x.w.rd = c.rd;
    x.k.opis = c.opis, x.k.mag = c.mag;
    x.s.ksg_rd = false;
    RegisterCategory cat = CategoryOf(x.w, x.k, x.s);
    EXPECT_EQ(cat.name, c.expected) << c.rd;
    EXPECT_EQ(cat.cost, c.cost) << c.rd;
    EXPECT_TRUE(cat.written);
  }
  Fixture x = Sale();
  x.s.ksg_rd = false;
  // A kind's grupa names the register ahead of the category, and a typed group beats both; each is
  // trimmed.
  x.k.grupa = "SPRZ01  ";
  EXPECT_EQ(CategoryOf(x.w, x.k, x.s).name, "SPRZ01");
  x.s.typed_group = "REJ1    ";
  EXPECT_EQ(CategoryOf(x.w, x.k, x.s).name, "REJ1");
  // A switched-off category writes nothing, a blank switch neither.
  x.w.rd = "WZ ", x.k.opis = "Wydanie", x.k.grupa = std::nullopt, x.s.typed_group = "";
  x.s.sprze = "N";
  EXPECT_FALSE(RegisterLineWritten(x.w, x.k, x.s));
  x.s.sprze = " ";
  EXPECT_FALSE(RegisterLineWritten(x.w, x.k, x.s));
  x.s.ksg_rd = true;  // naming by kind checks no category
  EXPECT_TRUE(RegisterLineWritten(x.w, x.k, x.s));
  EXPECT_EQ(CategoryOf(x.w, x.k, x.s).name, "WZ");
  // A cost record writes 2 in field 10.
  x = Sale();
  x.w.r_p = "P", x.w.s_z = "Z", x.w.rd = "PK ", x.h.s_z = "Z";
  EXPECT_EQ(x.F()[9], "2");
}

TEST(RegisterLine, LettersConvertedOnlyInTheFirstEighteenFields) {
  Fixture x = Sale();
  x.h.nodb = "\xA4\xA5";          // A-ogonek, a-ogonek in 852
  x.h.oper = "\xA5";               // operator field 48 stays as it is
  x.c.modb = "\x9D\xF3" "dz";         // L-stroke, then a byte no mode maps
  // Mode 2 maps letters in fields 1 to 18 to plain ones and leaves unmapped bytes as they are.
  // Mode 5 rewrites the same name to other bytes, so the mode chooses the target.
  x.s.usun_pl = 2;
  auto f = x.F();
  EXPECT_EQ(f[13], "\"AA\"");
  EXPECT_EQ(f[17], "\"L\xF3" "dz\"");
  EXPECT_EQ(f[47], "\"\xA5\"");
  x.s.usun_pl = 5;
  EXPECT_EQ(x.F()[13], "\"\xA5\xB9\"");
}

TEST(RegisterLine, ContractorKnownUnknownAndAddressFromHeader) {
  Fixture x = Sale();
  // Contractor code DETAL blanks fields 15 to 18, and AB-FIZ01 blanks the second name line in
  // field 15.
  x.c.odb = "DETAL   ";
  auto f = x.F();
  EXPECT_EQ(Join(f, 15, 18), "\"\",\"\",\"\",\"\"");
  x.c.odb = "AB-FIZ01";
  EXPECT_EQ(x.F()[14], "\"\"");
  // Once the header carries odb POL1 and an address, fields 16-18 come from the header. Its quotes
  // are dropped here, unlike the name field, where they become *.
  x.h.odb = "POL1    ", x.h.uodb = "ul. \"Nowa\" 2", x.h.kodb = "11-111", x.h.modb = "Gdynia";
  f = x.F();
  EXPECT_EQ(Join(f, 16, 18), "\"ul. Nowa 2\",\"11-111\",\"Gdynia\"");
  // Without a name on the header the contractor's name is used.
  x = Sale();
  x.h.nodb = "   ";
  EXPECT_EQ(x.F()[13], "\"ALFA\"");
  // The quote and trailing blanks of unified_code are dropped, so field 13 reads "A000".
  x.unified = "A000\"   ";
  EXPECT_EQ(x.F()[12], "\"A000\"");
}

TEST(RegisterLine, ControlCharactersInTextFieldsBecomeBlanks) {
  Fixture x = Sale();
  x.h.nodb = "Firma\r\nAlfa";
  x.c.nodb1 = "Oddzial\tKrakow";
  x.c.modb = "Warszawa\x1A";
  const std::string line = x.Line();
  // Only the closing CR LF remains. The inner CR LF became two blanks, the tab and the 0x1A byte
  // one blank each, and the field count is unchanged.
  EXPECT_EQ(line.find('\r'), line.size() - 2) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  const auto f = Split(line);
  EXPECT_EQ(f[13], "\"Firma  Alfa\"");
  EXPECT_EQ(f[14], "\"Oddzial Krakow\"");
  EXPECT_EQ(f[17], "\"Warszawa \"");
  EXPECT_EQ(f.size(), Sale().F().size());
}

TEST(RegisterLine, CurrencyAndCounters) {
  Fixture x = Sale();
  x.h.kurs = 4.3215, x.h.waluta = "EUR", x.h.netto = 100, x.h.vat = 23;
  x.counter = 7;
  auto f = x.F();
  // Field 25 holds the header's gross of 123.00 (netto + vat) right-aligned in twelve places, then
  // the currency code, then the rate with six decimals in twelve places. The ksg_wal marker
  // empties the field.
  EXPECT_EQ(f[24], "\"      123.00EUR    4.321500\"");
  EXPECT_EQ(f[0], "7");
  EXPECT_EQ(f[41], "7");
  x.s.markers.ksg_wal = true;
  EXPECT_EQ(x.F()[24], "\"\"");
}

}  // namespace
}  // namespace serwis::export_
