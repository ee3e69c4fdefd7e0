// Store benchmark on a generated document-lines table of 1,000,000 records:
// raw read of the file, bulk index build, full scan, random seeks and
// indexed appends.  Prints figures; never fails.
//
//   store_bench [records] [folder]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/conversions.h"
#include "store/dbf_format.h"
#include "store/dbf_table.h"

#include "bench/bench_measure.h"

using namespace serwis;
using store::DbfField;
using store::DbfTable;
using bench::Clock;
using bench::Cpu;
using bench::Since;

namespace {

// The index key: the date as text, then R_P with "P" replaced by "A", so for the generated values
// (P, R, M, K, S) those records sort first within a day, then S_Z, RD, NRD and LP.
const char* kKey = "DTOS(data)+IIF(r_p=\"P\",\"A\",r_p)+s_z+rd+nrd+lp";

// The field order and widths fix the byte offsets that Generate writes to. Summed in order, they
// put DATA at p[0], LP at p+21, INDEKS at p+24, VAT at p+82 and ZAKSIEG at p[86].
std::vector<DbfField> DowFields() {
  return {{"DATA", 'D', 8, 0},    {"R_P", 'C', 1, 0},     {"S_Z", 'C', 1, 0},     {"RD", 'C', 3, 0},
          {"NRD", 'C', 8, 0},     {"LP", 'C', 3, 0},      {"INDEKS", 'C', 13, 0}, {"MAG", 'C', 1, 0},
          {"ODB", 'C', 6, 0},     {"ILOSC", 'N', 12, 3},  {"CENA", 'N', 14, 4},   {"WARTOSC", 'N', 12, 2},
          {"VAT", 'C', 2, 0},     {"KTO", 'C', 1, 0},     {"NB", 'C', 1, 0},      {"ZAKSIEG", 'L', 1, 0}};
}

// Writes the table file directly, record by record in big chunks.
void Generate(const std::string& path, std::uint32_t n) {
  store::DbfHeader h;
  (void)store::MakeHeader(DowFields(), &h);
  // The header claims all n records before any are written, so the file is only consistent once
  // the loop finishes.
  h.record_count = n;
  h.year = 2024;
  h.month = 11;
  h.day = 30;
  std::string head = store::EncodeHeader(h);
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(head.data(), 1, head.size(), f);
  std::mt19937 rng(1);
  const char* kinds[] = {"FV ", "PZ ", "WZ ", "RT ", "PW ", "MM ", "KO "};
  const char rp[] = {'P', 'R', 'M', 'K', 'S'};
  // Byte 0 of each record stays a space, the dBASE mark of a record that is not deleted.
  std::string rec(size_t(h.record_length), ' ');
  std::string chunk;
  char buf[64];
  runtime::Date start = runtime::MakeDate(2024, 1, 1);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::fill(rec.begin(), rec.end(), ' ');
    char* p = rec.data() + 1;
    // The date advances one day every 3,000 records: i = 6,000 gives the day of 1 January plus 2,
    // that is 3 January.
    runtime::Date d{start.day + int(i / 3000)};
    memcpy(p, runtime::Dtos(d).data(), 8);
    p[8] = rp[rng() % 5];
    p[9] = "SZDXY"[rng() % 5];
    memcpy(p + 10, kinds[rng() % 7], 3);
    // NRD is i/7, so seven consecutive records share a document number, and LP numbers them 1 to 7
    // right-aligned. For example, i = 15 gives NRD 00000002 and LP "  2".
    snprintf(buf, sizeof buf, "%08u", unsigned(i / 7));
    memcpy(p + 13, buf, 8);
    snprintf(buf, sizeof buf, "%3u", unsigned(i % 7 + 1));
    memcpy(p + 21, buf, 3);
    // "IND" and ten digits make exactly the 13 characters of INDEKS.
    snprintf(buf, sizeof buf, "IND%010u", unsigned(rng() % 50000));
    memcpy(p + 24, buf, 13);
    p[37] = '1';
    snprintf(buf, sizeof buf, "%06u", unsigned(rng() % 9000));
    memcpy(p + 38, buf, 6);
    // The largest values (999.99, 9999.99 and 99999.9) fit their fields of width 12, 14 and 12, so
    // snprintf never writes past the copied width.
    snprintf(buf, sizeof buf, "%12.3f", double(rng() % 100000) / 100);
    memcpy(p + 44, buf, 12);
    snprintf(buf, sizeof buf, "%14.4f", double(rng() % 1000000) / 100);
    memcpy(p + 56, buf, 14);
    snprintf(buf, sizeof buf, "%12.2f", double(rng() % 1000000) / 10);
    memcpy(p + 70, buf, 12);
    memcpy(p + 82, "23", 2);
    p[84] = 'O';
    p[85] = 'N';
    p[86] = 'F';
    chunk += rec;
    // The buffered records are written once they pass 4 MiB, keeping writes large without holding
    // the whole file in memory.
    if (chunk.size() > (1 << 22)) {
      fwrite(chunk.data(), 1, chunk.size(), f);
      chunk.clear();
    }
  }
  // 0x1A is the dBASE end-of-file byte after the last record.
  chunk.push_back(0x1A);
  fwrite(chunk.data(), 1, chunk.size(), f);
  fclose(f);
}

double RawRead(const std::string& path) {
  auto t = Clock::now();
  int fd = open(path.c_str(), O_RDONLY);
  std::vector<char> buf(1 << 20);
  // The volatile sum makes each read's result used, so the loop cannot be dropped.
  volatile size_t sum = 0;
  ssize_t r;
  while ((r = read(fd, buf.data(), buf.size())) > 0) sum = sum + size_t(buf[0]);
  close(fd);
  return Since(t);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t n = argc > 1 ? std::uint32_t(atol(argv[1])) : 1000000;
  std::string dir = argc > 2 ? argv[2] : "/tmp/serwis_store_bench";
  std::filesystem::create_directories(dir);
  std::string dbf = dir + "/dow.dbf";

  auto t = Clock::now();
  Generate(dbf, n);
  printf("generate %u records        %8.3f s (%.0f MB)\n", n, Since(t),
         double(std::filesystem::file_size(dbf)) / 1e6);
  // The first read warms the page cache and its time is discarded; only the second read's time is
  // kept as the baseline.
  RawRead(dbf);  // warm the page cache
  double raw = RawRead(dbf);
  printf("raw read of the file         %8.3f s\n", raw);

  // Bulk build in a child, so that its peak memory is its own.
  t = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::unique_ptr<DbfTable> tb;
    if (!DbfTable::Open(dbf, true, &tb).ok()) _exit(1);
    store::Status s = tb->CreateIndex(dir + "/dow1.ntx", kKey);
    if (!s.ok()) {
      fprintf(stderr, "%s\n", s.message().c_str());
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double build = Since(t);
  struct rusage ru;
  getrusage(RUSAGE_CHILDREN, &ru);
  // RUSAGE_CHILDREN covers the waited-for build child, so this is its user plus system CPU time.
  double child_cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  printf("bulk index build             %8.3f s (cpu %.3f s, %.1f x raw read), peak memory %.0f MB%s\n", build,
         child_cpu, build / raw, double(ru.ru_maxrss) / 1024, WEXITSTATUS(status) ? "  FAILED" : "");

  std::unique_ptr<DbfTable> tb;
  if (!DbfTable::Open(dbf, false, &tb).ok()) return 1;
  (void)tb->SetOrder(0);
  t = Clock::now();
  double c = Cpu();
  double qty = 0;
  size_t chars = 0;
  (void)tb->GoTop();
  // The field reads feed qty and chars, which are printed at the end so the scan's work is
  // observable.
  for (; !tb->Eof(); (void)tb->Skip(1)) {
    chars += tb->Get(4).str().size() + tb->Get(6).str().size();
    qty += tb->Get(9).num() + tb->Get(11).num();
    chars += size_t(tb->Get(0).date().day & 1);
  }
  printf("full scan reading 5 fields   %8.3f s (cpu %.3f s, shared open)\n", Since(t), Cpu() - c);

  if (!tb->OpenIndex(dir + "/dow1.ntx").ok()) return 1;
  std::vector<std::string> keys;
  std::mt19937 rng(7);
  // Seek keys come from random existing records through KeyOf on the first index.
  for (int i = 0; i < 100000; ++i) {
    (void)tb->GoTo(1 + std::uint32_t(rng() % n));
    std::string k;
    (void)tb->KeyOf(1, &k);
    keys.push_back(k);
  }
  t = Clock::now();
  c = Cpu();
  int found = 0;
  for (const std::string& k : keys) {
    (void)tb->Seek(runtime::Value(k), false);
    found += tb->Found();
  }
  printf("100,000 random seeks         %8.3f s (cpu %.3f s, %d found, shared open)\n", Since(t), Cpu() - c, found);
  tb.reset();

  // Two more orders, then appends with all three open.
  {
    // The exclusive open builds two more index files, and leaving the block releases the table
    // before the append runs.
    std::unique_ptr<DbfTable> x;
    (void)DbfTable::Open(dbf, true, &x);
    (void)x->CreateIndex(dir + "/dow2.ntx", "INDEKS+DTOS(DATA)");
    (void)x->CreateIndex(dir + "/dow3.ntx", "ODB+RD+NRD");
  }
  // The loop runs twice, shared then exclusive. Each run adds 100,000 records, so the exclusive
  // run starts with n + 100,000 records and all three indexes updated.
  for (bool exclusive : {false, true}) {
    if (!DbfTable::Open(dbf, exclusive, &tb).ok()) return 1;
    for (const char* ix : {"/dow1.ntx", "/dow2.ntx", "/dow3.ntx"})
      if (!tb->OpenIndex(dir + ix).ok()) return 1;
    t = Clock::now();
    c = Cpu();
    for (int i = 0; i < 100000; ++i) {
      (void)tb->AppendBlank();
      (void)tb->Put(0, runtime::Value(runtime::MakeDate(2025, 1, 1 + i % 28)));
      (void)tb->Put(1, runtime::Value("R"));
      (void)tb->Put(3, runtime::Value("FV "));
      (void)tb->Put(4, runtime::Value(runtime::Str(i, 8)));
      (void)tb->Put(5, runtime::Value("  1"));
      (void)tb->Put(6, runtime::Value("IND" + std::to_string(rng() % 50000)));
      (void)tb->Put(8, runtime::Value(std::to_string(rng() % 9000)));
      (void)tb->Put(9, runtime::Value(double(i)));
      (void)tb->Unlock();
    }
    printf("100,000 appends, 3 indexes   %8.3f s (cpu %.3f s, %s open)\n", Since(t), Cpu() - c,
           exclusive ? "exclusive" : "shared");
    tb.reset();
  }
  // The whole folder, including the table and the three index files, is removed before the
  // checksum line.
  std::filesystem::remove_all(dir);
  printf("(checksum %.0f %zu)\n", qty, chars);
  return 0;
}
