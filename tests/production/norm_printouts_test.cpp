// The norm printouts compared with expected files worked out from a small
// bakery: bread (batch 12) with flour, yeast (the line's own price) and salt
// missing from the stock; rolls (batch 0, printed as 1) with flour; a cake
// without norms, which prints nothing.
#include <gtest/gtest.h>

#include "production/production_fixture.h"
#include "runtime/call_registry.h"
#include "ui/print/report_output.h"

namespace serwis::production {
namespace {

using runtime::Value;

class NormPrintouts : public testing::ProductionScreenTest {
 protected:
  void Bakery(const std::string& firm = "PIEKARNIA TESTOWA", const std::string& roll_mark = " ") {
    OpenFirm(firm);
    Item("MAKA", 2, 2.5, 3.08);
    Item("DROZDZE", 4, 6, 7.38);
    Product("CHLEB", "CHLEB WIEJSKI", 12, 5);
    Product("BULKA", "BULKA KAJZERKA", 0, 0.6, roll_mark);
    Product("CIASTO", "CIASTO DROZDZOWE", 1);
    Norm("CHLEB", "MAKA", 3);
    Norm("CHLEB", "DROZDZE", 0.125, 7);
    Norm("CHLEB", "SOL", 0.05);
    Norm("BULKA", "MAKA", 0.1);
    SeekTo(kProductArea, "1CHLEB");
  }

  // Runs a printout by name into a file and returns the file's text.
  std::string Print(const std::string& routine, const std::vector<Value>& args = {}) {
    EXPECT_TRUE(ui::INITDRUK("rob\\druk.prn"));
    runtime::CallByName(routine, args);
    ui::CLOSEDRUK();
    return ReadFile("rob/druk.prn");
  }
  static std::string Expected(const std::string& file) {
    return ReadFile(std::string(SERWIS_SOURCE_DIR) + "/tests/production/expected/" + file);
  }
  void Compare(const std::string& file, const std::string& routine, const std::vector<Value>& args = {}) {
    const std::string text = Print(routine, args);
    if (::getenv("SERWIS_WRITE_EXPECTED") != nullptr)
      std::ofstream(std::string(SERWIS_SOURCE_DIR) + "/tests/production/expected/" + file, std::ios::binary)
          << text;
    EXPECT_EQ(text, Expected(file)) << file;
  }
};

TEST_F(NormPrintouts, EveryModeMatchesItsExpectedFile) {
  Bakery();
  struct Case {
    const char* file;
    Value mode;
  } cases[] = {
      {"druk_norm_0.txt", Value(0.0)},    // every product, net and gross totals, grand totals
      {"druk_norm_2.txt", Value(2.0)},    // cost, price and margin columns
      {"druk_norm_3.txt", Value(3.0)},    // as 2 for the product under the cursor only
      {"druk_norm_10.txt", Value(10.0)},  // the price column
      {"druk_norm_11.txt", Value(11.0)},  // cost and price, "NETTO sr"
      {"druk_norm_text.txt", Value("KAJZER")},
  };
  for (const Case& c : cases) Compare(c.file, "DRUK_NORM", {c.mode});
}

TEST_F(NormPrintouts, ViewerRunsThePrintoutByNameWithItsArgument) {
  Bakery();
  Keys("{ESC}");
  std::string used;
  EXPECT_TRUE(ui::VIEW_DRUK("DRUK_NORM", "rob\\wydruk01.prn", {Value(2.0)}, &used));
  EXPECT_EQ(ReadFile(platform::to_host_path(used)), Expected("druk_norm_2.txt"));
}

TEST_F(NormPrintouts, MarkedProductsAloneArePrintedWhenAnyIsMarked) {
  Bakery("PIEKARNIA TESTOWA", "*");
  const std::string text = Print("DRUK_NORM", {Value(0.0)});
  EXPECT_NE(text.find("BULKA KAJZERKA"), std::string::npos);
  EXPECT_EQ(text.find("CHLEB WIEJSKI"), std::string::npos);
  // One product printed: no grand totals under a double line.
  EXPECT_EQ(text.find(std::string(10, char(0xCD))), std::string::npos);
}

TEST_F(NormPrintouts, FirmVariantsChangeHeadingsLabelsAndNormWidth) {
  Touch("NIP_NASZ.TXT");
  Bakery("TORVEX S.A.");
  Compare("druk_norm_torvex.txt", "DRUK_NORM", {Value(1.0)});
}

TEST_F(NormPrintouts, TambiraPrintsNormsWithSixDecimals) {
  Bakery("TAMBIRA");
  const std::string text = Print("DRUK_NORM", {Value(1.0)});
  EXPECT_NE(text.find("   0.125000 "), std::string::npos) << text;
  EXPECT_NE(text.find("         12 " + std::string(1, char(0xB3)) + "Cena netto"), std::string::npos) << text;
}

TEST_F(NormPrintouts, DimensionVariantWidensNormsAndAddsItsKeyToTheHelp) {
  Touch("DUNAR.TXT");
  Bakery();
  EXPECT_NE(Print("DRUK_NORM", {Value(1.0)}).find("   3.000000 "), std::string::npos);
  EXPECT_NE(Print("F1_RTP").find("SH_F12   - RTP \r\nEsc      - Wyjscie"), std::string::npos);
}

TEST_F(NormPrintouts, CardListAndHelpMatchTheirExpectedFiles) {
  Bakery();
  // The card shows the station copy being edited.
  Norm("CHLEB", "MAKA", 2.5, 0, kStationNormArea);
  Norm("CHLEB", "WODA", 1, 0, kStationNormArea);
  Compare("druk1_norm.txt", "DRUK1_NORM");
  Compare("f7_wyroby.txt", "F7_WYROBY", {Value("1"), Value("MAKA")});
  Compare("f1_rtp.txt", "F1_RTP");
}

TEST_F(NormPrintouts, MaterialListNamesMissingProductsWithDashes) {
  Bakery();
  Norm("PACZEK", "MAKA", 0.2);
  const std::string text = Print("F7_WYROBY", {Value("1"), Value("MAKA")});
  EXPECT_NE(text.find("   3 1   PACZEK   " + std::string(30, '-') + " kg      0.200000"), std::string::npos) << text;
}

}  // namespace
}  // namespace serwis::production
