// The VAT-7 part: whole-złoty positions from the register's K_ sums, tax to
// pay, the excess carried and refunded, the elements written.
#include <gtest/gtest.h>

#include "jpk/declaration.h"

namespace serwis::jpk {
namespace {

// If ComputeDeclaration fails, the problem text is reported and d is still returned, so the later
// value checks fail against its defaults.
Declaration Make(const std::map<int, Grosz>& k, DeclarationChoices c = {}) {
  Declaration d;
  std::string problem;
  EXPECT_TRUE(ComputeDeclaration(k, c, &d, &problem)) << problem;
  return d;
}

// Collects the keys of written in iteration order, so the ordering test checks the order that
// written itself holds.
std::vector<std::string> Names(const Declaration& d) {
  std::vector<std::string> n;
  for (const auto& [name, value] : d.written) n.push_back(name);
  return n;
}

TEST(JpkDeclaration, Arithmetic) {
  struct Case {
    const char* what;
    std::map<int, Grosz> k;
    int64_t carried, refund;
    int64_t p37, p38, p48, p51, p53, p54, p62;
  } cases[] = {
      // Each position rounded to whole złoty half away from zero first.
      {"tax to pay", {{19, 100049}, {20, 23050}, {17, 5050}, {18, 404}, {42, 20000}, {43, 4600}},
       0, 0, 1051, 235, 46, 189, 0, 0, 0},
      {"carried excess lowers the tax", {{19, 100000}, {20, 23000}, {43, 4600}}, 150, 0, 1000,
       230, 196, 34, 0, 0, 0},
      {"excess carried forward", {{19, 10000}, {20, 2300}, {40, 1000000}, {41, 230000}}, 7, 0, 100,
       23, 2307, 0, 2284, 0, 2284},
      {"part refunded", {{19, 10000}, {20, 2300}, {41, 230000}}, 0, 1000, 100, 23, 2300, 0, 2277,
       1000, 1277},
      {"exactly balanced", {{19, 10000}, {20, 2300}, {43, 2300}}, 0, 0, 100, 23, 23, 0, 0, 0, 0},
      {"tax less the deposit scheme", {{19, 10000}, {20, 2300}, {360, 300}, {35, 200}}, 0, 0, 100,
       18, 0, 18, 0, 0, 0},
      {"sales correction below zero", {{19, -10050}, {20, -2312}}, 0, 0, -101, -23, 0, 0, 23, 0, 23},
  };
  for (const Case& c : cases) {
    DeclarationChoices ch;
    // The comma operator sets both choices in one statement.
    ch.carried_excess = c.carried, ch.refund = c.refund;
    Declaration d = Make(c.k, ch);
    EXPECT_EQ(d.at(37), c.p37) << c.what;
    EXPECT_EQ(d.at(38), c.p38) << c.what;
    EXPECT_EQ(d.at(48), c.p48) << c.what;
    EXPECT_EQ(d.at(51), c.p51) << c.what;
    EXPECT_EQ(d.at(53), c.p53) << c.what;
    EXPECT_EQ(d.at(54), c.p54) << c.what;
    EXPECT_EQ(d.at(62), c.p62) << c.what;
  }
}

// The expected names show pairs written whole. K_10 brings P_11 as 0, K_20 brings P_19, and K_43
// brings P_42, while K_21 alone writes only P_21. The refund is 5 against an excess of 199 (200 -
// 1), and refund_term adds P_55.
TEST(JpkDeclaration, ElementsInTheSchemasOrderWithPairsWhole) {
  DeclarationChoices ch;
  ch.refund = 5, ch.refund_term = 2;
  Declaration d = Make({{10, 500}, {12, 300}, {20, 100}, {21, 900}, {43, 20000}}, ch);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"P_10", "P_11", "P_12", "P_19", "P_20", "P_21",
                                                "P_37", "P_38", "P_42", "P_43", "P_48", "P_51",
                                                "P_53", "P_54", "P_55", "P_62"}));
  EXPECT_EQ(d.at(55), 1);
  EXPECT_EQ(d.at(11), 0);  // written as 0 because P_12 needs it
}

// Three refusals: a refund larger than the excess, with a problem text naming P_54; a refund_term
// value outside those accepted; and any refund when there is tax to pay.
TEST(JpkDeclaration, RefundThatDoesNotFitIsRefused) {
  Declaration d;
  std::string problem;
  DeclarationChoices ch;
  ch.refund = 24;  // the excess is 23
  EXPECT_FALSE(ComputeDeclaration({{43, 2300}}, ch, &d, &problem));
  EXPECT_NE(problem.find("P_54"), std::string::npos);
  ch.refund = 10, ch.refund_term = 9;
  EXPECT_FALSE(ComputeDeclaration({{43, 2300}}, ch, &d, &problem));
  ch.refund = 1;  // with tax to pay there is no excess to refund
  EXPECT_FALSE(ComputeDeclaration({{20, 2300}}, ch, &d, &problem));
}

}  // namespace
}  // namespace serwis::jpk
