// The register export job run as the KSG.EXE program runs it, on the sample
// firm's demonstration month (November 2024; today fixed at 2 December, so
// the period is the whole month). Expected lines were worked out by hand
// from the sample documents.
#include <gtest/gtest.h>

#include "export/job_fixture.h"

namespace serwis::export_ {
namespace {

using testing::JobFolder;

const std::string kFv1 =
    "0,\"FV\",\"24/11/04\",\"24/11/04\",\"1\",\"FV 1\",\"\",2,0,1,1,0,\"A001\",\"ALFA SP. Z O.O.\","
    "\"Oddzial Krakow\",\"ul. Prosta 1\",\"00-001\",\"Warszawa\",\"1234567890\",\"\",0,0,0,\"\",\"\","
    "0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,\"\",0.00,0.00,1,3,\"24/11/18\",177.00,0.00,0,0,"
    "0.00,0.00,0.00,0.00,\"A\",0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,"
    "2,8.00,50.00,4.00,0,23.00,100.00,23.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,"
    "0,0.00,0.00,0.00,0,0.00,0.00,0.00,\"     1       \",\"                    \",\"   \"";
// Two receipts of the 4th (one paid by card) merged; VAT recomputed from gross.
const std::string kSd04 =
    "0,\"SD\",\"24/11/04\",\"24/11/04\",\"1\",\"FIS 24/11/04\",\"\",2,0,1,1,0,\"\",\"DETAL\",\"\",\"\","
    "\"\",\"\",\"\",\"\",1,0,0,\"\",\"\",0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,\"\",0.00,0.00,0,1,"
    "\"24/11/04\",201.60,201.60,0,0,0.00,0.00,0.00,0.00,\"1\",0.00,0.00,0.00,0.00,0.00,0.00,0.00,"
    "0.00,0.00,0.00,0.00,0.00,2,8.00,50.00,4.00,0,23.00,120.00,27.60,0,0.00,0.00,0.00,"
    "0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,\"             \","
    "\"                    \",\"RO\"";
// Purchase: supplier's number and date, own kind+number in field 25, MPP flag.
const std::string kPz1 =
    "0,\"PZ\",\"24/11/08\",\"24/11/06\",\"1\",\"FV 123/2024\",\"\",1,0,1,1,0,\"D017\","
    "\"ALFA SP. Z O.O. - zakupy\",\"\",\"ul. Prosta 1\",\"00-001\",\"Warszawa\",\"1234567890\",\"\","
    "0,0,0,\"\",\"PZ 1\",0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,\"\",0.00,0.00,1,3,\"24/12/08\","
    "246.00,0.00,0,0,0.00,0.00,0.00,0.00,\"A\",0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,"
    "0.00,0.00,0,23.00,200.00,46.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,"
    "0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,\"             \",\"1           1       \","
    "\"   \"";
// Reverse charge in euro: 250 EUR at 4.25, VAT at 23 per cent of it.
const std::string kIu1 =
    "0,\"IU\",\"24/11/15\",\"24/11/15\",\"1\",\"INV-77\",\"\",1,0,1,1,0,\"D030\",\"SERVICES GMBH\","
    "\"\",\"Hauptstr. 1\",\"10115\",\"Berlin\",\"123456789\",\"\",0,0,0,\"\","
    "\"     1000.00EUR    4.250000\",0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,\"\",0.00,0.00,1,3,"
    "\"24/12/15\",1306.88,0.00,0,0,0.00,0.00,0.00,0.00,\"A\",0.00,0.00,0.00,0.00,0.00,0.00,0.00,"
    "0.00,0.00,0.00,0.00,0.00,0,23.00,1062.50,244.38,0,0.00,0.00,0.00,0,0.00,0.00,0.00,"
    "0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,\"             \","
    "\"                    \",\"   \"";
// Simplified bill: its 23 per cent line becomes not subject to VAT.
const std::string kRu1 =
    "0,\"RU\",\"24/11/26\",\"24/11/26\",\"1\",\"RU 1\",\"\",2,0,1,1,0,\"A001\",\"ALFA SP. Z O.O.\","
    "\"Oddzial Krakow\",\"ul. Prosta 1\",\"00-001\",\"Warszawa\",\"1234567890\",\"\",0,0,0,\"\",\"\","
    "61.50,0.00,0.00,0.00,0.00,0.00,0.00,0.00,\"\",0.00,0.00,0,1,\"24/11/26\",61.50,61.50,0,0,"
    "0.00,0.00,0.00,0.00,\"A\",0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,"
    "4,0.00,61.50,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,0,0.00,0.00,0.00,"
    "0,0.00,0.00,0.00,0,0.00,0.00,0.00,\"             \",\"                    \",\"   \"";

// Register names of the lines, in file order.
std::vector<std::string> Names(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    size_t a = l.find('"'), b = l.find('"', a + 1);
    out.push_back(l.substr(a + 1, b - a - 1));
  }
  return out;
}

TEST(ExportJob, DemoMonthRegister) {
  JobFolder f;
  EXPECT_EQ(f.Run("{PGDN}{ESC}"), 0);
  std::vector<std::string> l = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(l.size(), 15u);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"FV", "SD", "FV", "SD", "FV", "FK", "PZ", "PK",
                                                "SD", "FKZ", "IU", "KZ", "FV", "WZ", "RU"}));
  EXPECT_EQ(l[0], kFv1);
  EXPECT_EQ(l[1], kSd04);
  EXPECT_EQ(l[6], kPz1);
  EXPECT_EQ(l[10], kIu1);
  EXPECT_EQ(l[14], kRu1);
  // The file ends with CR LF after the last line.
  std::string text = f.Read("C/VAT/VAT_R.TXT");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // The work tables stay in the station folder; the mode is saved.
  EXPECT_TRUE(f.Exists("rob/ddd01.dbf"));
  EXPECT_TRUE(f.Exists("rob/ddd_t01.dbf"));
}

TEST(ExportJob, EachReceiptStaysARecordWithTheMarker) {
  JobFolder f;
  f.Touch("KSG_SD1.TXT");
  f.Run("{PGDN}{ESC}");
  std::vector<std::string> l = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(l.size(), 16u);  // four receipts instead of three merged days
  EXPECT_EQ(Names(l)[1], "SD");
  EXPECT_EQ(Names(l)[2], "SD");
  // Still a fiscal record: the number is the day's, the VAT as stored.
  EXPECT_NE(l[1].find("\"FIS 24/11/04\""), std::string::npos);
  EXPECT_NE(l[1].find(",24.60,24.60,"), std::string::npos);
}

TEST(ExportJob, AppendModeKeepsThePreviousFile) {
  JobFolder f;
  // Mode N with no previous file behaves as overwrite.
  const std::string keys_n = "{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}N{PGDN}{ESC}";
  f.Run(keys_n);
  const std::string first = f.Read("C/VAT/VAT_R.TXT");
  ASSERT_EQ(f.Lines("C/VAT/VAT_R.TXT").size(), 15u);
  EXPECT_FALSE(f.Exists("C/VAT/VAT_R.BAK"));
  f.Run(keys_n);
  const std::string both = f.Read("C/VAT/VAT_R.TXT");
  EXPECT_EQ(both, first + first);
  EXPECT_FALSE(f.Exists("C/VAT/VAT_R.BAK"));
  // Mode T overwrites.
  f.Run("{PGDN}{ESC}");
  EXPECT_EQ(f.Read("C/VAT/VAT_R.TXT"), first);
}

TEST(ExportJob, SplitByDay) {
  JobFolder f;
  f.Touch("VAT_R_DD.TXT");
  f.Run("{PGDN}{ESC}");
  const std::vector<std::string> all = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(all.size(), 15u);
  EXPECT_EQ(f.Lines("C/VAT/VAT_R04.TXT"), (std::vector<std::string>{all[0], all[1]}));
  EXPECT_EQ(f.Lines("C/VAT/VAT_R12.TXT"), (std::vector<std::string>{all[7], all[8]}));
  EXPECT_EQ(f.Lines("C/VAT/VAT_R26.TXT"), (std::vector<std::string>{all[14]}));
  EXPECT_FALSE(f.Exists("C/VAT/VAT_R01.TXT"));
}

TEST(ExportJob, ConversionModeOnPolishNames) {
  JobFolder f;
  // The cursor starts on the period; six fields on is the conversion mode.
  f.Run("{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}2{PGDN}{ESC}");
  std::vector<std::string> l = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(l.size(), 15u);
  EXPECT_NE(l[2].find(",\"A003\",\"Sklep *ZOLw*; LOdZ\",\"\",\"ul. SlAska 3\",\"90-003\",\"LOdZ\","),
            std::string::npos)
      << l[2];
  // Mode 5 is saved but the register is written without conversion.
  f.Run("{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}5{PGDN}{ESC}");
  l = f.Lines("C/VAT/VAT_R.TXT");
  EXPECT_NE(l[2].find("\"ul. \x97l\xA5ska 3\""), std::string::npos) << l[2];
  EXPECT_NE(f.Read("parametr.mem").find(std::string("J_USUN_PL\0", 10)), std::string::npos);
}

TEST(ExportJob, CategorySwitchesAndNamesByClass) {
  JobFolder f;
  // Naming by class (N), then the sales switch off.
  f.Run("{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}N{ENTER}N{PGDN}{ESC}");
  std::vector<std::string> l = f.Lines("C/VAT/VAT_R.TXT");
  EXPECT_EQ(Names(l), (std::vector<std::string>{"FISKA", "FISKA", "FK", "ZAKUP", "KOSZT", "FISKA",
                                                "KOSZT", "ZAKUP", "K_ZAK"}));
}

TEST(ExportJob, RefusalsWriteNothing) {
  struct Case {
    const char* what;
    const char* keys;
  };
  const Case cases[] = {
      {"unknown kind", "{ENTER}{ENTER}XX {PGDN}{ESC}"},
      {"kind of another class", "{ENTER}{ENTER}MM {PGDN}{ESC}"},
      {"no lines from the start", "27.11.2024{ENTER}{PGDN}{ESC}"},
      {"Esc in the form", "{ESC}"},
      {"purchase basis abandoned", "{ENTER}{ENTER}PZ {PGDN}{ESC}{ESC}"},
  };
  for (const Case& c : cases) {
    JobFolder f;
    f.Run(c.keys);
    EXPECT_FALSE(f.Exists("C/VAT/VAT_R.TXT")) << c.what;
  }
  // A purchase kind with its basis chosen exports that kind only.
  JobFolder f;
  f.Run("{ENTER}{ENTER}PZ {PGDN}{ENTER}{ESC}");
  EXPECT_EQ(Names(f.Lines("C/VAT/VAT_R.TXT")), (std::vector<std::string>{"PZ"}));
}

TEST(ExportJob, CashFileKasabuf) {
  JobFolder f;
  f.Run("{ENTER}{ENTER}KP {PGDN}{ESC}");
  const std::string sd = "\"SD - sprzedaz detaliczna (paragony)\",\"DETAL\",\"A\",";
  const std::string expected =
      "1,\"24/11/04\",\"12:00:00\",1,\"DETAL   \",\"SD\",4,\"/VAT\"," + sd + "24.60,0,0,0\r\n"
      "1,\"24/11/05\",\"10:30:00\",1,\"A003    \",\"FV\",2,\"/VAT\",\"\",\"Sklep \xBE\xA2\x88w; "
      "\x9D\xA2" "d\xAB\",\"A\",123.00,0,0,0\r\n"
      "1,\"24/11/05\",\"12:00:00\",1,\"DETAL   \",\"SD\",5,\"/VAT\"," + sd + "123.00,0,0,0\r\n"
      "1,\"24/11/10\",\"16:00:00\",1,\"A002    \",\"KP\",1,\"/VAT\",\"Wplata za FV 4\","
      "\"BETA S.A.\",\"A\",500.00,0,0,0\r\n"
      "1,\"24/11/11\",\"16:30:00\",2,\"DETAL   \",\"KW\",1,\"/VAT\",\"Zakup znaczkow\",\"DETAL\","
      "\"A\",20.00,0,0,0\r\n"
      "1,\"24/11/12\",\"15:00:00\",2,\"D020    \",\"PK\",1,\"/VAT\",\"E/11/2024\",\"ENERGIA S.A.\","
      "\"A\",369.00,0,0,0\r\n"
      "1,\"24/11/12\",\"12:00:00\",1,\"DETAL   \",\"SD\",12,\"/VAT\"," + sd + "10.80,0,0,0\r\n"
      "1,\"24/11/26\",\"14:00:00\",1,\"A001    \",\"RU\",1,\"/VAT\",\"\",\"ALFA SP. Z O.O.\",\"A\","
      "61.50,0,0,0\r\n";
  EXPECT_EQ(f.Read("C/VAT/KASABUF.TXT"), expected);
  EXPECT_FALSE(f.Exists("C/VAT/VAT_R.TXT"));
}

TEST(ExportJob, ContractorUnificationAndItsReport) {
  JobFolder f;
  f.Touch("NIP1.TXT");
  f.Run("{PGDN}{ESC}{ESC}");
  std::vector<std::string> l = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(l.size(), 15u);
  EXPECT_NE(l[6].find(",1,1,0,\"A001\",\"ALFA SP. Z O.O. - zakupy\","), std::string::npos) << l[6];
  const std::string report = f.Read("rob/wydruk01.prn");
  EXPECT_NE(report.find("STARY KOD| NOWY KOD | NIP          "), std::string::npos);
  EXPECT_NE(report.find("         |          |              \r\nD017     | A001     | 1234567890"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("D020"), std::string::npos);
}

}  // namespace
}  // namespace serwis::export_

namespace serwis::export_ {
namespace {

// The same documents in November 2010: the buckets carry the old rates.
TEST(ExportJob, MonthBefore2011) {
  JobFolder f(0, 2010, 11);
  f.Run("{PGDN}{ESC}", "2010-12-02");
  std::vector<std::string> l = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(l.size(), 15u);
  const std::string unused = ",0,0.00,0.00,0.00";
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += unused;
  // FV 1: 8 and 23 per cent stand in fields 28-32 as they are; both also
  // go to the rate groups, their VAT not being 7 or 22 per cent; 18 groups.
  EXPECT_NE(l[0].find(",0.00,0.00,50.00,100.00,0.00,4.00,23.00,0.00,\"\","), std::string::npos)
      << l[0];
  EXPECT_EQ(l[0].substr(l[0].size() - 39 - sixteen.size()),
            ",2,8.00,50.00,4.00,0,23.00,100.00,23.00" + sixteen);
  // The merged day of the 4th recomputed at 22 and 7 per cent: 147.60
  // gross gives VAT 26.62, 54.00 gives 3.53.
  EXPECT_NE(l[1].find(",0.00,0.00,50.47,120.98,0.00,3.53,26.62,0.00,\"\","), std::string::npos)
      << l[1];
  // No simplified-bill repair before 2011: the RU line keeps its VAT.
  EXPECT_NE(l[14].find(",0.00,0.00,0.00,50.00,0.00,0.00,11.50,0.00,\"\","), std::string::npos)
      << l[14];
}

TEST(ExportJob, ConversionModesZeroToFive) {
  const std::string cases[] = {
      "Sklep *\xBE\xA2\x88w*; \x9D\xA2" "d\xAB",  // 0: as stored (852)
      "Sklep *\xBEO\x88w*; \x9DO" "d\xAB",        // 1: Mazovia letters only
      "Sklep *ZOLw*; LOdZ",                         // 2: 852 to plain
      "Sklep *\xBE\xE0\x88w*; \x9D\xE0" "d\xAB",  // 3: Mazovia to 852 capitals
      "Sklep *\xA1\xA3\x9Cw*; \x9C\xA3" "d\xA0",  // 4: 852 to Mazovia capitals
      "Sklep *\xBE\xA2\x88w*; \x9D\xA2" "d\xAB",  // 5: saved, not applied here
  };
  JobFolder f;
  for (int mode = 0; mode <= 5; ++mode) {
    f.Run("{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}" + std::to_string(mode) + "{PGDN}{ESC}");
    std::vector<std::string> l = f.Lines("C/VAT/VAT_R.TXT");
    ASSERT_EQ(l.size(), 15u) << mode;
    EXPECT_NE(l[2].find(",\"A003\",\"" + cases[mode] + "\","), std::string::npos)
        << "mode " << mode << ": " << l[2];
  }
}

}  // namespace
}  // namespace serwis::export_

namespace serwis::export_ {
namespace {

TEST(ExportJob, AllSalesOrAllPurchases) {
  JobFolder f;
  f.Run("{ENTER}{ENTER}Z{PGDN}{ESC}");
  EXPECT_EQ(Names(f.Lines("C/VAT/VAT_R.TXT")),
            (std::vector<std::string>{"PZ", "PK", "FKZ", "IU", "KZ"}));
  f.Run("{ENTER}{ENTER}S{PGDN}{ESC}");
  EXPECT_EQ(Names(f.Lines("C/VAT/VAT_R.TXT")),
            (std::vector<std::string>{"FV", "SD", "FV", "SD", "FV", "FK", "SD", "FV", "WZ", "RU"}));
}

}  // namespace
}  // namespace serwis::export_

namespace serwis::export_ {
namespace {

// "?" in the conversion field asks in a menu; the choice is the mode.
TEST(ExportJob, ConversionModeChosenFromTheHelpMenu) {
  JobFolder f;
  f.Run("{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}?{PGDN}2{ESC}");
  std::vector<std::string> l = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(l.size(), 15u);
  EXPECT_NE(l[2].find("\"Sklep *ZOLw*; LOdZ\""), std::string::npos) << l[2];
  // Esc in the menu gives mode 0.
  f.Run("{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}?{PGDN}{ESC}{ESC}");
  l = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(l.size(), 15u);
  EXPECT_NE(l[2].find("\"Sklep *\xBE\xA2\x88w*; \x9D\xA2" "d\xAB\""), std::string::npos) << l[2];
}

}  // namespace
}  // namespace serwis::export_
