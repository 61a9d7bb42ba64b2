// The updater's unpacking against zip bombs: an entry that inflates to
// 5 GiB of zeros while it declares 1 MiB, and one that declares its 4 GiB
// honestly. Each run unpacks into a fresh staging folder up to the refusal;
// the figure to compare is the time, as both stage at most what the entry
// declares.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "HostilePackages.h"
#include "RenewFlow.h"

namespace {

namespace fs = std::filesystem;

struct Bombs {
  fs::path dir;
  std::string lying;
  std::string declared;
  Bombs() {
    std::string tmpl = (fs::temp_directory_path() / "k7bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    lying = (dir / "lying.zip").string();
    declared = (dir / "declared.zip").string();
    k7test::WriteLyingZip(lying, "K7Desk", 1 << 20, 5 * 1024);
    k7test::WriteLyingZip(declared, "K7Desk", 0xFFFFFFFEu, 4 * 1024);
  }
  ~Bombs() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Bombs& TheBombs() {
  static Bombs bombs;
  return bombs;
}

void Unpack(benchmark::State& state, const std::string& package) {
  const std::string staging = (TheBombs().dir / "staging").string();
  k7renew::UnpackReport report;
  for (auto _ : state) {
    const k7renew::UnpackStatus status = k7renew::UnpackPackage(package, staging, report);
    if (status != k7renew::UnpackStatus::TooLarge) state.SkipWithError(("not refused: " + report.why).c_str());
    std::error_code ec;
    fs::remove_all(staging, ec);
  }
  state.counters["package_MB"] = static_cast<double>(fs::file_size(package)) / 1e6;
  state.counters["refused_at_MB"] = static_cast<double>(report.limitBytes) / 1e6;
}

void BM_LyingZipBombRefused(benchmark::State& state) { Unpack(state, TheBombs().lying); }
void BM_DeclaredZipBombRefused(benchmark::State& state) { Unpack(state, TheBombs().declared); }

}  // namespace

BENCHMARK(BM_LyingZipBombRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeclaredZipBombRefused)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
