/*
 * Gathers writes to one output file and writes them out in 64 KiB blocks, at an offset that starts
 * at the file's size in append mode. The first failed write is kept in failure_. After that,
 * flushes drop their bytes, and Write, Flush and Close all return that failure.
 */
#include "platform/output_file.h"

namespace serwis::platform {
namespace {

constexpr std::size_t kBufferBytes = std::size_t(1) << 16;

}  // namespace

Status OutputFile::Open(const std::string& path, Mode mode, std::unique_ptr<OutputFile>* out) {
  OpenOptions o;
  o.create = true;
  o.truncate = mode == Mode::kReplace;
  std::unique_ptr<OutputFile> f(new OutputFile());
  f->path_ = path;
  Status s = Files().Open(path, o, &f->file_);
  if (!s.ok()) return s;
  if (mode == Mode::kAppend) {
    s = f->file_->Size(&f->at_);
    if (!s.ok()) return s;
  }
  f->buffer_.reserve(kBufferBytes);
  *out = std::move(f);
  return Status::Ok();
}

OutputFile::~OutputFile() {
  if (file_) (void)Flush();
}

Status OutputFile::Write(std::string_view bytes) {
  buffer_.append(bytes.data(), bytes.size());
  if (buffer_.size() < kBufferBytes) return failure_;
  return Flush();
}

Status OutputFile::Flush() {
  if (!buffer_.empty() && failure_.ok()) {
    failure_ = file_->WriteAt(at_, buffer_.data(), buffer_.size());
    // The offset moves on even after a failure, since nothing more is written once failure_ is
    // set.
    at_ += buffer_.size();
  }
  buffer_.clear();
  return failure_;
}

Status OutputFile::Close() {
  if (!file_) return failure_;
  Status s = Flush();
  file_.reset();
  return s;
}

}  // namespace serwis::platform
