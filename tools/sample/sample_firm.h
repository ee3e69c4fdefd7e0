#pragma once
// The embedded sample firm: writes a complete data folder for one month
// through the store layer (firm record, stock, contractors, the dictionary
// of document kinds, document headers and lines with their indexes).
//
// Without a size it writes the demonstration month: every VAT bucket, net-
// and gross-priced sales, receipts on several days paid in cash and by card,
// corrections, a foreign-currency sale, goods classes, a reverse-charge
// purchase, cost invoices and own cash documents. With a size it writes
// that many generated documents (for the benchmark).

#include <string>

#include "runtime/status.h"

namespace serwis::sample {

struct SampleOptions {
  std::string folder;              // host path of the data folder (created)
  int year = 2024, month = 11;     // the month written
  int documents = 0;               // 0: the demonstration month
  int lines_per_document = 4;      // generated documents only
};

runtime::Status WriteSampleFirm(const SampleOptions& options);

}  // namespace serwis::sample
