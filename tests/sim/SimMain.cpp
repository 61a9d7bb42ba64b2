// k7sim: a simulated tax data collector on a pseudo-terminal, for running the
// workstation or the link library without a device attached.
//
//   k7sim-collector [--state FILE]
//
// It starts as an initialised collector ready to issue: one taxpayer and its
// tax items, registered, trade type 0 taken, one roll in use and one held.
// With --state it reads its state from FILE when the file exists and writes
// it back after every request, so the next run finds the same collector.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "CollectorSim.h"
#include "SimDevice.h"
#include "PtyCollector.h"
#include "SimState.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string statePath;
  int tradeType = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
      statePath = argv[++i];
    } else if (std::strcmp(argv[i], "--trade-type") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || value < 0 || value > 63) {
        std::fprintf(stderr, "k7sim: a trade type is 0 to 63\n");
        return 2;
      }
      tradeType = static_cast<int>(value);
    } else {
      std::fprintf(stderr, "usage: k7sim-collector [--state FILE] [--trade-type N]\n");
      return 2;
    }
  }
  k7sim::CollectorSim sim;
  // A collector fresh from a state file keeps the trade type it was set to.
  const bool hasState = !statePath.empty() && std::ifstream(statePath).good();
  if (!statePath.empty()) {
    if (!k7sim::LoadDeviceFile(statePath, sim.Device())) {
      std::fprintf(stderr, "k7sim: the state file %s cannot be read\n", statePath.c_str());
      return 1;
    }
    sim.SetAfterRequest([statePath](const k7sim::SimDevice& device) {
      if (!k7sim::SaveDeviceFile(device, statePath)) {
        std::fprintf(stderr, "k7sim: the state file %s cannot be written\n", statePath.c_str());
      }
    });
  }
  if (tradeType >= 0 && !hasState) {
    sim.Device().tradeTypeByte = static_cast<uint8_t>(tradeType);
    // The demo rolls carry codes the workstation can take into use: the two
    // start rolls of the trade type's paper, and one roll each of the page
    // papers, so that every page family can be reached.
    auto& rolls = sim.Device().taxControl.rolls;
    for (auto& roll : rolls) roll.code = k7sim::DemoRollCode(tradeType);
    // The roll in use has one number, so that after the first invoice the
    // held roll is taken into use, as a counter does when a roll runs out.
    rolls.front().endNo = rolls.front().beginNo;
    uint32_t begin = 701;
    for (const int other : {3, 4, 13}) {
      if (k7sim::DemoRollCode(other) == k7sim::DemoRollCode(tradeType)) continue;
      rolls.push_back({k7sim::DemoRollCode(other), begin, begin + 99});
      begin += 100;
    }
  }
  k7sim::PtyCollector pty(sim);
  if (!pty.IsOpen()) {
    std::fprintf(stderr, "k7sim: cannot open a pseudo-terminal\n");
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("Collector simulator listening on %s\n", pty.SlavePath().c_str());
  std::printf("Point the link at it with:  export K7_SERIAL_DEVICE=%s\n", pty.SlavePath().c_str());
  std::printf("Press Ctrl+C to stop.\n");
  std::fflush(stdout);
  while (!g_stop) ::pause();
  return 0;
}
