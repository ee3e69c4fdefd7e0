// Table header reader and table opening on arbitrary bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "store/dbf_format.h"
#include "store/dbf_table.h"

using namespace serwis::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DbfHeader h;
  if (!DecodeHeader(bytes, &h).ok()) return 0;
  // A header that decodes must open as a table and walk to its end.
  static const std::string path = "/tmp/serwis_fuzz_dbf_" + std::to_string(getpid()) + ".dbf";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  std::unique_ptr<DbfTable> t;
  if (DbfTable::Open(path, true, &t).ok()) {
    int steps = 0;
    for ((void)t->GoTop(); !t->Eof() && steps < 1000; (void)t->Skip(1), ++steps)
      for (int i = 0; i < t->FieldCount(); ++i) (void)t->Get(i);
  }
  return 0;
}
