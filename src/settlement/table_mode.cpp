#include "settlement/table_mode.h"

#include <memory>
#include <string>

#include "runtime/work_area.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "store/ntx_index.h"

namespace serwis::settlement {
namespace {

// Reopens the table of `area` in the given mode, keeping its indexes, its
// current order and its alias. False (the table left as it was) when the
// mode cannot be had.
bool Reopen(int area, bool exclusive) {
  auto& areas = runtime::WorkAreas::Global();
  store::DbfTable* t = store::DbfAt(area);
  if (t == nullptr || t->exclusive() == exclusive) return t != nullptr;
  const std::string path = t->path(), alias = areas.Alias(area);
  std::vector<std::string> indexes;
  for (int i = 1; i <= t->OrderCount(); ++i)
    if (store::NtxIndex* ix = t->IndexAt(i)) indexes.push_back(ix->path());
  const int order = t->Order();
  areas.Close(area);
  std::unique_ptr<store::DbfTable> fresh;
  if (!store::DbfTable::Open(path, exclusive, &fresh).ok() &&
      !store::DbfTable::Open(path, !exclusive, &fresh).ok())
    return false;
  for (const std::string& ix : indexes) (void)fresh->OpenIndex(ix);
  (void)fresh->SetOrder(order);
  (void)fresh->GoTop();
  const bool got = fresh->exclusive() == exclusive;
  (void)areas.Open(area, std::move(fresh), alias);
  return got;
}

}  // namespace

ExclusiveTables::ExclusiveTables(std::vector<int> areas) : areas_(std::move(areas)) {
  for (int area : areas_) (void)Reopen(area, true);
}

ExclusiveTables::~ExclusiveTables() {
  for (int area : areas_) (void)Reopen(area, false);
}

}  // namespace serwis::settlement
