#pragma once
// The file operations the program needs, behind one interface.
//
// Every open, positioned read and write, size, truncation, sync, rename,
// delete and byte-range lock of the store and of the output files goes
// through Files(). The host implementation is the default; tests put a
// fault-injecting one in its place (platform/fault_file_system.h) to prove
// that a full disk or a failing write leaves no damaged file behind.
//
// Paths here are host paths: DOS names are mapped by the caller
// (platform/paths.h) before they reach the file system.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_lock.h"
#include "platform/status.h"

namespace serwis::platform {

struct OpenOptions {
  // How the open itself excludes other openers (see file_lock.h): kNone
  // takes no open-mode lock; kShared and kExclusive exclude each other
  // across processes and report Busy on a conflict.
  enum class Share { kNone, kShared, kExclusive };
  bool write = true;
  bool create = false;    // create a missing file
  bool truncate = false;  // empty the file on open
  // Every write goes to the end of the file, whatever its offset, even when
  // other processes append at the same time (shared logs).
  bool append = false;
  Share share = Share::kNone;
};

class File {
 public:
  virtual ~File() = default;
  const std::string& path() const { return path_; }

  // Reads up to `n` bytes at `offset`; *got is less than `n` only at the end
  // of the file.
  virtual Status ReadAt(std::uint64_t offset, char* buf, std::size_t n, std::size_t* got) = 0;
  // Writes all `n` bytes at `offset`, or fails. A failed write may have
  // written a part.
  virtual Status WriteAt(std::uint64_t offset, const char* buf, std::size_t n) = 0;
  virtual Status Size(std::uint64_t* size) = 0;
  virtual Status Truncate(std::uint64_t size) = 0;
  // Forces the file's data to the disk.
  virtual Status Sync() = 0;

  // Byte-range locks of this open file (one try each, see file_lock.h).
  virtual LockResult TryLock(std::uint64_t offset, std::uint64_t length, LockMode mode) = 0;
  virtual bool Unlock(std::uint64_t offset, std::uint64_t length) = 0;
  virtual bool LockedByOther(std::uint64_t offset, std::uint64_t length, LockMode mode) = 0;

  // Reads exactly `n` bytes; a file that ends sooner is Damaged (the caller
  // expected those bytes to be there).
  Status ReadExact(std::uint64_t offset, char* buf, std::size_t n);

 protected:
  explicit File(std::string path) : path_(std::move(path)) {}

 private:
  std::string path_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // NotFound when the file is missing (and not created), Busy when the
  // open-mode lock conflicts, IoError otherwise.
  virtual Status Open(const std::string& path, const OpenOptions& options,
                      std::unique_ptr<File>* out) = 0;
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // Forces the folder entry naming `path` to the disk (after a rename).
  virtual Status SyncFolder(const std::string& path) = 0;
};

// The host's file system.
FileSystem& HostFiles();

// The file system in use: the host's unless a test replaced it.
FileSystem& Files();

// Puts `files` in use until the guard ends (tests).
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& files);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// Writes `bytes` as the whole content of the host file `path` (created or
// emptied first), without forcing it to the disk: plain output files.
Status WriteWholeFile(const std::string& path, std::string_view bytes);

// Reads the whole host file `path` into `bytes`; NotFound when it is missing.
Status ReadWholeFile(const std::string& path, std::string* bytes);

// Appends `bytes` in one write at the end of the host file `path` (created
// when missing), without forcing them to the disk: log lines.
Status AppendToFile(const std::string& path, std::string_view bytes);

// Creates an empty file of a name no other file has, in the host's folder
// for temporary files, its name starting with `name_start`; *path receives
// its host path. The caller removes it.
Status MakeTemporaryFile(std::string_view name_start, std::string* path);

// Copies the bytes of the host file `from` into `to` (created or emptied
// first), without forcing them to the disk; `copy` (when given) receives the
// copy still open, for a caller that forces it to the disk.
Status CopyWholeFile(const std::string& from, const std::string& to, std::unique_ptr<File>* copy = nullptr);

}  // namespace serwis::platform
