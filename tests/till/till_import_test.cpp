// The tax-number rules of the till import.
#include <gtest/gtest.h>

#include "till/till_import.h"

namespace serwis::till {
namespace {

TEST(TillTaxNumber, DigitsAndContractorCode) {
  struct Case {
    const char* nip;
    const char* digits;
    const char* code;
  } cases[] = {
      {"526-025-02-74", "5260250274", "60250274"},
      {"PL5260250274", "5260250274", "60250274"},
      {"PL 526-025-02-74", "52602502", "52602502"},  // only the first 13 characters count
      {"12-34", "1234", "1234    "},                   // fewer than 8 digits: all, padded
      {"", "", "        "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FNIP(c.nip), c.digits) << c.nip;
    EXPECT_EQ(CodeFromTaxNumber(c.nip), c.code) << c.nip;
  }
}

}  // namespace
}  // namespace serwis::till
