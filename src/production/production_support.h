// What every production routine shares: the work areas of the module, the
// installation variants, the batch size of a product, locked writes whose
// skipping is never silent, and the stock items that norms name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include <string_view>

#include "maintenance/record_fields.h"
#include "opening/store_area_numbers.h"
#include "runtime/value.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"

namespace serwis::production {

using maintenance::RecordFields;

// The store's work areas the module uses, then its own.
using store::kBufferArea;
using store::kFirmArea;
using store::kHeadersArea;
using store::kKindsArea;
using store::kLinesArea;
using store::kStockArea;
inline constexpr int kStationNormArea = 13;
inline constexpr int kCoverageArea = 40;
inline constexpr int kProductArea = 42;
inline constexpr int kNormArea = 43;
inline constexpr int kCopyArea = 44;
inline constexpr int kPeriodProductArea = 142;
inline constexpr int kPeriodNormArea = 143;
inline constexpr int kMaterialArea = 144;
// Closed months' tables while the settlement reads them.
inline constexpr int kMonthStockArea = 145;
inline constexpr int kMonthLinesArea = 146;
inline constexpr int kMonthHeadersArea = 147;

// Record-lock waits (seconds).
inline constexpr double kRecordWait = 10;
inline constexpr double kKindWait = 20;

bool Marker(std::string_view file);
// "DUNAR.TXT": dimensions, repeated materials told apart by LP, gross prices.
bool DimensionVariant();
// Margin shown on cost: "LUXA" firm, "KELNER.TXT", or the dimension variant.
bool MarginVariant();
// The firm's name (NODB followed by NODB1, upper case) contains the word
// or the word spelled with single blanks between its letters.
bool FirmNamed(std::string_view word);
// The key of the norm table and its copies in the active variant.
std::string NormKey();

std::string Station2();  // the station number as two digits
std::string TextVar(std::string_view name);
double NumVar(std::string_view name);
void SetVar(std::string_view name, runtime::Value value);

// Batch size: IL_JM when positive, else 1 (ILOSC on a table without IL_JM).
double BatchSize(const RecordFields& product);

RecordFields FieldsIn(int area);
runtime::Table* TableIn(int area);
// Seeks the key in the area's current order; true when found.
bool SeekIn(int area, const std::string& key);
using store::AppendIn;
using store::LockIn;
using store::ReleaseIn;

// Changes that had to be skipped because a record lock was not had within
// its wait. Each one is shown on the screen and written to "error.log";
// the operation's result then says it was incomplete.
//
// On the interactive screens (`acknowledged`) the message window stays until
// the operator presses a key, so that a change typed in is never lost
// without a word.
class ChangeReport {
 public:
  explicit ChangeReport(std::string routine, bool acknowledged = false)
      : routine_(std::move(routine)), acknowledged_(acknowledged) {}
  void Skipped(const std::string& what);
  bool complete() const { return skipped_ == 0; }
  int skipped() const { return skipped_; }

 private:
  std::string routine_;
  bool acknowledged_ = false;
  int skipped_ = 0;
};

// The stock item mag+indeks positioned in area 2 (order 1). When it is
// missing it is appended with the name and unit given and the default VAT
// rate J_VAT, and the new-item hook KOBIN_POS runs when this program has
// one. False (reported) when the append could not be made.
bool EnsureStockItem(const std::string& mag, const std::string& indeks, const std::string& nazwa,
                     const std::string& jm, ChangeReport& report);

// Keeps the current area and the record and order of the given areas, and
// puts them back.
class AreaKeeper {
 public:
  explicit AreaKeeper(std::initializer_list<int> areas);
  ~AreaKeeper();
  AreaKeeper(const AreaKeeper&) = delete;
  AreaKeeper& operator=(const AreaKeeper&) = delete;

 private:
  struct Kept {
    int area, order;
    uint32_t recno;
  };
  int current_;
  std::vector<Kept> kept_;
};

}  // namespace serwis::production
