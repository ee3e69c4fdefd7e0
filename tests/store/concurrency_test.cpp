// Several processes append to one table and rewrite key fields of random
// records under record locks while two indexes are open in each; afterwards
// nothing may be lost and both indexes must hold every record once, in order.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "store/dbf_table.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using runtime::Value;

// Four child processes each work for 2.5 seconds.
constexpr int kProcesses = 4;
constexpr double kSeconds = 2.5;

// Runs in a child process: returns the exit code (0 = every step worked).
int Worker(const std::string& dir, int id) {
  // Each child opens the table and both indexes shared; each failing step exits with its own code,
  // so the parent can tell them apart.
  std::unique_ptr<DbfTable> t;
  if (!DbfTable::Open(dir + "/t.dbf", false, &t).ok()) return 10;
  if (!t->OpenIndex(dir + "/kod.ntx").ok()) return 11;
  if (!t->OpenIndex(dir + "/dsc.ntx").ok()) return 12;
  // A seed per worker gives different but repeatable sequences.
  std::mt19937 rng(1000 + id);
  // Only 5000 keys exist, so records often share a key.
  auto key = [&] { return "K" + std::to_string(rng() % 5000); };
  long appends = 0, increments = 0;
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSeconds) {
    // About four steps in ten append; the rest rewrite an existing record.
    if (rng() % 10 < 4) {
      Status s = t->AppendBlank();
      // A busy append is retried after 200 microseconds and is not counted.
      if (s.code() == Status::Code::kBusy) {
        usleep(200);
        continue;
      }
      if (!s.ok()) return 20;
      // CNT starts at 1 in every new record, so the final sum of CNT equals appends plus
      // increments.
      if (!t->Put(0, Value(key())).ok() || !t->Put(1, Value(1)).ok() || !t->Put(2, Value(id)).ok()) return 21;
      if (!t->Unlock().ok()) return 22;
      ++appends;
    } else {
      std::uint32_t n = t->RecCount();
      if (n == 0) continue;
      // Record numbers run from 1 to n, hence the added 1.
      if (!t->GoTo(1 + std::uint32_t(rng() % n)).ok()) return 30;
      Status s = t->LockRecord();
      if (s.code() == Status::Code::kBusy) continue;
      if (!s.ok()) return 31;
      // CNT is read and written under the record lock, and the key is changed too, so both indexes
      // must move the entry.
      double cnt = t->Get(1).num();
      if (!t->Put(1, Value(cnt + 1)).ok() || !t->Put(0, Value(key())).ok()) return 32;
      if (!t->Unlock().ok()) return 33;
      ++increments;
    }
  }
  if (!t->Close().ok()) return 40;
  // Children share no memory with the parent, so each writes its counts to a file w<id>.
  std::ofstream out(dir + "/w" + std::to_string(id));
  out << appends << " " << increments << "\n";
  return out ? 0 : 41;
}

TEST(StoreConcurrency, ProcessesAppendAndRewriteKeysWithoutLoss) {
  testing::ScratchDir dir;
  {
    ASSERT_TRUE(DbfTable::Create(dir.File("t.dbf"), {{"KOD", 'C', 10, 0}, {"CNT", 'N', 8, 0}, {"OWNER", 'N', 2, 0}}).ok());
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(dir.File("t.dbf"), true, &t).ok());
    ASSERT_TRUE(t->CreateIndex(dir.File("kod.ntx"), "KOD").ok());
    ASSERT_TRUE(t->CreateIndex(dir.File("dsc.ntx"), "DESCEND(KOD)+STR(OWNER,2)").ok());
  }
  std::vector<pid_t> pids;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // 99 means Worker never returned and 98 that it threw.
      int code = 99;
      try {
        code = Worker(dir.path(), i);
      } catch (...) {
        code = 98;
      }
      // _exit ends the child without running the parent's copied destructors and exit handlers.
      _exit(code);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    // Bounded: the workers stop by themselves after a few seconds.
    for (int waited = 0; waited < 600; ++waited) {
      // Polled every 100 ms for up to 600 rounds, about 60 seconds, before the child is killed.
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      usleep(100000);
      if (waited == 599) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
    }
    ASSERT_TRUE(WIFEXITED(status)) << "worker killed";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "worker failed";
  }
  long appends = 0, increments = 0;
  for (int i = 0; i < kProcesses; ++i) {
    std::ifstream in(dir.File("w" + std::to_string(i)));
    long a = 0, n = 0;
    in >> a >> n;
    appends += a;
    increments += n;
  }
  ASSERT_GT(appends, 100);
  ASSERT_GT(increments, 100);

  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(dir.File("t.dbf"), false, &t).ok());
  ASSERT_TRUE(t->OpenIndex(dir.File("kod.ntx")).ok());
  ASSERT_TRUE(t->OpenIndex(dir.File("dsc.ntx")).ok());
  EXPECT_EQ(long(t->RecCount()), appends);
  std::string bytes = testing::ReadFileBytes(dir.File("t.dbf"));
  // A DBF file is a 32-byte header, 32 bytes per field (3 here), one terminator byte, then 21
  // bytes per record (1 delete flag plus 10+8+2) and one end byte; 1000 appends give 129 + 21000 +
  // 1.
  EXPECT_EQ(bytes.size(), size_t(32 + 32 * 3 + 1) + size_t(appends) * 21 + 1);
  EXPECT_EQ(bytes.back(), 0x1A);

  double total = 0;
  std::vector<std::vector<std::pair<std::string, std::uint32_t>>> want(2);
  // The expected entries of each index are collected from the keys computed for every record.
  for (std::uint32_t n = 1; n <= t->RecCount(); ++n) {
    ASSERT_TRUE(t->GoTo(n).ok());
    total += t->Get(1).num();
    for (int o = 0; o < 2; ++o) {
      std::string k;
      ASSERT_TRUE(t->KeyOf(o + 1, &k).ok());
      want[size_t(o)].emplace_back(k, n);
    }
  }
  // Any increment or append lost by a race would leave this sum short.
  EXPECT_EQ(long(total), appends + increments) << "every increment made under a lock survives";
  for (int o = 0; o < 2; ++o) {
    std::vector<std::pair<std::string, std::uint32_t>> got;
    // Verify returns the entries as stored in index order.
    Status s = t->IndexAt(o + 1)->Verify(&got);
    ASSERT_TRUE(s.ok()) << s.message();
    // Sorting by key and then record number gives the order the index must hold.
    std::sort(want[size_t(o)].begin(), want[size_t(o)].end());
    EXPECT_EQ(got, want[size_t(o)]) << "index " << o + 1 << " holds each record once, in key order";
  }
}

}  // namespace
}  // namespace serwis::store
