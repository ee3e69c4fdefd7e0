// Index header and page reader: an index file is opened, verified, walked,
// searched and changed; every damage must come back as a status.  Inputs
// starting with 0 are taken as a whole file; others as (offset, byte) edits
// of a valid three-level index, which reaches the page code far more often.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "store/ntx_index.h"

using namespace serwis::store;

namespace {

const std::string& ValidIndex() {
  static const std::string bytes = [] {
    std::string path = "/tmp/serwis_fuzz_seed_" + std::to_string(getpid()) + ".ntx";
    NtxEntries e(100);
    for (std::uint32_t i = 0; i < 200; ++i) e.Add("K" + std::to_string(i * 37 % 200), i + 1);
    std::string out;
    if (NtxIndex::Build(path, "KOD", 100, 0, e).ok()) {
      FILE* f = fopen(path.c_str(), "rb");
      char buf[4096];
      size_t n;
      while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      if (f) fclose(f);
    }
    unlink(path.c_str());
    return out;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string file;
  if (size > 0 && data[0] == 0) {
    file.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  } else {
    file = ValidIndex();
    for (size_t i = 0; i + 2 < size; i += 3) {
      size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8) * 3 % (file.size() + 8);
      if (at < file.size()) file[at] = char(data[i + 2]);
      else if (!file.empty()) file.resize(at % file.size());  // cuts the file short
    }
  }
  std::string_view bytes(file);
  if (file.size() >= size_t(kNtxPageSize)) {
    NtxHeader h;
    if (DecodeNtxHeader(bytes, file.size(), &h).ok())
      for (size_t at = kNtxPageSize; at + kNtxPageSize <= file.size(); at += kNtxPageSize)
        (void)ValidateNtxPage(bytes.substr(at, kNtxPageSize), h, file.size(), std::uint32_t(at));
  }
  static const std::string path = "/tmp/serwis_fuzz_ntx_" + std::to_string(getpid()) + ".ntx";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  std::unique_ptr<NtxIndex> ix;
  if (!NtxIndex::Open(path, true, &ix).ok()) return 0;
  (void)ix->Verify();
  int steps = 0;
  for (Status s = ix->First(); s.ok() && !ix->at_end() && steps < 5000; s = ix->Next()) ++steps;
  steps = 0;
  for (Status s = ix->Last(); s.ok() && !ix->at_end() && steps < 5000; s = ix->Prev()) ++steps;
  bool found;
  (void)ix->Seek("K1", &found);
  for (std::uint32_t i = 0; i < 30; ++i) {
    std::string key = "K" + std::to_string(i * 7 % 200);
    if (i % 3 == 0) {
      if (!ix->Remove(key, i + 1).ok()) continue;
    } else if (!ix->Insert(key, 300 + i).ok()) {
      break;
    }
  }
  (void)ix->Verify();
  return 0;
}
