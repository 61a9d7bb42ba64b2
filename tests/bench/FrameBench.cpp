// Host work per request must stay negligible beside wire time: framing and
// CRC of a full serial packet.

#include <benchmark/benchmark.h>

#include "text/Crc16.h"
#include "text/HexText.h"
#include "wire/FrameCodec.h"

namespace {

constexpr size_t kPayloadBytes = 60000;

std::string Payload() {
  std::string bytes(kPayloadBytes, '\0');
  // Wraps at 256: 7, 38, 69 and so on, with 255 at index 8 followed by 30. As 31 is odd, all 256
  // byte values occur before the pattern repeats.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
  return bytes;
}

void BM_Crc16(benchmark::State& state) {
  std::string bytes = Payload();
  for (auto _ : state) {
    benchmark::DoNotOptimize(base::text::Crc16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayloadBytes));
}
BENCHMARK(BM_Crc16);

void BM_BuildRequestFrame(benchmark::State& state) {
  // Converted once outside the loop, so making the 120,000 hex digits is not timed.
  std::string hex = base::text::BytesToHex(Payload());
  for (auto _ : state) {
    std::string frameHex;
    k7wire::BuildRequestFrame(0x80, hex, 60000, frameHex);
    benchmark::DoNotOptimize(frameHex);
  }
  // Counts payload bytes, not hex digits, so the throughput compares directly with the CRC figure.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayloadBytes));
}
BENCHMARK(BM_BuildRequestFrame);

void BM_BuildAndSplitFrame(benchmark::State& state) {
  std::string hex = base::text::BytesToHex(Payload());
  for (auto _ : state) {
    std::string frameHex, frame;
    k7wire::BuildRequestFrame(0x80, hex, 60000, frameHex);
    // The builder gives hex while the splitter takes bytes, so this conversion is part of the
    // measured round trip.
    base::text::HexToBytes(frameHex, frame);
    benchmark::DoNotOptimize(k7wire::SplitPackets(frame));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayloadBytes));
}
BENCHMARK(BM_BuildAndSplitFrame);

}  // namespace

BENCHMARK_MAIN();
