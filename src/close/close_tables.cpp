/*
 * Wraps DbfTable for the close. Table names are DOS-style paths without an extension, which Dbf
 * turns into host paths ending in ".dbf". CopyRecords and ForEachRecord open their tables
 * exclusively and report success only after a commit and close. Replace renames a work table over
 * its target, and KeepOldCopy and CountRecords serve repeated closes.
 */
#include "close/close_tables.h"

#include "platform/paths.h"
#include "store/net_routines.h"

namespace serwis::close {

std::string Dbf(const std::string& dos) { return platform::to_host_path(dos + ".dbf"); }
bool Exists(const std::string& dos) { return store::FILE_X(dos + ".dbf"); }

std::unique_ptr<store::DbfTable> OpenDbf(const std::string& dos, bool exclusive) {
  std::unique_ptr<store::DbfTable> t;
  if (!store::DbfTable::Open(Dbf(dos), exclusive, &t).ok()) return nullptr;
  return t;
}

long CopyRecords(const std::string& source, const std::string& target,
                 const std::function<bool(const maintenance::RecordFields&)>& keep) {
  auto src = OpenDbf(source, true);
  if (!src) return -1;
  (void)platform::delete_file(target + ".dbf");
  if (!store::DbfTable::Create(Dbf(target), src->header().fields).ok()) return -1;
  auto dst = OpenDbf(target, true);
  if (!dst) return -1;
  maintenance::RecordFields in(src.get());
  const int n = src->FieldCount();
  long count = 0;
  for (auto s = src->GoTop(); s.ok() && !src->Eof(); s = src->Skip(1)) {
    // An empty keep copies every record.
    if (keep && !keep(in)) continue;
    if (!dst->AppendBlank().ok()) return -1;
    for (int i = 0; i < n; ++i)
      if (!dst->Put(i, src->Get(i)).ok()) return -1;
    ++count;
  }
  // Any failure returns -1, and the partly written target is removed by the next run's delete.
  if (!dst->Commit().ok() || !dst->Close().ok()) return -1;
  return count;
}

bool ForEachRecord(const std::string& dos, const std::function<void(const maintenance::RecordFields&)>& change) {
  auto t = OpenDbf(dos, true);
  if (!t) return false;
  maintenance::RecordFields rec(t.get());
  for (auto s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1)) change(rec);
  return t->Commit().ok() && t->Close().ok();
}

bool Replace(const std::string& work, const std::string& target) {
  return platform::rename_file(work + ".dbf", target + ".dbf").ok();
}

bool KeepOldCopy(const std::string& dos) {
  // An existing "name_" copy is never overwritten, so a third close keeps the first saved copy; a
  // missing table needs no copy.
  if (Exists(dos + "_") || !Exists(dos)) return true;
  // The index is renamed when present, and a failure here is ignored.
  if (store::FILE_X(dos + ".ntx")) (void)platform::rename_file(dos + ".ntx", dos + "_.ntx");
  return platform::rename_file(dos + ".dbf", dos + "_.dbf").ok();
}

long CountRecords(const std::string& dos) {
  auto t = OpenDbf(dos, false);
  if (!t) return 0;
  long n = 0;
  for (auto s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1)) ++n;
  return n;
}

}  // namespace serwis::close
