// One index file: a B-tree of (key, record number) entries in 1024-byte
// pages, shared with other processes.
//
// Every operation on the tree runs under the index lock (unless the file was
// opened exclusively) and starts by re-reading the header: when its change
// counter, root or free list moved, every cached page is dropped, so a page
// changed by another process is never trusted.  The cursor remembers its
// entry (key, record) and finds it again after such a change.
//
// Damage (bad header, page offsets outside the file, keys out of order, a
// cycle of pages) is reported as Status::Invalid; the caller rebuilds.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "store/ntx_format.h"

namespace serwis::store {

// Sorted entries for a bulk build: fixed-size keys stored back to back.
class NtxEntries {
 public:
  explicit NtxEntries(int key_size) : key_size_(key_size) {}
  void Reserve(size_t n) {
    keys_.reserve(n * size_t(key_size_));
    recnos_.reserve(n);
  }
  // The key is padded with blanks or cut to the key size.
  void Add(std::string_view key, std::uint32_t recno);
  size_t size() const { return recnos_.size(); }
  int key_size() const { return key_size_; }
  std::string_view key(size_t i) const {
    return std::string_view(keys_.data() + i * size_t(key_size_), size_t(key_size_));
  }
  std::uint32_t recno(size_t i) const { return recnos_[i]; }
  // Orders entries by key bytes (unsigned), equal keys by record number.
  // Returns the permutation: order()[k] is the k-th smallest entry.
  std::vector<std::uint32_t> SortedOrder() const;

 private:
  int key_size_;
  std::vector<char> keys_;
  std::vector<std::uint32_t> recnos_;
};

class NtxIndex {
 public:
  ~NtxIndex();
  NtxIndex(const NtxIndex&) = delete;
  NtxIndex& operator=(const NtxIndex&) = delete;

  // Writes a complete index file (replacing any file of that name): the
  // entries sorted, leaves written first and each level above them
  // bottom-up, the header last.
  static Status Build(const std::string& path, std::string_view expression, int key_size,
                      int decimals, const NtxEntries& entries);

  // Opens an existing file.  `exclusive`: no other process may have it open
  // (the table was opened exclusively), so locks and header re-reads are
  // skipped.  A shared open holds the open-mode lock of the file.
  static Status Open(const std::string& path, bool exclusive, std::unique_ptr<NtxIndex>* out);

  const std::string& path() const { return path_; }
  const std::string& expression() const { return header_.expression; }
  int key_size() const { return header_.key_size; }
  int decimals() const { return header_.decimals; }
  const NtxHeader& header() const { return header_; }

  // --- Changes ---
  Status Insert(std::string_view key, std::uint32_t recno);
  // Removes the entry (key, recno); NotFound when there is none.
  Status Remove(std::string_view key, std::uint32_t recno);

  // --- Cursor ---
  // Positions on the first entry whose key begins with or is greater than
  // `prefix` (compared over the prefix's length).  Sets *found when that
  // entry's key begins with `prefix`.  At end when there is none.
  Status Seek(std::string_view prefix, bool* found);
  // Positions on the entry (key, recno).  When it is not in the tree,
  // positions on the first entry after where it would be and *found=false.
  Status Locate(std::string_view key, std::uint32_t recno, bool* found);
  Status First();
  Status Last();
  Status Next();
  Status Prev();
  bool at_end() const { return !positioned_; }
  std::uint32_t recno() const { return cur_recno_; }
  const std::string& key() const { return cur_key_; }

  // Walks the whole tree checking page structure, key order and that no page
  // is reached twice; fills *entries (when given) in key order.
  Status Verify(std::vector<std::pair<std::string, std::uint32_t>>* entries = nullptr);

  // Normalises a key to the key size (blank padding, cut).
  std::string Pad(std::string_view key) const;

 private:
  NtxIndex() = default;
  class TreeLock;
  struct Frame {
    std::uint32_t page;
    int slot;
  };

  Status Lock();
  void Unlock();
  Status RefreshHeader();
  Status LoadPage(std::uint32_t offset, const char** page);
  Status ReadPage(std::uint32_t offset, NtxPage* page);
  Status WritePage(const NtxPage& page);
  Status WriteHeader();
  Status AllocPage(std::uint32_t* offset);
  Status FreePage(std::uint32_t offset);
  void DropCache();

  // Cursor internals; callers hold the lock.
  Status DescendLeft(std::uint32_t page);
  Status DescendRight(std::uint32_t page);
  Status LowerBound(std::string_view key, bool with_recno, std::uint32_t recno);
  Status StepNext();
  Status StepPrev();
  Status SetCurrentFromStack();
  Status EnsureCursor();
  Status LocateLocked(std::string_view key, std::uint32_t recno, bool* found);

  Status InsertLocked(std::string_view key, std::uint32_t recno);
  Status InsertInto(std::uint32_t offset, const NtxItem& item, int depth, bool* split,
                    NtxItem* up, std::uint32_t* right);
  Status RemoveAtCursor();
  // The steps of a removal that leaves a page short (ntx_index.cpp).
  struct Removal;
  Status ReadCursorPath(Removal* r);
  Status TakeOutCursorEntry(Removal* r);
  Status RefillShortPages(Removal* r);
  Status RefillShortPage(Removal* r, size_t i, bool* settled);
  static void BorrowFromLeft(NtxItem& separator, NtxPage* left, NtxPage* node);
  static void BorrowFromRight(NtxItem& separator, NtxPage* node, NtxPage* right);
  static void MergeIntoLeft(NtxPage* parent, size_t sep, NtxPage* left, NtxPage* right);
  Status WriteRemoval(Removal* r);

  std::string path_;
  std::unique_ptr<platform::File> file_;
  bool exclusive_ = false;
  int lock_depth_ = 0;
  NtxHeader header_;
  std::uint64_t file_size_ = 0;
  std::unordered_map<std::uint32_t, std::string> cache_;
  std::uint64_t generation_ = 0;  // bumped whenever cached pages may be stale
  std::chrono::steady_clock::time_point last_check_{};

  std::vector<Frame> stack_;
  std::uint64_t stack_generation_ = ~0ULL;
  bool positioned_ = false;
  std::string cur_key_;
  std::uint32_t cur_recno_ = 0;
};

}  // namespace serwis::store
