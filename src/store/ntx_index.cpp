/*
 * Keeps a B-tree index file that several processes share. It can build a whole file at once from
 * sorted entries, open one, move a cursor, seek, insert, remove and verify, all through a cache of
 * raw pages. Every public operation first takes an exclusive lock on one byte of the file; the
 * lock is reentrant and skipped for exclusive opens. It then re-reads the header's counter, root
 * and free list, and drops the cache when another writer changed them. The cursor is a stack of
 * page/slot frames from the root. Each change bumps generation_, so the next Next or Prev
 * re-locates the cursor's entry by key and record number. Insertion splits full pages upward, and
 * removal borrows from or merges with siblings so that non-root pages stay at least half full.
 */
#include "store/ntx_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_set>

#include "platform/byte_order.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "store/return_if_error.h"

namespace serwis::store {
namespace {

// This is the deepest stack or recursion any walk accepts before it calls the tree a cycle.
constexpr int kMaxDepth = 48;
// Above this many cached pages, RefreshHeader empties the cache.
constexpr size_t kMaxCachedPages = 1 << 17;
// Once the summed sleep reaches this, Lock gives up with Busy.
constexpr double kIndexLockWaitSeconds = 60.0;

using platform::Get16;
using platform::Get32;
using platform::Put16;
using platform::Put32;

int CompareBytes(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  // memcmp is skipped when a side is empty, since an empty view's data() may be null.
  int c = n ? memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  // When the common bytes are equal, the shorter string sorts first.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Compares a stored key with a search text over the search text's length.
int ComparePrefix(std::string_view key, std::string_view target) {
  size_t n = std::min(key.size(), target.size());
  int c = n ? memcmp(key.data(), target.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  // A key that equals the target over the target's length counts as a match: key "AB  " against
  // "AB" gives 0. A key shorter than the target sorts before it.
  return key.size() < target.size() ? -1 : 0;
}

// Item order for insertion: key bytes, then record number.
bool PairLess(std::string_view ka, std::uint32_t ra, std::string_view kb, std::uint32_t rb) {
  int c = CompareBytes(ka, kb);
  // Equal keys are ordered by record number, so duplicates sit in record order, which
  // LocateLocked's first descent relies on.
  return c < 0 || (c == 0 && ra < rb);
}

Status ReadExact(platform::File& file, char* buf, size_t n, std::uint64_t offset, const std::string& path) {
  size_t got = 0;
  RETURN_IF_ERROR(file.ReadAt(offset, buf, n, &got));
  // A short read means the page lies past the end of the file, and it is reported as damage rather
  // than read as zeros.
  if (got != n)
    return Status::Damaged("index " + path + ": page at " + std::to_string(offset) +
                           " beyond the end of the file");
  return Status::Ok();
}

Status WriteExact(platform::File& file, const char* buf, size_t n, std::uint64_t offset, const std::string& path) {
  Status s = file.WriteAt(offset, buf, n);
  if (!s.ok()) return Status::IoError("index " + path + ": write failed: " + s.message());
  return s;
}

// Writes a built index's bytes under a temporary name, forces them to the
// disk and renames them over `path`: a full disk or a stop half-way leaves
// the old file as it was. A file another station has open is rewritten in
// place instead, so that station sees the new tree (through the counter).
Status WriteIndexFile(const std::string& path, NtxHeader h, std::string_view pages) {
  platform::FileSystem& files = platform::Files();
  platform::OpenOptions plain;
  plain.create = false;
  std::unique_ptr<platform::File> old;
  bool in_use = false;
  // An existing file is opened without creating it, only to carry its counter on and to learn
  // whether another holder has it.
  if (files.Open(path, plain, &old).ok()) {
    // A rebuilt file continues the old change counter, so that a process
    // still holding pages of the old tree sees that they are stale.
    char head[4];
    size_t got = 0;
    // Bytes 2 and 3 of the old header are its counter.
    if (old->ReadAt(0, head, 4, &got).ok() && got == 4) h.counter = std::uint16_t(Get16(head + 2) + 1);
    // This result decides between rewriting in place and replacing the file by rename.
    in_use = old->LockedByOther(platform::kOpenModeByte, 1, platform::LockMode::kExclusive);
  }
  const std::string head = EncodeNtxHeader(h);
  if (in_use) {
    // In place, the file is truncated, then the header goes at 0 and the pages from 1024, with no
    // temporary copy.
    RETURN_IF_ERROR(old->Truncate(0));
    RETURN_IF_ERROR(WriteExact(*old, head.data(), head.size(), 0, path));
    return WriteExact(*old, pages.data(), pages.size(), kNtxPageSize, path);
  }
  old.reset();
  // The process id in the temporary name keeps two processes that build the same index apart.
  const std::string temp = path + "." + std::to_string(::getpid()) + ".new";
  platform::OpenOptions create;
  create.create = true;
  create.truncate = true;
  std::unique_ptr<platform::File> file;
  Status s = files.Open(temp, create, &file);
  if (!s.ok()) return Status::IoError("cannot create index " + path + ": " + s.message());
  s = WriteExact(*file, head.data(), head.size(), 0, path);
  if (s.ok()) s = WriteExact(*file, pages.data(), pages.size(), kNtxPageSize, path);
  if (s.ok()) s = file->Sync();
  file.reset();
  if (s.ok()) s = files.Rename(temp, path);
  if (!s.ok()) {
    (void)files.Remove(temp);
    return Status::IoError("cannot write index " + path + ": " + s.message());
  }
  return Status::Ok();
}

void SleepSeconds(double s) {
  struct timespec ts;
  ts.tv_sec = time_t(s);
  // The fractional part goes to nanoseconds: 0.0025 s becomes 0 s and 2500000 ns.
  ts.tv_nsec = long((s - double(ts.tv_sec)) * 1e9);
  nanosleep(&ts, nullptr);
}

}  // namespace

// --- Entries for the bulk build -------------------------------------------

void NtxEntries::Add(std::string_view key, std::uint32_t recno) {
  // Keys are stored back to back at key_size stride in one buffer, each cut or space-padded to
  // key_size. Entry i's key starts at i * key_size, and its record number is recnos_[i].
  size_t at = keys_.size();
  keys_.resize(at + size_t(key_size_), ' ');
  memcpy(keys_.data() + at, key.data(), std::min(key.size(), size_t(key_size_)));
  recnos_.push_back(recno);
}

namespace {

// prefix holds 8 key bytes as a big-endian number, so integer order equals byte order. index names
// the entry.
struct SortSlot {
  std::uint64_t prefix;
  std::uint32_t index;
};

// Stable least-significant-byte radix sort of slots by prefix; passes over
// bytes that are the same in every slot are skipped.
void RadixSort(std::vector<SortSlot>& v, size_t lo, size_t hi, std::vector<SortSlot>& tmp) {
  size_t n = hi - lo;
  tmp.resize(std::max(tmp.size(), n));
  SortSlot* src = v.data() + lo;
  SortSlot* dst = tmp.data();
  bool in_tmp = false;
  // Passes go least significant byte first, so after the stable passes the slots are in full
  // prefix order.
  for (int byte = 0; byte < 8; ++byte) {
    size_t count[256] = {0};
    int shift = 8 * byte;
    for (size_t i = 0; i < n; ++i) ++count[(src[i].prefix >> shift) & 0xFF];
    // A byte that every slot shares would only copy the array, so the pass is skipped and src and
    // dst stay unswapped.
    if (count[(src[0].prefix >> shift) & 0xFF] == n) continue;
    size_t pos = 0;
    // Counts become starting positions: counts 2, 0, 3 give starts 0, 2, 2.
    for (size_t& c : count) {
      size_t k = c;
      c = pos;
      pos += k;
    }
    for (size_t i = 0; i < n; ++i) dst[count[(src[i].prefix >> shift) & 0xFF]++] = src[i];
    std::swap(src, dst);
    in_tmp = !in_tmp;
  }
  // After an odd number of passes the sorted slots are in tmp, so they are copied back.
  if (in_tmp) std::copy(src, src + n, v.data() + lo);
}

}  // namespace

std::vector<std::uint32_t> NtxEntries::SortedOrder() const {
  // Slots carry 8 key bytes as a big-endian number: a range is sorted on
  // those, then every run of equal prefixes on the next 8 bytes, and so on,
  // so comparisons stay inside the slot array.  The last tie is broken by
  // record number.
  const size_t n = size(), ks = size_t(key_size_);
  const unsigned char* base = reinterpret_cast<const unsigned char*>(keys_.data());
  std::vector<SortSlot> slots(n);
  for (size_t i = 0; i < n; ++i) slots[i].index = std::uint32_t(i);
  // When record numbers already ascend with entry position, entry order is record order. Then a
  // stable sort or an index tie-break yields record order for equal keys without reading recnos_.
  bool recno_ascending = std::is_sorted(recnos_.begin(), recnos_.end());
  std::vector<SortSlot> tmp;
  struct Range {
    size_t lo, hi, depth;
  };
  std::vector<Range> work{{0, n, 0}};
  while (!work.empty()) {
    Range r = work.back();
    work.pop_back();
    for (size_t i = r.lo; i < r.hi; ++i) {
      const unsigned char* k = base + size_t(slots[i].index) * ks;
      std::uint64_t p = 0;
      // Bytes past the key length read as 0. Every key has the same length, so this only fills the
      // final chunk the same way for all keys.
      for (size_t b = r.depth; b < r.depth + 8; ++b) p = (p << 8) | (b < ks ? k[b] : 0);
      slots[i].prefix = p;
    }
    // The chunk that reaches the end of the key is the last one, and ties after it are true
    // duplicate keys.
    const bool last = r.depth + 8 >= ks;
    // Radix sort is used only for ranges above 4096 slots, and for a last chunk only when its
    // stability already gives record order.
    if (r.hi - r.lo > 4096 && (!last || recno_ascending)) {
      // Stable: equal prefixes keep the order they had (record order at first).
      if (r.depth == 0 || !recno_ascending) {
        RadixSort(slots, r.lo, r.hi, tmp);
      } else {
        std::sort(slots.begin() + long(r.lo), slots.begin() + long(r.hi), [](const SortSlot& a, const SortSlot& b) {
          return a.prefix != b.prefix ? a.prefix < b.prefix : a.index < b.index;
        });
      }
    } else {
      // Small ranges, and last chunks whose entry order is not record order, compare the prefix
      // and then the record number.
      std::sort(slots.begin() + long(r.lo), slots.begin() + long(r.hi), [&](const SortSlot& a, const SortSlot& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return recnos_[a.index] < recnos_[b.index];
      });
    }
    if (last) continue;
    // Each run of equal prefixes longer than one slot is queued for sorting on the next 8 bytes; a
    // run of one is already in place.
    for (size_t i = r.lo; i < r.hi;) {
      size_t j = i + 1;
      while (j < r.hi && slots[j].prefix == slots[i].prefix) ++j;
      if (j - i > 1) work.push_back({i, j, r.depth + 8});
      i = j;
    }
  }
  std::vector<std::uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = slots[i].index;
  return order;
}

// --- Lock guard -------------------------------------------------------------

class NtxIndex::TreeLock {
 public:
  // The lock is taken on construction, and its status decides whether the destructor releases it.
  explicit TreeLock(NtxIndex* ix) : ix_(ix), status_(ix->Lock()) {}
  ~TreeLock() {
    if (status_.ok()) ix_->Unlock();
  }
  const Status& status() const { return status_; }

 private:
  NtxIndex* ix_;
  Status status_;
};

// Holds the tree lock for the rest of the enclosing method, and returns the lock's failure status
// from it.
#define NTX_LOCK()               \
  TreeLock tree_lock(this);      \
  if (!tree_lock.status().ok()) return tree_lock.status()

NtxIndex::~NtxIndex() = default;

std::string NtxIndex::Pad(std::string_view key) const {
  // Cut to key_size, then space-padded: the stored form of every key.
  std::string k(key.substr(0, header_.key_size));
  k.resize(header_.key_size, ' ');
  return k;
}

Status NtxIndex::Lock() {
  // An exclusively opened index skips the byte lock entirely.
  if (exclusive_) return Status::Ok();
  // Nested calls only count; the outermost call locks, and the matching outermost Unlock releases.
  if (lock_depth_++ > 0) return Status::Ok();
  // Retries start at 0.2 ms and double up to a 5 ms ceiling, summing the sleeps until 60 s.
  double waited = 0, step = 0.0002;
  for (;;) {
    auto r = file_->TryLock(header_.lock_offset(), 1, platform::LockMode::kExclusive);
    if (r == platform::LockResult::kLocked) break;
    if (r == platform::LockResult::kError || waited >= kIndexLockWaitSeconds) {
      // The depth count is undone so that a later call tries the lock again.
      --lock_depth_;
      return Status::Busy("index " + path_ + " locked by another station");
    }
    SleepSeconds(step);
    waited += step;
    step = std::min(step * 2, 0.005);
  }
  // With the lock held, the header is re-read so this process sees what other writers committed.
  Status s = RefreshHeader();
  // If the header cannot be read, Unlock undoes the depth and the lock taken above.
  if (!s.ok()) Unlock();
  return s;
}

void NtxIndex::Unlock() {
  if (exclusive_) return;
  if (--lock_depth_ == 0) file_->Unlock(header_.lock_offset(), 1);
}

void NtxIndex::DropCache() {
  cache_.clear();
  ++generation_;
}

Status NtxIndex::RefreshHeader() {
  char head[12];
  RETURN_IF_ERROR(ReadExact(*file_, head, sizeof head, 0, path_));
  // The 16-bit counter can come round to the same value while this process
  // looks away, so pages cached before a pause are not trusted after it.
  auto now = std::chrono::steady_clock::now();
  // More than 500 ms since the last check counts as a pause.
  bool paused = now - last_check_ > std::chrono::milliseconds(500);
  last_check_ = now;
  // If the counter, root and free list are unchanged and a header is already decoded, the cached
  // pages still hold.
  if (Get16(head + 2) == header_.counter && Get32(head + 4) == header_.root &&
      Get32(head + 8) == header_.free_list && !header_.raw.empty()) {
    if (paused || cache_.size() > kMaxCachedPages) DropCache();
    return Status::Ok();
  }
  // The size is re-read because another writer may have grown the file, and it bounds the header's
  // offsets.
  RETURN_IF_ERROR(file_->Size(&file_size_));
  std::string page(kNtxPageSize, '\0');
  RETURN_IF_ERROR(ReadExact(*file_, page.data(), page.size(), 0, path_));
  NtxHeader h;
  Status s = DecodeNtxHeader(page, file_size_, &h);
  if (!s.ok()) return Status::Damaged(path_ + ": " + s.message());
  header_ = std::move(h);
  // A changed header makes every cached page and the cursor stack stale.
  DropCache();
  return Status::Ok();
}

Status NtxIndex::LoadPage(std::uint32_t offset, const char** out) {
  auto it = cache_.find(offset);
  if (it != cache_.end()) {
    *out = it->second.data();
    return Status::Ok();
  }
  // An offset past the known size may be a page another station added, so the size is fetched once
  // more before the page is called damaged.
  if (offset == 0 || offset % kNtxPageSize != 0 || std::uint64_t(offset) + kNtxPageSize > file_size_) {
    (void)file_->Size(&file_size_);
    if (offset == 0 || offset % kNtxPageSize != 0 ||
        std::uint64_t(offset) + kNtxPageSize > file_size_)
      return Status::Damaged("index " + path_ + ": page offset " + std::to_string(offset) +
                             " outside the file");
  }
  std::string buf(kNtxPageSize, '\0');
  RETURN_IF_ERROR(ReadExact(*file_, buf.data(), buf.size(), offset, path_));
  // Each page is validated once, when it enters the cache, and later hits skip the check.
  Status s = ValidateNtxPage(buf, header_, file_size_, offset);
  if (!s.ok()) return Status::Damaged(path_ + ": " + s.message());
  auto ins = cache_.emplace(offset, std::move(buf)).first;
  *out = ins->second.data();
  return Status::Ok();
}

Status NtxIndex::ReadPage(std::uint32_t offset, NtxPage* page) {
  const char* p;
  RETURN_IF_ERROR(LoadPage(offset, &p));
  DecodeNtxPage(std::string_view(p, kNtxPageSize), header_, offset, page);
  return Status::Ok();
}

Status NtxIndex::WritePage(const NtxPage& page) {
  std::string buf(kNtxPageSize, '\0');
  EncodeNtxPage(page, header_, buf.data());
  RETURN_IF_ERROR(WriteExact(*file_, buf.data(), buf.size(), page.offset, path_));
  // A page that AllocPage placed past the end extends the tracked size once it is written.
  if (std::uint64_t(page.offset) + kNtxPageSize > file_size_) file_size_ = page.offset + kNtxPageSize;
  // The cache takes the written bytes, so later reads in this process see the change without going
  // to disk.
  cache_[page.offset] = std::move(buf);
  return Status::Ok();
}

Status NtxIndex::WriteHeader() {
  // Only signature, counter, root and free list change after creation.
  std::string page = EncodeNtxHeader(header_);
  header_.raw = page;
  // The whole encoded page becomes raw, but only the first 12 bytes go to disk.
  return WriteExact(*file_, page.data(), 12, 0, path_);
}

Status NtxIndex::AllocPage(std::uint32_t* offset) {
  // Free pages are reused first. A free page's first 4 bytes link to the next one, as FreePage
  // wrote them.
  if (header_.free_list != 0) {
    std::uint32_t off = header_.free_list;
    char link[4];
    RETURN_IF_ERROR(ReadExact(*file_, link, 4, off, path_));
    std::uint32_t next = Get32(link);
    // The link is checked before it becomes the list head, so a damaged list cannot hand out the
    // same page, an unaligned offset or a page beyond the file.
    if (next != 0 && (next % kNtxPageSize != 0 || next == off ||
                      std::uint64_t(next) + kNtxPageSize > file_size_))
      return Status::Damaged("index " + path_ + ": free page list damaged");
    header_.free_list = next;
    // Any cached copy of the reused page is stale.
    cache_.erase(off);
    *offset = off;
    return Status::Ok();
  }
  // Otherwise the page goes at the file end rounded up to a whole page, never at 0 where the
  // header lives. Its bytes arrive only with WritePage.
  std::uint64_t end = (file_size_ + kNtxPageSize - 1) / kNtxPageSize * kNtxPageSize;
  if (end < kNtxPageSize) end = kNtxPageSize;
  // Every page offset plus its size must stay within 32 bits.
  if (end + kNtxPageSize > 0xFFFFFC00ULL) return Status::IoError("index " + path_ + " full");
  *offset = std::uint32_t(end);
  file_size_ = end + kNtxPageSize;
  return Status::Ok();
}

Status NtxIndex::FreePage(std::uint32_t offset) {
  std::string buf(kNtxPageSize, '\0');
  // A freed page holds only the link to the former list head, followed by zeros.
  Put32(buf.data(), header_.free_list);
  RETURN_IF_ERROR(WriteExact(*file_, buf.data(), buf.size(), offset, path_));
  cache_.erase(offset);
  header_.free_list = offset;
  return Status::Ok();
}

// --- Build and open ---------------------------------------------------------

Status NtxIndex::Build(const std::string& path, std::string_view expression, int key_size,
                       int decimals, const NtxEntries& entries) {
  // Keys of 1 to 250 bytes and expressions of 1 to 255 characters are the limits DecodeNtxHeader
  // accepts on reading.
  if (key_size < 1 || key_size > kNtxMaxKeySize)
    return Status::Invalid("index key of " + std::to_string(key_size) + " bytes not supported");
  if (expression.empty() || expression.size() > 255)
    return Status::Invalid("index key expression empty or longer than 255 characters");
  NtxHeader h = MakeNtxHeader(key_size, expression, decimals);
  std::vector<std::uint32_t> order = entries.SortedOrder();

  // One slot table, copied into every page written below, lays out the item spaces in ascending
  // order, as EncodeNtxPage does.
  const int base = 2 + 2 * (h.max_keys + 1);
  std::string offsets(size_t(base), '\0');
  for (int i = 0; i <= h.max_keys; ++i) Put16(offsets.data() + 2 + 2 * i, std::uint32_t(base + i * h.item_size));

  struct Item {
    std::uint32_t entry;  // position in `order`
    std::uint32_t child;
  };
  // The tree is built level by level from the leaves up. items are the entries to place at the
  // current level, each with the page to its left, and last_child is the right-most page of the
  // level below.
  std::vector<Item> items(order.size());
  for (size_t i = 0; i < order.size(); ++i) items[i] = {std::uint32_t(i), 0};
  std::uint32_t last_child = 0;
  std::vector<char> out;
  std::uint64_t next_off = kNtxPageSize;
  const size_t max = h.max_keys;

  for (;;) {
    size_t m = items.size();
    // With m items and at most max per page, p pages use p - 1 items as separators, so p = ceil((m
    // + 1) / (max + 1)). For example, 120 items with max 50 make (120 + 51) / 51 = 3 pages.
    size_t pages = m <= max ? 1 : (m + 1 + max) / (max + 1);
    // The remaining items spread evenly, with the first pages taking one extra: 118 items over 3
    // pages give 40, 39 and 39.
    size_t total = m - (pages - 1), each = total / pages, extra = total % pages;
    std::vector<Item> up;
    up.reserve(pages - 1);
    size_t pos = 0;
    std::uint32_t off = 0;
    for (size_t pg = 0; pg < pages; ++pg) {
      size_t cnt = each + (pg < extra ? 1 : 0);
      if (next_off + kNtxPageSize > 0xFFFFFC00ULL) return Status::IoError("index too large");
      off = std::uint32_t(next_off);
      next_off += kNtxPageSize;
      size_t at = out.size();
      out.resize(at + kNtxPageSize, '\0');
      char* page = out.data() + at;
      memcpy(page, offsets.data(), offsets.size());
      Put16(page, std::uint32_t(cnt));
      for (size_t k = 0; k < cnt; ++k) {
        const Item& it = items[pos + k];
        char* slot = page + base + k * h.item_size;
        std::uint32_t e = order[it.entry];
        Put32(slot, it.child);
        Put32(slot + 4, entries.recno(e));
        memcpy(slot + 8, entries.key(e).data(), size_t(key_size));
      }
      // A page's right child is the left child of the separator that follows it, or, for the
      // level's last page, the right-most page of the level below.
      std::uint32_t right = pos + cnt < m ? items[pos + cnt].child : last_child;
      Put32(page + base + cnt * h.item_size, right);
      pos += cnt;
      // After each page except the last, the next item goes up a level as a separator, carrying
      // this page as its left child.
      if (pg + 1 < pages) up.push_back({items[pos++].entry, off});
    }
    // A level that fits in one page is the root. An empty entry set gives a single empty leaf as
    // the root.
    if (pages == 1) {
      h.root = off;
      break;
    }
    items = std::move(up);
    // The last page of this level becomes the right child of the next level's last page.
    last_child = off;
  }

  return WriteIndexFile(path, h, std::string_view(out.data(), out.size()));
}

Status NtxIndex::Open(const std::string& path, bool exclusive, std::unique_ptr<NtxIndex>* out) {
  platform::OpenOptions mode;
  mode.share = exclusive ? platform::OpenOptions::Share::kExclusive : platform::OpenOptions::Share::kShared;
  std::unique_ptr<platform::File> file;
  Status opened = platform::Files().Open(path, mode, &file);
  if (opened.code() == Status::Code::kBusy) return Status::Busy("index " + path + " in use by another station");
  // Any open failure other than Busy is reported as NotFound with the platform's message.
  if (!opened.ok()) return Status::NotFound("index " + opened.message());
  std::unique_ptr<NtxIndex> ix(new NtxIndex());
  ix->path_ = path;
  ix->file_ = std::move(file);
  ix->exclusive_ = exclusive;
  platform::File& fd = *ix->file_;
  // First look without the lock, to learn where the lock byte is.
  RETURN_IF_ERROR(fd.Size(&ix->file_size_));
  std::string page(kNtxPageSize, '\0');
  Status s = ReadExact(fd, page.data(), page.size(), 0, path);
  if (s.ok()) s = DecodeNtxHeader(page, ix->file_size_, &ix->header_);
  if (!s.ok()) return Status::Damaged(path + ": " + s.message());
  {
    // Under the lock the header is re-read and the root page is loaded and validated, so an
    // unreadable tree fails the open.
    TreeLock lock(ix.get());
    if (!lock.status().ok()) return lock.status();
    const char* root;
    s = ix->LoadPage(ix->header_.root, &root);
    if (!s.ok()) return s;
  }
  *out = std::move(ix);
  return Status::Ok();
}

// --- Cursor -----------------------------------------------------------------

Status NtxIndex::SetCurrentFromStack() {
  // Frames whose slot is past the page's last key are popped, and the entry that follows is the
  // parent's item at its frame slot. For example, a leaf of 3 keys at slot 3 hands over to the
  // parent item whose left child it is.
  while (!stack_.empty()) {
    const char* p;
    RETURN_IF_ERROR(LoadPage(stack_.back().page, &p));
    NtxPageView v(p, header_);
    if (stack_.back().slot < v.count()) {
      cur_key_.assign(v.key(stack_.back().slot));
      cur_recno_ = v.recno(stack_.back().slot);
      positioned_ = true;
      // The stack now belongs to the current generation, and EnsureCursor rebuilds it once
      // generation_ moves on.
      stack_generation_ = generation_;
      return Status::Ok();
    }
    stack_.pop_back();
  }
  // An empty stack means the cursor ran off the end.
  positioned_ = false;
  return Status::Ok();
}

Status NtxIndex::DescendLeft(std::uint32_t page) {
  for (;;) {
    if (stack_.size() > size_t(kMaxDepth)) return Status::Damaged("index " + path_ + ": pages form a cycle");
    const char* p;
    RETURN_IF_ERROR(LoadPage(page, &p));
    NtxPageView v(p, header_);
    // Each page down the left edge is entered at slot 0, so after a leaf's keys the climb returns
    // each parent's first item.
    stack_.push_back({page, 0});
    if (v.leaf()) return Status::Ok();
    page = v.child(0);
  }
}

Status NtxIndex::DescendRight(std::uint32_t page) {
  for (;;) {
    if (stack_.size() > size_t(kMaxDepth)) return Status::Damaged("index " + path_ + ": pages form a cycle");
    const char* p;
    RETURN_IF_ERROR(LoadPage(page, &p));
    NtxPageView v(p, header_);
    if (v.leaf()) {
      // A leaf is entered at its last key, and inner pages at slot count, past their keys, so that
      // StepPrev reaches their last item when it climbs back.
      stack_.push_back({page, v.count() - 1});
      // An empty root leaf is left with slot -1, which Last and Prev read as an empty tree.
      if (v.count() == 0 && stack_.size() > 1)
        return Status::Damaged("index " + path_ + ": empty page inside the tree");
      return Status::Ok();
    }
    stack_.push_back({page, v.count()});
    page = v.child(v.count());
  }
}

Status NtxIndex::LowerBound(std::string_view target, bool with_recno, std::uint32_t recno) {
  stack_.clear();
  positioned_ = false;
  std::uint32_t page = header_.root;
  for (;;) {
    if (stack_.size() > size_t(kMaxDepth)) return Status::Damaged("index " + path_ + ": pages form a cycle");
    const char* p;
    RETURN_IF_ERROR(LoadPage(page, &p));
    NtxPageView v(p, header_);
    // Binary search for the first item not below the target, with the record number as tie-breaker
    // when asked. The child at that slot holds everything between the previous item and this one.
    int lo = 0, hi = v.count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      int c = ComparePrefix(v.key(mid), target);
      if (c < 0 || (c == 0 && with_recno && v.recno(mid) < recno))
        lo = mid + 1;
      else
        hi = mid;
    }
    stack_.push_back({page, lo});
    // A leaf slot past its keys makes SetCurrentFromStack climb to the parent item at that slot,
    // which is the next larger entry.
    if (v.leaf()) break;
    page = v.child(lo);
  }
  return SetCurrentFromStack();
}

Status NtxIndex::StepNext() {
  // This is the key before the step; a smaller key after it means the page order is broken.
  std::string prev = cur_key_;
  Frame& top = stack_.back();
  const char* p;
  RETURN_IF_ERROR(LoadPage(top.page, &p));
  NtxPageView v(p, header_);
  // On an inner page, the entry after item s is the leftmost of child s + 1. On a leaf, it is the
  // next slot or, past the end, the parent's item.
  top.slot += 1;
  if (!v.leaf()) RETURN_IF_ERROR(DescendLeft(v.child(top.slot)));
  RETURN_IF_ERROR(SetCurrentFromStack());
  if (positioned_ && CompareBytes(cur_key_, prev) < 0)
    return Status::Damaged("index " + path_ + ": keys out of order");
  return Status::Ok();
}

Status NtxIndex::StepPrev() {
  std::string next = cur_key_;
  {
    Frame& top = stack_.back();
    const char* p;
    RETURN_IF_ERROR(LoadPage(top.page, &p));
    NtxPageView v(p, header_);
    if (!v.leaf()) {
      // On an inner page, the entry before item s is the right-most entry of child s.
      RETURN_IF_ERROR(DescendRight(v.child(top.slot)));
    } else if (top.slot > 0) {
      top.slot -= 1;
    } else {
      stack_.pop_back();
      while (!stack_.empty() && stack_.back().slot == 0) stack_.pop_back();
      if (stack_.empty()) {
        positioned_ = false;
        return Status::Ok();
      }
      // Frames entered by DescendRight sit at slot count, so the decrement lands on their last
      // key.
      stack_.back().slot -= 1;
    }
  }
  RETURN_IF_ERROR(SetCurrentFromStack());
  if (positioned_ && CompareBytes(cur_key_, next) > 0)
    return Status::Damaged("index " + path_ + ": keys out of order");
  return Status::Ok();
}

Status NtxIndex::LocateLocked(std::string_view key, std::uint32_t recno, bool* found) {
  *found = false;
  // Entries this program wrote are in record order among equal keys, so the
  // direct descent usually lands on the entry; otherwise scan every equal key.
  RETURN_IF_ERROR(LowerBound(key, true, recno));
  // A hit counts only when both the padded key and the record number match.
  if (positioned_ && cur_key_ == key && cur_recno_ == recno) {
    *found = true;
    return Status::Ok();
  }
  // The second pass starts from the first equal key and steps through all duplicates.
  RETURN_IF_ERROR(LowerBound(key, false, 0));
  while (positioned_ && cur_key_ == key) {
    if (cur_recno_ == recno) {
      *found = true;
      return Status::Ok();
    }
    RETURN_IF_ERROR(StepNext());
  }
  // If the entry is not found, the cursor is left where the entry would sit: on the first larger
  // (key, record number) pair.
  return LowerBound(key, true, recno);
}

Status NtxIndex::EnsureCursor() {
  // Only a positioned cursor whose stack predates the latest change is re-located.
  if (!positioned_ || stack_generation_ == generation_) return Status::Ok();
  bool found;
  // Copies are needed because LocateLocked reassigns cur_key_ and cur_recno_.
  std::string key = cur_key_;
  std::uint32_t recno = cur_recno_;
  RETURN_IF_ERROR(LocateLocked(key, recno, &found));
  if (!found) {
    // The entry is gone: we now stand on its successor; make the caller's
    // step land there by remembering that the cursor already moved.
    return Status::NotFound("moved");
  }
  return Status::Ok();
}

Status NtxIndex::Seek(std::string_view prefix, bool* found) {
  NTX_LOCK();
  // The search text is cut to key_size; a shorter one matches every key that starts with it.
  std::string_view target = prefix.substr(0, header_.key_size);
  RETURN_IF_ERROR(LowerBound(target, false, 0));
  *found = positioned_ && ComparePrefix(cur_key_, target) == 0;
  return Status::Ok();
}

Status NtxIndex::Locate(std::string_view key, std::uint32_t recno, bool* found) {
  NTX_LOCK();
  // The key is padded like stored keys, so the comparison covers the whole key.
  return LocateLocked(Pad(key), recno, found);
}

Status NtxIndex::First() {
  NTX_LOCK();
  stack_.clear();
  RETURN_IF_ERROR(DescendLeft(header_.root));
  return SetCurrentFromStack();
}

Status NtxIndex::Last() {
  NTX_LOCK();
  stack_.clear();
  RETURN_IF_ERROR(DescendRight(header_.root));
  // A slot below 0 means the root leaf has no keys.
  if (stack_.back().slot < 0) {
    stack_.clear();
    positioned_ = false;
    return Status::Ok();
  }
  return SetCurrentFromStack();
}

Status NtxIndex::Next() {
  NTX_LOCK();
  // A cursor past the end stays there.
  if (!positioned_) return Status::Ok();
  Status s = EnsureCursor();
  if (s.code() == Status::Code::kNotFound) return Status::Ok();  // already on the successor
  if (!s.ok()) return s;
  return StepNext();
}

Status NtxIndex::Prev() {
  NTX_LOCK();
  if (!positioned_) return Status::Ok();
  Status s = EnsureCursor();
  if (s.code() == Status::Code::kNotFound) {
    // The entry was gone and nothing follows it, so the previous entry is the last one in the
    // tree.
    if (!positioned_) {
      stack_.clear();
      RETURN_IF_ERROR(DescendRight(header_.root));
      if (stack_.back().slot < 0) {
        positioned_ = false;
        return Status::Ok();
      }
      return SetCurrentFromStack();
    }
  } else if (!s.ok()) {
    return s;
  }
  // The cursor stands either on the old entry or, after a move, on its successor; one step back
  // gives the right predecessor in both cases.
  return StepPrev();
}

// --- Insert -----------------------------------------------------------------

Status NtxIndex::Insert(std::string_view key, std::uint32_t recno) {
  NTX_LOCK();
  return InsertLocked(Pad(key), recno);
}

namespace {

// True when `slot` is an item space of the page that none of the first
// `used + 1` slot offsets (the keys and the right-most child) names.
bool FreeSlotUsable(const char* offs, int used, std::uint16_t slot, const NtxHeader& h) {
  const int first = 2 + 2 * (h.max_keys + 1);
  // Returns false when the page has no room for another key.
  if (used + 1 > h.max_keys) return false;
  if (slot < first || slot + h.item_size > kNtxPageSize) return false;
  // Slots 0 to used hold the keys and the right-most child's item space.
  for (int i = 0; i <= used; ++i)
    if (Get16(offs + 2 * i) == slot) return false;
  return true;
}

}  // namespace

Status NtxIndex::InsertLocked(std::string_view key, std::uint32_t recno) {
  // Most inserts land in a leaf with room: the item goes into the page's
  // first free slot and the slot offsets shift, the other items stay put.
  std::uint32_t page = header_.root;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) return Status::Damaged("index " + path_ + ": pages form a cycle");
    const char* p;
    RETURN_IF_ERROR(LoadPage(page, &p));
    NtxPageView v(p, header_);
    int lo = 0, hi = v.count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      // The search finds the first item greater than (key, recno), so a pair equal to an existing
      // one goes after it.
      if (PairLess(key, recno, v.key(mid), v.recno(mid))) hi = mid;
      else lo = mid + 1;
    }
    if (!v.leaf()) {
      page = v.child(lo);
      continue;
    }
    // A full leaf goes to the splitting path below.
    if (v.count() >= header_.max_keys) break;
    std::string buf(p, kNtxPageSize);
    char* b = buf.data();
    int n = v.count();
    char* offs = b + 2;
    std::uint16_t free_slot = Get16(offs + 2 * (n + 1));
    // The slot after the used ones names the item space to fill. Every
    // writer keeps the slot array a permutation of the item spaces, so an
    // offset outside the page or one already in use means a damaged page;
    // writing there would overwrite memory or another entry.
    if (!FreeSlotUsable(offs, n, free_slot, header_))
      return Status::Damaged("index " + path_ + ": page at " + std::to_string(page) +
                             " damaged: free item slot unusable");
    // Slots lo to n shift up by one, overwriting the free slot just read, and position lo takes
    // that free slot. With n = 2 and lo = 1, offsets A B C D become A D B C.
    memmove(offs + 2 * (lo + 1), offs + 2 * lo, size_t(2 * (n + 1 - lo)));
    Put16(offs + 2 * lo, free_slot);
    char* item = b + free_slot;
    // New leaf items have no child.
    Put32(item, 0);
    Put32(item + 4, recno);
    memcpy(item + 8, key.data(), std::min<size_t>(key.size(), header_.key_size));
    if (key.size() < header_.key_size) memset(item + 8 + key.size(), ' ', header_.key_size - key.size());
    Put16(b, std::uint32_t(n + 1));
    RETURN_IF_ERROR(WriteExact(*file_, b, kNtxPageSize, page, path_));
    cache_[page] = std::move(buf);
    // A cursor stack built before this change is re-located on its next step.
    ++generation_;
    // The counter tells other processes at their next RefreshHeader that their cached pages are
    // stale.
    ++header_.counter;
    return WriteHeader();
  }
  NtxItem item{0, recno, std::string(key)};
  bool split = false;
  NtxItem up;
  std::uint32_t right = 0;
  std::uint32_t old_root = header_.root;
  Status s = InsertInto(old_root, item, 0, &split, &up, &right);
  // generation_ is bumped even on failure, since pages may already have been rewritten.
  ++generation_;
  if (!s.ok()) return s;
  if (split) {
    NtxPage root;
    RETURN_IF_ERROR(AllocPage(&root.offset));
    // The new root has one separator, with the old root on its left and the split-off page on its
    // right, so the tree grows one level.
    up.child = old_root;
    root.items.push_back(std::move(up));
    root.right_child = right;
    RETURN_IF_ERROR(WritePage(root));
    header_.root = root.offset;
  }
  ++header_.counter;
  return WriteHeader();
}

Status NtxIndex::InsertInto(std::uint32_t offset, const NtxItem& item, int depth, bool* split,
                            NtxItem* up, std::uint32_t* right) {
  *split = false;
  if (depth > kMaxDepth) return Status::Damaged("index " + path_ + ": pages form a cycle");
  NtxPage page;
  RETURN_IF_ERROR(ReadPage(offset, &page));
  size_t pos = 0, hi = page.items.size();
  while (pos < hi) {  // first item greater than (key, recno)
    size_t mid = (pos + hi) / 2;
    if (PairLess(item.key, item.recno, page.items[mid].key, page.items[mid].recno))
      hi = mid;
    else
      pos = mid + 1;
  }
  if (page.leaf()) {
    page.items.insert(page.items.begin() + long(pos), item);
  } else {
    // The child left of the first greater item holds the range the new pair falls in.
    std::uint32_t child = page.child(pos);
    bool child_split = false;
    NtxItem child_up;
    std::uint32_t child_right = 0;
    RETURN_IF_ERROR(InsertInto(child, item, depth + 1, &child_split, &child_up, &child_right));
    // With no split below, the child wrote itself and this page is unchanged.
    if (!child_split) return Status::Ok();
    // The separator goes in at pos with the split child, which kept its offset, on its left and
    // the new page on its right.
    child_up.child = child;
    page.items.insert(page.items.begin() + long(pos), std::move(child_up));
    page.set_child(pos + 1, child_right);
  }
  // Within capacity, the page is written and no split is reported.
  if (page.items.size() <= header_.max_keys) return WritePage(page);

  // max + 1 items split around the middle. With max 50, the 51 items leave 25 here, send item 25
  // up and move 25 to a new page.
  size_t mid = page.items.size() / 2;
  NtxPage rpage;
  RETURN_IF_ERROR(AllocPage(&rpage.offset));
  rpage.items.assign(std::make_move_iterator(page.items.begin() + long(mid) + 1),
                     std::make_move_iterator(page.items.end()));
  rpage.right_child = page.right_child;
  NtxItem sep = std::move(page.items[mid]);
  page.items.resize(mid);
  // The separator's old left subtree becomes this page's right-most child, and the separator now
  // points left to this page.
  page.right_child = sep.child;
  sep.child = page.offset;
  RETURN_IF_ERROR(WritePage(page));
  RETURN_IF_ERROR(WritePage(rpage));
  *split = true;
  *up = std::move(sep);
  *right = rpage.offset;
  return Status::Ok();
}

// --- Remove -----------------------------------------------------------------

Status NtxIndex::Remove(std::string_view key, std::uint32_t recno) {
  NTX_LOCK();
  bool found = false;
  RETURN_IF_ERROR(LocateLocked(Pad(key), recno, &found));
  if (!found) return Status::NotFound("index " + path_ + ": entry for record " +
                                      std::to_string(recno) + " not found");
  Status s;
  const char* p;
  RETURN_IF_ERROR(LoadPage(stack_.back().page, &p));
  NtxPageView v(p, header_);
  // Fast path: a leaf that stays above the minimum, or a root leaf, which may run low.
  if (v.leaf() && (v.count() > header_.half_keys || stack_.size() == 1)) {
    // A leaf that keeps enough keys: drop the slot, keep the other items.
    std::uint32_t page = stack_.back().page;
    int at = stack_.back().slot, n = v.count();
    std::string buf(p, kNtxPageSize);
    char* offs = buf.data() + 2;
    std::uint16_t gone = Get16(offs + 2 * at);
    // Later slot offsets shift down by one. The removed item space moves to slot n, which is the
    // free slot after the n - 1 keys and the right-child slot, where InsertLocked looks for it.
    memmove(offs + 2 * at, offs + 2 * (at + 1), size_t(2 * (n - at)));
    Put16(offs + 2 * n, gone);
    Put16(buf.data(), std::uint32_t(n - 1));
    s = WriteExact(*file_, buf.data(), kNtxPageSize, page, path_);
    if (s.ok()) cache_[page] = std::move(buf);
  } else {
    s = RemoveAtCursor();
  }
  // The cursor frames no longer match the pages, so the cursor is dropped and its stack marked
  // stale.
  ++generation_;
  positioned_ = false;
  if (!s.ok()) return s;
  ++header_.counter;
  return WriteHeader();
}

// The pages from the root down to the entry being removed (and, for an
// entry of an inner page, on down to its predecessor), with the removal's
// changes made to them in memory; nothing is written before all are made.
struct NtxIndex::Removal {
  // Root-to-target frames. Each frame's slot is also the index of the child followed to the next
  // page.
  std::vector<Frame> path;
  // Decoded copies of the path pages, changed in memory.
  std::vector<NtxPage> pages;
  std::vector<NtxPage> siblings;            // pages beside the path that changed
  std::unordered_set<std::uint32_t> freed;  // pages emptied by a merge
  size_t first_changed = 0;                 // highest changed page of the path
  size_t settled = 0;                       // where refilling short pages stopped
};

// Removes the entry under the cursor from a page that would be left short,
// keeping every page but the root at least half full.
Status NtxIndex::RemoveAtCursor() {
  Removal r;
  RETURN_IF_ERROR(ReadCursorPath(&r));
  RETURN_IF_ERROR(TakeOutCursorEntry(&r));
  RETURN_IF_ERROR(RefillShortPages(&r));
  return WriteRemoval(&r);
}

Status NtxIndex::ReadCursorPath(Removal* r) {
  // The cursor stack that LocateLocked left is the root-to-entry path.
  r->path = stack_;
  r->pages.resize(r->path.size());
  for (size_t i = 0; i < r->path.size(); ++i) RETURN_IF_ERROR(ReadPage(r->path[i].page, &r->pages[i]));
  // The page holding the entry changes whatever happens further down.
  r->first_changed = r->path.size() - 1;
  return Status::Ok();
}

// A leaf loses the entry; an inner page has it replaced by its predecessor,
// the last entry of the left subtree, which its leaf loses instead.
Status NtxIndex::TakeOutCursorEntry(Removal* r) {
  const size_t d = r->path.size() - 1;
  const size_t slot = size_t(r->path[d].slot);
  if (r->pages[d].leaf()) {
    r->pages[d].items.erase(r->pages[d].items.begin() + long(slot));
    return Status::Ok();
  }
  for (std::uint32_t c = r->pages[d].child(slot);;) {
    if (r->path.size() > size_t(kMaxDepth)) return Status::Damaged("index " + path_ + ": pages form a cycle");
    NtxPage pg;
    RETURN_IF_ERROR(ReadPage(c, &pg));
    // Frames for the descent to the predecessor record slot items.size(), the right-most child
    // index, so the refill step knows which child of its parent each page is.
    r->path.push_back({c, int(pg.items.size())});
    const bool leaf = pg.leaf();
    const std::uint32_t next = pg.right_child;
    r->pages.push_back(std::move(pg));
    if (leaf) break;
    c = next;
  }
  NtxPage& leaf = r->pages.back();
  if (leaf.items.empty()) return Status::Damaged("index " + path_ + ": empty page inside the tree");
  NtxItem pred = std::move(leaf.items.back());
  leaf.items.pop_back();
  // Only the record number and key are replaced; the item keeps its child pointer.
  r->pages[d].items[slot].recno = pred.recno;
  r->pages[d].items[slot].key = std::move(pred.key);
  return Status::Ok();
}

// From the changed leaf upwards: a page left with fewer than half the keys
// borrows one through its parent from a sibling that can spare it, or is
// merged with a sibling, which takes a key from the parent and may leave
// the parent short in turn.
Status NtxIndex::RefillShortPages(Removal* r) {
  const size_t half = header_.half_keys;
  size_t i = r->pages.size() - 1;
  for (; i > 0; --i) {
    // A page with at least half_keys stops the climb, since no ancestor is affected.
    if (r->pages[i].items.size() >= half) break;
    // Refilling changes the parent, so writing must start at least there.
    r->first_changed = std::min(r->first_changed, i - 1);
    bool settled = false;
    RETURN_IF_ERROR(RefillShortPage(r, i, &settled));
    // A borrow leaves the parent's key count as it was, so nothing above needs checking.
    if (settled) break;
  }
  // The loop's stopping point is kept; WriteRemoval starts writing at whichever of it and
  // first_changed is nearer the root.
  r->settled = i;
  return Status::Ok();
}

Status NtxIndex::RefillShortPage(Removal* r, size_t i, bool* settled) {
  const size_t half = header_.half_keys;
  NtxPage& node = r->pages[i];
  NtxPage& parent = r->pages[i - 1];
  // The parent frame's slot is this page's index among the parent's children.
  const size_t j = size_t(r->path[i - 1].slot);
  NtxPage left;
  if (j > 0) {
    RETURN_IF_ERROR(ReadPage(parent.child(j - 1), &left));
    // A key is borrowed only from a sibling with more than the minimum, so that sibling stays at
    // or above it.
    if (left.items.size() > half) {
      BorrowFromLeft(parent.items[j - 1], &left, &node);
      r->siblings.push_back(std::move(left));
      *settled = true;
      return Status::Ok();
    }
  }
  // A right sibling exists unless this page is the parent's right-most child.
  if (j < parent.items.size()) {
    NtxPage right;
    RETURN_IF_ERROR(ReadPage(parent.child(j + 1), &right));
    if (right.items.size() > half) {
      BorrowFromRight(parent.items[j], &node, &right);
      r->siblings.push_back(std::move(right));
      *settled = true;
      return Status::Ok();
    }
    // When neither sibling can spare a key, the right sibling joins this page and its own page is
    // freed. The parent has lost an item, so it is checked next.
    MergeIntoLeft(&parent, j, &node, &right);
    r->freed.insert(right.offset);
    return FreePage(right.offset);
  }
  // Every non-root page has at least one sibling; a page with none means the tree is broken.
  if (j == 0) return Status::Damaged("index " + path_ + ": page without siblings");
  // The right-most child merges into its left sibling instead, and its own page is freed.
  MergeIntoLeft(&parent, j - 1, &left, &node);
  r->freed.insert(node.offset);
  RETURN_IF_ERROR(FreePage(node.offset));
  r->siblings.push_back(std::move(left));
  return Status::Ok();
}

// The separator comes down to the front of `node`; the left sibling's last
// key goes up in its place.
void NtxIndex::BorrowFromLeft(NtxItem& separator, NtxPage* left, NtxPage* node) {
  // The item brought down takes left's right-most subtree as its left child, which keeps key order
  // across the rotation.
  node->items.insert(node->items.begin(), NtxItem{left->right_child, separator.recno, separator.key});
  NtxItem lift = std::move(left->items.back());
  left->items.pop_back();
  // The lifted item's left subtree becomes left's new right-most child.
  left->right_child = lift.child;
  separator.recno = lift.recno;
  separator.key = std::move(lift.key);
}

// The separator comes down to the end of `node`; the right sibling's first
// key goes up in its place.
void NtxIndex::BorrowFromRight(NtxItem& separator, NtxPage* node, NtxPage* right) {
  // The item brought down carries node's old right-most subtree, and the lifted item's left
  // subtree becomes node's new right-most child.
  node->items.push_back(NtxItem{node->right_child, separator.recno, separator.key});
  NtxItem lift = std::move(right->items.front());
  right->items.erase(right->items.begin());
  node->right_child = lift.child;
  separator.recno = lift.recno;
  separator.key = std::move(lift.key);
}

// `right` and the parent's separator `sep` between them join `left`; the
// parent's slot then points at `left`.
void NtxIndex::MergeIntoLeft(NtxPage* parent, size_t sep, NtxPage* left, NtxPage* right) {
  NtxItem separator = std::move(parent->items[sep]);
  // The separator comes down between left's keys and right's keys, with left's old right-most
  // subtree on its left.
  left->items.push_back(NtxItem{left->right_child, separator.recno, std::move(separator.key)});
  for (auto& it : right->items) left->items.push_back(std::move(it));
  left->right_child = right->right_child;
  parent->items.erase(parent->items.begin() + long(sep));
  // After the erase, the child slot that named right now names left.
  parent->set_child(sep, left->offset);
}

// Siblings first, then the changed pages of the path; a root left without
// keys hands the tree to its only child.
Status NtxIndex::WriteRemoval(Removal* r) {
  for (auto& s : r->siblings) RETURN_IF_ERROR(WritePage(s));
  NtxPage& root = r->pages[0];
  // A merge that emptied an inner root leaves the root with only its right child.
  if (root.items.empty() && !root.leaf()) {
    const std::uint32_t only = root.right_child;
    // Every surviving path page below the root is written, since the root goes away.
    for (size_t k = 1; k < r->pages.size(); ++k)
      if (!r->freed.count(r->pages[k].offset)) RETURN_IF_ERROR(WritePage(r->pages[k]));
    RETURN_IF_ERROR(FreePage(root.offset));
    header_.root = only;
    return Status::Ok();
  }
  // Only pages from the highest changed one down are written; pages above it kept their bytes.
  for (size_t k = std::min(r->first_changed, r->settled); k < r->pages.size(); ++k)
    if (!r->freed.count(r->pages[k].offset)) RETURN_IF_ERROR(WritePage(r->pages[k]));
  return Status::Ok();
}

// --- Verify -----------------------------------------------------------------

Status NtxIndex::Verify(std::vector<std::pair<std::string, std::uint32_t>>* entries) {
  NTX_LOCK();
  std::unordered_set<std::uint32_t> seen;
  std::string prev;
  bool have_prev = false;
  int leaf_depth = -1;
  if (entries) entries->clear();
  struct Walker {
    NtxIndex* ix;
    std::unordered_set<std::uint32_t>& seen;
    std::string& prev;
    bool& have_prev;
    int& leaf_depth;
    std::vector<std::pair<std::string, std::uint32_t>>* entries;
    Status Visit(std::uint32_t off, int depth) {
      // A page seen twice, or a depth past the limit, means a cycle or a shared subtree.
      if (depth > kMaxDepth || !seen.insert(off).second)
        return Status::Damaged("index " + ix->path_ + ": page reached twice");
      const char* p;
      Status s = ix->LoadPage(off, &p);
      if (!s.ok()) return s;
      std::string copy(p, kNtxPageSize);  // the cache may be trimmed while walking
      NtxPageView v(copy.data(), ix->header_);
      int n = v.count();
      if (n == 0 && depth > 0) return Status::Damaged("index " + ix->path_ + ": empty page inside the tree");
      if (v.leaf()) {
        if (leaf_depth < 0) leaf_depth = depth;
        // All leaves must be at the same depth.
        if (leaf_depth != depth) return Status::Damaged("index " + ix->path_ + ": leaves at different depths");
      }
      // The walk is in order: child i, then key i, and last the right-most child. Keys therefore
      // come out in tree order and must not decrease.
      for (int i = 0; i <= n; ++i) {
        if (!v.leaf()) {
          s = Visit(v.child(i), depth + 1);
          if (!s.ok()) return s;
        }
        if (i == n) break;
        std::string_view k = v.key(i);
        if (have_prev && CompareBytes(k, prev) < 0)
          return Status::Damaged("index " + ix->path_ + ": keys out of order");
        prev.assign(k);
        have_prev = true;
        // Entries are collected in index order for the caller.
        if (entries) entries->emplace_back(std::string(k), v.recno(i));
      }
      return Status::Ok();
    }
  } walker{this, seen, prev, have_prev, leaf_depth, entries};
  return walker.Visit(header_.root, 0);
}

}  // namespace serwis::store
