#include "opening/recorded_copy.h"

#include <memory>
#include <vector>

#include "platform/durable_file.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "store/net_routines.h"
#include "store/return_if_error.h"

namespace serwis::store {
namespace {

constexpr const char* kCopy = "xxx.dbf";
constexpr const char* kRecord = "xxx.txt";
constexpr const char* kKeep = "KEEP";
constexpr const char* kDrop = "DROP";

struct Record {
  std::string table;  // DOS name without extension, upper case
  DeletedRecords deleted = DeletedRecords::kKeep;
  // Written by an earlier version of this program before its copy was
  // complete: the copy counts only when it holds more than the table.
  bool early = false;
};

bool ReadRecord(Record* out) {
  std::string text;
  if (!platform::read_file(kRecord, &text)) return false;
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  out->table = lines.empty() ? std::string() : lines[0];
  out->deleted = lines.size() > 1 && lines[1] == kDrop ? DeletedRecords::kDrop : DeletedRecords::kKeep;
  out->early = lines.size() < 2 || (lines[1] != kKeep && lines[1] != kDrop);
  return !out->table.empty();
}

Status SyncHostPath(const std::string& path) {
  platform::OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<platform::File> file;
  RETURN_IF_ERROR(platform::Files().Open(path, read_only, &file));
  return file->Sync();
}

Status FromPlatform(const platform::Status& s) {
  return s.ok() ? Status::Ok() : Status::IoError(s.message());
}

// The bytes of a table file, as they are, into another file, forced to the
// disk. A failure names the reason (a full disk, say).
Status CopyHostFile(const std::string& from, const std::string& to) {
  std::unique_ptr<platform::File> copy;
  RETURN_IF_ERROR(platform::CopyWholeFile(from, to, &copy));
  return copy->Sync();
}

std::string TableHostPath(const std::string& dos_file) { return platform::to_host_path(dos_file + ".dbf"); }

Status Refill(DbfTable& fresh, DbfTable& copy, DeletedRecords deleted) {
  std::vector<std::pair<int, int>> pairs;  // (copy field, fresh field)
  for (int i = 0; i < copy.FieldCount(); ++i) {
    const int j = fresh.FieldIndex(copy.Field(i).name);
    if (j >= 0 && fresh.Field(j).type == copy.Field(i).type) pairs.emplace_back(i, j);
  }
  copy.SetDeletedHidden(false);
  RETURN_IF_ERROR(copy.SetOrder(0));
  Status s = copy.GoTop();
  for (; s.ok() && !copy.Eof(); s = copy.Skip(1)) {
    const bool was_deleted = copy.Deleted();
    if (was_deleted && deleted == DeletedRecords::kDrop) continue;
    RETURN_IF_ERROR(fresh.AppendBlank());
    for (const auto& [i, j] : pairs) RETURN_IF_ERROR(fresh.Put(j, copy.Get(i)));
    if (was_deleted) RETURN_IF_ERROR(fresh.Delete());
  }
  RETURN_IF_ERROR(s);
  RETURN_IF_ERROR(fresh.Unlock());
  return SyncHostPath(fresh.path());
}

}  // namespace

std::string RecordedCopyTable() {
  Record record;
  return ReadRecord(&record) ? record.table : std::string();
}

bool TableFileEmpty(std::string_view dos_file) {
  const std::string name = std::string(dos_file) + ".dbf";
  if (!FILE_X(name)) return true;
  platform::OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<platform::File> file;
  std::uint64_t size = 0;
  if (!platform::Files().Open(platform::to_host_path(name), read_only, &file).ok()) return false;
  return file->Size(&size).ok() && size == 0;
}

Status CopyOutForRecreation(DbfTable& table, std::string_view dos_file, DeletedRecords deleted) {
  const std::string waiting = RecordedCopyTable();
  if (!waiting.empty()) {
    if (platform::file_exists(kCopy))
      return Status::Busy("Kopia " + waiting + " w xxx.dbf czeka na odtworzenie");
    // A record whose copy is gone names no data.
    RETURN_IF_ERROR(FromPlatform(platform::delete_file(kRecord)));
  }
  RETURN_IF_ERROR(table.Commit());
  // A copy left without a record is an unfinished copy or a finished
  // re-creation's: either way it holds nothing that is not in its table.
  const std::string text = runtime::Upper(dos_file) + "\r\n" +
                           (deleted == DeletedRecords::kKeep ? kKeep : kDrop) + "\r\n";
  Status s = CopyHostFile(table.path(), platform::to_host_path(kCopy));
  if (s.ok()) s = platform::Files().SyncFolder(platform::to_host_path(kCopy));
  if (s.ok()) s = platform::replace_file(kRecord, text);
  // Without its record a copy names no data: a copy cut short (a full disk)
  // goes at once instead of lying about as a damaged table.
  if (!s.ok()) (void)platform::delete_file(kCopy);
  return s;
}

Status RefillFromCopy(DbfTable& fresh) {
  Record record;
  if (!ReadRecord(&record)) return Status::NotFound("no recorded copy");
  std::unique_ptr<DbfTable> copy;
  RETURN_IF_ERROR(DbfTable::Open(platform::to_host_path(kCopy), false, &copy));
  return Refill(fresh, *copy, record.deleted);
}

Status DropRecordedCopy() {
  if (platform::file_exists(kRecord)) {
    RETURN_IF_ERROR(FromPlatform(platform::delete_file(kRecord)));
    // The record is gone for good before the copy goes.
    (void)platform::Files().SyncFolder(platform::to_host_path(kRecord));
  }
  if (platform::file_exists(kCopy)) RETURN_IF_ERROR(FromPlatform(platform::delete_file(kCopy)));
  return Status::Ok();
}

RestoreResult RestoreRecordedCopy(std::string* message) {
  auto say = [&](const std::string& text) {
    if (message != nullptr) *message = text;
  };
  say("");
  Record record;
  if (!platform::file_exists(kRecord)) return RestoreResult::kNothing;
  if (!ReadRecord(&record) || !platform::file_exists(kCopy)) {
    // Nothing to put back: the record alone names no data.
    (void)platform::delete_file(kRecord);
    return RestoreResult::kNothing;
  }
  const std::string& table = record.table;
  if (FILE_X(table + ".dbf") && FileInUse(table + ".dbf")) {
    say("Plik " + table + " w uzyciu - kopia w xxx.dbf czeka");
    return RestoreResult::kBusy;
  }
  std::unique_ptr<DbfTable> copy;
  if (!DbfTable::Open(platform::to_host_path(kCopy), false, &copy).ok()) {
    say("Plik xxx.dbf (kopia " + table + ") nieczytelny");
    return RestoreResult::kFailed;
  }
  const std::string path = TableHostPath(table);
  std::unique_ptr<DbfTable> target;
  Status opened = TableFileEmpty(table) ? Status::NotFound("empty") : DbfTable::Open(path, true, &target);
  if (opened.code() == Status::Code::kBusy) {
    say("Plik " + table + " w uzyciu - kopia w xxx.dbf czeka");
    return RestoreResult::kBusy;
  }
  if (!opened.ok()) {
    // Missing, empty or without a readable header: a stop cut its creation
    // short. It is made again with the copy's layout; a later upgrade brings
    // the layout up to date from the restored records.
    for (size_t at = table.find('\\', 1); at != std::string::npos; at = table.find('\\', at + 1))
      (void)platform::make_folder(table.substr(0, at));
    if (!DbfTable::Create(path, copy->header().fields).ok() || !DbfTable::Open(path, true, &target).ok()) {
      say("Plik " + table + " niedostepny - kopia w xxx.dbf czeka");
      return RestoreResult::kFailed;
    }
  }
  if (record.early && opened.ok() && target->RecCount() >= copy->RecCount()) {
    (void)target->Close();
    (void)copy->Close();
    (void)DropRecordedCopy();
    return RestoreResult::kNothing;
  }
  Status s = target->Zap();
  if (s.ok()) s = Refill(*target, *copy, record.deleted);
  if (s.ok()) s = target->Close();
  (void)copy->Close();
  if (!s.ok()) {
    say("Plik " + table + " niedostepny - kopia w xxx.dbf czeka");
    return RestoreResult::kFailed;
  }
  if (!DropRecordedCopy().ok()) {
    say("Nie moge usunac xxx.txt");
    return RestoreResult::kFailed;
  }
  say("Odtworzylem " + table + " z kopii xxx.dbf");
  return RestoreResult::kRestored;
}

}  // namespace serwis::store
