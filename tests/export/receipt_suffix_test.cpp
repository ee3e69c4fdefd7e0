/*
 * Checks two export helpers that depend on global runtime state. SLOW_SYMBO builds a
 * receipt-number suffix from the kind table open in work area 9 and from the public variables HH,
 * J_ZER_NRD and J_FV_SYMBO. RegisterFileName joins a folder setting to a file name. The variables
 * are declared once; each case then opens a fresh table, sets its seek key, sets the two switches
 * and closes the area again, and the variables are released at the end.
 */
#include <gtest/gtest.h>

#include "export/rej_fvksg.h"
#include "runtime/memory_table.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"

namespace serwis::export_ {
namespace {

// The receipt-number suffix: from the "FV " kind's description after the
// marker byte, else from the month and the number suffix settings.
TEST(ReceiptSuffix, KindDescriptionThenSettings) {
  struct Case {
    const char* opis;
    const char* zer_nrd;
    const char* fv_symbo;
    const char* expected;
  };
  const Case cases[] = {
      {"FAKTURA VAT \xB1" "ABC DEF", "T", "?? ", "/ABC"},  // the description wins
      {"FAKTURA VAT \xB1" "ABCDEFGHIJKLM", "N", "   ", "/ABCDEFGHIJ"},
      {"FAKTURA VAT \xB1 X", "T", "   ", "/11"},
      {"FAKTURA VAT", "T", "?? ", "/11/24"},
      {"FAKTURA VAT", "N", "XY ", "/XY"},
      {"FAKTURA VAT", "T", "XY ", "/11/XY"},
      {"FAKTURA VAT", "N", " AB", "/AB"},  // trimmed on both sides
      {"FAKTURA VAT", "T", " X ", "/11/X"},
      {"FAKTURA VAT", "N", "   ", ""},
  };
  runtime::WorkAreas& areas = runtime::WorkAreas::Global();
  runtime::Variables& vars = runtime::Variables::Global();
  vars.DeclarePublic("HH", runtime::Value("24\\11"));
  vars.DeclarePublic("J_ZER_NRD");
  vars.DeclarePublic("J_FV_SYMBO");
  for (const Case& c : cases) {
    auto t = std::make_unique<runtime::MemoryTable>(
        std::vector<runtime::FieldInfo>{{"RD", 'C', 3, 0}, {"OPIS", 'C', 74, 0}});
    // The "FK " record comes first and also holds the marker byte, so "/ABC" rather than "/ZZZ"
    // shows the lookup reaches the "FV " record.
    ASSERT_TRUE(t->AppendRecord({"FK ", "FAKTURA \xB1ZZZ"}).ok());
    ASSERT_TRUE(t->AppendRecord({"FV ", c.opis}).ok());
    runtime::MemoryTable* raw = t.get();
    ASSERT_TRUE(areas.Open(9, std::move(t), "SLOW").ok());
    ASSERT_TRUE(raw->SetSeekKey("rd", 9, areas).ok());
    vars.Set("J_ZER_NRD", c.zer_nrd);
    vars.Set("J_FV_SYMBO", c.fv_symbo);
    EXPECT_EQ(SLOW_SYMBO(), c.expected) << c.opis << " " << c.zer_nrd << " " << c.fv_symbo;
    // Closing area 9 each round lets the next case open a new table under the same number.
    areas.Close(9);
  }
  for (const char* n : {"HH", "J_ZER_NRD", "J_FV_SYMBO"}) vars.Release(n);
}

TEST(ReceiptSuffix, RegisterFileNames) {
  // Trailing blanks of the folder are dropped, a backslash is added only when one is missing, and
  // a blank folder leaves the bare file name.
  EXPECT_EQ(RegisterFileName("C:\\VAT                   ", "VAT_R.TXT"), "C:\\VAT\\VAT_R.TXT");
  EXPECT_EQ(RegisterFileName("C:\\VAT\\  ", "VAT_R.TXT"), "C:\\VAT\\VAT_R.TXT");
  EXPECT_EQ(RegisterFileName("   ", "KASABUF.TXT"), "KASABUF.TXT");
}

}  // namespace
}  // namespace serwis::export_
