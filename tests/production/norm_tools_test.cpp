#include "production/norm_tools.h"

#include <gtest/gtest.h>

namespace serwis::production {
namespace {

TEST(FunNorma, DimensionsAndCountMultiplyWithNonPositiveAsOne) {
  struct Case {
    double x, y, z, count, old, expected;
  } cases[] = {
      {2, 0, 3, 4, 9, 24},   // y 0 counts as 1
      {2, 5, 3, 1, 9, 30},
      {2, 5, 3, 0, 9, 30},   // count 0 counts as 1
      {0, 0, 0, 4, 9, 9},    // no dimension: the norm stays
      {-1, -2, 0, 4, 9, 9},
      {0.5, 0, 0, -3, 9, 0.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FunNorma(c.x, c.y, c.z, c.count, c.old), c.expected) << c.x;
}

}  // namespace
}  // namespace serwis::production
