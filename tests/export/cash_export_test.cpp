/*
 * Checks the cash exports. SplitDocumentText breaks a document text into letters, number and
 * suffix. KasabufLine and the KASADOKH line builders turn one CashEntry or CashRecord into
 * comma-separated text, shaped by the CashMarkers switches and a conversion mode. DRUK_KSG_KP_KW
 * writes a whole KASABUF file. The line builders are fed fixed records from Entry() and Record().
 * The file test builds an in-memory document table in work area 6, sets the public variables the
 * export reads and routes the global printer channel to out.txt, restoring work areas, printer and
 * working folder afterwards.
 */
#include "export/cash_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/conversions.h"
#include "runtime/memory_table.h"
#include "runtime/printer.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"

namespace serwis::export_ {
namespace {

using runtime::MakeDate;
using runtime::Value;

TEST(CashLines, DocumentTextParts) {
  struct Case {
    const char* text;
    const char* letters;
    long number;
    const char* suffix;
  };
  // Missing parts fall back to defaults: no letters give FV and no suffix gives /VAT (12345, WZ),
  // and no digits give number 0 (WZ). Letters are cut to six (ABCDEFGH becomes ABCDEF). In the
  // KP-A case only KP-A is kept, and the expected 1234567 equals the first eight digits 01234567.
  const Case cases[] = {
      {"FV      123/VAT", "FV", 123, "/VAT"},
      {"SD05/08", "SD", 5, "/08"},
      {"12345", "FV", 12345, "/VAT"},
      {"  kp KP-A 0123456789/X/Y", "KP-A", 1234567, "/X/Y"},
      {"ABCDEFGH 1", "ABCDEF", 1, "/VAT"},
      {"WZ", "WZ", 0, "/VAT"},
  };
  for (const Case& c : cases) {
    std::string letters, suffix;
    // Starts at -1, so a call that never writes the number fails every case, even WZ, which
    // expects 0.
    long number = -1;
    SplitDocumentText(c.text, &letters, &number, &suffix);
    EXPECT_EQ(letters, c.letters) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(suffix, c.suffix) << c.text;
  }
}

// One entry whose texts carry quotes, padding and a non-ASCII byte, so the expectations show what
// KasabufLine drops, trims or keeps.
CashEntry Entry() {
  CashEntry e;
  e.date = MakeDate(2024, 11, 5), e.time = "10:15:00", e.direction = 1, e.code = "A\"001   ";
  e.doctext = "FV      123/VAT", e.reference = "  ZAM 5  ";
  e.name = "Firma \"Alfa\" \xA5", e.oper = "A", e.amount = 123;
  e.tax_number = " 123-456-78-90 ";
  return e;
}

TEST(CashLines, KasabufLine) {
  CashMarkers m;
  // With default markers and mode 0, the date comes out as yy/mm/dd and quotes are dropped from
  // code and name. The reference is trimmed, the document text is split as SplitDocumentText does,
  // and the amount has two decimals, followed by three zeros and CR LF.
  EXPECT_EQ(*KasabufLine(Entry(), m, 0),
            "1,\"24/11/05\",\"10:15:00\",1,\"A001   \",\"FV\",123,\"/VAT\",\"ZAM 5\","
            "\"Firma Alfa \xA5\",\"A\",123.00,0,0,0\r\n");
  // kp_kw_ksg appends the tax number as bare digits, with blanks and dashes gone; mode 2 also
  // turns the name's last byte into A.
  m.kp_kw_ksg = true;
  std::string with_tax = *KasabufLine(Entry(), m, 2);
  EXPECT_NE(with_tax.find("\"Firma Alfa A\",\"A\",123.00,0,0,0,\"1234567890\"\r\n"),
            std::string::npos)
      << with_tax;
  m = CashMarkers{};
  // uwagikp writes the reference field empty.
  m.uwagikp = true;
  EXPECT_NE(KasabufLine(Entry(), m, 0)->find("\"/VAT\",\"\","), std::string::npos);
  m = CashMarkers{};
  // With kpkw the FV entry gives no line at all, while the same entry as a KP document does.
  m.kpkw = true;
  EXPECT_FALSE(KasabufLine(Entry(), m, 0).has_value());
  CashEntry kp = Entry();
  kp.doctext = "KP       7/VAT";
  EXPECT_TRUE(KasabufLine(kp, m, 0).has_value());
}

// A sale FV 123 of 123 gross (100 net + 23 VAT), contractor A001 whose name holds a comma and
// quotes.
CashRecord Record() {
  CashRecord r;
  r.r_p = "R", r.s_z = "S", r.rd = "FV ", r.nrd = "     123", r.mag = "1", r.spz = "G";
  r.odb = "A001    ", r.nodb = "Firma, \"X\"", r.oper = "A", r.regon = "123-456-78-90";
  r.date = MakeDate(2020, 1, 1), r.kwota = 123, r.netto = 100, r.vat = 23, r.recno = 2;
  return r;
}

TEST(CashLines, KasadokhSaleOrPurchase) {
  CashMarkers m;
  // A sale gives two lines. The first, flagged 1, carries the amount, kind 3/KP, register KASA and
  // the contractor code trimmed, with the comma in the name turned to a semicolon and the quotes
  // dropped. The second, flagged 0, carries -101 and 7 with empty texts. Kind and number join as
  // FV-123.
  EXPECT_EQ(KasadokhSaleLines(Record(), "A001    ", "", m, 0),
            "1,79992,123.00,0.00,\"ZL\",\"FV-123\",\"A\",0,2,0,3,\"KP\",123,\"\",\"KASA\","
            "\"A001\",\"Firma; X\",\"FV-123\"\r\n"
            "0,79992,123.00,0.00,\"ZL\",\"FV-123\",\"A\",0,2,-101,7,\"\",0,\"\",\"\",\"\",\"\","
            "\"\"\r\n");
  // A negative cash sale is a payment; a purchase paid is a payment too.
  CashRecord r = Record();
  // -50 is written as 50.00 with kind 4/KW, and a non-empty third argument, trimmed to REJ1,
  // stands where KASA stood.
  r.kwota = -50;
  std::string neg = KasadokhSaleLines(r, "A001    ", "REJ1    ", m, 0);
  EXPECT_NE(neg.find(",50.00,0.00,"), std::string::npos);
  EXPECT_NE(neg.find(",4,\"KW\",123,\"\",\"REJ1\","), std::string::npos);
  r = Record();
  // A purchase with a positive amount also gets kind 4/KW.
  r.s_z = "Z", r.r_p = "P";
  EXPECT_NE(KasadokhSaleLines(r, "A001    ", "", m, 0).find(",4,\"KW\","), std::string::npos);
  // Second accounting program: PLN; one line per entry with the tax number.
  m.tavio = true;
  // With tavio and kp_kw_ksg there is one line only: currency PLN, a blank contractor code written
  // as DETAL, and the tax number last. 15 is the comma, the quoted ten digits and CR LF.
  m.kp_kw_ksg = true;
  r = Record();
  r.odb = "        ";
  std::string one = KasadokhSaleLines(r, "        ", "", m, 0);
  EXPECT_EQ(one.find("\r\n"), one.size() - 2);
  EXPECT_NE(one.find("\"PLN\""), std::string::npos);
  EXPECT_NE(one.find("\"DETAL\""), std::string::npos);
  EXPECT_EQ(one.substr(one.size() - 15), ",\"1234567890\"\r\n");
  // Card-paid sale with CNAG.KSG: the amount is net + VAT.
  m = CashMarkers{};
  m.cnag = true;
  r = Record();
  // kwota is 0, so 246.00 can only come from netto 200 + vat 46.
  r.spz = "C", r.kwota = 0, r.netto = 200, r.vat = 46;
  EXPECT_NE(KasadokhSaleLines(r, "A001", "", m, 0).find("1,79992,246.00,"), std::string::npos);
}

TEST(CashLines, KasadokhOwnCashDocument) {
  CashMarkers m;
  CashRecord r = Record();
  // The own cash document keeps the sign of -20. Its number is trimmed on the left only, so 7
  // keeps two trailing blanks and stands unquoted. The empty name gives DETAL, and odbiorca,
  // trimmed and without quotes, is the last field.
  r.rd = "KW ", r.nrd = "     7  ", r.mag = "0", r.kwota = -20, r.odbiorca = " za \"paliwo\" ";
  r.nodb = "";
  EXPECT_EQ(KasadokhOwnLine(r, "A001    ", "", m, 0),
            "1,79992,-20.00,0.00,\"ZL\",\"\",\"A\",0,0,0,4,\"KW\",7  ,\"\",\"KASA\",\"A001\","
            "\"DETAL\",\"za paliwo\"\r\n");
  // The kind code follows the kind: KP gives 3, KW 4, BP 6.
  r.rd = "KP ";
  EXPECT_NE(KasadokhOwnLine(r, "A001", "", m, 0).find(",0,0,0,3,\"KP\","), std::string::npos);
  r.rd = "BP ";
  EXPECT_NE(KasadokhOwnLine(r, "A001", "", m, 0).find(",0,0,0,6,\"BP\","), std::string::npos);
}

// CR, LF and other control characters in the text of a document become
// blanks: every entry stays on its own line.
TEST(CashLines, ControlCharactersInTextsBecomeBlanks) {
  CashMarkers m;
  CashEntry e = Entry();
  // The CR LF in the name becomes two blanks, the tab one.
  e.name = "Firma\r\nAlfa", e.reference = "ZAM\t5";
  EXPECT_EQ(*KasabufLine(e, m, 0),
            "1,\"24/11/05\",\"10:15:00\",1,\"A001   \",\"FV\",123,\"/VAT\",\"ZAM 5\","
            "\"Firma  Alfa\",\"A\",123.00,0,0,0\r\n");
  CashRecord r = Record();
  r.nodb = "Firma\rX", r.nrd = "   12\n3 ";
  const std::string two = KasadokhSaleLines(r, "A001    ", "", m, 0);
  EXPECT_NE(two.find(",\"Firma X\","), std::string::npos) << two;
  EXPECT_NE(two.find(",\"FV-12 3\","), std::string::npos) << two;
  // Both \x1A and the closing CR LF turn into blanks.
  r.rd = "KP ", r.odbiorca = "za\x1A towar\r\n";
  const std::string own = KasadokhOwnLine(r, "A001    ", "", m, 0);
  // Trimmed before: the blanks of the line end stay inside the quotes.
  EXPECT_NE(own.find(",\"za  towar  \""), std::string::npos) << own;
  const std::pair<std::string, size_t> written[] = {{two, 2}, {own, 1}};
  for (const auto& [text, expected_lines] : written) {
    size_t lines = 0;
    // Walks each text byte by byte. Every CR must be followed by LF and counts as one line, and
    // any other byte below 0x20 fails the test.
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '\r') {
        ASSERT_EQ(text[i + 1], '\n') << text;
        ++lines, ++i;
      } else {
        EXPECT_GE(c, 0x20) << "at " << i << " of " << text;
      }
    }
    EXPECT_EQ(lines, expected_lines) << text;
  }
}

// The KASABUF export over in-memory headers: receipts summed per day,
// transfers left out, a negative cash sale as a payment.
TEST(CashExport, KasabufDaySumsAndDirections) {
  namespace fs = std::filesystem;
  // One folder per process id, made the working folder, so out.txt of separate runs lands apart.
  fs::path dir = fs::temp_directory_path() / ("kasabuf_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path old = fs::current_path();
  fs::current_path(dir);
  // The day-summed SD lines carry this time, while the FV line keeps its own R_CZAS.
  setenv("SERWIS_NOW", "12:00:00", 1);
  runtime::WorkAreas& areas = runtime::WorkAreas::Global();
  // Work areas are global, and earlier tests may have left tables open.
  areas.CloseAll();
  std::vector<runtime::FieldInfo> f = {
      {"R_P", 'C', 1, 0},  {"S_Z", 'C', 1, 0},  {"RD", 'C', 3, 0},       {"NRD", 'C', 8, 0},
      {"DATA", 'D', 8, 0}, {"MAG", 'C', 1, 0},  {"SPZ", 'C', 1, 0},      {"KWOTA", 'N', 16, 2},
      {"NETTO", 'N', 18, 4}, {"VAT", 'N', 14, 4}, {"ODB", 'C', 8, 0},    {"NODB", 'C', 50, 0},
      {"ODBIORCA", 'C', 254, 0}, {"REGON", 'C', 13, 0}, {"OPERATOR", 'C', 1, 0},
      {"R_CZAS", 'C', 8, 0}};
  auto t = std::make_unique<runtime::MemoryTable>(f);
  // Every row is dated November 2024 on the given day, with MAG 1, NETTO and VAT zero, operator B.
  auto add = [&](const char* r_p, const char* s_z, const char* rd, const char* nrd, int day,
                 const char* spz, double kwota, const char* czas, const char* nodb) {
    ASSERT_TRUE(t->AppendRecord({r_p, s_z, rd, nrd, MakeDate(2024, 11, day), "1", spz, kwota,
                                 0.0, 0.0, "", nodb, "", "", "B", czas})
                    .ok());
  };
  // Day 4 receipts 10 + 20 - 5 are expected as one 25.00 line numbered 4, the day.
  add("R", "S", "SD ", "00000001", 4, "G", 10, "08:00:00", "");
  add("R", "S", "SD ", "00000002", 4, "G", 20, "09:00:00", "");
  add("R", "S", "SD ", "00000003", 4, "G", -5, "09:30:00", "");
  // The negative FV is expected with direction 2 and 40.00. The PZ of day 5 and the FV of day 30,
  // after M_DO_DNIA, appear nowhere in the output.
  add("R", "S", "FV ", "     123", 5, "G", -40, "10:00:00", "Klient, \"Beta\"");
  add("P", "Z", "PZ ", "      12", 5, "P", 99, "11:00:00", "Dostawca");
  add("R", "S", "SD ", "00000004", 6, "G", 7.5, "18:00:00", "");
  add("R", "S", "FV ", "     124", 30, "G", 1, "", "Po okresie");
  runtime::MemoryTable* raw = t.get();
  ASSERT_TRUE(areas.Open(6, std::move(t), "DOWOD").ok());
  ASSERT_TRUE(raw->SetSeekKey("DTOS(data)", 6, areas).ok());
  runtime::Variables& v = runtime::Variables::Global();
  // A blank J_FV_SYMBO yields /VAT in every line; the second run shows a set value replacing it.
  for (auto& [name, value] :
       std::vector<std::pair<const char*, Value>>{{"M_OD_DNIA", MakeDate(2024, 11, 1)},
                                                  {"M_DO_DNIA", MakeDate(2024, 11, 29)},
                                                  {"M_RD", "KP "},
                                                  {"J_FV_SYMBO", "   "},
                                                  {"J_SD", "SD "},
                                                  {"J_SD_RAZEM", "T"},
                                                  {"J_DF", ""},
                                                  {"J_USUN_PL", "0"}})
    v.DeclarePublic(name), v.Set(name, value);
  runtime::PrinterChannel& p = runtime::PrinterChannel::Global();
  // The export writes through the printer channel. Console output is switched off while it runs,
  // and both settings are undone right after for later tests.
  ASSERT_TRUE(p.SetPrinterTo("out.txt").ok());
  p.SetPrinterOn(true);
  p.SetConsole(false);
  DRUK_KSG_KP_KW();
  p.SetPrinterOn(false);
  ASSERT_TRUE(p.SetPrinterTo("").ok());
  p.SetConsole(true);
  auto written = [] {
    std::ifstream in("out.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string text = written();
  EXPECT_EQ(text,
            "1,\"24/11/04\",\"12:00:00\",1,\"DETAL   \",\"SD\",4,\"/VAT\","
            "\"SD - sprzedaz detaliczna (paragony)\",\"DETAL\",\"B\",25.00,0,0,0\r\n"
            "1,\"24/11/05\",\"10:00:00\",2,\"DETAL   \",\"FV\",123,\"/VAT\",\"\","
            "\"Klient; Beta\",\"B\",40.00,0,0,0\r\n"
            "1,\"24/11/06\",\"18:00:00\",1,\"DETAL   \",\"SD\",6,\"/VAT\","
            "\"SD - sprzedaz detaliczna (paragony)\",\"DETAL\",\"B\",7.50,0,0,0\r\n");
  // A number suffix with a leading blank is trimmed on both sides.
  v.Set("J_FV_SYMBO", Value(" AB"));
  ASSERT_TRUE(p.SetPrinterTo("out.txt").ok());
  p.SetPrinterOn(true);
  p.SetConsole(false);
  DRUK_KSG_KP_KW();
  p.SetPrinterOn(false);
  ASSERT_TRUE(p.SetPrinterTo("").ok());
  p.SetConsole(true);
  std::string with_suffix = text;
  // Every quoted /VAT of the first run (6 bytes) becomes /AB; the rest must match byte for byte.
  for (size_t at; (at = with_suffix.find("\"/VAT\"")) != std::string::npos;)
    with_suffix.replace(at, 6, "\"/AB\"");
  EXPECT_EQ(written(), with_suffix);
  // Leaves the temp folder before removing it.
  areas.CloseAll();
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace serwis::export_
