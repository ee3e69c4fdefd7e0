// Pieces of the store rebuild shared by its files (not a public contract).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "opening/catalog_rule.h"
#include "store/dbf_table.h"

namespace serwis::store::init_ntx {

// When a table is re-created from its layout by the rebuild.
struct Triggers {
  bool when_empty = false;     // a table without records is re-created
  bool when_three = false;     // the first argument begins with "3"
  bool missing_fields = true;  // the layout has a field the table lacks
  // Further old field forms of the table (widths, decimals, combinations).
  std::function<bool(const std::vector<FieldSpec>& existing)> old_form;
  // Old forms of the content (read from the open table, natural order).
  std::function<bool(DbfTable& table)> old_content;
  const char* message = nullptr;         // notice shown before the copy
  const char* refill_message = nullptr;  // notice shown before the refill
};

// What one table pass does.
struct TablePass {
  TablePass(std::string table_id, int work_area) : id(std::move(table_id)), area(work_area) {}

  std::string id;             // layout id of the catalogue
  int area = 0;
  bool create_missing = false;  // a missing table is created empty
  // Deleted records are dropped by a re-creation (stock, dictionary,
  // settlements, packaging); every other table keeps them as deleted records,
  // for the operators to recall.
  bool purge_deleted = false;
  Triggers triggers;
  bool build_indexes = true;
  // Orders whose failure is only noticed (the rest of the rebuild goes on).
  std::vector<std::string> optional_orders;
  // Runs with the table open exclusively in `area`, before the indexes.
  std::function<bool()> before_indexes;
};

// Result of a table pass.
enum class PassResult { kDone, kAbsent, kFailed };

// Opens the table exclusively (20 tries), re-creates it when a trigger holds
// (by the recorded-copy rule, opening/recorded_copy.h), builds its orders from
// the index catalogue and closes it. A missing or 0-byte table is created
// when the pass says so. A table that cannot be had gives the notice
// "Plik <file> niedostepny".
PassResult RunTablePass(const TablePass& pass, const LayoutContext& context,
                        const std::string& hh);

// Builds the orders of the table open in `area` from the index catalogue.
bool BuildOrders(std::string_view id, int area, const LayoutContext& context,
                 const std::vector<std::string>& optional_orders);

// Step helpers of the rebuild (init_ntx_files.cpp).
void ShowUnfinishedCloses();
std::string FindPeriod(const std::string& hh);
void ClearOldWorkFiles(const std::string& hh);
void TrimOperatorNames();
bool ArchiveTransferOrders();
void RaiseNumbersFromOldDictionary(const std::string& hh);
void FillEmptyWarehouse(const std::string& hh);

// "Yes" when the first argument begins with "3".
bool ArgumentThree();
// Today as a day number.
long TodayDay();

}  // namespace serwis::store::init_ntx
