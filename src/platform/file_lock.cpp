#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace serwis::platform {
namespace {

struct flock MakeLock(short type, std::uint64_t offset, std::uint64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required to be 0 for OFD locks
  return fl;
}

}  // namespace

LockResult TryLockRange(int fd, std::uint64_t offset, std::uint64_t length,
                        LockMode mode) {
  struct flock fl = MakeLock(mode == LockMode::kShared ? F_RDLCK : F_WRLCK,
                             offset, length);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return LockResult::kLocked;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return LockResult::kBusy;
    return LockResult::kError;
  }
}

bool UnlockRange(int fd, std::uint64_t offset, std::uint64_t length) {
  struct flock fl = MakeLock(F_UNLCK, offset, length);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool RangeLockedByOther(int fd, std::uint64_t offset, std::uint64_t length,
                        LockMode mode) {
  struct flock fl = MakeLock(mode == LockMode::kShared ? F_RDLCK : F_WRLCK,
                             offset, length);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

int OpenLocked(const char* path, bool exclusive, bool read_only) {
  int fd = ::open(path, (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return -1;
  LockMode mode = exclusive ? LockMode::kExclusive : LockMode::kShared;
  // A read-only descriptor cannot hold a write lock; exclusive read-only
  // opens fall back to a shared lock plus a check that nobody else is in.
  if (read_only && exclusive) {
    if (RangeLockedByOther(fd, kOpenModeByte, 1, LockMode::kExclusive)) {
      ::close(fd);
      return -2;
    }
    mode = LockMode::kShared;
  }
  LockResult r = TryLockRange(fd, kOpenModeByte, 1, mode);
  if (r == LockResult::kLocked) return fd;
  int saved = errno;
  ::close(fd);
  errno = saved;
  return r == LockResult::kBusy ? -2 : -1;
}

bool FileInUse(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A fresh descriptor holds nothing, so any lock found belongs to someone.
  bool used = RangeLockedByOther(fd, kOpenModeByte, 1, LockMode::kExclusive);
  ::close(fd);
  return used;
}

}  // namespace serwis::platform
