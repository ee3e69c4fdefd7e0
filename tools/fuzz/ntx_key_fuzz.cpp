// Index header and key expression read through the table's own opening of
// an index: a table of a few records gets an index whose header page (key
// expression included) comes from the input, and is then opened, walked,
// searched and written through. A key read from a file must never reach a
// registered routine (the one registered here stops the run) nor build a
// text beyond the stored limit; every damage comes back as a status or, while
// a key is computed, as a runtime error.
//
// Input: first byte even: the rest is a key expression text, put into the
// header of a valid index; odd: the rest overwrites the header page from its
// start (counts, sizes, offsets and the key together).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "store/dbf_table.h"

using namespace serwis;
using namespace serwis::store;

namespace {

std::string Scratch(const char* what) {
  return "/tmp/serwis_fuzz_" + std::string(what) + "_" + std::to_string(getpid());
}

std::string ReadAll(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  char buf[4096];
  size_t n;
  while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  if (f) fclose(f);
  return out;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

struct Seed {
  std::string table, index;
};

// A table of document lines and a valid index on "RD+NRD", as bytes.
const Seed& MakeSeed() {
  static const Seed seed = [] {
    runtime::RegisterRoutine("TWORZ_TXT", [](const std::vector<runtime::Value>&) -> runtime::Value {
      std::fprintf(stderr, "a key read from a file called a routine\n");
      std::abort();
    });
    const std::string table = Scratch("key_seed") + ".dbf", index = Scratch("key_seed") + ".ntx";
    Seed s;
    if (!DbfTable::Create(table, {{"RD", 'C', 3, 0}, {"NRD", 'C', 8, 0}, {"DATA", 'D', 8, 0},
                                  {"WARTOSC", 'N', 12, 2}, {"ZNAK", 'L', 1, 0}})
             .ok())
      return s;
    std::unique_ptr<DbfTable> t;
    if (!DbfTable::Open(table, true, &t).ok()) return s;
    for (int i = 0; i < 40; ++i) {
      (void)t->AppendBlank();
      (void)t->Put(0, runtime::Value(i % 3 ? "FV " : "PZ "));
      (void)t->Put(1, runtime::Value(std::to_string(1000 + i * 7 % 40)));
      (void)t->Put(2, runtime::Value(runtime::MakeDate(2024, 11, 1 + i % 28)));
      (void)t->Put(3, runtime::Value(i * 12.5 - 100));
      (void)t->Put(4, runtime::Value(i % 2 == 0));
    }
    (void)t->CreateIndex(index, "RD+NRD");
    (void)t->Close();
    s.table = ReadAll(table);
    s.index = ReadAll(index);
    unlink(table.c_str());
    unlink(index.c_str());
    return s;
  }();
  return seed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const Seed& seed = MakeSeed();
  if (size == 0 || seed.index.size() < 1024) return 0;
  std::string index = seed.index;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    if (rest.size() > 255) rest.resize(255);
    index.replace(22, 256, rest + std::string(256 - rest.size(), '\0'));
  } else {
    if (rest.size() > 1024) rest.resize(1024);
    index.replace(0, rest.size(), rest);
  }
  static const std::string table_path = Scratch("key") + ".dbf", index_path = Scratch("key") + ".ntx";
  WriteAll(table_path, seed.table);
  WriteAll(index_path, index);
  std::unique_ptr<DbfTable> t;
  if (!DbfTable::Open(table_path, false, &t).ok()) return 0;
  if (!t->OpenIndex(index_path).ok()) return 0;
  try {
    int steps = 0;
    for (Status s = t->GoTop(); s.ok() && !t->Eof() && steps < 200; s = t->Skip(1), ++steps) {
      std::string key;
      (void)t->KeyOf(1, &key);
    }
    (void)t->Seek(runtime::Value("FV "), true);
    (void)t->Seek(runtime::Value(2.5), true);
    // A write moves the record's entry: old and new keys are computed.
    if (t->GoTo(3).ok() && t->LockRecord().ok()) {
      (void)t->Put(1, runtime::Value("9999"));
      (void)t->Put(3, runtime::Value(-1e9));
      (void)t->Unlock();
    }
  } catch (const std::exception&) {
    // A key that cannot be computed for a record ends the job with an error.
  }
  return 0;
}
