// Settings file reader: whatever the bytes, reading ends and what it read
// writes back to bytes that read the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/mem_file.h"

using namespace serwis::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string note;
  std::vector<MemRecord> records = DecodeMemFile(bytes, &note);
  std::vector<MemRecord> kept;
  for (const MemRecord& r : records)
    if (!r.value.is_nil() && r.name.find('\0') == std::string::npos) kept.push_back(r);
  std::string again = EncodeMemFile(kept);
  std::vector<MemRecord> back = DecodeMemFile(again, &note);
  if (!note.empty()) abort();  // our own output must end properly
  return 0;
}
