// Evaluation speed of compiled expressions on a document-line record: the
// line order key, the same key through the general Value path, and a copy
// condition.

#include <benchmark/benchmark.h>

#include <memory>

#include "runtime/conversions.h"
#include "runtime/expression.h"
#include "runtime/memory_table.h"
#include "runtime/work_area.h"

namespace {

using namespace serwis::runtime;

constexpr int kArea = 5;
constexpr int kRecords = 1000;

// The static flag makes only the first call build and open the table. Every benchmark calls this
// through Compiled, and all of them share area 5.
void OpenDocumentLines() {
  static bool opened = false;
  if (opened) return;
  opened = true;
  auto t = std::make_unique<MemoryTable>(std::vector<FieldInfo>{
      {"DATA", 'D', 8, 0}, {"R_P", 'C', 1, 0}, {"S_Z", 'C', 1, 0}, {"RD", 'C', 3, 0},
      {"NRD", 'C', 8, 0},  {"LP", 'C', 4, 0},  {"MAG", 'C', 1, 0}, {"INDEKS", 'C', 8, 0},
      {"ILOSC", 'N', 12, 3}});
  // The kind cycles with i % 4: record 1 is "R", record 2 "M", record 3 "K" and record 4 "P".
  const char* kinds[] = {"P", "R", "M", "K"};
  // The day is 1 + i % 30, so record 31 falls on the 2nd, and ILOSC is i * 0.5.
  for (int i = 1; i <= kRecords; ++i) {
    (void)t->AppendRecord({Value(MakeDate(2024, 11, 1 + i % 30)), Value(kinds[i % 4]), Value("S"),
                     Value("FV "), Value(STR2(i % 100) + "000123"), Value(Str(i % 50, 4)),
                     Value("1"), Value("T" + STR3(i % 1000)), Value(i * 0.5)});
  }
  (void)WorkAreas::Global().Open(kArea, std::move(t), "dow");
  (void)WorkAreas::Global().Select(kArea);
}

// Compiles the text and binds it to area 5. The results of both steps are ignored.
Expression Compiled(const char* text) {
  OpenDocumentLines();
  Expression e;
  (void)Expression::Compile(text, &e);
  (void)e.Bind(kArea);
  return e;
}

constexpr const char* kLineKey = "DTOS(data)+IIF(r_p=\"P\",\"A\",r_p)+s_z+rd+nrd+lp";

void BM_LineKeyText(benchmark::State& state) {
  Expression e = Compiled(kLineKey);
  Table* t = WorkAreas::Global().TableAt(kArea);
  std::string key;
  // The record number cycles through 1..1000 and then wraps to 1, so each iteration reads a
  // different record.
  uint32_t r = 1;
  for (auto _ : state) {
    (void)t->GoTo(r);
    r = r == kRecords ? 1 : r + 1;
    // Writes the key text into the same string each time.
    e.EvaluateText(key);
    benchmark::DoNotOptimize(key.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineKeyText);

void BM_LineKeyValue(benchmark::State& state) {
  Expression e = Compiled(kLineKey);
  Table* t = WorkAreas::Global().TableAt(kArea);
  uint32_t r = 1;
  for (auto _ : state) {
    (void)t->GoTo(r);
    r = r == kRecords ? 1 : r + 1;
    // Builds the same key as a Value, for comparison with the text path.
    Value v = e.Evaluate();
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineKeyValue);

void BM_Condition(benchmark::State& state) {
  // r_p is "R" or "M" when i % 4 is 1 or 2, and ilosc = i * 0.5 exceeds 100 only from record 201
  // on.
  Expression e = Compiled("rd=\"FV\" .AND. r_p $ \"RM\" .AND. ilosc > 100");
  Table* t = WorkAreas::Global().TableAt(kArea);
  uint32_t r = 1;
  for (auto _ : state) {
    (void)t->GoTo(r);
    r = r == kRecords ? 1 : r + 1;
    benchmark::DoNotOptimize(e.EvaluateCondition());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Condition);

}  // namespace

BENCHMARK_MAIN();
