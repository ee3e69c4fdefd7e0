// The cost roll-up run by name (serwis AKT_WYR_TOTAL): products take the
// cost of their norms at the stock's prices, low prices are raised, the
// products' own stock records follow, missing materials are created.
#include <gtest/gtest.h>

#include "scenario/production_helpers.h"

namespace serwis::scenario {
namespace {

std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(ProductionCosting, ProductsRollUpFromTheirNorms) {
  ProductionFolder f("costing_" + Name());
  Record no_price = ProductRow("PUSTY", "1", "7");
  Record negative = ProductRow("UJEMNY", "1", "-5");
  f.Prepare({StockItem("MAKA", "100", "2", "2.5"), StockItem("CUKIER", "10", "3", "4"),
             StockItem("CHLEB", "0", "0", "0")},
            {ProductRow("CHLEB", "0", "3"), ProductRow("CIASTO", "4", "9"), no_price, negative, ProductRow("NOWE", "1")},
            {NormRow("CHLEB", "MAKA", "2"), NormRow("CIASTO", "MAKA", "1"), NormRow("CIASTO", "CUKIER", "2"),
             NormRow("NOWE", "SOL", "1")});
  const RunResult r = RunProgram(f.f().dir(), {"AKT_WYR_TOTAL"});
  ASSERT_EQ(r.exit_code, 0) << r.screen;
  // Batch 0 costs as 1: 2 x 2.00 = 4.00; the price 3.00 is raised to 4.00.
  EXPECT_DOUBLE_EQ(Num(f.Product("CHLEB"), "CENA0"), 4);
  EXPECT_DOUBLE_EQ(Num(f.Product("CHLEB"), "CENA"), 4);
  // Batch 4: (1 x 2.00 + 2 x 3.00) / 4 = 2.00; the price 9.00 stays.
  EXPECT_DOUBLE_EQ(Num(f.Product("CIASTO"), "CENA0"), 2);
  EXPECT_DOUBLE_EQ(Num(f.Product("CIASTO"), "CENA"), 9);
  // No norms: cost 0, the price kept; a negative price becomes 0.
  EXPECT_DOUBLE_EQ(Num(f.Product("PUSTY"), "CENA0"), 0);
  EXPECT_DOUBLE_EQ(Num(f.Product("PUSTY"), "CENA"), 7);
  EXPECT_DOUBLE_EQ(Num(f.Product("UJEMNY"), "CENA"), 0);
  // The norm lines carry the materials' cost and price.
  for (const Record& n : f.Table("nor.dbf"))
    if (n.at("INDEKSS") == "CUKIER") {
      EXPECT_DOUBLE_EQ(Num(n, "CENA0"), 3);
      EXPECT_DOUBLE_EQ(Num(n, "CENA"), 4);
    }
  // The product's own stock record: cost 4.00; it had no price, so it
  // takes the product's 4.00 and the gross 4.92 at 23 %.
  const Record bread = f.f().Item("1", "CHLEB");
  EXPECT_DOUBLE_EQ(Num(bread, "CENA0"), 4);
  EXPECT_DOUBLE_EQ(Num(bread, "CENA"), 4);
  EXPECT_DOUBLE_EQ(Num(bread, "CENA2"), 4.92);
  // A material missing from the stock is created with the default rate.
  const Record salt = f.f().Item("1", "SOL");
  EXPECT_EQ(salt.at("NAZWA"), "Surowiec SOL");
  EXPECT_EQ(salt.at("PODATEK0"), "23");
  // So is a product's own record that was missing.
  EXPECT_EQ(f.f().Item("1", "CIASTO").at("NAZWA"), "Wyrob CIASTO");
}

}  // namespace
}  // namespace serwis::scenario
