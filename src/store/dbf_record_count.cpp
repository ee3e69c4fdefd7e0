/*
 * Checks whether a table file's header record count, the four bytes at offset 4, matches the
 * number of whole records that the file size allows, and can rewrite that count. ReadCounts
 * gathers the file size, the count as it now stands in the file and the whole-record count. Judge
 * accepts an exact match, or a surplus explained by one blank record or by an end mark right
 * behind the counted records, and reports anything else as damage. CheckRecordCount runs these
 * steps on a descriptor that is already open. RepairRecordCount opens the table exclusively itself
 * and writes the whole-record count back when Judge rejects the file.
 */
#include "store/dbf_record_count.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/file_lock.h"
#include "store/dbf_table.h"
#include "store/return_if_error.h"

namespace serwis::store {
namespace {

// header is the count read from the file, complete is the number of records that fit whole after
// the header, and size is the file size in bytes.
struct Counts {
  std::uint32_t header = 0;
  std::uint64_t complete = 0;  // complete records in the file
  std::uint64_t size = 0;
};

// True only when all n bytes arrive; a read cut short by the end of the file counts as a failure,
// just like an I/O error.
bool ReadAt(platform::File& file, char* buf, size_t n, std::uint64_t at) {
  size_t got = 0;
  return file.ReadAt(at, buf, n, &got).ok() && got == n;
}

Status ReadCounts(platform::File& fd, const std::string& path, const DbfHeader& h, Counts* out) {
  RETURN_IF_ERROR(fd.Size(&out->size));
  unsigned char b[4];
  // The count is read from the file again rather than taken from the decoded header, so an append
  // that another station made after the header was decoded is seen.
  if (!ReadAt(fd, reinterpret_cast<char*>(b), 4, 4)) return Status::Damaged(path + ": header vanished");
  out->header = platform::Get32(b);
  // A file shorter than its header gives zero complete records instead of wrapping around. With
  // header_length 66, record_length 20 and a file of 127 bytes, data is 61 and complete is 3; the
  // one byte left over is not a record. record_length must be nonzero here.
  const std::uint64_t data = out->size > std::uint64_t(h.header_length) ? out->size - h.header_length : 0;
  out->complete = data / std::uint64_t(h.record_length);
  return Status::Ok();
}

// Records past the count that carry nothing: exactly one, blank.
bool OneBlankRecordPast(platform::File& fd, const DbfHeader& h, const Counts& c) {
  // Only a surplus of exactly one record qualifies: a header of 17 with 18 complete records, not
  // 19.
  if (c.complete != std::uint64_t(c.header) + 1) return false;
  std::string rec(size_t(h.record_length), '\0');
  // The first uncounted record starts right behind the counted ones; with a header count of 17 it
  // is the 18th record.
  const std::uint64_t at = std::uint64_t(h.header_length) + std::uint64_t(c.header) * h.record_length;
  if (!ReadAt(fd, rec.data(), rec.size(), at)) return false;
  // Every byte must be a space, the deletion flag included, as in a freshly appended blank record.
  return rec.find_first_not_of(' ') == std::string::npos;
}

bool EndMarkAfterCount(platform::File& fd, const DbfHeader& h, const Counts& c) {
  char mark = 0;
  const std::uint64_t at = std::uint64_t(h.header_length) + std::uint64_t(c.header) * h.record_length;
  // Judge calls this only when the file holds more than the counted records, so the byte read lies
  // inside the file.
  return ReadAt(fd, &mark, 1, at) && mark == kEndOfFile;
}

Status Judge(platform::File& fd, const std::string& path, const DbfHeader& h, const Counts& c) {
  // An exact match needs no reads. A surplus is accepted only with one of the two explanations,
  // and a shortfall never is.
  if (c.complete == c.header) return Status::Ok();
  if (c.complete > c.header && (OneBlankRecordPast(fd, h, c) || EndMarkAfterCount(fd, h, c)))
    return Status::Ok();
  return Status::Damaged("table " + path + " damaged: its header counts " + std::to_string(c.header) +
                         " records, the file holds " + std::to_string(c.complete));
}

}  // namespace

Status CheckRecordCount(platform::File& fd, const std::string& path, const DbfHeader& header, bool exclusive) {
  Counts c;
  Status s = ReadCounts(fd, path, header, &c);
  // The common case of matching counts returns without taking any lock.
  if (!s.ok() || c.complete == c.header) return s;
  if (exclusive) return Judge(fd, path, header, c);
  // A shared hold on the append byte keeps appenders out while the counts
  // are read again; when it cannot be had, another station is appending (or
  // holds the whole table) and the header's count is taken as it stands.
  auto lock = fd.TryLock(kLockBase, 1, platform::LockMode::kShared);
  if (lock == platform::LockResult::kBusy) return Status::Ok();
  if (lock != platform::LockResult::kLocked)
    return Status::IoError(path + ": append lock failed: " + strerror(errno));
  // The counts are read again under the lock, because the first read may have caught an append
  // between writing its record and writing its count.
  s = ReadCounts(fd, path, header, &c);
  if (s.ok()) s = Judge(fd, path, header, c);
  // The unlock runs whether or not the re-read or the judgement failed, so the shared hold never
  // outlives the call.
  fd.Unlock(kLockBase, 1);
  return s;
}

Status RepairRecordCount(const std::string& path, bool* repaired, std::string* note) {
  *repaired = false;
  platform::OpenOptions options;
  options.share = platform::OpenOptions::Share::kExclusive;
  std::unique_ptr<platform::File> file;
  // Held elsewhere or missing: the opening says so.
  if (!platform::Files().Open(path, options, &file).ok()) return Status::Ok();
  std::uint64_t size = 0;
  RETURN_IF_ERROR(file->Size(&size));
  // The head is capped at 65536 bytes; a shorter file is read whole.
  std::string head(size_t(std::min<std::uint64_t>(size, 65535 + 1)), '\0');
  if (!ReadAt(*file, head.data(), head.size(), 0)) return Status::Ok();
  DbfHeader h;
  // A header that does not decode, or a zero record length that ReadCounts would divide by, is
  // left for the table's opening to report.
  if (!DecodeHeader(head, &h).ok() || h.record_length == 0) return Status::Ok();
  Counts c;
  RETURN_IF_ERROR(ReadCounts(*file, path, h, &c));
  // Judge decides what needs repair, so a single blank record or an end mark past the count is
  // left untouched.
  if (Judge(*file, path, h, c).ok()) return Status::Ok();
  // The count field holds 32 bits, so a larger record total cannot be written.
  if (c.complete > 0xFFFFFFFFu) return Status::Damaged("table " + path + " damaged: too large to count");
  const std::uint32_t n = std::uint32_t(c.complete);
  char b[4];
  platform::Put32(b, n);
  // The four count bytes at offset 4 are the only write, and they are synced before *repaired is
  // set.
  RETURN_IF_ERROR(file->WriteAt(4, b, 4));
  RETURN_IF_ERROR(file->Sync());
  *repaired = true;
  *note = path + ": licznik rekordow " + std::to_string(c.header) + " -> " + std::to_string(n);
  return Status::Ok();
}

}  // namespace serwis::store
