// The table browse on a stock table of 100,000 items indexed on
// MAG+INDEKS (headless screen): moving from the top to the end of the table
// (Ctrl-PgDn, and End of the table by paging), and an incremental search of
// a code typed character by character, each drawn. Reports figures; never
// fails.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/key_codes.h"
#include "platform/screen.h"
#include "runtime/work_area.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/table_browse.h"

using namespace serwis;
namespace k = platform::keys;

namespace {

constexpr int kArea = 2;
constexpr int kItems = 100000;

// The stock table and its index in a scratch folder, opened shared in area 2.
class StockFolder {
 public:
  StockFolder() {
    setenv("SERWIS_SCREEN", "headless", 1);
    char tmpl[] = "/tmp/serwis_browse_bench_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    (void)store::DbfTable::Create("as.dbf", {{"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"NAZWA", 'C', 30},
                                            {"JM", 'C', 3}, {"ILOSC", 'N', 12, 3}, {"CENA", 'N', 12, 2},
                                            {"CENA0", 'N', 12, 4}, {"OFERTA", 'C', 1}});
    (void)store::UseTable(kArea, "as", "AS", true);
    (void)runtime::WorkAreas::Global().Select(kArea);
    runtime::Table* t = runtime::WorkAreas::Global().TableAt(kArea);
    char code[16];
    for (int i = 0; i < kItems; ++i) {
      // Codes spread over the alphabet so that the order differs from the
      // record order.
      std::snprintf(code, sizeof code, "%c%07d", 'A' + (i * 7) % 26, (i * 7919) % 1000003);
      (void)t->AppendBlank();
      (void)t->Put(0, runtime::Value(std::string(1, '1' + i % 3)));
      (void)t->Put(1, runtime::Value(std::string(code)));
      (void)t->Put(2, runtime::Value("Towar " + std::string(code)));
      (void)t->Put(3, runtime::Value(std::string("SZT")));
      (void)t->Put(4, runtime::Value(double(i % 1000)));
      (void)t->Put(5, runtime::Value(double(i % 500) + 0.99));
      (void)t->Put(6, runtime::Value(double(i % 400) + 0.1234));
    }
    (void)store::IndexOn("mag+indeks", "as");
    // Shared, as the stations have it.
    (void)store::UseTable(kArea, "as", "AS", false);
    (void)runtime::WorkAreas::Global().Select(kArea);
    (void)store::SetIndex({"as"});
  }
  ~StockFolder() {
    runtime::WorkAreas::Global().CloseAll();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_;
};

StockFolder& Folder() {
  static StockFolder folder;
  return folder;
}

std::unique_ptr<ui::TableBrowse> Picker() {
  auto b = std::make_unique<ui::TableBrowse>(kArea, 0, 21, 23, 79);
  b->Column("M", "mag")
      .Column("INDEKS", "indeks")
      .Column("NAZWY SUROWCOW", "nazwa")
      .Column("JM ", "jm")
      .Column(" ILOSC ", "ilosc", "@Z 9999999.999")
      .Column("*", "oferta")
      .Column(" Cena_N", "cena", "99999.99")
      .Column(" Cena0 ", "cena0", "9999.9999");
  b->Search("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 8, [] { return std::string("2"); });
  return b;
}

void BM_CtrlPgDnToTheEnd(benchmark::State& state) {
  Folder();
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(kArea);
  auto b = Picker();
  for (auto _ : state) {
    state.PauseTiming();
    (void)t->GoTop();
    b->Reload();
    b->Draw();
    state.ResumeTiming();
    b->Key(k::kCtrlPgDn);
    b->Draw();
  }
  state.SetLabel("last row: " + platform::screen().row_text(23).substr(0, 40));
}
BENCHMARK(BM_CtrlPgDnToTheEnd)->Unit(benchmark::kMillisecond);

void BM_OntoTheEndRow(benchmark::State& state) {
  Folder();
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(kArea);
  auto b = Picker();
  for (auto _ : state) {
    state.PauseTiming();
    (void)t->GoTop();
    b->Reload();
    b->Draw();
    state.ResumeTiming();
    b->Key(k::kCtrlPgDn);
    b->Key(k::kDown);
    b->Key(k::kPgUp);
    b->Draw();
  }
}
BENCHMARK(BM_OntoTheEndRow)->Unit(benchmark::kMillisecond);

void BM_SearchACode(benchmark::State& state) {
  Folder();
  runtime::Table* t = runtime::WorkAreas::Global().TableAt(kArea);
  auto b = Picker();
  const std::string typed = "Q0123X";  // found up to "Q0123", then a miss
  for (auto _ : state) {
    state.PauseTiming();
    (void)t->GoTop();
    b->Reload();
    b->Draw();
    b->Key(k::kDown);  // ends the previous search
    state.ResumeTiming();
    for (char c : typed) {
      b->Key(c);
      b->Draw();
    }
  }
  state.SetLabel("prefix found: " + b->prefix());
}
BENCHMARK(BM_SearchACode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
