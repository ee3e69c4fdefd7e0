#pragma once
// A file system for tests that passes everything to another one and makes
// chosen operations fail the way a real disk does: the Nth write fails, the
// Nth write stops half-way, the disk fills up after a given number of new
// bytes, syncs fail. Faults apply only to files whose path contains
// `path_filter` (every file when empty), so a test can aim at one table.
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace serwis::platform {

struct FaultPlan {
  std::string path_filter;
  // 1-based count of writes to matching files; 0 = never.
  std::uint64_t fail_write = 0;   // that write fails and writes nothing
  std::uint64_t short_write = 0;  // that write writes half and fails
  // Bytes by which matching files may still grow in total; a write that
  // needs more writes what fits and fails with "no space left on device".
  // A negative value means unlimited.
  std::int64_t space_left = -1;
  bool fail_sync = false;
  bool fail_rename = false;
};

class FaultFileSystem final : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& base = HostFiles(), FaultPlan plan = {})
      : base_(base), plan_(std::move(plan)) {}

  void set_plan(FaultPlan plan) {
    plan_ = std::move(plan);
    writes_ = 0;
    faults_ = 0;
  }
  const FaultPlan& plan() const { return plan_; }
  // Writes to matching files so far, and how many of all operations failed
  // by this plan.
  std::uint64_t writes() const { return writes_; }
  std::uint64_t faults() const { return faults_; }

  Status Open(const std::string& path, const OpenOptions& options,
              std::unique_ptr<File>* out) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Remove(const std::string& path) override { return base_.Remove(path); }
  Status SyncFolder(const std::string& path) override { return base_.SyncFolder(path); }

 private:
  friend class FaultFile;
  bool Matches(const std::string& path) const;
  // Decides the fate of a write of `n` bytes that grows the file by
  // `growth`: how many bytes really go to the disk, and the error (ok when
  // the whole write goes through).
  Status Admit(std::size_t n, std::uint64_t growth, std::size_t* allowed);

  FileSystem& base_;
  FaultPlan plan_;
  std::uint64_t writes_ = 0;
  std::uint64_t faults_ = 0;
};

}  // namespace serwis::platform
