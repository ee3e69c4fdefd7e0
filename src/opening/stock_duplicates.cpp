/*
 * Scans the stock table for records sharing a MAG plus INDEKS key and reports the duplicates in a
 * message window. It uses the table open under alias AS, or else opens the period's file itself.
 */
#include "opening/stock_duplicates.h"

#include <map>
#include <memory>
#include <string>

#include "runtime/work_area.h"
#include "store/dbf_table.h"
#include "opening/init_dbf_internal.h"
#include "ui/message_window.h"

namespace serwis::store {

bool AS_DUBLOWANE() {
  // The opening's stock in its work area, or (during the rebuild, which has
  // closed it) the period's stock table read on its own.
  auto& areas = runtime::WorkAreas::Global();
  const int area = areas.FindAlias("AS");
  runtime::Table* stock = area == 0 ? nullptr : areas.TableAt(area);
  std::unique_ptr<DbfTable> own;
  if (stock == nullptr) {
    const std::string file = init_dbf::TablePath(init_dbf::TextVar("HH") + "\\as");
    // A stock file that cannot be opened counts as having no duplicates.
    if (!DbfTable::Open(file, false, &own).ok()) return true;
    stock = own.get();
  }
  const int mag = stock->FieldIndex("MAG");
  const int indeks = stock->FieldIndex("INDEKS");
  if (mag < 0 || indeks < 0) return true;

  const uint32_t kept = stock->RecNo();
  std::map<std::string, int> records;
  std::string first_duplicate;
  for (runtime::Status s = stock->GoTop(); s.ok() && !stock->Eof(); s = stock->Skip()) {
    // The key is MAG, a space, then INDEKS, as their field texts give them.
    const std::string key = stock->Get(mag).str() + " " + stock->Get(indeks).str();
    // Only the first key to reach a second record is kept, for the message.
    if (++records[key] == 2 && first_duplicate.empty()) first_duplicate = key;
  }
  (void)stock->GoTo(kept);

  int duplicated = 0;
  for (const auto& [key, count] : records)
    if (count > 1) ++duplicated;
  if (duplicated == 0) return true;
  while (!first_duplicate.empty() && first_duplicate.back() == ' ') first_duplicate.pop_back();
  ui::OKNO_("Zdublowane w as.dbf: " + std::to_string(duplicated) + ", np. " + first_duplicate, 3);
  return false;
}

}  // namespace serwis::store
