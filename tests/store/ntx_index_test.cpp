#include "store/ntx_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using testing::ScratchDir;
using Entry = std::pair<std::string, std::uint32_t>;

std::string Key(int n, int size) {
  std::string k = std::to_string(n);
  k.insert(0, 6 - std::min<size_t>(6, k.size()), '0');
  k.resize(size_t(size), ' ');
  return k;
}

std::unique_ptr<NtxIndex> BuildAndOpen(const std::string& path, int key_size,
                                       const std::vector<Entry>& entries) {
  NtxEntries e(key_size);
  for (auto& [k, r] : entries) e.Add(k, r);
  Status s = NtxIndex::Build(path, "KOD", key_size, 0, e);
  EXPECT_TRUE(s.ok()) << s.message();
  std::unique_ptr<NtxIndex> ix;
  s = NtxIndex::Open(path, false, &ix);
  EXPECT_TRUE(s.ok()) << s.message();
  return ix;
}

std::vector<Entry> Contents(NtxIndex& ix) {
  std::vector<Entry> out;
  Status s = ix.Verify(&out);
  EXPECT_TRUE(s.ok()) << s.message();
  return out;
}

// Walks the cursor forward and backward and checks both against the list.
void ExpectCursorWalk(NtxIndex& ix, const std::vector<Entry>& expected) {
  std::vector<Entry> fwd, back;
  ASSERT_TRUE(ix.First().ok());
  while (!ix.at_end()) {
    fwd.emplace_back(ix.key(), ix.recno());
    ASSERT_TRUE(ix.Next().ok());
  }
  ASSERT_TRUE(ix.Last().ok());
  while (!ix.at_end()) {
    back.emplace_back(ix.key(), ix.recno());
    ASSERT_TRUE(ix.Prev().ok());
  }
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(fwd, expected);
  EXPECT_EQ(back, expected);
}

TEST(NtxFormat, PageArithmeticAndHeaderBytes) {
  // max = floor(1022 / (k + 10)) - 1 rounded down to even.
  struct Case { int key, max; } cases[] = {{10, 50}, {24, 28}, {100, 8}, {250, 2}, {35, 20}};
  for (auto c : cases) EXPECT_EQ(NtxMaxKeys(c.key), c.max) << "key " << c.key;

  ScratchDir dir;
  std::string path = dir.File("a.ntx");
  NtxEntries none(24);
  ASSERT_TRUE(NtxIndex::Build(path, "DTOS(data)+nrd", 24, 0, none).ok());
  std::string b = testing::ReadFileBytes(path);
  ASSERT_EQ(b.size(), 2048u);
  auto u16 = [&](size_t at) { return unsigned(std::uint8_t(b[at])) | unsigned(std::uint8_t(b[at + 1])) << 8; };
  EXPECT_EQ(u16(0), 6u);
  EXPECT_EQ(u16(4), 1024u) << "root";
  EXPECT_EQ(u16(8), 0u) << "no free page";
  EXPECT_EQ(u16(12), 32u);
  EXPECT_EQ(u16(14), 24u);
  EXPECT_EQ(u16(18), 28u);
  EXPECT_EQ(u16(20), 14u);
  EXPECT_EQ(std::string(b.data() + 22), "DTOS(data)+nrd");
  EXPECT_EQ(u16(1024), 0u) << "empty root has no keys";
  // Slot offsets start after the (max + 1) offset array and step by item size.
  EXPECT_EQ(u16(1026), 2u + 2 * 29);
  EXPECT_EQ(u16(1028), 2u + 2 * 29 + 32);
}

// Other programs expect a change to a page to move slot offsets, not items.
TEST(NtxIndex, LeafChangesReorderOffsetsNotItems) {
  ScratchDir dir;
  std::string path = dir.File("o.ntx");
  auto ix = BuildAndOpen(path, 10, {{Key(10, 10), 1}, {Key(30, 10), 2}, {Key(50, 10), 3}});
  std::string before = testing::ReadFileBytes(path);
  ASSERT_TRUE(ix->Insert(Key(20, 10), 4).ok());
  std::string after = testing::ReadFileBytes(path);
  auto u16 = [](const std::string& b, size_t at) { return unsigned(std::uint8_t(b[at])) | unsigned(std::uint8_t(b[at + 1])) << 8; };
  const size_t page = 1024, items = page + 2 + 2 * 51;
  EXPECT_EQ(u16(after, page), 4u);
  // The three old items are where they were.
  EXPECT_EQ(after.substr(items, 3 * 18), before.substr(items, 3 * 18));
  // The new key took the first free slot (after the right-child slot) and
  // its offset sits second in the array.
  EXPECT_EQ(u16(after, page + 4), items - page + 4 * 18);
  EXPECT_EQ(after.substr(items + 4 * 18 + 8, 10), Key(20, 10));
  EXPECT_EQ(u16(after, page + 6), u16(before, page + 4));
  ASSERT_TRUE(ix->Remove(Key(10, 10), 1).ok());
  std::string removed = testing::ReadFileBytes(path);
  EXPECT_EQ(u16(removed, page), 3u);
  EXPECT_EQ(u16(removed, page + 2), items - page + 4 * 18) << "offsets shift left";
  EXPECT_EQ(removed.substr(items, 4 * 18), after.substr(items, 4 * 18)) << "items untouched";
  EXPECT_EQ(Contents(*ix), (std::vector<Entry>{{Key(20, 10), 4}, {Key(30, 10), 2}, {Key(50, 10), 3}}));
}

TEST(NtxIndex, SeekExactAndSoftWithPrefixes) {
  ScratchDir dir;
  std::vector<Entry> entries;
  for (int i = 0; i < 500; ++i) entries.emplace_back(Key(i * 2, 12), std::uint32_t(i + 1));
  auto ix = BuildAndOpen(dir.File("s.ntx"), 12, entries);
  bool found = false;
  ASSERT_TRUE(ix->Seek(Key(100, 12), &found).ok());
  EXPECT_TRUE(found);
  EXPECT_EQ(ix->recno(), 51u);
  ASSERT_TRUE(ix->Seek(Key(101, 12), &found).ok());
  EXPECT_FALSE(found);
  EXPECT_EQ(ix->key(), Key(102, 12)) << "lands on the next greater key";
  ASSERT_TRUE(ix->Seek("0001", &found).ok());  // prefix of 000100..000198
  EXPECT_TRUE(found);
  EXPECT_EQ(ix->key(), Key(100, 12));
  ASSERT_TRUE(ix->Seek("9", &found).ok());
  EXPECT_FALSE(found);
  EXPECT_TRUE(ix->at_end());
  ASSERT_TRUE(ix->Seek("", &found).ok());
  EXPECT_TRUE(found) << "an empty key matches the first entry";
  EXPECT_EQ(ix->recno(), 1u);
}

TEST(NtxIndex, BulkBuildEqualsIncrementalIndexKeyByKey) {
  ScratchDir dir;
  for (int n : {0, 1, 8, 9, 80, 81, 1000, 4321}) {
    std::mt19937 rng(n);
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i) entries.emplace_back(Key(int(rng() % 700), 100), std::uint32_t(i + 1));
    auto bulk = BuildAndOpen(dir.File("bulk.ntx"), 100, entries);
    auto inc = BuildAndOpen(dir.File("inc.ntx"), 100, {});
    for (auto& [k, r] : entries) ASSERT_TRUE(inc->Insert(k, r).ok());
    std::vector<Entry> sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Contents(*bulk), sorted) << n << " entries";
    EXPECT_EQ(Contents(*inc), sorted) << n << " entries";
    ExpectCursorWalk(*bulk, sorted);
  }
}

// Random inserts and removes, checked against a sorted list after every step:
// page splits, borrowing from both sides, merges, root collapse and reuse of
// freed pages all happen with 8 keys per page.
TEST(NtxIndex, RandomChangesMatchSortedListAfterEveryStep) {
  ScratchDir dir;
  auto ix = BuildAndOpen(dir.File("p.ntx"), 100, {});
  std::mt19937 rng(20261212);
  std::set<Entry> model;
  std::uint32_t next_rec = 1;
  std::uint64_t max_size = 0;
  for (int step = 0; step < 6000; ++step) {
    bool grow = (step / 1500) % 2 == 0;  // phases of growth and shrinkage
    bool insert = model.empty() || (rng() % 100) < (grow ? 70u : 30u);
    if (insert) {
      std::string k = Key(int(rng() % 300), 100);  // many equal keys
      ASSERT_TRUE(ix->Insert(k, next_rec).ok());
      model.emplace(k, next_rec++);
    } else {
      auto it = model.begin();
      std::advance(it, long(rng() % model.size()));
      Status s = ix->Remove(it->first, it->second);
      ASSERT_TRUE(s.ok()) << s.message();
      model.erase(it);
    }
    std::vector<Entry> got = Contents(*ix);
    ASSERT_EQ(got, std::vector<Entry>(model.begin(), model.end())) << "step " << step;
    max_size = std::max<std::uint64_t>(max_size, testing::ReadFileBytes(dir.File("p.ntx")).size());
  }
  // Removing an entry that is not there is reported, not ignored.
  EXPECT_EQ(ix->Remove(Key(5, 100), 999999).code(), Status::Code::kNotFound);
  // Pages freed while shrinking are reused while growing again.
  EXPECT_LT(testing::ReadFileBytes(dir.File("p.ntx")).size(), max_size * 2);
  ExpectCursorWalk(*ix, std::vector<Entry>(model.begin(), model.end()));
}

TEST(NtxIndex, CursorFollowsChangesMadeThroughAnotherDescriptor) {
  ScratchDir dir;
  std::vector<Entry> entries;
  for (int i = 0; i < 200; ++i) entries.emplace_back(Key(i, 100), std::uint32_t(i + 1));
  auto reader = BuildAndOpen(dir.File("c.ntx"), 100, entries);
  std::unique_ptr<NtxIndex> writer;
  ASSERT_TRUE(NtxIndex::Open(dir.File("c.ntx"), false, &writer).ok());
  bool found;
  ASSERT_TRUE(reader->Seek(Key(50, 100), &found).ok());
  ASSERT_TRUE(found);
  // Another station removes the following entries and adds one in between.
  for (int i = 51; i < 120; ++i) ASSERT_TRUE(writer->Remove(Key(i, 100), std::uint32_t(i + 1)).ok());
  ASSERT_TRUE(writer->Insert(Key(50, 100) + "", 500).ok());
  ASSERT_TRUE(reader->Next().ok());
  EXPECT_EQ(reader->recno(), 500u) << "sees the other station's insert";
  ASSERT_TRUE(reader->Next().ok());
  EXPECT_EQ(reader->key(), Key(120, 100)) << "skips the removed entries";
  // Its own entry removed under it: Next lands on the successor.
  ASSERT_TRUE(writer->Remove(Key(120, 100), 121).ok());
  ASSERT_TRUE(reader->Next().ok());
  EXPECT_EQ(reader->key(), Key(121, 100));
}

TEST(NtxIndex, FreedPagesAreReusedMostRecentFirst) {
  ScratchDir dir;
  std::string path = dir.File("f.ntx");
  std::vector<Entry> entries;
  for (int i = 0; i < 400; ++i) entries.emplace_back(Key(i, 100), std::uint32_t(i + 1));
  auto ix = BuildAndOpen(path, 100, entries);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(ix->Remove(Key(i, 100), std::uint32_t(i + 1)).ok());
  ASSERT_NE(ix->header().free_list, 0u) << "merged pages go to the free list";
  size_t size = testing::ReadFileBytes(path).size();
  int reused = 0;
  for (int i = 0; i < 200; ++i) {
    std::uint32_t before = ix->header().free_list;
    std::string bytes = testing::ReadFileBytes(path);
    auto link = [&](std::uint32_t page) {
      return page == 0 ? 0u : std::uint32_t(std::uint8_t(bytes[page]) | std::uint8_t(bytes[page + 1]) << 8 |
                                            std::uint8_t(bytes[page + 2]) << 16);
    };
    ASSERT_TRUE(ix->Insert(Key(i, 100), std::uint32_t(i + 1)).ok());
    size_t now = testing::ReadFileBytes(path).size();
    if (now > size) {
      EXPECT_EQ(before, 0u) << "the file grew while pages were free, insert " << i;
    }
    std::uint32_t after = ix->header().free_list;
    if (after != before) {
      ++reused;
      // The head of the list went first (two pages when the root split too).
      EXPECT_TRUE(after == link(before) || after == link(link(before))) << "insert " << i;
    }
    size = now;
  }
  EXPECT_GT(reused, 0);
  EXPECT_EQ(Contents(*ix).size(), 300u);
}

// A rebuild in place keeps the tree's shape (root at the same page, no free
// pages) but must still not be read from another opening's cached pages.
TEST(NtxIndex, RebuildInPlaceIsSeenByAnOpenReader) {
  ScratchDir dir;
  std::string path = dir.File("r.ntx");
  auto reader = BuildAndOpen(path, 10, {{Key(1, 10), 1}, {Key(2, 10), 2}});
  bool found;
  ASSERT_TRUE(reader->Seek(Key(2, 10), &found).ok());
  ASSERT_TRUE(found);
  NtxEntries e(10);
  e.Add(Key(7, 10), 1);
  e.Add(Key(8, 10), 2);
  ASSERT_TRUE(NtxIndex::Build(path, "KOD", 10, 0, e).ok());
  ASSERT_TRUE(reader->Seek(Key(2, 10), &found).ok());
  EXPECT_FALSE(found);
  EXPECT_EQ(reader->key(), Key(7, 10));
}

TEST(NtxIndex, DamagedFilesAreReportedNotFollowed) {
  ScratchDir dir;
  std::vector<Entry> entries;
  for (int i = 0; i < 300; ++i) entries.emplace_back(Key(i, 100), std::uint32_t(i + 1));
  std::string good_path = dir.File("g.ntx");
  BuildAndOpen(good_path, 100, entries);
  const std::string good = testing::ReadFileBytes(good_path);

  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    bool fails_on_open;
  };
  std::vector<Case> cases = {
      {"bad signature", [](std::string& b) { b[0] = 0x55; }, true},
      {"root outside the file", [](std::string& b) { b[6] = 0x7F; }, true},
      {"key size not matching item size", [](std::string& b) { b[14] = 3; }, true},
      {"expression not terminated", [](std::string& b) { std::fill(b.begin() + 22, b.begin() + 278, 'A'); }, true},
      {"truncated to the header", [](std::string& b) { b.resize(1024); }, true},
      {"garbage pages", [](std::string& b) {
         std::mt19937 rng(7);
         for (size_t i = 2048; i < b.size(); ++i) b[i] = char(rng());
       }, false},
      {"child page pointing to itself", [](std::string& b) {
         // The root's first child pointer made to point at the root.
         size_t root = std::uint8_t(b[4]) | std::uint8_t(b[5]) << 8 | std::uint8_t(b[6]) << 16;
         size_t off = std::uint8_t(b[root + 2]) | std::uint8_t(b[root + 3]) << 8;
         b[root + off] = b[4]; b[root + off + 1] = b[5]; b[root + off + 2] = b[6]; b[root + off + 3] = b[7];
       }, true},
      {"keys out of order", [](std::string& b) {
         // Swap the key bytes of two items on the first leaf page.
         std::swap_ranges(b.begin() + 1024 + 60 + 8, b.begin() + 1024 + 60 + 8 + 100,
                          b.begin() + 1024 + 60 + 108 + 8);
       }, false},
  };
  for (auto& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    std::string path = dir.File("d.ntx");
    testing::WriteFileBytes(path, bytes);
    std::unique_ptr<NtxIndex> ix;
    Status s = NtxIndex::Open(path, false, &ix);
    if (c.fails_on_open) {
      EXPECT_EQ(s.code(), Status::Code::kDamaged) << c.what << ": " << s.message();
      continue;
    }
    if (!s.ok()) {
      EXPECT_EQ(s.code(), Status::Code::kDamaged) << c.what;
      continue;
    }
    EXPECT_EQ(ix->Verify().code(), Status::Code::kDamaged) << c.what;
    // Walking the cursor ends (with an error or at the end), never loops.
    Status w = ix->First();
    for (int i = 0; i < 10000 && w.ok() && !ix->at_end(); ++i) w = ix->Next();
    EXPECT_TRUE(!w.ok() || ix->at_end()) << c.what;
    // Changes on a damaged tree fail cleanly or succeed; they never crash.
    for (int i = 0; i < 50; ++i) (void)ix->Insert(Key(i * 7, 100), 1000 + i);
  }
}

}  // namespace
}  // namespace serwis::store
