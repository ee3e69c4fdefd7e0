/*
 * Writes a table file front to back. Start opens the target (kWhole: a temporary name carrying the
 * process id) and places the write position just past the header length. Append gathers records
 * into a 64 KiB block that is written out at that position whenever it fills. Finish writes the
 * rest and the end byte, then the header with the record count and today's date at offset 0;
 * kWhole then syncs and renames. Calls must run Start, any number of Append, then one Finish; the
 * destructor removes a kWhole temporary whose Finish did not succeed.
 */
#include "store/dbf_writer.h"

#include <unistd.h>

#include "platform/clock.h"
#include "runtime/conversions.h"

namespace serwis::store {
namespace {

// Flush threshold: with 100-byte records the 656th Append brings the block to 65,600 bytes and
// writes it.
constexpr std::size_t kBlockBytes = std::size_t(1) << 16;

}  // namespace

Status DbfWriter::Start(const std::string& path, DbfHeader header, Mode mode,
                        std::unique_ptr<DbfWriter>* out) {
  std::unique_ptr<DbfWriter> w(new DbfWriter());
  w->path_ = path;
  w->mode_ = mode;
  w->header_ = std::move(header);
  // The count is always taken from count_ at Finish, so any count in the caller's header is
  // dropped.
  w->header_.record_count = 0;
  // The process id keeps two processes writing the same table from sharing one temporary file.
  if (mode == Mode::kWhole) w->temp_ = path + "." + std::to_string(::getpid()) + ".new";
  platform::OpenOptions create;
  create.create = true;
  create.truncate = true;
  Status s = platform::Files().Open(mode == Mode::kWhole ? w->temp_ : path, create, &w->file_);
  if (!s.ok()) return Status::IoError("cannot create " + path + ": " + s.message());
  // Records start right after the header, which is written last at offset 0.
  w->at_ = std::uint64_t(w->header_.header_length);
  *out = std::move(w);
  return Status::Ok();
}

DbfWriter::~DbfWriter() {
  file_.reset();
  if (mode_ == Mode::kWhole && !finished_) (void)platform::Files().Remove(temp_);
}

Status DbfWriter::Flush() {
  // The block is emptied and at_ moved past it whether or not the write succeeded.
  Status s = file_->WriteAt(at_, block_.data(), block_.size());
  at_ += block_.size();
  block_.clear();
  return s.ok() ? s : Status::IoError("cannot write " + path_ + ": " + s.message());
}

Status DbfWriter::Append(std::string_view record) {
  block_.append(record.data(), record.size());
  ++count_;
  if (block_.size() < kBlockBytes) return Status::Ok();
  return Flush();
}

Status DbfWriter::Finish() {
  if (!file_) return Status::Invalid(path_ + ": table already finished");
  const platform::DateTime today = platform::now();
  header_.year = today.year;
  header_.month = today.month;
  header_.day = today.day;
  header_.record_count = count_;
  block_.push_back(kEndOfFile);
  Status s = Status::Ok();
  // at_ is still at the header length only when no block has been flushed (under 64 KiB of
  // records), so header, records and end byte go out in one write from offset 0.
  if (at_ == std::uint64_t(header_.header_length)) {
    // Nothing written yet: the whole file goes out in one write.
    block_.insert(0, EncodeHeader(header_));
    at_ = 0;
    s = Flush();
  } else {
    s = Flush();
    if (s.ok()) {
      const std::string head = EncodeHeader(header_);
      s = file_->WriteAt(0, head.data(), head.size());
      if (!s.ok()) s = Status::IoError("cannot write " + path_ + ": " + s.message());
    }
  }
  if (s.ok() && mode_ == Mode::kWhole) {
    s = file_->Sync();
    // The file is closed before the rename.
    file_.reset();
    if (s.ok()) s = platform::Files().Rename(temp_, path_);
    if (!s.ok()) s = Status::IoError("cannot write " + path_ + ": " + s.message());
  }
  // file_ is reset on every path, so a second Finish returns Invalid.
  file_.reset();
  finished_ = s.ok();
  return s;
}

// N and F go through Str with the field's width and decimals (a non-number writes 0); D writes
// Dtos text; L writes the logical; other types write character text, blank for a non-character
// value.
void EncodeValue(const DbfField& f, const runtime::Value& v, char* record) {
  char* dst = record + f.offset;
  switch (f.type) {
    case 'N':
    case 'F':
      EncodeCharacter(runtime::Str(v.is_num() ? v.num() : 0.0, f.width, f.decimals), dst, f.width);
      break;
    case 'D':
      EncodeCharacter(v.is_date() ? runtime::Dtos(v.date()) : std::string(), dst, f.width);
      break;
    case 'L':
      dst[0] = EncodeLogical(v.is_logical() && v.logical());
      break;
    default:
      EncodeCharacter(v.is_char() ? v.str() : std::string(), dst, f.width);
      break;
  }
}

}  // namespace serwis::store
