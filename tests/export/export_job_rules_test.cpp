// Rules of the register export that reach the written files, each run as
// KSG.EXE on the sample month (documents in file order: FV 1, SD, FV 2, SD,
// FV 3, FK 1, PZ 1, PK 1, SD, FKZ 1, IU 1, KZ 1, FV 4, WZ 1, RU 1), and the
// order of its effects: nothing stored or written before every
// precondition holds.
#include <gtest/gtest.h>

#include <functional>

#include "export/job_fixture.h"
#include "runtime/conversions.h"

namespace serwis::export_ {
namespace {

using runtime::Value;
using testing::JobFolder;

const std::string kRu1 = "RU        1";
const std::string kFk1 = "FK        1";

// Register names of the lines, in file order.
std::vector<std::string> Names(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    size_t a = l.find('"'), b = l.find('"', a + 1);
    out.push_back(l.substr(a + 1, b - a - 1));
  }
  return out;
}

// The 8-bit text of a UTF-16 BE file whose characters are all below 0x100.
std::string Narrow(const std::string& utf16) {
  std::string out;
  for (size_t i = 2; i + 1 < utf16.size(); i += 2) out.push_back(utf16[i + 1]);
  return out;
}

std::string Text(const Value& v) { return v.is_char() ? v.str() : "?"; }
double Number(const Value& v) { return v.is_num() ? v.num() : -1; }

// The line of FV 4: net 80 exempt, 20 not subject, 40 at 0 per cent and
// 100 + 5 VAT at 5 per cent ("Chleb", goods group KAUCJA), 245.00 gross.
std::string Fv4(JobFolder& f) {
  for (const std::string& l : f.Lines("C/VAT/VAT_R.TXT"))
    if (l.find("\"FV 4\"") != std::string::npos) return l;
  return "";
}

struct RuleCase {
  const char* what;
  std::function<void(JobFolder&)> prepare;
  std::string keys;
  std::function<void(JobFolder&)> check;
};

TEST(ExportRules, WhatReachesTheWrittenFiles) {
  const std::string mode_keys = "{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}";
  const RuleCase cases[] = {
      {"a line dated in the period but outside the month code is left out",
       [](JobFolder& f) {
         // October's folder is there, so the start date can be in October.
         JobFolder october(0, 2024, 10);
         std::filesystem::copy(october.path() / "24" / "10", f.path() / "24" / "10",
                               std::filesystem::copy_options::recursive);
         f.Edit("dow", kFk1, {{"DATA", Value(runtime::MakeDate(2024, 10, 28))}});
       },
       "25102024{ENTER}{PGDN}{ESC}",
       [](JobFolder& f) {
         const auto l = f.Lines("C/VAT/VAT_R.TXT");
         EXPECT_EQ(l.size(), 14u);
         for (const std::string& name : Names(l)) EXPECT_NE(name, "FK");
       }},
      {"excluded index prefix (M_OPA)", nullptr, "{UP}{UP}{UP}K00{PGDN}{ESC}",
       [](JobFolder& f) {
         EXPECT_EQ(Names(f.Lines("C/VAT/VAT_R.TXT")),
                   (std::vector<std::string>{"FV", "SD", "FV", "SD", "FV", "FK", "PZ", "SD", "KZ",
                                             "FV", "WZ", "RU"}));
       }},
      {"goods group KAUCJA excluded by default with KAUCJA.TXT",
       [](JobFolder& f) { f.Touch("KAUCJA.TXT"); }, "{PGDN}{ESC}",
       [](JobFolder& f) {
         EXPECT_NE(Fv4(f).find(",140.00,"), std::string::npos) << Fv4(f);
         EXPECT_EQ(Fv4(f).find(",245.00,"), std::string::npos) << Fv4(f);
       }},
      {"goods group filter cleared in the form", [](JobFolder& f) { f.Touch("KAUCJA.TXT"); },
       "{UP}{UP}{CTRL_Y}{PGDN}{ESC}",
       [](JobFolder& f) { EXPECT_NE(Fv4(f).find(",245.00,"), std::string::npos) << Fv4(f); }},
      {"word in the line name excluded (M_NAZWA)", nullptr, "{UP}NP{PGDN}{ESC}",
       [](JobFolder& f) {
         EXPECT_NE(Fv4(f).find(",225.00,"), std::string::npos) << Fv4(f);
         EXPECT_EQ(f.Lines("C/VAT/VAT_R.TXT").size(), 15u);
       }},
      {"mode 5: saved as 5, the register written without conversion", nullptr,
       mode_keys + "5{PGDN}{ESC}",
       [](JobFolder& f) {
         const auto l = f.Lines("C/VAT/VAT_R.TXT");
         ASSERT_EQ(l.size(), 15u);
         EXPECT_NE(l[2].find("\"Sklep *\xBE\xA2\x88w*; \x9D\xA2" "d\xAB\""), std::string::npos)
             << l[2];
         // The settings file: a 32-byte entry head, then the value.
         const std::string mem = f.Read("parametr.mem");
         const size_t at = mem.find(std::string("J_USUN_PL\0", 10));
         ASSERT_LT(at + 32, mem.size());
         EXPECT_EQ(mem[at + 32], '5');
       }},
      {"mode 5: the cash file written without conversion", nullptr,
       "{ENTER}{ENTER}KP {ENTER}{ENTER}{ENTER}{ENTER}5{PGDN}{ESC}",
       [](JobFolder& f) {
         const std::string cash = f.Read("C/VAT/KASABUF.TXT");
         EXPECT_NE(cash.find("\"Sklep \xBE\xA2\x88w; \x9D\xA2" "d\xAB\""), std::string::npos)
             << cash;
       }},
      {"a switched-off category does not advance the second program's counter",
       [](JobFolder& f) {
         f.Touch("TAVIO.TXT");
         f.Touch("KSG.EXE");  // the form is shown
       },
       "{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}N{ENTER}N{PGDN}{PGDN}",
       [](JobFolder& f) {
         const std::string text = Narrow(f.Read("TAVIO/VAT_R.TXT"));
         std::vector<std::string> counters;
         for (size_t pos = 0; pos < text.size();) {
           size_t end = text.find("\r\n", pos);
           if (end == std::string::npos) end = text.size();
           const std::string line = text.substr(pos, end - pos);
           if (!line.empty()) counters.push_back(line.substr(0, line.find(',')));
           pos = end + 2;
         }
         EXPECT_EQ(counters, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8",
                                                       "9"}));
       }},
      {"simplified bill: line and header changed in the store", nullptr, "{PGDN}{ESC}",
       [](JobFolder& f) {
         EXPECT_EQ(Text(f.Field("dow", kRu1, "PODATEK0")), "NP");
         EXPECT_EQ(Number(f.Field("dow", kRu1, "PODATEK")), 0);
         EXPECT_NEAR(Number(f.Field("dowod", kRu1, "NETTO")), 61.5, 1e-9);
         EXPECT_EQ(Number(f.Field("dowod", kRu1, "VAT")), 0);
       }},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    JobFolder f;
    if (c.prepare) c.prepare(f);
    f.Run(c.keys);
    c.check(f);
  }
}

// The work tables or the export folder that cannot be had stop the export
// before the simplified bill is changed and before the previous register
// file is emptied or set aside.
TEST(ExportRules, PreconditionsBeforeAnyChange) {
  struct Case {
    const char* what;
    const char* in_the_way;  // a folder where a file must go, or the reverse
    bool folder;
    const char* keys;
  };
  const Case cases[] = {
      {"work table", "rob/ddd01.dbf", true, "{PGDN}{ESC}"},
      {"totalled work table", "rob/ddd_t01.dbf", true, "{PGDN}{ESC}"},
      {"work table, append mode", "rob/ddd01.dbf", true,
       "{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}N{PGDN}{ESC}"},
      {"export folder", "C/VAT", false, "{PGDN}{ESC}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobFolder f;
    const bool previous = c.folder;
    if (previous) f.Write("C/VAT/VAT_R.TXT", "poprzedni\r\n");
    if (c.folder) {
      std::filesystem::create_directories(f.path() / c.in_the_way);
    } else {
      f.Write(c.in_the_way, "not a folder");
    }
    f.Run(c.keys);
    if (previous) {
      EXPECT_EQ(f.Read("C/VAT/VAT_R.TXT"), "poprzedni\r\n");
      EXPECT_FALSE(f.Exists("C/VAT/VAT_R.BAK"));
    }
    EXPECT_EQ(Text(f.Field("dow", kRu1, "PODATEK0")), "23");
    EXPECT_NEAR(Number(f.Field("dow", kRu1, "PODATEK")), 11.5, 1e-9);
    EXPECT_NEAR(Number(f.Field("dowod", kRu1, "NETTO")), 50, 1e-9);
    EXPECT_NEAR(Number(f.Field("dowod", kRu1, "VAT")), 11.5, 1e-9);
  }
}

}  // namespace
}  // namespace serwis::export_
