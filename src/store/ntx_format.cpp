/*
 * Converts index-file pages between their 1024-byte disk form and the header and page structures
 * the tree code uses. The header decoder checks every field a damaged file could get wrong before
 * the tree trusts it, and it keeps the raw page so that encoding writes unused bytes back
 * unchanged. A tree page is a 16-bit key count, then a table of max_keys + 1 16-bit item offsets,
 * then the item spaces, each holding a child offset, a record number and the key. A raw page must
 * pass ValidateNtxPage before NtxPageView or DecodeNtxPage read it, and EncodeNtxPage rebuilds a
 * page in slot order.
 */
#include "store/ntx_format.h"

#include <cstring>

#include "platform/byte_order.h"

namespace serwis::store {
namespace {

using platform::Get16;
using platform::Get32;
using platform::Put16;
using platform::Put32;

// This is the byte offset of the first item space: the count field plus max_keys + 1 slot offsets.
// With 50 keys per page that is 2 + 2 * 51 = 104.
int ItemsBase(const NtxHeader& h) { return 2 + 2 * (h.max_keys + 1); }

}  // namespace

std::uint16_t NtxMaxKeys(int key_size) {
  // Each key costs its item (key + 8) plus a 2-byte slot, so k + 10 bytes out of the 1022 after
  // the count, and one is held back for the extra slot. For key size 8: 1022 / 18 = 56, less 1 is
  // 55, made even is 54, and 112 + 55 * 16 = 992 bytes fit the page.
  int m = 1022 / (key_size + 10) - 1;
  // An even maximum makes max + 1 odd, so a split in InsertInto leaves max / 2 keys on each side
  // of the separator.
  m &= ~1;
  // Large keys still get two per page: key size 250 gives 1022 / 260 - 1 = 2.
  return std::uint16_t(m < 2 ? 2 : m);
}

NtxHeader MakeNtxHeader(int key_size, std::string_view expression, int decimals) {
  NtxHeader h;
  h.key_size = std::uint16_t(key_size);
  h.item_size = std::uint16_t(key_size + 8);
  h.decimals = std::uint16_t(decimals);
  h.max_keys = NtxMaxKeys(key_size);
  h.half_keys = std::uint16_t(h.max_keys / 2);
  h.expression = std::string(expression.substr(0, 255));
  h.raw.assign(kNtxPageSize, '\0');
  return h;
}

Status DecodeNtxHeader(std::string_view page, std::uint64_t file_size, NtxHeader* out) {
  if (page.size() < size_t(kNtxPageSize)) return Status::Invalid("index header damaged: file too short");
  NtxHeader h;
  const char* p = page.data();
  h.signature = Get16(p);
  h.counter = Get16(p + 2);
  h.root = Get32(p + 4);
  h.free_list = Get32(p + 8);
  h.item_size = Get16(p + 12);
  h.key_size = Get16(p + 14);
  h.decimals = Get16(p + 16);
  h.max_keys = Get16(p + 18);
  h.half_keys = Get16(p + 20);
  // Flag bits, kNtxLockHighBit among them (it moves the lock byte), are masked off before the
  // compare.
  if ((h.signature & ~std::uint16_t(0x0001 | 0x0008 | kNtxLockHighBit)) != kNtxSignature)
    return Status::Invalid("index header damaged: bad signature");
  // item_size must be key_size + 8 (child and record number), or every item offset computed
  // elsewhere would be wrong.
  if (h.key_size < 1 || h.key_size > kNtxMaxKeySize || h.item_size != h.key_size + 8)
    return Status::Invalid("index header damaged: key size " + std::to_string(h.key_size));
  // The slot table and max_keys + 1 item spaces must fit in one page, the same sum NtxMaxKeys aims
  // at.
  if (h.max_keys < 2 || 2 + 2 * (h.max_keys + 1) + (h.max_keys + 1) * h.item_size > kNtxPageSize)
    return Status::Invalid("index header damaged: " + std::to_string(h.max_keys) + " keys per page");
  if (h.half_keys < 1 || h.half_keys > h.max_keys / 2 + 1)
    return Status::Invalid("index header damaged: minimum keys per page");
  auto page_ok = [&](std::uint32_t off) {
    // Offset 0 is the header, so a tree page or free page must be a nonzero multiple of 1024 that
    // lies wholly inside the file.
    return off % kNtxPageSize == 0 && off != 0 && std::uint64_t(off) + kNtxPageSize <= file_size;
  };
  if (!page_ok(h.root)) return Status::Invalid("index header damaged: root page outside the file");
  if (h.free_list != 0 && !page_ok(h.free_list))
    return Status::Invalid("index header damaged: free page outside the file");
  const char* expr = p + 22;
  // The expression field is 256 bytes at offset 22. Without a NUL inside it, the text has no end.
  size_t len = strnlen(expr, 256);
  if (len == 256) return Status::Invalid("index header damaged: key expression not terminated");
  h.expression.assign(expr, len);
  if (h.expression.empty()) return Status::Invalid("index header damaged: empty key expression");
  // Byte 278, just after the expression field, holds the unique flag.
  h.unique = p[278] != 0;
  h.raw.assign(page.data(), kNtxPageSize);
  *out = std::move(h);
  return Status::Ok();
}

std::string EncodeNtxHeader(const NtxHeader& h) {
  // Encoding starts from the page as read, so bytes outside the known fields survive a rewrite.
  std::string s = h.raw.size() == size_t(kNtxPageSize) ? h.raw : std::string(kNtxPageSize, '\0');
  char* p = s.data();
  Put16(p, h.signature);
  Put16(p + 2, h.counter);
  Put32(p + 4, h.root);
  Put32(p + 8, h.free_list);
  Put16(p + 12, h.item_size);
  Put16(p + 14, h.key_size);
  Put16(p + 16, h.decimals);
  Put16(p + 18, h.max_keys);
  Put16(p + 20, h.half_keys);
  memset(p + 22, 0, 256);
  // At most 255 characters are copied, which leaves the NUL in the field's last byte that
  // DecodeNtxHeader requires.
  memcpy(p + 22, h.expression.data(), h.expression.size() < 255 ? h.expression.size() : 255);
  p[278] = h.unique ? 1 : 0;
  return s;
}

int NtxPageView::count() const { return Get16(p_); }
// The slot table at byte 2 maps a slot to an item space. Within an item, the child is the first 4
// bytes, the record number the next 4, and the key the rest.
const char* NtxPageView::item(int slot) const { return p_ + Get16(p_ + 2 + 2 * slot); }
std::uint32_t NtxPageView::child(int slot) const { return Get32(item(slot)); }
std::uint32_t NtxPageView::recno(int slot) const { return Get32(item(slot) + 4); }
std::string_view NtxPageView::key(int slot) const {
  return std::string_view(item(slot) + 8, h_->key_size);
}

Status ValidateNtxPage(std::string_view page, const NtxHeader& h, std::uint64_t file_size,
                       std::uint32_t page_offset) {
  auto bad = [&](const char* what) {
    return Status::Invalid(std::string("index page at ") + std::to_string(page_offset) +
                           " damaged: " + what);
  };
  if (page.size() < size_t(kNtxPageSize)) return bad("short page");
  const char* p = page.data();
  int n = Get16(p);
  if (n > h.max_keys) return bad("more keys than a page holds");
  // Item spaces lie between the slot table and the last position where a whole item fits. With 50
  // keys of 10 bytes, that is 104 to 1006.
  int lo = ItemsBase(h), hi = kNtxPageSize - h.item_size;
  bool leaf = false;
  // Slot n, one past the keys, is checked too, because it holds the right-most child.
  for (int i = 0; i <= n; ++i) {
    int off = Get16(p + 2 + 2 * i);
    if (off < lo || off > hi) return bad("item offset outside the page");
    std::uint32_t child = Get32(p + off);
    // The first child decides whether the page is a leaf, and every other child must agree.
    if (i == 0) leaf = child == 0;
    if ((child == 0) != leaf) return bad("leaf and branch pointers mixed");
    // A child pointing at its own page would make descents loop, so it is refused along with
    // unaligned or out-of-file offsets.
    if (child != 0 && (child % kNtxPageSize != 0 ||
                       std::uint64_t(child) + kNtxPageSize > file_size || child == page_offset))
      return bad("child page outside the file");
  }
  return Status::Ok();
}

void DecodeNtxPage(std::string_view page, const NtxHeader& h, std::uint32_t offset, NtxPage* out) {
  NtxPageView v(page.data(), h);
  int n = v.count();
  out->offset = offset;
  out->items.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    out->items[i].child = v.child(i);
    out->items[i].recno = v.recno(i);
    out->items[i].key.assign(v.key(i));
  }
  // The right-most child sits in the item space named by slot n.
  out->right_child = v.child(n);
}

void EncodeNtxPage(const NtxPage& page, const NtxHeader& h, char* out) {
  memset(out, 0, kNtxPageSize);
  int n = int(page.items.size());
  Put16(out, std::uint32_t(n));
  int base = ItemsBase(h);
  // All max + 1 slots get ascending offsets, unused ones included, so the slot after the last key
  // names a free item space for InsertLocked.
  for (int i = 0; i <= h.max_keys; ++i) Put16(out + 2 + 2 * i, std::uint32_t(base + i * h.item_size));
  for (int i = 0; i < n; ++i) {
    char* it = out + base + i * h.item_size;
    const NtxItem& item = page.items[i];
    Put32(it, item.child);
    Put32(it + 4, item.recno);
    // Keys longer than key_size are cut and shorter ones are padded with spaces, matching Pad.
    size_t k = item.key.size() < h.key_size ? item.key.size() : h.key_size;
    memcpy(it + 8, item.key.data(), k);
    memset(it + 8 + k, ' ', h.key_size - k);
  }
  Put32(out + base + n * h.item_size, page.right_child);
}

}  // namespace serwis::store
