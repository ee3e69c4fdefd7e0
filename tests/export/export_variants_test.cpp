// Installation variants of the register and cash exports on the sample
// month: the 2020 tails, the second accounting program's UTF-16 files, the
// two-line cash format and the accounting program's contractor codes.
#include <gtest/gtest.h>

#include "export/job_fixture.h"
#include "store/dbf_table.h"

namespace serwis::export_ {
namespace {

using testing::JobFolder;

size_t Fields(const std::string& line) {
  size_t n = 1;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) ++n;
  }
  return n;
}

// The 8-bit text of a UTF-16 BE file whose characters are all below 0x100.
std::string Narrow(const std::string& utf16, bool* ok) {
  *ok = utf16.size() >= 2 && utf16[0] == '\xFE' && utf16[1] == '\xFF' && utf16.size() % 2 == 0;
  std::string out;
  for (size_t i = 2; i + 1 < utf16.size(); i += 2) {
    if (utf16[i] != '\0') *ok = false;
    out.push_back(utf16[i + 1]);
  }
  return out;
}

TEST(ExportVariants, Tails2020) {
  JobFolder f;
  f.Touch("VAT_R.NEW");
  f.Run("{PGDN}{ESC}");
  std::vector<std::string> l = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(l.size(), 15u);
  const std::string end = ",0,0.00,0.00,0.00";
  EXPECT_EQ(l[0].substr(l[0].size() - 8), ",\"GTU_6\"");
  EXPECT_EQ(l[1].substr(l[1].size() - 5), ",\"RO\"");
  EXPECT_EQ(l[6].substr(l[6].size() - end.size() - 6), end + ",\"MPP\"");
  EXPECT_EQ(Fields(l[6]), 89u);
  f.Touch("VAT_R.---");  // the new form wins over the old one
  f.Run("{PGDN}{ESC}");
  EXPECT_EQ(Fields(f.Lines("C/VAT/VAT_R.TXT")[6]), 89u);
  std::remove((f.path() / "VAT_R.NEW").c_str());
  f.Run("{PGDN}{ESC}");
  l = f.Lines("C/VAT/VAT_R.TXT");
  EXPECT_EQ(Fields(l[6]), 60u + 72u);
  EXPECT_EQ(l[6].substr(l[6].size() - end.size()), end);
}

TEST(ExportVariants, SecondAccountingProgramInUtf16) {
  JobFolder f;
  f.Touch("TAVIO.TXT");
  f.Run("");
  bool ok = false;
  const std::string raw = f.Read("TAVIO/VAT_R.TXT");
  const std::string reg = Narrow(raw, &ok);
  ASSERT_FALSE(reg.empty());
  EXPECT_EQ(raw.substr(0, 2), "\xFE\xFF");
  EXPECT_EQ(reg.substr(0, 7), "1,\"FV\",");
  EXPECT_NE(reg.find("\r\n2,\"SD\","), std::string::npos);
  // The register is written without letter conversion: the code page 852
  // bytes pass into UTF-16 as if they were Windows 1250 (852 a-ogonek A5
  // reads as the 1250 A-ogonek).
  EXPECT_NE(reg.find("\"Sklep *\xBE\xA2\x88w*; \x9D\xA2" "d\xAB\""), std::string::npos);
  EXPECT_NE(raw.find(std::string("\x00\x97\x00l\x01\x04\x00s", 8)), std::string::npos);
  // The supplier D017 shares A001's tax number and is written as A001.
  EXPECT_NE(reg.find(",\"A001\",\"ALFA SP. Z O.O. - zakupy\","), std::string::npos);
  EXPECT_NE(reg.find(",15,0,0.00,0.00,0.00,0.00,\"A\","), std::string::npos);  // counter twice
  // The cash file: two-line format in zloty as PLN, letters 852 -> 1250 -> UTF-16.
  const std::string cash = f.Read("TAVIO/KASADOKH.TXT");
  ASSERT_GE(cash.size(), 2u);
  EXPECT_EQ(cash.substr(0, 4), std::string("\xFE\xFF\x00" "1", 4));
  EXPECT_NE(cash.find(std::string("\x01\x7C\x00\xF3\x01\x42\x00w", 8)), std::string::npos);
  bool plain = false;
  std::string text = Narrow(cash, &plain);
  EXPECT_NE(text.find("\"PLN\""), std::string::npos);
  EXPECT_EQ(text.find("\"ZL\""), std::string::npos);
  // With ZOREN.--- the work files are copied unchanged.
  JobFolder g;
  g.Touch("TAVIO.TXT");
  g.Touch("ZOREN.---");
  g.Run("");
  EXPECT_EQ(g.Read("TAVIO/VAT_R.TXT").substr(0, 7), "1,\"FV\",");
  EXPECT_EQ(g.Read("TAVIO/KASADOKH.TXT"), g.Read("rob/kasa_.txt"));
}

TEST(ExportVariants, KasadokhFormat) {
  JobFolder f;
  f.Touch("KASADOKH.KSG");
  f.Run("{ENTER}{ENTER}KP {PGDN}{ESC}");
  std::vector<std::string> l = f.Lines("C/VAT/KASADOKH.TXT");
  // In date, kind and payment order: the 4th's card and cash receipt sums,
  // FV 2 and the 5th's receipts, KP and KW (one line each), PK 1 and the
  // 12th's receipts, RU 1; two lines per entry otherwise.
  ASSERT_EQ(l.size(), 16u);
  EXPECT_EQ(l[0], "1,81761,177.00,0.00,\"ZL\",\"SD-0\",\"A\",0,2,0,3,\"KP\",0,\"\",\"KASA\","
                  "\"DETAL\",\"DETAL\",\"SD-0\"");
  EXPECT_EQ(l[1], "0,81761,177.00,0.00,\"ZL\",\"SD-0\",\"A\",0,2,-101,7,\"\",0,\"\",\"\",\"\","
                  "\"\",\"\"");
  EXPECT_EQ(l[8], "1,81767,500.00,0.00,\"ZL\",\"\",\"A\",0,0,0,3,\"KP\",1,\"\",\"KASA\",\"A002\","
                   "\"BETA S.A.\",\"Wplata za FV 4\"");
  EXPECT_EQ(l[9], "1,81768,20.00,0.00,\"ZL\",\"\",\"A\",0,0,0,4,\"KW\",1,\"\",\"KASA\",\"\","
                   "\"DETAL\",\"Zakup znaczkow\"");
  EXPECT_EQ(l[10], "1,81769,369.00,0.00,\"ZL\",\"PK-1\",\"A\",0,7,0,4,\"KW\",1,\"\",\"KASA\","
                   "\"D020\",\"ENERGIA S.A.\",\"PK-1\"");
  // The accounting program's own codes by tax number.
  std::unique_ptr<store::DbfTable> t;
  std::filesystem::create_directories(f.path() / "vat_ksg");
  const std::string host = (f.path() / "vat_ksg" / "vat_ksg.dbf").string();
  ASSERT_TRUE(store::DbfTable::Create(host, {{"ODB", 'C', 8, 0, 0}, {"ODB_KSG", 'C', 10, 0, 0},
                                             {"NIP", 'C', 13, 0, 0}})
                  .ok());
  ASSERT_TRUE(store::DbfTable::Open(host, true, &t).ok());
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->Put(1, runtime::Value("  KSGBETA")).ok());
  ASSERT_TRUE(t->Put(2, runtime::Value("  5260001122")).ok());
  ASSERT_TRUE(t->Close().ok());
  f.Run("{ENTER}{ENTER}KP {PGDN}{ESC}");
  l = f.Lines("C/VAT/KASADOKH.TXT");
  ASSERT_EQ(l.size(), 16u);
  EXPECT_NE(l[8].find(",\"KASA\",\"KSGBETA\",\"BETA S.A.\","), std::string::npos) << l[8];
  // With KP_KW.KSG every entry is one line ending with the tax number.
  f.Touch("KP_KW.KSG");
  f.Run("{ENTER}{ENTER}KP {PGDN}{ESC}");
  l = f.Lines("C/VAT/KASADOKH.TXT");
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[0].substr(l[0].size() - 3), ",\"\"");
  EXPECT_EQ(l[4].substr(l[4].size() - 13), ",\"5260001122\"");
}

}  // namespace
}  // namespace serwis::export_

namespace serwis::export_ {
namespace {

// A header entered twice (same kind and number, warehouse set) is deleted
// by the cash export and written once.
TEST(ExportVariants, DuplicateHeaderDeletedByTheCashExport) {
  JobFolder f;
  const std::string base = (f.path() / "24" / "11").string();
  {
    std::unique_ptr<store::DbfTable> t;
    ASSERT_TRUE(store::DbfTable::Open(base + "/dowod.dbf", true, &t).ok());
    ASSERT_TRUE(t->OpenIndex(base + "/dowod1.ntx").ok());
    ASSERT_TRUE(t->OpenIndex(base + "/dowod2.ntx").ok());
    ASSERT_TRUE(t->SetOrder(1).ok());
    ASSERT_TRUE(t->Seek(runtime::Value("FV        2"), false).ok());
    ASSERT_TRUE(t->Found());
    std::vector<runtime::Value> copy;
    for (int i = 0; i < t->FieldCount(); ++i) copy.push_back(t->Get(i));
    ASSERT_TRUE(t->AppendBlank().ok());
    for (int i = 0; i < t->FieldCount(); ++i) ASSERT_TRUE(t->Put(i, copy[size_t(i)]).ok());
    ASSERT_TRUE(t->Close().ok());
  }
  f.Run("{ENTER}{ENTER}KP {PGDN}{ESC}");
  std::vector<std::string> l = f.Lines("C/VAT/KASABUF.TXT");
  ASSERT_EQ(l.size(), 8u);
  EXPECT_NE(l[1].find("\"FV\",2,"), std::string::npos);
  EXPECT_EQ(l[2].find("\"FV\",2,"), std::string::npos);
  std::unique_ptr<store::DbfTable> t;
  ASSERT_TRUE(store::DbfTable::Open(base + "/dowod.dbf", false, &t).ok());
  t->SetDeletedHidden(false);
  int deleted = 0;
  ASSERT_TRUE(t->GoTop().ok());
  for (; !t->Eof(); (void)t->Skip(1))
    if (t->Deleted()) ++deleted;
  EXPECT_EQ(deleted, 1);
}

// The contractor unification by tax number is an installation variant of
// the firm's name; a letter-spaced name counts the same as the plain one.
TEST(ExportVariants, FirmNameVariantCountsLetterSpaced) {
  const struct {
    const char* name;
    bool unified;
  } cases[] = {{"HURTOWNIA KELSAN", true}, {"H U R T  K E L S A N", true}, {"HURTOWNIA", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobFolder f;
    {
      std::unique_ptr<store::DbfTable> firm;
      ASSERT_TRUE(store::DbfTable::Open((f.path() / "firma.dbf").string(), true, &firm).ok());
      ASSERT_TRUE(firm->GoTop().ok());
      ASSERT_TRUE(firm->Put(firm->FieldIndex("NODB"), runtime::Value(c.name)).ok());
      ASSERT_TRUE(firm->Close().ok());
    }
    f.Run("{PGDN}{ESC}");
    EXPECT_TRUE(f.Exists("C/VAT/VAT_R.TXT"));
    EXPECT_EQ(f.Exists("rob/zooo_01.dbf"), c.unified);
  }
}

}  // namespace
}  // namespace serwis::export_
