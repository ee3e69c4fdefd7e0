// The on-disk layout of an index file: 1024-byte pages, page 0 the header.
//
// Pure byte work: decoding validates everything a damaged or foreign file
// could get wrong (offsets outside the page or the file, counts above the
// page capacity), so the tree code can trust what it gets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/status.h"

namespace serwis::store {

using runtime::Status;

inline constexpr int kNtxPageSize = 1024;
inline constexpr int kNtxMaxKeySize = 250;
inline constexpr std::uint16_t kNtxSignature = 0x0006;
inline constexpr std::uint16_t kNtxLockHighBit = 0x0010;
inline constexpr std::uint64_t kNtxLockOffset = 1000000000ULL;
inline constexpr std::uint64_t kNtxLockOffsetHigh = 0xFFFFFFFFULL;

struct NtxHeader {
  std::uint16_t signature = kNtxSignature;
  std::uint16_t counter = 0;
  std::uint32_t root = 0;
  std::uint32_t free_list = 0;
  std::uint16_t item_size = 0;
  std::uint16_t key_size = 0;
  std::uint16_t decimals = 0;
  std::uint16_t max_keys = 0;
  std::uint16_t half_keys = 0;
  std::string expression;
  bool unique = false;
  std::string raw;  // the page as read; unused bytes are written back as found

  std::uint64_t lock_offset() const {
    return (signature & kNtxLockHighBit) ? kNtxLockOffsetHigh : kNtxLockOffset;
  }
};

// Page arithmetic for a new file: max = floor(1022 / (k + 10)) - 1 made even.
std::uint16_t NtxMaxKeys(int key_size);

// A header for a new, empty file with the given key size and expression.
NtxHeader MakeNtxHeader(int key_size, std::string_view expression, int decimals = 0);

// Decodes and validates page 0.  `file_size` bounds the root and free offsets.
Status DecodeNtxHeader(std::string_view page, std::uint64_t file_size, NtxHeader* out);
std::string EncodeNtxHeader(const NtxHeader& header);

// One decoded tree page.  items[i].child is the subtree left of items[i];
// right_child is the subtree right of the last item.  A leaf has all 0.
struct NtxItem {
  std::uint32_t child = 0;
  std::uint32_t recno = 0;
  std::string key;
};
struct NtxPage {
  std::uint32_t offset = 0;
  std::vector<NtxItem> items;
  std::uint32_t right_child = 0;
  bool leaf() const { return right_child == 0; }
  std::uint32_t child(size_t i) const { return i < items.size() ? items[i].child : right_child; }
  void set_child(size_t i, std::uint32_t c) {
    if (i < items.size()) items[i].child = c; else right_child = c;
  }
};

// Read-only view of a raw page that has passed ValidateNtxPage.
class NtxPageView {
 public:
  NtxPageView(const char* bytes, const NtxHeader& h) : p_(bytes), h_(&h) {}
  int count() const;
  std::uint32_t child(int slot) const;   // slot 0..count
  std::uint32_t recno(int slot) const;   // slot 0..count-1
  std::string_view key(int slot) const;  // slot 0..count-1
  bool leaf() const { return child(0) == 0; }

 private:
  const char* item(int slot) const;
  const char* p_;
  const NtxHeader* h_;
};

// Checks a raw page: key count within capacity, item offsets inside the
// page, child offsets page-aligned, inside the file and all present or all
// absent.
Status ValidateNtxPage(std::string_view page, const NtxHeader& h, std::uint64_t file_size,
                       std::uint32_t page_offset);

void DecodeNtxPage(std::string_view page, const NtxHeader& h, std::uint32_t offset, NtxPage* out);
// Writes the page with its items laid out in key order; every one of the
// max + 1 item slots gets an offset, so other writers find a free slot.
void EncodeNtxPage(const NtxPage& page, const NtxHeader& h, char* out);

}  // namespace serwis::store
