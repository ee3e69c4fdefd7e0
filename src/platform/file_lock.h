// Byte-range locks on open files, shared between processes.
//
// Locks are open-file-description locks: they belong to the descriptor that
// took them (and its duplicates), not to the process, so closing some other
// descriptor of the same file never drops them, and two descriptors of one
// process exclude each other exactly as two stations do.  Offsets are 64-bit.
#pragma once

#include <cstdint>

namespace serwis::platform {

enum class LockMode { kShared, kExclusive };

enum class LockResult {
  kLocked,  // the range is now held by this descriptor
  kBusy,    // another descriptor holds a conflicting lock
  kError,   // the call failed for another reason (bad descriptor, no support)
};

// Tries once, never waits.
LockResult TryLockRange(int fd, std::uint64_t offset, std::uint64_t length,
                        LockMode mode);

// Releases whatever this descriptor holds in the range.  Returns false only
// when the call itself fails.
bool UnlockRange(int fd, std::uint64_t offset, std::uint64_t length);

// True when a descriptor other than `fd` holds a lock in the range that would
// conflict with a lock of `mode`.  Used to answer "is this file in use by
// another station" without touching the file.
bool RangeLockedByOther(int fd, std::uint64_t offset, std::uint64_t length,
                        LockMode mode);

// The byte that expresses how a file is opened: shared opens hold a shared
// lock on it, exclusive opens an exclusive one, so the two exclude each other
// across processes.
inline constexpr std::uint64_t kOpenModeByte = 0x7FFFFFFF;

// Opens `path` read-write (or read-only) and takes the open-mode lock.
// Returns the descriptor, -1 when the file is missing or cannot be opened
// (errno set), or -2 when another descriptor holds a conflicting open-mode
// lock (the file is in use by another station).
int OpenLocked(const char* path, bool exclusive, bool read_only = false);

// True when some descriptor (this process included) has `path` open through
// OpenLocked.  A missing file is not in use.
bool FileInUse(const char* path);

}  // namespace serwis::platform
