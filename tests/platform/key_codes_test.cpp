#include "platform/key_codes.h"

#include <gtest/gtest.h>

namespace serwis::platform {
namespace {

// The named function-key and control-letter codes are written out in the
// table for job code; they must be the codes the reads return for those keys.
TEST(KeyCodes, NamedCodesAreTheCodesTheReadsReturn) {
  const int named_f[] = {keys::kF1, keys::kF2, keys::kF3, keys::kF4, keys::kF5,
                         keys::kF6, keys::kF7, keys::kF8, keys::kF9, keys::kF10};
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(named_f[n - 1], keys::f(n)) << "F" << n;
  EXPECT_EQ(keys::kAltF9, keys::alt_f(9));
  EXPECT_EQ(keys::kCtrlS, keys::ctrl('S'));
  EXPECT_EQ(keys::kCtrlD, keys::ctrl('d'));
  EXPECT_EQ(keys::kCtrlLeft, keys::ctrl('Z'));
}

}  // namespace
}  // namespace serwis::platform
