#pragma once
// A generated accounting period of a given size, shaped like a wholesale
// firm's month: stock items in a few warehouses, customers, document
// headers of the usual kinds spread over the month, and their lines. The
// tables are written straight in the store's file format without indexes
// (the rebuild makes them), so that even millions of lines are written in
// seconds.

#include <string>

#include "runtime/status.h"

namespace serwis::sample {

struct PeriodSize {
  int stock_items = 50000;
  int contractors = 5000;
  int headers = 200000;
  int lines = 1000000;  // spread over the headers
  // Matching transactions (fa_nx), in packages of two: an invoice's open
  // settlement and a compensation of the same amount. 0 writes none.
  int matches = 0;
};

struct PeriodOptions {
  std::string folder;           // host path of the data folder (created)
  int year = 2024, month = 11;  // the period written
  PeriodSize size;
  unsigned seed = 20241115;
};

// Writes firma.dbf (the period as current) and the period folder's stock,
// customers, document headers and lines, and the matching transactions
// when asked for.
runtime::Status WritePeriod(const PeriodOptions& options);

}  // namespace serwis::sample
