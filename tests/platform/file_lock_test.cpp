/*
 * Tests byte-range locks and locked opens on a scratch file made by mkstemp. Each test opens the
 * file more than once and expects locks to belong to a descriptor rather than to the process. Two
 * descriptors in one process, or a forked child, exclude each other, and closing an unrelated
 * descriptor keeps another's locks. OpenLocked returns a descriptor, -2 when a conflicting open
 * holds the file, and -1 when the file is missing.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace serwis::platform {
namespace {

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkstemp replaces the six X's in place, so tmpl then holds the real path that TearDown
    // unlinks.
    char tmpl[] = "/tmp/serwis_lockXXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = tmpl;
  }
  void TearDown() override { ::unlink(path_.c_str()); }
  // O_CLOEXEC keeps these descriptors out of any program the process starts.
  int Open() { return ::open(path_.c_str(), O_RDWR | O_CLOEXEC); }
  std::string path_;
};

// Two descriptors in one process behave like two stations.
TEST_F(FileLockTest, DescriptorsExcludeEachOtherOnOverlappingRanges) {
  int a = Open(), b = Open();
  // The ranges start far beyond the tiny file's data, so locking them needs no bytes there.
  const std::uint64_t base = 1000000000ULL;
  ASSERT_EQ(TryLockRange(a, base + 5, 1, LockMode::kExclusive), LockResult::kLocked);
  EXPECT_EQ(TryLockRange(b, base + 5, 1, LockMode::kExclusive), LockResult::kBusy);
  EXPECT_EQ(TryLockRange(b, base + 6, 1, LockMode::kExclusive), LockResult::kLocked);
  // The whole-table range covers record 5, held by a.
  EXPECT_EQ(TryLockRange(b, base, base, LockMode::kExclusive), LockResult::kBusy);
  // A shared-mode query still reports a's exclusive lock, because shared and exclusive conflict.
  EXPECT_TRUE(RangeLockedByOther(b, base + 5, 1, LockMode::kShared));
  EXPECT_FALSE(RangeLockedByOther(a, base + 5, 1, LockMode::kExclusive))
      << "a descriptor's own lock is not someone else's";
  ASSERT_TRUE(UnlockRange(a, base + 5, 1));
  EXPECT_EQ(TryLockRange(b, base + 5, 1, LockMode::kExclusive), LockResult::kLocked);
  ::close(a);
  ::close(b);
}

TEST_F(FileLockTest, ClosingAnotherDescriptorKeepsLocks) {
  int a = Open();
  ASSERT_EQ(TryLockRange(a, 2000000000ULL, 1, LockMode::kExclusive), LockResult::kLocked);
  int other = Open();
  ::close(other);  // a classic POSIX lock of the process would vanish here
  int b = Open();
  EXPECT_EQ(TryLockRange(b, 2000000000ULL, 1, LockMode::kExclusive), LockResult::kBusy);
  ::close(a);
  EXPECT_EQ(TryLockRange(b, 2000000000ULL, 1, LockMode::kExclusive), LockResult::kLocked);
  ::close(b);
}

TEST_F(FileLockTest, SharedAndExclusiveOpensExcludeEachOther) {
  int s1 = OpenLocked(path_.c_str(), false);
  int s2 = OpenLocked(path_.c_str(), false);
  ASSERT_GE(s1, 0);
  ASSERT_GE(s2, 0) << "two shared opens coexist";
  // An exclusive open fails with -2 while any shared open holds the file, and FileInUse sees those
  // shared holders.
  EXPECT_EQ(OpenLocked(path_.c_str(), true), -2);
  EXPECT_TRUE(FileInUse(path_.c_str()));
  ::close(s1);
  ::close(s2);
  EXPECT_FALSE(FileInUse(path_.c_str()));
  int x = OpenLocked(path_.c_str(), true);
  ASSERT_GE(x, 0);
  EXPECT_EQ(OpenLocked(path_.c_str(), false), -2);
  // A second exclusive open is refused as well, including with its third argument set.
  EXPECT_EQ(OpenLocked(path_.c_str(), true, true), -2);
  ::close(x);
  EXPECT_EQ(OpenLocked((path_ + ".missing").c_str(), false), -1);
}

TEST_F(FileLockTest, LocksAreSeenFromAnotherProcess) {
  int a = OpenLocked(path_.c_str(), true);
  ASSERT_GE(a, 0);
  ASSERT_EQ(TryLockRange(a, 1000000007ULL, 1, LockMode::kExclusive), LockResult::kLocked);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child sets one bit per failed check, so the parent's single test for zero covers all three
  // checks. _exit avoids running the copied process's exit handlers and stdio flushes.
  if (pid == 0) {
    int code = 0;
    if (OpenLocked(path_.c_str(), false) != -2) code |= 1;
    if (!FileInUse(path_.c_str())) code |= 2;
    // A plain open still succeeds here, which lets the child test the range lock held through the
    // parent's descriptor.
    int fd = ::open(path_.c_str(), O_RDWR);
    if (TryLockRange(fd, 1000000007ULL, 1, LockMode::kExclusive) != LockResult::kBusy) code |= 4;
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(a);
}

}  // namespace
}  // namespace serwis::platform
