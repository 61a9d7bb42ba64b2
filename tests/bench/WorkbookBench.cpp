// The batch import's workbook reader over the hostile workbooks of the fuzz
// corpus (deep nesting, a zip bomb, a huge shared-string table, too many
// cells) and a small valid one: the time each read takes to its refusal,
// and the most heap it held at once while reading, counted by the
// allocation functions of this program.

// The allocation functions below are the program's own new and delete over
// malloc and free, which the compiler cannot tell once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "batch/SheetFiles.h"

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void Count(void* p) {
  if (p == nullptr) return;
  const long long now = g_live += static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  Count(p);
  return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_live -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace {

void BM_ReadWorkbook(benchmark::State& state, const char* file, desk::SheetReadResult expected) {
  const std::string path = std::string(WORKBOOK_CORPUS_DIR) + "/" + file;
  long long peakBytes = 0;
  for (auto _ : state) {
    desk::SheetRows rows;
    std::string refusal;
    const long long before = g_live.load();
    g_peak = before;
    const desk::SheetReadResult result = desk::ReadFirstSheet(path, rows, &refusal);
    peakBytes = std::max(peakBytes, g_peak.load() - before);
    if (result != expected) {
      state.SkipWithError("unexpected answer of the reader");
      break;
    }
    benchmark::DoNotOptimize(rows);
  }
  state.counters["peak_heap_MB"] = static_cast<double>(peakBytes) / (1 << 20);
}

using desk::SheetReadResult;
BENCHMARK_CAPTURE(BM_ReadWorkbook, deep_nesting, "deep_nesting.xlsx", SheetReadResult::TooLarge)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadWorkbook, zip_bomb, "zip_bomb.xlsx", SheetReadResult::TooLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadWorkbook, huge_shared_strings, "huge_shared_strings.xlsx", SheetReadResult::TooLarge)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadWorkbook, many_cells, "many_cells.xlsx", SheetReadResult::TooLarge)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadWorkbook, small_valid, "small_valid.xlsx", SheetReadResult::Ok)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
