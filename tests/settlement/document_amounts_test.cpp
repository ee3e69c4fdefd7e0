// The value and the paid amount a document books (steps 2a-2b), worked out
// by hand per case.
#include <gtest/gtest.h>

#include "settlement/rebuild_steps.h"

namespace serwis::settlement {
namespace {

struct Case {
  const char* name;
  const char* r_p;
  const char* s_z;
  const char* rd;
  const char* mag;
  const char* spz;
  double netto, vat, reszta, kwota;
  double value, paid;
};

TEST(DocumentAmounts, ValueAndPaidByKindAndPayment) {
  const Case cases[] = {
      // A non-cash receipt adds the rest and its VAT share: 10 / 100 * 23 = 2.30.
      {"purchase on terms with a rest", "P", "Z", "PZ ", "1", "T", 100, 23, 10, 0, 135.30, 0},
      // The share needs all three amounts.
      {"purchase on terms without VAT", "P", "Z", "PZ ", "1", "T", 100, 0, 10, 0, 110, 0},
      // A cash receipt takes no rest and is paid in full.
      {"purchase in cash", "P", "Z", "PZ ", "1", "G", 100, 23, 10, 0, 123, 123},
      // A purchase correction is a receipt too.
      {"purchase correction on terms", "K", "Z", "KZ ", "1", "P", 50, 11.5, 5, 0, 67.65, 0},
      {"sale on terms", "R", "S", "FV ", "1", "T", 100, 23, 10, 0, 123, 0},
      {"sale in cash", "R", "S", "FV ", "1", "G", 100, 23, 0, 0, 123, 123},
      // An opening balance is never paid, even in cash.
      {"opening balance", "R", "S", "BO ", "1", "G", 80, 0, 0, 0, 80, 0},
      // A cash document pays its KWOTA.
      {"cash receipt", "P", "S", "KP ", "0", "G", 0, 0, 0, 45.5, 0, 45.5},
      // Amounts are kept to the grosz: 33.333 + 7.6666 = 40.9996 -> 41.00.
      {"value rounded", "R", "S", "FV ", "1", "T", 33.333, 7.6666, 0, 0, 41, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Header h;
    h.r_p = c.r_p;
    h.s_z = c.s_z;
    h.rd = c.rd;
    h.mag = c.mag;
    h.spz = c.spz;
    h.netto = c.netto;
    h.vat = c.vat;
    h.reszta = c.reszta;
    h.kwota = c.kwota;
    const Booking b = DocumentAmounts(h);
    EXPECT_DOUBLE_EQ(b.value, c.value);
    EXPECT_DOUBLE_EQ(b.paid, c.paid);
  }
}

// A cash sale paid partly later pays its KWOTA; the rest stays open.
TEST(DocumentAmounts, CashSaleWithASecondPaymentPaysOnlyKwota) {
  Header h;
  h.r_p = "R";
  h.s_z = "S";
  h.rd = "FV ";
  h.mag = "1";
  h.spz = "G";
  h.netto = 100;
  h.vat = 23;
  h.kwota = 23;
  h.kwota2 = 100;
  h.second_payment = true;
  const Booking b = DocumentAmounts(h);
  EXPECT_DOUBLE_EQ(b.value, 123);
  EXPECT_DOUBLE_EQ(b.paid, 23);
}

}  // namespace
}  // namespace serwis::settlement
