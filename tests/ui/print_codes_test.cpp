/*
 * Tests the print-code helpers. ZMIEN_XXX replaces each escape pair and the byte after it.
 * ToLaserCodes maps the dot-matrix size and spacing codes of one line to the laser equivalents.
 * CopyPrintFileInLaserCodes copies a whole print file, converting it, and fails when the source is
 * missing.
 */
#include "ui/print/print_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/pdf_line.h"
#include "support/temp_folder.h"

namespace serwis::ui {
namespace {

using formats::kLargePrint;
using formats::kSmallPrint;
using formats::testing::TempFolder;
// The escape byte that starts every printer code in these cases.
const std::string E = "\x1b";

TEST(PrintCodes, ZmienXxxTakesTheByteAfterThePair) {
  // The "?" in the pattern stands for any single byte after the pair, so "a!1" and "a!2" are both
  // replaced.
  EXPECT_EQ(ZMIEN_XXX("a!1ba!2c", "a!?", "#"), "#b#c");
  // A pair at the very end is still replaced even though no byte follows it.
  EXPECT_EQ(ZMIEN_XXX("ab" "\x1b!", "\x1b!?", "S"), "abS");  // at the very end
  EXPECT_EQ(ZMIEN_XXX("none", "\x1b!?", "S"), "none");
}

TEST(PrintCodes, DotMatrixLineInLaserTerms) {
  struct Case {
    std::string in, out;
  };
  // Only ESC!! and ESC!\x01 are size codes with their own meaning here; \x05 and \x08 both give
  // small print, and of adjacent codes only the last one counts.
  const Case cases[] = {
      {E + "3\x1e" + "a", "a"},
      {E + "3" + "\x18" "a", "\x18" "a"},  // only the pair goes
      {E + "!!" + "BIG", kLargePrint + "BIG"},
      {E + "!\x01" + E + "!\x05" + "s", kSmallPrint + "s"},
      {"x" + E + "!\x05", "x" + kSmallPrint},
      {E + "!\x01" + "plain", "plain"},
      {E + "!\x08" + "other", kSmallPrint + "other"},
      {"no codes", "no codes"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToLaserCodes(c.in), c.out);
}

TEST(PrintCodes, CopyConvertsFromTheFirstLineSpacingCodeOn) {
  TempFolder dir;
  // The ESC!! in "head", before the first ESC 3 code, stays as it is; conversion starts at that
  // code, and a CRLF is added after "last".
  dir.Write("ROB/WYDRUK01.PRN", "\r\nhead" + E + "!!\r\n" + E + "3\x1e" + E +
                                    "!!A\r\n" + E + "!\x05" + "B\r\nlast");
  ASSERT_TRUE(CopyPrintFileInLaserCodes("rob\\wydruk01.prn", "ROB\\PDF01.TXT").ok());
  EXPECT_EQ(dir.Read("ROB/PDF01.TXT"),
            "\r\nhead" + E + "!!\r\n" + kLargePrint + "A\r\n" + kSmallPrint +
                "B\r\nlast\r\n");
  EXPECT_FALSE(CopyPrintFileInLaserCodes("rob\\missing.prn", "ROB\\PDF01.TXT").ok());
}

TEST(PrintCodes, CopyKeepsOverprintLinesWhole) {
  // Bold by striking twice and an underlined total stay one line each.
  TempFolder dir;
  // A bare CR inside a line does not split it, so each overprinted line is copied whole.
  dir.Write("ROB/WYDRUK01.PRN", "\r\n" + E + "3\x1e" + E + "!\x05" +
                                    "RAPORT\rRAPORT\r\nSuma 10\r____\r\nkoniec\r\n");
  ASSERT_TRUE(CopyPrintFileInLaserCodes("rob\\wydruk01.prn", "ROB\\PDF01.TXT").ok());
  EXPECT_EQ(dir.Read("ROB/PDF01.TXT"), "\r\n" + kSmallPrint +
                                           "RAPORT\rRAPORT\r\nSuma 10\r____\r\nkoniec\r\n");
}

}  // namespace
}  // namespace serwis::ui
