/*
 * Wraps each file opened through another file system in a FaultFile that holds a reference to its
 * owner. Reads, sizes, truncation and locks pass straight through; each write to a matching path
 * asks the owner's Admit how many bytes may reach the disk, and syncs fail when the plan says so.
 * The write counter, the fault counter and the remaining space live in the owner and are shared by
 * every file it opened, so the owner must outlive those files.
 */
#include "platform/fault_file_system.h"

#include <algorithm>

namespace serwis::platform {

class FaultFile final : public File {
 public:
  FaultFile(FaultFileSystem& owner, std::unique_ptr<File> base)
      : File(base->path()), owner_(owner), base_(std::move(base)) {}

  Status ReadAt(std::uint64_t offset, char* buf, std::size_t n, std::size_t* got) override {
    return base_->ReadAt(offset, buf, n, got);
  }

  Status WriteAt(std::uint64_t offset, const char* buf, std::size_t n) override {
    // Writes to other paths are not counted and never fail by the plan.
    if (!owner_.Matches(path())) return base_->WriteAt(offset, buf, n);
    std::uint64_t size = 0;
    Status s = base_->Size(&size);
    if (!s.ok()) return s;
    // Only bytes past the current size use space: with size 100, a write of 50 at offset 80 grows
    // the file by 30.
    const std::uint64_t end = offset + n;
    std::size_t allowed = n;
    const Status fate = owner_.Admit(n, end > size ? end - size : 0, &allowed);
    // The admitted part is written before the error is reported, as a disk does when it fills
    // mid-write.
    if (allowed > 0) {
      s = base_->WriteAt(offset, buf, allowed);
      if (!s.ok()) return s;
    }
    return fate;
  }

  Status Size(std::uint64_t* size) override { return base_->Size(size); }
  Status Truncate(std::uint64_t size) override { return base_->Truncate(size); }

  Status Sync() override {
    if (owner_.Matches(path()) && owner_.plan_.fail_sync) {
      ++owner_.faults_;
      return Status::IoError("cannot force " + path() + " to the disk: Input/output error");
    }
    return base_->Sync();
  }

  LockResult TryLock(std::uint64_t offset, std::uint64_t length, LockMode mode) override {
    return base_->TryLock(offset, length, mode);
  }
  bool Unlock(std::uint64_t offset, std::uint64_t length) override {
    return base_->Unlock(offset, length);
  }
  bool LockedByOther(std::uint64_t offset, std::uint64_t length, LockMode mode) override {
    return base_->LockedByOther(offset, length, mode);
  }

 private:
  FaultFileSystem& owner_;
  std::unique_ptr<File> base_;
};

bool FaultFileSystem::Matches(const std::string& path) const {
  return plan_.path_filter.empty() || path.find(plan_.path_filter) != std::string::npos;
}

Status FaultFileSystem::Admit(std::size_t n, std::uint64_t growth, std::size_t* allowed) {
  // Each matching write takes a number, including those that fail.
  const std::uint64_t number = ++writes_;
  const Status full = Status::IoError("write failed: No space left on device");
  *allowed = n;
  // When fail_write and short_write name the same write, the write fails and writes nothing.
  if (number == plan_.fail_write) {
    *allowed = 0;
  } else if (number == plan_.short_write) {
    *allowed = n / 2;
  } else if (plan_.space_left >= 0 && growth > std::uint64_t(plan_.space_left)) {
    // Only the part that fits in the space left goes to the disk.
    const std::uint64_t missing = growth - std::uint64_t(plan_.space_left);
    *allowed = missing < n ? std::size_t(n - missing) : 0;
    // After this, any write that grows a matching file fails, but overwrites within the file still
    // pass.
    plan_.space_left = 0;
  } else {
    if (plan_.space_left >= 0) plan_.space_left -= std::int64_t(growth);
    return Status::Ok();
  }
  // Every write fault, the short and failed ones too, reports the full-disk error.
  ++faults_;
  return full;
}

Status FaultFileSystem::Open(const std::string& path, const OpenOptions& options,
                             std::unique_ptr<File>* out) {
  std::unique_ptr<File> file;
  Status s = base_.Open(path, options, &file);
  if (!s.ok()) return s;
  *out = std::make_unique<FaultFile>(*this, std::move(file));
  return Status::Ok();
}

Status FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  // Fails when either name matches the filter.
  if (plan_.fail_rename && (Matches(from) || Matches(to))) {
    ++faults_;
    return Status::IoError("cannot rename " + from + " to " + to + ": Input/output error");
  }
  return base_.Rename(from, to);
}

}  // namespace serwis::platform
