// The restore's archive reader against entries that lie about their size:
// 5 GiB of zeros declared as 1 MiB, beside one that declares 5 GiB and an
// honest 1 MiB entry; and honest entries of 3.5 GiB that are no database of
// this key (zeros, another key's database), looked at by their first page
// as the restore does. Each run makes the archive once, then times the
// extraction to its answer; the bytes the extraction handed to write() are
// read from /proc/self/io, the disk it cost.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "HostileZip.h"
#include "TempDir.h"
#include "backup/ZipArchive.h"
#include "data/Database.h"
#include "data/MaintenanceStore.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr char kPassword[] = "K7bk0Tax6Arch1ve";

// Bytes this process has passed to write() so far.
uint64_t WrittenBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

void BM_ExtractEntry(benchmark::State& state, uint64_t zeroMiB, uint64_t declaredBytes, desk::ZipResult expected) {
  k7test::TempDir dir;
  const std::string archive = (dir.Path() / "entry.zip").string();
  const std::string target = (dir.Path() / "restored.tmp").string();
  if (!k7test::WriteZeroEntryZip(archive, "Tax_DB.db", kPassword, zeroMiB, declaredBytes)) {
    state.SkipWithError("the archive could not be made");
    return;
  }
  uint64_t written = 0;
  for (auto _ : state) {
    std::string error;
    const uint64_t before = WrittenBytes();
    const desk::ZipResult result =
        desk::ExtractEncryptedEntry(archive, "Tax_DB.db", kPassword, target, uint64_t{4} << 30, error);
    written = WrittenBytes() - before;
    if (result != expected) {
      state.SkipWithError("unexpected answer of the reader");
      break;
    }
    std::error_code ec;
    std::filesystem::remove(target, ec);
  }
  state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(archive)) / kMiB;
  state.counters["written_MB"] = static_cast<double>(written) / kMiB;
}

BENCHMARK_CAPTURE(BM_ExtractEntry, lying_5GiB_as_1MiB, 5 * 1024, kMiB, desk::ZipResult::LongerThanDeclared)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtractEntry, declaring_5GiB, 1, uint64_t{5} << 30, desk::ZipResult::TooLarge)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtractEntry, honest_1MiB, 1, kMiB, desk::ZipResult::Ok)->Unit(benchmark::kMillisecond);

// The restore's look: the first page decrypted with the database key before
// anything is inflated further. `otherKey` puts another key's database in
// front of the zeros.
void BM_LookAtFirstPage(benchmark::State& state, bool otherKey) {
  constexpr uint64_t kHugeMiB = 3584;
  k7test::TempDir dir;
  const std::string archive = (dir.Path() / "entry.zip").string();
  const std::string target = (dir.Path() / "restored.tmp").string();
  std::string prefix;
  if (otherKey) {
    const std::string other = (dir.Path() / "other.db").string();
    {
      desk::db::Database db;
      if (db.Open(other, "another workstation", true) != desk::db::kDbOk ||
          db.Exec("CREATE TABLE Invoice (Inv_No TEXT)") < 0 || desk::MaintenanceStore(db).Checkpoint() != 0) {
        state.SkipWithError("the other key's database could not be made");
        return;
      }
    }
    std::ifstream in(other, std::ios::binary);
    prefix.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!k7test::WriteZeroEntryZip(archive, "Tax_DB.db", kPassword, kHugeMiB, prefix.size() + (kHugeMiB << 20), prefix)) {
    state.SkipWithError("the archive could not be made");
    return;
  }
  const std::string pageFile = (dir.Path() / "FirstPage.db").string();
  desk::EntryLook look;
  look.bytes = desk::kDbPageBytes;
  look.accepts = [&](const std::string& page) {
    return desk::FirstPageOpensWithKey(page, "this workstation", pageFile);
  };
  uint64_t written = 0;
  for (auto _ : state) {
    std::string error;
    const uint64_t before = WrittenBytes();
    const desk::ZipResult result =
        desk::ExtractEncryptedEntry(archive, "Tax_DB.db", kPassword, target, uint64_t{4} << 30, error, nullptr, look);
    written = WrittenBytes() - before;
    if (result != desk::ZipResult::Refused) {
      state.SkipWithError("unexpected answer of the reader");
      break;
    }
  }
  state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(archive)) / kMiB;
  state.counters["written_KB"] = static_cast<double>(written) / 1024;
}

BENCHMARK_CAPTURE(BM_LookAtFirstPage, honest_3_5GiB_of_zeros, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookAtFirstPage, honest_3_5GiB_other_key, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
