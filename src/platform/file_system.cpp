/*
 * Implements File and FileSystem on POSIX descriptors, keeps the switchable current file system,
 * and builds whole-file helpers on top of Files(). HostFileSystem::Open maps OpenOptions to open
 * flags, or calls OpenLocked when a share mode is asked for, and wraps the descriptor in a
 * HostFile that closes it on destruction. Files() reads an atomic pointer that ScopedFileSystem
 * swaps in and restores, so the helpers reach whatever file system a test installed.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace serwis::platform {
namespace {

// Reads errno when called, so it must come straight after the failing call, before anything else
// can change errno.
std::string Reason() { return std::strerror(errno); }

class HostFile final : public File {
 public:
  HostFile(std::string path, int fd) : File(std::move(path)), fd_(fd) {}
  ~HostFile() override { ::close(fd_); }

  Status ReadAt(std::uint64_t offset, char* buf, std::size_t n, std::size_t* got) override {
    std::size_t done = 0;
    // Loops because pread may return fewer bytes than asked; a return of 0 is the end of the file,
    // so *got falls short only there.
    while (done < n) {
      const ssize_t r = ::pread(fd_, buf + done, n - done, off_t(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Status::IoError("cannot read " + path() + ": " + Reason());
      if (r == 0) break;
      done += std::size_t(r);
    }
    *got = done;
    return Status::Ok();
  }

  Status WriteAt(std::uint64_t offset, const char* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r = ::pwrite(fd_, buf + done, n - done, off_t(offset + done));
      if (r < 0 && errno == EINTR) continue;
      // A return of 0 counts as a failure as well; otherwise the loop could repeat forever.
      if (r <= 0) return Status::IoError("write to " + path() + " failed: " + Reason());
      done += std::size_t(r);
    }
    return Status::Ok();
  }

  Status Size(std::uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::IoError(path() + ": " + Reason());
    *size = std::uint64_t(st.st_size);
    return Status::Ok();
  }

  Status Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, off_t(size)) != 0) return Status::IoError(path() + ": " + Reason());
    return Status::Ok();
  }

  Status Sync() override {
    if (::fsync(fd_) != 0) return Status::IoError("cannot force " + path() + " to the disk: " + Reason());
    return Status::Ok();
  }

  LockResult TryLock(std::uint64_t offset, std::uint64_t length, LockMode mode) override {
    return TryLockRange(fd_, offset, length, mode);
  }
  bool Unlock(std::uint64_t offset, std::uint64_t length) override {
    return UnlockRange(fd_, offset, length);
  }
  bool LockedByOther(std::uint64_t offset, std::uint64_t length, LockMode mode) override {
    return RangeLockedByOther(fd_, offset, length, mode);
  }

 private:
  int fd_;
};

std::string FolderOf(const std::string& path) {
  // "/a/b" gives "/a", "/b" gives "/", and a bare name gives ".".
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class HostFileSystem final : public FileSystem {
 public:
  Status Open(const std::string& path, const OpenOptions& o, std::unique_ptr<File>* out) override {
    int flags = (o.write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (o.create) flags |= O_CREAT;
    if (o.truncate) flags |= O_TRUNC;
    if (o.append) flags |= O_APPEND;
    int fd = -1;
    if (o.share == OpenOptions::Share::kNone) {
      // The mode 0666 applies only when O_CREAT creates the file, and the process umask reduces
      // it.
      fd = ::open(path.c_str(), flags, 0666);
    } else {
      fd = OpenLocked(path.c_str(), o.share == OpenOptions::Share::kExclusive, !o.write);
      // OpenLocked returns -2 when another descriptor holds a conflicting open-mode lock.
      if (fd == -2) return Status::Busy(path + " in use by another station");
    }
    if (fd < 0) {
      // A missing file gives NotFound, so callers can tell it apart from other failures.
      if (errno == ENOENT) return Status::NotFound(path + " cannot be opened: " + Reason());
      return Status::IoError(path + " cannot be opened: " + Reason());
    }
    // A folder opens for reading on this host; no caller wants one as a file.
    struct stat st;
    // If fstat fails, the descriptor is kept and the file opens anyway.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Status::IoError(path + " cannot be opened: it is a folder");
    }
    *out = std::make_unique<HostFile>(path, fd);
    return Status::Ok();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0)
      return Status::IoError("cannot rename " + from + " to " + to + ": " + Reason());
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) {
      if (errno == ENOENT) return Status::NotFound(path + " does not exist");
      return Status::IoError("cannot delete " + path + ": " + Reason());
    }
    return Status::Ok();
  }

  Status SyncFolder(const std::string& path) override {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::IoError("cannot open the folder of " + path + ": " + Reason());
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok ? Status::Ok() : Status::IoError("cannot force the folder of " + path + " to the disk");
  }
};

std::atomic<FileSystem*>& Current() {
  // A function-local static is created on first use, so Files() works even from other static
  // initialisers.
  static std::atomic<FileSystem*> current{&HostFiles()};
  return current;
}

}  // namespace

Status File::ReadExact(std::uint64_t offset, char* buf, std::size_t n) {
  std::size_t got = 0;
  Status s = ReadAt(offset, buf, n, &got);
  if (!s.ok()) return s;
  // A short read means the file ends before the bytes the caller expects, so it is reported as
  // Damaged rather than IoError.
  if (got != n) return Status::Damaged(path() + ": file shorter than expected");
  return Status::Ok();
}

FileSystem& HostFiles() {
  static HostFileSystem host;
  return host;
}

FileSystem& Files() { return *Current().load(); }

// Each guard restores the pointer it replaced, so nested guards must end in reverse order.
ScopedFileSystem::ScopedFileSystem(FileSystem& files) : previous_(Current().exchange(&files)) {}
ScopedFileSystem::~ScopedFileSystem() { Current().store(previous_); }

Status WriteWholeFile(const std::string& path, std::string_view bytes) {
  OpenOptions o;
  o.create = true;
  o.truncate = true;
  std::unique_ptr<File> f;
  Status s = Files().Open(path, o, &f);
  if (!s.ok()) return s;
  // Truncation on open makes the file end exactly at bytes.size().
  return f->WriteAt(0, bytes.data(), bytes.size());
}

Status ReadWholeFile(const std::string& path, std::string* bytes) {
  OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<File> in;
  Status s = Files().Open(path, read_only, &in);
  if (!s.ok()) return s;
  bytes->clear();
  // Reads in 64 KiB blocks, each at the offset equal to the bytes gathered so far, until a read
  // returns nothing.
  std::string block(std::size_t(1) << 16, '\0');
  for (;;) {
    std::size_t got = 0;
    s = in->ReadAt(bytes->size(), block.data(), block.size(), &got);
    if (!s.ok()) return s;
    if (got == 0) return Status::Ok();
    bytes->append(block.data(), got);
  }
}

Status AppendToFile(const std::string& path, std::string_view bytes) {
  OpenOptions o;
  o.create = true;
  o.append = true;
  std::unique_ptr<File> f;
  Status s = Files().Open(path, o, &f);
  if (!s.ok()) return s;
  // The end offset is passed as the position; with append set, the host sends the write to the end
  // of the file in any case.
  std::uint64_t end = 0;
  s = f->Size(&end);
  if (!s.ok()) return s;
  return f->WriteAt(end, bytes.data(), bytes.size());
}

Status MakeTemporaryFile(std::string_view name_start, std::string* path) {
  std::string name = "/tmp/" + std::string(name_start) + "XXXXXX";
  // mkstemp replaces the six X's, creates the file and opens it; the descriptor is closed at once,
  // and the empty file stays for the caller.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return Status::IoError("cannot create a temporary file: " + Reason());
  ::close(fd);
  *path = std::move(name);
  return Status::Ok();
}

Status CopyWholeFile(const std::string& from, const std::string& to, std::unique_ptr<File>* copy) {
  FileSystem& files = Files();
  OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<File> in;
  Status s = files.Open(from, read_only, &in);
  if (!s.ok()) return s;
  OpenOptions create;
  create.create = true;
  create.truncate = true;
  std::unique_ptr<File> out;
  s = files.Open(to, create, &out);
  if (!s.ok()) return s;
  std::string block(std::size_t(1) << 16, '\0');
  // Copies 64 KiB blocks to the same offsets until a read returns nothing.
  for (std::uint64_t at = 0;;) {
    std::size_t got = 0;
    s = in->ReadAt(at, block.data(), block.size(), &got);
    if (!s.ok()) return s;
    if (got == 0) break;
    s = out->WriteAt(at, block.data(), got);
    if (!s.ok()) return s;
    at += got;
  }
  // Without a `copy` pointer, the copy is closed when `out` ends here.
  if (copy != nullptr) *copy = std::move(out);
  return Status::Ok();
}

}  // namespace serwis::platform
